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

#include "core/view_states.h"

namespace corvanta::shell {

// A random version-4 UUID in its usual lower-case text form.
QString newMessageId();

class MessageHost : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MessageHost)

public:
    // Wraps content (the navigator), which fills the host.
    explicit MessageHost(QWidget* content, QWidget* parent = nullptr);
    ~MessageHost() override;

    void showAppMessage(const QString& text, std::optional<core::MessageActionState> actionState = std::nullopt);
    void cancelMessage(const QString& id);

    const std::vector<core::CommonMessage>& displayed() const;
    const std::deque<core::CommonMessage>& waiting() const;
    bool showing() const;

    // The nearest host at or above widget; none when there is none.
    static MessageHost* of(QWidget* widget);

signals:
    void displayedChanged();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Nothing happens without a host above context.
void showCommonMessage(QWidget* context, const QString& text,
                       std::optional<core::MessageActionState> actionState = std::nullopt);
// Through the root navigator; an empty text or no navigator: nothing.
void showGlobalMessage(const QString& text, std::optional<core::MessageActionState> actionState = std::nullopt);

}  // namespace corvanta::shell
