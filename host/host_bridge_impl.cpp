/*
 * Keeps two tables of handlers keyed by channel name: one answers the library's calls to the host,
 * the other takes the host's calls to the library. send replies from the first before it returns,
 * and invokeLibraryMethod encodes a call for the second. An empty handler unregisters its channel
 * in either table. Reopen requests and the forced-exit child are passed on to the code that owns
 * them.
 */
#include "host/host_bridge_impl.h"

#include "host/reopen_channel.h"
#include "host/termination_guard.h"

namespace corvanta::host {

HostBridgeImpl::HostBridgeImpl(QString reopenSocketPath) : reopenSocketPath_(std::move(reopenSocketPath)) {}

void HostBridgeImpl::setHostMethodHandler(const QString& channel, MethodHandler handler)
{
    if (handler)
        hostHandlers_.insert(channel, std::move(handler));
    else
        hostHandlers_.remove(channel);
}

bool HostBridgeImpl::hasLibraryHandler(const QString& channel) const
{
    return libraryHandlers_.contains(channel);
}

bool HostBridgeImpl::invokeLibraryMethod(const QString& channel, const base::MethodCall& call)
{
    // A copy: the handler may replace itself while it runs.
    const MessageHandler handler = libraryHandlers_.value(channel);
    if (!handler)
        return false;
    handler(base::encodeMethodCall(call), [](const QByteArray&) {});
    return true;
}

void HostBridgeImpl::send(const QString& channel, const QByteArray& message, ReplyHandler reply)
{
    // Copied out of the table, so a handler that re-registers its own channel does not destroy
    // itself in mid-call.
    const MethodHandler handler = hostHandlers_.value(channel);
    if (!handler) {
        // A channel without a handler still gets a reply, so the caller is not left waiting.
        reply(base::encodeMethodReply(base::MethodReply::notImplemented()));
        return;
    }
    reply(base::answerMethodCall(handler, message));
}

void HostBridgeImpl::setMessageHandler(const QString& channel, MessageHandler handler)
{
    if (handler)
        libraryHandlers_.insert(channel, std::move(handler));
    else
        libraryHandlers_.remove(channel);
}

void HostBridgeImpl::requestReopen(std::function<void(bool delivered)> done)
{
    sendReopenRequest(reopenSocketPath_, std::move(done));
}

void HostBridgeImpl::setForcedExitChild(qint64 pid)
{
    TerminationGuard::setForcedExitChild(pid);
}

}  // namespace corvanta::host
