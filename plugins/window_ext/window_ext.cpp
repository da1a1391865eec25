/*
 * Receives the host's calls on the channel and passes them to the registered listeners, on the
 * thread that delivers the call. attach() installs the handler, and a quit request that comes
 * before the first listener is held in a flag until addListener() delivers it. Listeners are not
 * owned, so each must be removed before it is destroyed.
 */
#include "window_ext/window_ext.h"

#include <algorithm>
#include <utility>

namespace corvanta::plugins {

namespace {
const QString taskbarCreated = QStringLiteral("taskbarCreated");
const QString shouldTerminate = QStringLiteral("shouldTerminate");
}  // namespace

WindowExt::~WindowExt()
{
    attach(nullptr);
}

void WindowExt::attach(base::HostBridge* bridge)
{
    // The installed handler captures this. It is cleared before the pointer changes, so the old
    // bridge cannot call into a detached or destroyed object.
    if (bridge_)
        bridge_->setMessageHandler(channelName, {});
    bridge_ = bridge;
    if (!bridge_)
        return;
    bridge_->setMessageHandler(channelName, [this](const QByteArray& message, const base::HostBridge::ReplyHandler& reply) {
        reply(base::answerMethodCall([this](const base::MethodCall& call) { return handleWindowExtCall(call); },
                                     message));
    });
}

void WindowExt::addListener(WindowExtListener* listener)
{
    if (!listener || isListening(listener))
        return;
    listeners_.push_back(listener);
    // The flag is reset before the callback runs, so a listener added from inside it does not
    // receive the same request again.
    if (std::exchange(terminationPending_, false))
        listener->onShouldTerminate();
}

void WindowExt::removeListener(WindowExtListener* listener)
{
    std::erase(listeners_, listener);
}

bool WindowExt::isListening(const WindowExtListener* listener) const
{
    return std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end();
}

base::MethodReply WindowExt::handleWindowExtCall(const base::MethodCall& call)
{
    const bool terminate = call.method == shouldTerminate;
    // Unknown methods are answered with success and otherwise ignored.
    if (!terminate && call.method != taskbarCreated)
        return base::MethodReply::success();
    if (terminate && listeners_.empty()) {
        // Repeated early requests collapse into one. An early taskbarCreated is not kept.
        terminationPending_ = true;
        return base::MethodReply::success();
    }
    const std::vector<WindowExtListener*> listeners = listeners_;
    for (WindowExtListener* listener : listeners) {
        if (!isListening(listener))
            continue;
        if (terminate)
            listener->onShouldTerminate();
        else
            listener->onTaskbarCreated();
    }
    return base::MethodReply::success();
}

WindowExt& windowExt()
{
    // Never destroyed: the host's bridge is gone before static destructors run.
    static auto* plugin = new WindowExt;
    return *plugin;
}

}  // namespace corvanta::plugins
