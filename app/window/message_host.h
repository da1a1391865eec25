#pragma once
// Transient messages: one card at a time at the top of the window, each
// shown for three seconds, in the order they were made.
//
//   showCommonMessage(this, msgs.saved());       // through the nearest host
//   showGlobalMessage(error);                    // through the root navigator

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include <QWidget>

#include "base/rx.h"
#include "core/view_states.h"

namespace corvanta::widgets {
class Button;
}

namespace corvanta::window {

// A random version-4 UUID in its usual lower-case text form.
QString newMessageId();

// The card of one message: its text in at most three lines and, when the
// message has an action, a tonal button. A sideways drag past 40 % of its
// width swipes it away.
class MessageCard : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MessageCard)

public:
    MessageCard(const core::CommonMessage& message, int maxWidth, QWidget* parent = nullptr);

    const QString& id() const { return id_; }
    const QString& text() const { return text_; }
    widgets::Button* actionButton() const { return button_; }
    // The lines the text is laid out in (at most three; the last elided).
    QStringList lines() const;
    // The widest the card may grow (the window narrows it).
    void setMaxWidth(int maxWidth);
    QSize sizeHint() const override;

signals:
    void actionPressed();
    void swiped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QStringList layoutLines(int width) const;
    int textWidth() const;

    QString id_, text_;
    int maxWidth_;
    widgets::Button* button_ = nullptr;
    std::optional<double> pressX_;
    double drag_ = 0;
};

class MessageHost : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MessageHost)

public:
    // Wraps content (the navigator), which fills the host. The card's top
    // offset follows the global container when there is one.
    explicit MessageHost(QWidget* content, QWidget* parent = nullptr);
    ~MessageHost() override;

    void showAppMessage(const QString& text, std::optional<core::MessageActionState> actionState = std::nullopt);
    void cancelMessage(const QString& id);

    const std::vector<core::CommonMessage>& displayed() const;
    const std::deque<core::CommonMessage>& waiting() const;
    bool showing() const;

    // The card on screen; null while nothing is displayed.
    MessageCard* card() const;
    // Follows container's overlay top offset (in place of the global one).
    void followTopOffset(base::rx::Container& container);

    // The nearest host at or above widget; none when there is none.
    static MessageHost* of(QWidget* widget);

signals:
    void displayedChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showNext();
    void removeMessage(const QString& id);
    void setDisplayed(std::vector<core::CommonMessage> displayed);
    void syncView();
    void placeView();
    int cardMaxWidth() const;

    struct Impl;
    std::unique_ptr<Impl> d;
};

// Nothing happens without a host above context.
void showCommonMessage(QWidget* context, const QString& text,
                       std::optional<core::MessageActionState> actionState = std::nullopt);
// Through the root navigator; an empty text or no navigator: nothing.
void showGlobalMessage(const QString& text, std::optional<core::MessageActionState> actionState = std::nullopt);

}  // namespace corvanta::window
