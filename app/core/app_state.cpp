/*
 * Takes the record's defaults as the start state and overwrites the version and the brightness.
 */
#include "core/app_state.h"

namespace corvanta::core {

AppState initialAppState(int osMajorVersion, Brightness brightness)
{
    AppState state;
    state.version = osMajorVersion;
    state.brightness = brightness;
    return state;
}

}  // namespace corvanta::core
