/*
 * Tells whether a window is on screen, counting minimized ones as not, and brings the main window
 * forward when none is.
 */
#include "host/main_window.h"

#include <QApplication>

namespace corvanta::host {

bool MainWindow::hasVisibleWindows()
{
    const auto windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(),
                       [](const QWidget* w) { return w->isVisible() && !w->isMinimized(); });
}

void MainWindow::handleReopen(bool hasVisibleWindows)
{
    if (hasVisibleWindows)
        return;
    // Clears this one flag, so a maximized window comes back maximized.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

}  // namespace corvanta::host
