#pragma once
// The main window the host creates for the library. The host never shows it:
// it stays hidden at launch until the library shows it.

#include <QMainWindow>

namespace corvanta::host {

class MainWindow final : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)
public:
    using QMainWindow::QMainWindow;

    // Whether any top-level window of the application is on screen.
    static bool hasVisibleWindows();

    // The user asked for the app again (a second launch): with a window on
    // screen nothing happens, else the window is shown, raised and activated.
    void handleReopen(bool hasVisibleWindows);
};

}  // namespace corvanta::host
