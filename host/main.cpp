// The host executable: owns the application object, the hidden main window
// and the host side of the platform channels, then starts the application
// library, which ends the process itself.

#include <QApplication>

#include "host/host_bridge_impl.h"
#include "host/launch_at_startup.h"
#include "host/login_item.h"
#include "host/main_window.h"
#include "host/reopen_channel.h"
#include "host/termination_guard.h"
#include "host/window_ext_plugin.h"

extern "C" void corvantaAppMain(QMainWindow* window, corvanta::base::HostBridge* bridge);

int main(int argc, char** argv)
{
    using namespace corvanta::host;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvanta"));
    QApplication::setOrganizationName(QStringLiteral("Corvanta"));
    app.setQuitOnLastWindowClosed(false);

    int code = 0;
    {
        HostBridgeImpl bridge(reopenSocketPath());
        WindowExtPlugin windowExt(bridge);
        TerminationGuard guard([] {
            if (WindowExtPlugin* plugin = WindowExtPlugin::instance())
                plugin->sendShouldTerminate();
        });

        LoginItem loginItem(LoginItem::defaultEntryPath(), LoginItem::runningProgram());
        bridge.setHostMethodHandler(launchAtStartupChannel, [&loginItem](const corvanta::base::MethodCall& call) {
            return handleLaunchAtStartupCall(loginItem, call);
        });

        MainWindow window;
        corvantaAppMain(&window, &bridge);

        // A second instance finds this one listening and does not listen itself.
        ReopenListener reopen(reopenSocketPath(), [&window] { window.handleReopen(MainWindow::hasVisibleWindows()); });
        reopen.listen();
        code = app.exec();
    }
    // What went with deleteLater on the way out (an HTTP client's manager
    // still holding replies) goes before the application object: its network
    // thread must stop before the TLS backend is torn down under it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return code;
}
