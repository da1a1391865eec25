#pragma once
// The application's start on the host's main window.

class QMainWindow;

namespace corvanta::shell {

// Configures the host's (hidden) main window and shows it.
void startApplication(QMainWindow* window);

}  // namespace corvanta::shell
