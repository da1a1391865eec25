#pragma once
// The root tree's listener of the window for the life of the UI: it saves
// the size the user gives the window, pauses and resumes rendering as the
// window goes and comes, hands the close button to the close handler and
// the host's quit request (on "window_ext") to the exit.
//
//   auto* wrapper = new WindowManagerWidget(container, wm, content, window);

#include <functional>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "base/rx.h"
#include "platform/window_manager.h"
#include "window_ext/window_ext.h"

namespace corvanta::shell {

// What the close button does (the exit sequence installs the real one);
// until then it ends the application.
using WindowCloseHandler = std::function<QCoro::Task<>()>;
void setWindowCloseHandler(WindowCloseHandler handler);
WindowCloseHandler windowCloseHandler();

// Writes the window's current size into the stored WindowProps (top and
// left kept).
void saveWindowSize(base::rx::Container& container, platform::WindowManager& manager);

class WindowManagerState final : public platform::WindowListener, public plugins::WindowExtListener {
public:
    struct Services {
        // Saves the current configuration (debounced by the caller).
        std::function<void()> saveConfig;
        // The login item follows the setting (already debounced inside).
        std::function<void(bool wanted)> autoLaunchChanged;
        // The host's quit request; started, not awaited (empty: nothing).
        std::function<void()> shouldTerminate;
    };

    // Starts at once: the auto-launch listener, the window listener, then
    // the window-extension listener.
    WindowManagerState(base::rx::Container& container, platform::WindowManager& manager, Services services);
    // Removes itself as the window's and the window extension's listener.
    ~WindowManagerState() override;
    WindowManagerState(const WindowManagerState&) = delete;
    WindowManagerState& operator=(const WindowManagerState&) = delete;

    void onWindowEvent(const QString& eventName) override;
    // handleShouldTerminate.
    void onShouldTerminate() override;

    static Services defaultServices(base::rx::Container& container);

private:
    base::rx::Container& container_;
    platform::WindowManager& manager_;
    Services services_;
    base::rx::Subscription autoLaunch_;
};

// Lays out its one child and owns the state.
class WindowManagerWidget final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowManagerWidget)
public:
    WindowManagerWidget(base::rx::Container& container, platform::WindowManager& manager, QWidget* child,
                        QWidget* parent = nullptr);
    ~WindowManagerWidget() override;

private:
    std::unique_ptr<WindowManagerState> state_;
};

}  // namespace corvanta::shell
