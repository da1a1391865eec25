#pragma once
// The tray icon as the app draws it: image, tooltip, the menu of everyday
// switches and the speed title. The menu is rebuilt from the TrayState each
// time; its actions change the settings and never the menu, so a tick always
// shows the setting the next menu was built from.
//
//   co_await updateTray(container);            // the controller's updateTray
//   trayService()->updateTrayTitle(true, t);   // "12 KB/s \n 3 MB/s"

#include <functional>
#include <memory>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "base/rx.h"
#include "core/reported_records.h"
#include "core/view_states.h"
#include "platform/tray.h"

namespace corvanta::shell {

class TrayService {
public:
    struct Hooks {
        // Show, focus and restore the window (when there is one).
        std::function<void()> showWindow;
        // The orderly exit; the process ends.
        std::function<void()> handleExit;
    };
    // The window service's showWindow and the exit sequence's handleExit.
    static Hooks defaultHooks();

    TrayService(base::rx::Container& container, std::unique_ptr<platform::Tray> tray, Hooks hooks = defaultHooks());
    TrayService(const TrayService&) = delete;
    TrayService& operator=(const TrayService&) = delete;

    platform::Tray& tray() { return *tray_; }

    // Icon, tooltip "Orvinex", the menu, then the title. Nothing once destroyed.
    QCoro::Task<> applyTrayState(core::TrayState state, core::Traffic traffic);
    // The state and the newest traffic sample from the container, applied.
    QCoro::Task<> updateTray();
    // "" when show is off, else formatTrayTitle(traffic).
    void updateTrayTitle(bool show, const core::Traffic& traffic);
    // Removes the icon; later calls change nothing.
    QCoro::Task<> destroyTray();

    // 6 items while stopped, 9 while the proxy runs.
    std::vector<platform::TrayMenuItem> buildMenu(const core::TrayState& state);

    // Up and down, each a whole number and unit, joined by "/s \n " and
    // ended by "/s".
    static QString formatTrayTitle(const core::Traffic& traffic);

private:
    base::rx::Container& container_;
    std::unique_ptr<platform::Tray> tray_;
    Hooks hooks_;
    bool destroyed_ = false;
};

inline const QString trayToolTip = QStringLiteral("Orvinex");

// How the process's tray service is made: the desktop's tray (none when it
// has none) and the service's hooks. Tests put fakes here.
struct TraySetup {
    std::function<std::unique_ptr<platform::Tray>()> makeTray = platform::createSystemTray;
    std::function<TrayService::Hooks()> hooks = TrayService::defaultHooks;
};
void setTraySetup(TraySetup setup);

// The tray service of this process: none before the first ensureTrayService
// and none on a desktop without a tray.
TrayService* trayService();
// Makes the service on the first call the desktop has a tray for (asking
// again while it has none), and registers its destroyTray with the exit
// sequence. Once made, the service stays, even when the tray goes.
TrayService* ensureTrayService(base::rx::Container& container);
// Drops the service (tests).
void resetTrayService();

// The controller's updateTray: nothing without a tray.
QCoro::Task<> updateTray(base::rx::Container& container);
// The exit's step: destroyTray of the service when there is one.
QCoro::Task<> destroyTrayStep();

}  // namespace corvanta::shell
