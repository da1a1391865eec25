/*
 * Carries method calls between the library and the host over a named channel, as encoded bytes in
 * both directions. An outgoing call is sent through the bridge and its coroutine sleeps until the
 * reply arrives, which becomes a value or an exception. The installed bridge is a plain pointer
 * that is not owned here, and it must be set before the auto-launch service is asked for.
 */
#include "shell/host_method_channel.h"

#include "base/coro.h"

namespace corvanta::shell {

namespace {
base::HostBridge* installedBridge = nullptr;

std::string describe(const QString& channel, const QString& method, const QString& what)
{
    // Channel "launch_at_startup", method "launchAtStartupIsEnabled" and what "denied: no" give
    // "launch_at_startup.launchAtStartupIsEnabled: denied: no".
    return (channel + QLatin1Char('.') + method + QStringLiteral(": ") + what).toStdString();
}
}  // namespace

MethodChannelError::MethodChannelError(const std::string& what, QString code, QString message, base::Json details)
    : std::runtime_error(what), code(std::move(code)), message(std::move(message)), details(std::move(details))
{
}

HostMethodChannel::HostMethodChannel(base::HostBridge& bridge, QString name) : bridge_(bridge), name_(std::move(name))
{
}

// method is a reference read again after the wait, for the error text, so the caller's string and
// this channel must outlive the task.
QCoro::Task<base::Json> HostMethodChannel::invokeMethod(const QString& method, base::Json arguments)
{
    base::Completion<QByteArray> replied;
    const QByteArray call = base::encodeMethodCall({method, std::move(arguments)});
    bridge_.send(name_, call, [replied](const QByteArray& bytes) mutable { replied.set(bytes); });
    auto replyAwaiter = replied.wait();
    const QByteArray bytes = co_await replyAwaiter;

    const base::MethodReply reply = base::decodeMethodReply(bytes);
    switch (reply.kind) {
    case base::MethodReply::Kind::success: {
        base::Json value = reply.value;
        co_return value;
    }
    case base::MethodReply::Kind::error:
        throw MethodChannelError(describe(name_, method, reply.code + QStringLiteral(": ") + reply.message), reply.code,
                                 reply.message, reply.details);
    case base::MethodReply::Kind::notImplemented:
        break;
    }
    throw MethodChannelError(describe(name_, method, QStringLiteral("not implemented by the host")),
                             MethodChannelError::notImplementedCode, {}, nullptr);
}

void HostMethodChannel::setMethodCallHandler(CallHandler handler)
{
    if (!handler) {
        bridge_.setMessageHandler(name_, {});
        return;
    }
    bridge_.setMessageHandler(name_, [handler = std::move(handler)](const QByteArray& message,
                                                                  const base::HostBridge::ReplyHandler& reply) {
        reply(base::answerMethodCall(handler, message));
    });
}

void installHostBridge(base::HostBridge* bridge)
{
    installedBridge = bridge;
}

base::HostBridge* hostBridge()
{
    return installedBridge;
}

AutoLaunch* autoLaunch()
{
    if (!installedBridge)
        return nullptr;
    // Kept for the life of the process, like the host it talks to.
    static auto* channel = new HostMethodChannel(*installedBridge, AutoLaunch::channelName);
    static auto* service = new AutoLaunch(*channel);
    return service;
}

}  // namespace corvanta::shell
