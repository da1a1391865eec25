/*
 * Maps two method names onto a query and a change of the login item, and turns a LoginItemError
 * into an error reply instead of letting it reach the channel code.
 */
#include "host/launch_at_startup.h"

#include "host/login_item.h"

namespace corvanta::host {

base::MethodReply handleLaunchAtStartupCall(LoginItem& loginItem, const base::MethodCall& call)
{
    using base::MethodReply;
    if (call.method == QLatin1String("launchAtStartupIsEnabled"))
        return MethodReply::success(loginItem.isEnabled());
    if (call.method != QLatin1String("launchAtStartupSetEnabled"))
        return MethodReply::notImplemented();

    // Absent or non-map arguments change nothing, as the app expects.
    if (!call.arguments.is_object())
        return MethodReply::success();
    // The type must match, nothing is converted: a map holding 1 or "true" here is refused, as is
    // one without the key.
    const auto value = call.arguments.find("setEnabledValue");
    if (value == call.arguments.end() || !value->is_boolean())
        return MethodReply::error(QStringLiteral("invalid_arguments"),
                                  QStringLiteral("\"setEnabledValue\" must hold a bool"));
    try {
        loginItem.setEnabled(value->get<bool>());
    } catch (const LoginItemError& error) {
        return MethodReply::error(QStringLiteral("login_item_failed"), QString::fromStdString(error.what()));
    }
    return MethodReply::success();
}

}  // namespace corvanta::host
