/*
 * Wraps the content widget and puts message requests into a waiting queue. The free functions find
 * the host by walking up the parent chain, either from a given widget or from the root navigator,
 * and drop the message when there is none.
 */
#include "shell/ui/message_host.h"

#include <QUuid>
#include <QVBoxLayout>

#include "storage/global_state.h"

namespace corvanta::shell {

QString newMessageId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

struct MessageHost::Impl {
    std::vector<core::CommonMessage> displayed;
    std::deque<core::CommonMessage> waiting;
    bool showing = false;
};

MessageHost::MessageHost(QWidget* content, QWidget* parent) : QWidget(parent), d(std::make_unique<Impl>())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

MessageHost::~MessageHost() = default;

void MessageHost::showAppMessage(const QString& text, std::optional<core::MessageActionState> actionState)
{
    // A fresh id for each request keeps two messages with the same text apart.
    d->waiting.push_back({.id = newMessageId(), .text = text, .actionState = std::move(actionState)});
}

void MessageHost::cancelMessage(const QString&) {}

const std::vector<core::CommonMessage>& MessageHost::displayed() const { return d->displayed; }
const std::deque<core::CommonMessage>& MessageHost::waiting() const { return d->waiting; }
bool MessageHost::showing() const { return d->showing; }

MessageHost* MessageHost::of(QWidget* widget)
{
    // Starts at widget itself, so a host passed in finds itself. A null widget skips the loop and
    // gives null.
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* host = qobject_cast<MessageHost*>(w))
            return host;
    return nullptr;
}

void showCommonMessage(QWidget* context, const QString& text, std::optional<core::MessageActionState> actionState)
{
    if (auto* host = MessageHost::of(context))
        host->showAppMessage(text, std::move(actionState));
}

void showGlobalMessage(const QString& text, std::optional<core::MessageActionState> actionState)
{
    if (text.isEmpty())
        return;
    // The cast gives null both for a missing navigator and for an object that is not a widget.
    auto* context = qobject_cast<QWidget*>(storage::globalState().navigatorKey.data());
    if (context)
        showCommonMessage(context, text, std::move(actionState));
}

}  // namespace corvanta::shell
