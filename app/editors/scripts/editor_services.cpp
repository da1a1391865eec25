/*
 * Fills only the unset members of a copy, so a caller can replace one service and keep the
 * process-wide rest; a second call changes nothing. The controller is looked up when a function
 * runs, not here.
 */
#include "editors/scripts/editor_services.h"

#include "core/profile_files.h"
#include "platform/script_engine.h"
#include "window/app_controller.h"

namespace corvanta::editors {

EditorServices EditorServices::orProcessWide() const
{
    EditorServices s = *this;
    if (!s.applyProfile)
        s.applyProfile = [] { return window::appController().applyProfile(); };
    if (!s.reapplyProfile)
        s.reapplyProfile = [] { return window::appController().applyProfile(false, true); };
    if (!s.profileCore)
        s.profileCore = &core::profileConfigCore();
    if (!s.engine)
        s.engine = &platform::defaultScriptEngine();
    return s;
}

}  // namespace corvanta::editors
