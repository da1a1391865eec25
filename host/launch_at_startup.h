#pragma once
// The host's handler of the "launch_at_startup" channel, over the login item.

#include <QString>

#include "base/method_codec.h"

namespace corvanta::host {

class LoginItem;

inline const QString launchAtStartupChannel = QStringLiteral("launch_at_startup");

base::MethodReply handleLaunchAtStartupCall(LoginItem& loginItem, const base::MethodCall& call);

}  // namespace corvanta::host
