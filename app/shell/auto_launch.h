#pragma once
// Launch at start-up: the host keeps the login item; the app asks it over the
// "launch_at_startup" channel.
//
//   AutoLaunch autoLaunch(channel);
//   co_await applyAutoLaunch(autoLaunch, config.appSetting.autoLaunch);

#include <QString>
#include <qcoro/qcorotask.h>

#include "base/json.h"

namespace corvanta::shell {

// The application side of a platform method channel: one call, one reply
// (null for a method that replies with no value). Errors are thrown.
class MethodChannel {
public:
    virtual ~MethodChannel() = default;
    virtual QCoro::Task<base::Json> invokeMethod(const QString& method, base::Json arguments) = 0;
};

class AutoLaunch {
public:
    static inline const QString channelName = QStringLiteral("launch_at_startup");

    explicit AutoLaunch(MethodChannel& channel) : channel_(channel) {}

    // Whether the app is a login item; a null reply counts as false.
    QCoro::Task<bool> isEnabled();
    QCoro::Task<> enable();
    QCoro::Task<> disable();

private:
    QCoro::Task<> setEnabled(bool enabled);

    MethodChannel& channel_;
};

// Makes the login item follow wanted; asks nothing more when it already does.
QCoro::Task<> applyAutoLaunch(AutoLaunch& autoLaunch, bool wanted);

// A change of the setting: applied once the changes have stopped for the
// autoLaunch debounce period, so quick toggles end in one exchange for the
// last value. Channel errors are logged, the setting is never rolled back.
void onAutoLaunchChanged(AutoLaunch& autoLaunch, bool wanted);

}  // namespace corvanta::shell
