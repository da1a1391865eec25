#pragma once
// What the window system says about its look, read from the application's
// palette so that nothing above this layer includes a GUI header for it.

namespace corvanta::platform {

// True when the system's window colour is dark. False without a GUI
// application (tools and tests running on QCoreApplication).
bool systemPrefersDark();

}  // namespace corvanta::platform
