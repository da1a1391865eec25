#pragma once
// The root tree's listener of the tray for the life of the UI: it redraws the
// menu when the TrayState changes and the title when the speed does, shows
// the window on a click on the icon, opens the menu on a right click and
// keeps drawing a while after a menu item was handled.
//
//   auto* wrapper = new TrayManagerWidget(container, content, parent);

#include <functional>
#include <memory>

#include <QWidget>

#include "base/rx.h"
#include "base/scheduler.h"
#include "platform/tray.h"

namespace corvanta::shell {

class TrayService;

class TrayManagerState final : public platform::TrayListener {
public:
    struct Services {
        // The controller's updateTray, not awaited.
        std::function<void()> updateTray;
        // Show, focus and restore the window.
        std::function<void()> showWindow;
    };
    static Services defaultServices(base::rx::Container& container);

    // Starts at once: the tray listener, then the two state listeners, which
    // stay quiet for the values present now.
    TrayManagerState(base::rx::Container& container, Services services);
    ~TrayManagerState() override;
    TrayManagerState(const TrayManagerState&) = delete;
    TrayManagerState& operator=(const TrayManagerState&) = delete;

    void onTrayIconMouseDown() override;
    void onTrayIconRightMouseDown() override;
    void onTrayMenuItemClick(const platform::TrayMenuItem& item) override;

    // How often a desktop without a tray is asked again: its tray may come
    // up after us (a login item starts before the panel), and Qt tells no
    // signal for it.
    static constexpr base::Millis trayRetry{5000};

private:
    // Takes the tray once there is one; true then.
    bool attachTray(base::rx::Container& container);

    Services services_;
    TrayService* tray_ = nullptr;  // the one listened to
    base::TimerHandle retry_;
    base::rx::Subscription state_;
    base::rx::Subscription title_;
};

// Lays out its one child and owns the state.
class TrayManagerWidget final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrayManagerWidget)
public:
    TrayManagerWidget(base::rx::Container& container, QWidget* child, QWidget* parent = nullptr);
    ~TrayManagerWidget() override;

private:
    std::unique_ptr<TrayManagerState> state_;
};

}  // namespace corvanta::shell
