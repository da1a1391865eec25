/*
 * Asks the host for the login item's state and sends a change only when that differs from the
 * wanted one. Changes of the setting take the same path, but through the debouncer and as a
 * detached task.
 */
#include "shell/auto_launch.h"

#include "base/coro.h"
#include "base/log.h"
#include "shell/function_tags.h"

namespace corvanta::shell {

QCoro::Task<bool> AutoLaunch::isEnabled()
{
    const base::Json reply = co_await channel_.invokeMethod(QStringLiteral("launchAtStartupIsEnabled"), nullptr);
    // Any reply that is no boolean counts as off, so applyAutoLaunch then still sends a wanted
    // "on".
    if (reply.is_boolean())
        co_return reply.get<bool>();
    base::appLog(QStringLiteral("launchAtStartupIsEnabled gave no answer; taken as off"), base::LogLevel::warning);
    co_return false;
}

QCoro::Task<> AutoLaunch::enable()
{
    co_await setEnabled(true);
}

QCoro::Task<> AutoLaunch::disable()
{
    co_await setEnabled(false);
}

QCoro::Task<> AutoLaunch::setEnabled(bool enabled)
{
    base::Json arguments = {{"setEnabledValue", enabled}};
    co_await channel_.invokeMethod(QStringLiteral("launchAtStartupSetEnabled"), std::move(arguments));
}

QCoro::Task<> applyAutoLaunch(AutoLaunch& autoLaunch, bool wanted)
{
    const bool current = co_await autoLaunch.isEnabled();
    if (current == wanted)
        co_return;
    if (wanted)
        co_await autoLaunch.enable();
    else
        co_await autoLaunch.disable();
}

void onAutoLaunchChanged(AutoLaunch& autoLaunch, bool wanted)
{
    // The lambda holds autoLaunch by reference, so the object must outlive both the delay and the
    // detached task.
    debouncer().call(core::FunctionTag::autoLaunch,
                     [&autoLaunch, wanted] { base::detach(applyAutoLaunch(autoLaunch, wanted), "applyAutoLaunch"); });
}

}  // namespace corvanta::shell
