/*
 * Keeps shown texts in step with the active locale. setText and setToolTip show a text at once and
 * hand it to followText, which attaches a TextFollower to the widget for message texts. On each
 * locale change the follower refreshes its text, or gives up if the widget shows something else. A
 * separate queued pass refreshes the geometry of all top-level windows afterwards.
 */
#include "widgets/locale_texts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QTimer>

#include "l10n/locale_notifier.h"

namespace corvanta::widgets {

namespace {

// One followed text of its parent: the text, how to read what the parent
// shows, how to show a new one.
class TextFollower : public QObject {
public:
    TextFollower(QObject* owner, const char* role, l10n::Text text, std::function<QString()> shown,
                 std::function<void(const QString&)> show)
        : QObject(owner), text_(std::move(text)), shown_(std::move(shown)), show_(std::move(show))
    {
        setObjectName(QString::fromLatin1(role));
        connect(&l10n::localeNotifier(), &l10n::LocaleNotifier::localeChanged, this, [this] { follow(); });
    }

private:
    // The comparison must come before refresh(), which may change text_ and make the widget's old
    // text look like someone else's.
    void follow()
    {
        // Someone showed another text there since: it is theirs now.
        if (shown_() != text_) {
            // Deletion is deferred because this runs inside a slot of the same object.
            deleteLater();
            return;
        }
        if (text_.refresh())
            show_(text_);
    }

    l10n::Text text_;
    std::function<QString()> shown_;
    std::function<void(const QString&)> show_;
};

void relayout(QWidget* window)
{
    const QList<QWidget*> children = window->findChildren<QWidget*>();
    for (QWidget* child : children)
        child->updateGeometry();
    if (QLayout* layout = window->layout())
        layout->invalidate();
    window->update();
}

}  // namespace

// Only connects; apply is not run at once, and the connection ends with owner.
void onLocaleChange(QObject* owner, std::function<void()> apply)
{
    QObject::connect(&l10n::localeNotifier(), &l10n::LocaleNotifier::localeChanged, owner, std::move(apply));
}

void followText(QObject* owner, const char* role, const l10n::Text& text, std::function<QString()> shown,
                std::function<void(const QString&)> show)
{
    const QString name = QString::fromLatin1(role);
    // The role is the follower's object name, so an owner has one follower per role. The search
    // stays with direct children, as nested widgets have followers of their own. An earlier
    // follower goes even when the new text is no message.
    if (auto* earlier = owner->findChild<TextFollower*>(name, Qt::FindDirectChildrenOnly))
        delete earlier;
    if (text.isMessage())
        new TextFollower(owner, role, text, std::move(shown), std::move(show));
}

// The lambdas may hold the bare label pointer because the follower is its child and dies with it.
void setText(QLabel* label, const l10n::Text& text)
{
    label->setText(text);
    followText(label, "text", text, [label] { return label->text(); },
               [label](const QString& next) { label->setText(next); });
}

void setText(QAbstractButton* button, const l10n::Text& text)
{
    button->setText(text);
    followText(button, "text", text, [button] { return button->text(); },
               [button](const QString& next) { button->setText(next); });
}

void setToolTip(QWidget* widget, const l10n::Text& text)
{
    widget->setToolTip(text);
    followText(widget, "toolTip", text, [widget] { return widget->toolTip(); },
               [widget](const QString& next) { widget->setToolTip(next); });
}

void repaintWindowsOnLocaleChange()
{
    static bool installed = false;
    // Repeated calls do nothing, so the windows are laid out once per change.
    if (std::exchange(installed, true))
        return;
    QObject::connect(&l10n::localeNotifier(), &l10n::LocaleNotifier::localeChanged, qApp, [] {
        // Queued: the texts' own followers run first, in the same signal.
        QTimer::singleShot(0, qApp, [] {
            const QList<QWidget*> windows = QApplication::topLevelWidgets();
            for (QWidget* window : windows)
                relayout(window);
        });
    });
}

}  // namespace corvanta::widgets
