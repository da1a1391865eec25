#pragma once
// The library's side of a platform channel to the host: calls out through the
// host bridge, and an optional handler for the calls the host sends in.
//
//   HostMethodChannel channel(*hostBridge(), AutoLaunch::channelName);
//   Json reply = co_await channel.invokeMethod("launchAtStartupIsEnabled", nullptr);

#include <functional>
#include <stdexcept>

#include "base/host_bridge.h"
#include "base/method_codec.h"
#include "shell/auto_launch.h"

namespace corvanta::shell {

// An error reply of the host, or a method it does not implement.
class MethodChannelError : public std::runtime_error {
public:
    MethodChannelError(const std::string& what, QString code, QString message, base::Json details);

    static inline const QString notImplementedCode = QStringLiteral("notImplemented");

    const QString code;
    const QString message;
    const base::Json details;
};

class HostMethodChannel final : public MethodChannel {
public:
    using CallHandler = std::function<base::MethodReply(const base::MethodCall& call)>;

    HostMethodChannel(base::HostBridge& bridge, QString name);
    HostMethodChannel(const HostMethodChannel&) = delete;
    HostMethodChannel& operator=(const HostMethodChannel&) = delete;

    const QString& name() const { return name_; }

    // The reply's value; an error reply or a missing method throws
    // MethodChannelError, a damaged reply base::MethodCodecError.
    QCoro::Task<base::Json> invokeMethod(const QString& method, base::Json arguments) override;

    // Answers the host's calls on this channel; an empty handler removes it.
    void setMethodCallHandler(CallHandler handler);

private:
    base::HostBridge& bridge_;
    QString name_;
};

// The host bridge the entry point received; null in tests and without a host.
void installHostBridge(base::HostBridge* bridge);
base::HostBridge* hostBridge();

// The auto-launch service over the host's "launch_at_startup" channel,
// created on first use and kept for the life of the process; null without a
// host, and every caller then does nothing.
AutoLaunch* autoLaunch();

}  // namespace corvanta::shell
