/*
 * Builds the confirm, options and text input dialogs and opens them as coroutines. Each dialog
 * ends the same way: a button or row calls closeRouteOf, which finds the route around the widget
 * and closes it with a std::any, and the awaiting function returns the result. The type put into
 * the any matches the one given to showAnimatedDialog: bool for confirm, int for an option's index
 * and QString for text, so both ends have to change together.
 */
#include "widgets/dialogs.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "l10n/localized_messages.h"
#include "widgets/button.h"
#include "widgets/dialog_frame.h"
#include "widgets/icons.h"
#include "widgets/text_field.h"
#include "widgets/text_label.h"

namespace corvanta::widgets {

namespace {

void closeRouteOf(QWidget* w, std::optional<std::any> value)
{
    // Outside a route, as when a dialog widget is used on its own, closing does nothing.
    if (Route* route = Route::of(w))
        route->close(std::move(value));
}

Button* actionButton(const QString& text, ButtonStyle style, QWidget* frameOwner, std::function<void()> onClick)
{
    auto* b = new Button(text, style);
    // frameOwner is the connection's context, so the handler is dropped with it and cannot run
    // with a pointer to a destroyed dialog.
    QObject::connect(b, &Button::clicked, frameOwner, std::move(onClick));
    return b;
}

QWidget* confirmFrame(const QString& title, QWidget* content)
{
    // The holder is made first so that both handlers can capture it. They look up its route only
    // when clicked, by which time it has been placed in one.
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    l10n::LocalizedMessages msgs;
    auto* cancel = actionButton(msgs.cancel(), ButtonStyle::text(), holder, [holder] {
        closeRouteOf(holder, std::any(false));
    });
    auto* ok = actionButton(msgs.confirm(), ButtonStyle::text(), holder, [holder] {
        closeRouteOf(holder, std::any(true));
    });
    layout->addWidget(new DialogFrame(title, content, {cancel, ok}));
    return holder;
}

// One row of the options dialog: a radio mark and the text.
class OptionRow : public QWidget {
public:
    OptionRow(const QString& text, bool current, int index, QWidget* parent)
        : QWidget(parent), current_(current), index_(index)
    {
        auto* row = new QHBoxLayout(this);
        // The left margin keeps the label clear of the mark, which is painted rather than being a
        // child widget.
        row->setContentsMargins(markSize + spacing::l, 0, 0, 0);
        auto* label = new TextLabel(text, &TextTheme::bodyLarge, &ColorScheme::onSurface, this);
        label->setWordWrap(false);
        row->addWidget(label);
        setMinimumHeight(rowHeight);
        setCursor(Qt::PointingHandCursor);
        // Makes the row repaint when the pointer enters or leaves, which the underMouse() test in
        // paintEvent relies on.
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ColorScheme& c = Theme::of(this).colors;
        if (underMouse())
            p.fillRect(rect(), withAlpha(c.onSurface, stateLayer::hover));
        const QRectF mark(0, (height() - markSize) / 2.0, markSize, markSize);
        p.setPen(QPen(current_ ? c.primary : c.onSurfaceVariant, 2));
        // The outline is 2 wide, so moving it in by 1 keeps the whole stroke inside the mark's
        // square.
        p.drawEllipse(mark.adjusted(1, 1, -1, -1));
        if (current_) {
            p.setPen(Qt::NoPen);
            p.setBrush(c.primary);
            p.drawEllipse(mark.center(), 5, 5);
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Letting go outside the row abandons the click, as with a button.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            closeRouteOf(this, std::any(index_));
    }
    // Accepting the press keeps it from passing to the parent and makes this row receive the
    // release.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

private:
    static constexpr int markSize = 20, rowHeight = 48;
    bool current_;
    int index_;
};

}  // namespace

QCoro::Task<std::optional<bool>> showConfirmDialog(QWidget* context, const QString& title, const QString& text)
{
    // The label has no parent yet; the overload taking a widget becomes responsible for it.
    auto task = showConfirmDialog(context, title,
                                  new TextLabel(text, &TextTheme::bodyMedium, &ColorScheme::onSurfaceVariant));
    auto result = co_await task;
    co_return result;
}

QCoro::Task<std::optional<bool>> showConfirmDialog(QWidget* context, const QString& title, QWidget* content)
{
    // Without a navigator the builder would not run and nothing would adopt the content, so it is
    // deleted here to keep the promise that it is taken over.
    if (!Navigator::rootOf(context)) {
        delete content;
        co_return std::nullopt;
    }
    // The pointer becomes null if the content is destroyed before the builder runs, and
    // DialogFrame accepts a null content.
    QPointer<QWidget> owned(content);
    auto task = showAnimatedDialog<bool>(context, [title, owned] { return confirmFrame(title, owned); });
    auto result = co_await task;
    co_return result;
}

OptionsDialog::OptionsDialog(const QString& title, const QStringList& texts, int current, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // The index doubles as the dialog's result, so rows must keep the order of texts. A current of
    // -1 marks no row.
    for (int i = 0; i < texts.size(); ++i) {
        auto* row = new OptionRow(texts[i], i == current, i, list);
        rows->addWidget(row);
        rows_.push_back(row);
    }
    layout->addWidget(new DialogFrame(title, list, {}));
}

TextInputDialog::TextInputDialog(TextInputOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options))
{
    l10n::LocalizedMessages msgs;
    field_ = new TextField;
    field_->setText(options_.initial);
    if (!options_.suffix.isEmpty())
        field_->setSuffix(options_.suffix);
    std::vector<QWidget*> actions;
    if (options_.resetValue) {
        reset_ = actionButton(msgs.reset(), ButtonStyle::text(), this,
                              [this] { closeRouteOf(this, std::any(*options_.resetValue)); });
        actions.push_back(reset_);
    }
    // Cancel gives no value here, the same as dismissing the dialog, whereas the confirm dialog's
    // Cancel gives false.
    actions.push_back(actionButton(msgs.cancel(), ButtonStyle::text(), this, [this] { closeRouteOf(this, std::nullopt); }));
    confirm_ = actionButton(msgs.confirm(), ButtonStyle::text(), this, [this] { confirm(); });
    actions.push_back(confirm_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new DialogFrame(options_.title, field_, actions));
    connect(field_, &TextField::textChanged, this, &TextInputDialog::onTextChanged);
    // The initial text was set before the connection, so its error and the Reset button's
    // visibility are worked out by hand. This has to follow the layout: showing a button that has
    // no parent would open it as a separate window.
    onTextChanged(field_->text());
}

void TextInputDialog::onTextChanged(const QString& text)
{
    if (options_.validator)
        field_->setError(options_.validator(text));
    // Reset is hidden while the text already equals the reset value.
    if (reset_)
        reset_->setVisible(*options_.resetValue != text);
}

void TextInputDialog::confirm()
{
    const QString text = field_->text();
    // Validates again instead of relying on the last text change, since confirm() is public and
    // the validator's answer may depend on more than the text.
    const std::optional<QString> error = options_.validator ? options_.validator(text) : std::nullopt;
    field_->setError(error);
    if (error)
        return;
    closeRouteOf(this, std::any(text));
}

QCoro::Task<std::optional<QString>> showTextInputDialog(QWidget* context, TextInputOptions options)
{
    // The builder holds its own copy of the options, and the dialog it creates gets another.
    auto task = showAnimatedDialog<QString>(context, [options] { return new TextInputDialog(options); });
    auto result = co_await task;
    co_return result;
}

}  // namespace corvanta::widgets
