#pragma once
// Lets the core open a TUN device: the core executable must belong to
// root:admin and carry the set-user-ID bit. When it does not, macOS asks the
// user once for administrator rights and the app changes owner and mode.
//
//   CoreAuthorization auth(runner, paths, corePath);
//   Result<bool> r = co_await requestCoreAuthorization(auth, host, true);
//   if (!r.isSuccess()) return;        // the core is being restarted

#include <chrono>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "core/enums.h"
#include "core/result.h"
#include "platform/tool_paths.h"
#include "shell/text_error.h"

namespace corvanta::platform {
class CommandRunner;
}

namespace corvanta::shell {

// The AppleScript that changes owner and mode of corePath with
// administrator rights, the path quoted for the shell inside an AppleScript
// string; absent for a path that holds a line break.
std::optional<QString> coreAuthorizationScript(const QString& corePath);

class CoreAuthorization {
public:
    static constexpr std::chrono::seconds statTimeout{10};
    // The prompt waits for the user.
    static constexpr std::chrono::minutes promptTimeout{10};

    CoreAuthorization(platform::CommandRunner& runner, platform::ToolPaths paths, QString corePath);

    // Owner root, group admin and "rws" in the mode, as stat reports them.
    QCoro::Task<bool> checkCoreAuthorized();
    // none: already authorised; success: the prompt was accepted and the
    // change made; error: refused, failed, or a path that cannot be passed.
    QCoro::Task<core::AuthorizeCode> authorizeCore();

private:
    platform::CommandRunner& runner_;
    platform::ToolPaths paths_;
    QString corePath_;
};

// What the authorisation needs of the controller and the state.
class TunAuthorizationHost {
public:
    virtual ~TunAuthorizationHost() = default;
    virtual bool realTunEnable() const = 0;
    virtual void setRealTunEnable(bool enabled) = 0;
    // Stops the core and starts it again (now privileged).
    virtual QCoro::Task<> restartCore() = 0;
};

// Makes realTunEnable follow wanted. Success carries the TUN state now in
// force; an error (with an empty message) means the core is being restarted
// and the caller must stop.
QCoro::Task<core::Result<bool>> requestCoreAuthorization(CoreAuthorization& authorization,
                                                         TunAuthorizationHost& host, bool wanted);

// Applies changed core settings to a running core: params is the current
// UpdateParams (anything with tun.enable), send its updateConfig request,
// which yields the core's error text (empty on success). A non-empty error
// text is thrown for the caller's error wrapper.
template <typename Params, typename Send>
QCoro::Task<> applyCoreSettings(CoreAuthorization& authorization, TunAuthorizationHost& host, Params params,
                                Send send)
{
    const core::Result<bool> result = co_await requestCoreAuthorization(authorization, host, params.tun.enable);
    if (!result.isSuccess())
        co_return;
    params.tun.enable = host.realTunEnable();
    auto sent = send(std::move(params));
    const QString error = co_await std::move(sent);
    if (!error.isEmpty())
        throw TextError(error);
}

}  // namespace corvanta::shell
