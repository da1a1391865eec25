#pragma once
// What the script and rule editors reach outside the state: the controller's
// profile application, the core that reads a profile's configuration and the
// engine a script's test run uses. Left empty, each is the process-wide one.
//
//   EditorServices s = EditorServices{}.orProcessWide();
//   co_await s.applyProfile();

#include <functional>

#include <qcoro/qcorotask.h>

namespace corvanta::core {
class ProfileConfigCore;
}
namespace corvanta::platform {
class ScriptEngine;
}

namespace corvanta::editors {

struct EditorServices {
    // appController().applyProfile() without force: only when the setup changed.
    std::function<QCoro::Task<>()> applyProfile;
    // appController().applyProfile with force: after a script save, whose
    // new text the setup state cannot see (two saves in one second look alike).
    std::function<QCoro::Task<>()> reapplyProfile;
    core::ProfileConfigCore* profileCore = nullptr;  // profileConfigCore()
    platform::ScriptEngine* engine = nullptr;        // defaultScriptEngine()

    // A copy with every empty member set to the process-wide one.
    EditorServices orProcessWide() const;
};

}  // namespace corvanta::editors
