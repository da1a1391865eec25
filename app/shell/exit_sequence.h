#pragma once
// How the process ends: every quit request, the tray's exit and the close
// button end here. The exit undoes what the app changed on the machine,
// stops the core and only then ends the process, with a watchdog.
//
//   co_await exitSequence().handleExit();         // the process ends
//   co_await exitSequence().handleWindowClose();  // hide or exit, as set

#include <functional>

#include <qcoro/qcorotask.h>

namespace corvanta::shell {

class ProxyManager;

class ExitSequence {
public:
    using Step = std::function<QCoro::Task<>()>;

    // The close button: nothing while back is blocked; hides the window
    // (after saving the configuration) when minimizeOnExit is on; else exits.
    QCoro::Task<> handleWindowClose();
    // The host's quit request.
    QCoro::Task<> handleShouldTerminate();
    // Single-flight: a second call joins the running exit.
    QCoro::Task<> handleExit();
    // Closes the window and ends the process with code 0.
    QCoro::Task<> exitProcess();

    // The proxy manager whose queue the exit drains; none: a bare stop.
    void setProxyManager(ProxyManager* manager);
    // The tray's removal; none while no tray service exists.
    void setDestroyTray(Step destroyTray);
};

ExitSequence& exitSequence();

}  // namespace corvanta::shell
