#pragma once
// What the app does to its one window: the first configuration (hidden),
// showing and hiding it, and the size rules.
//
//   WindowService window(wm);
//   co_await window.initWindow(14, config.windowProps);   // still hidden
//   window.showWindow();

#include <QSizeF>
#include <qcoro/qcorotask.h>

#include "core/config.h"
#include "storage/global_state.h"

namespace corvanta::platform {
class WindowManager;
}

namespace corvanta::shell {

inline constexpr QSizeF minimumWindowSize{380, 400};
inline constexpr QSizeF fallbackWindowSize{680, 580};
// The title strip's height, shared by the frame, the overlay offset and the
// pages that leave room for it.
inline constexpr int titleStripHeight = 28;

// Width below 380 or height below 400; a dimension that is no number is not.
bool isTooSmall(const QSizeF& size);
// The stored size, or 680 x 580 when that is too small.
QSizeF initialWindowSize(const core::WindowProps& props);

class WindowService final : public storage::StartupWindow {
public:
    explicit WindowService(platform::WindowManager& manager) : manager_(manager) {}

    // Checks the lock (taken by the start-up before anything else), sizes
    // the window and turns its close button into the "close" event. The
    // window stays hidden.
    QCoro::Task<> initWindow(int osMajorVersion, core::WindowProps props) override;
    // Resumes rendering, restores a too-small size (centred), shows and focuses.
    void showWindow();
    // Pauses rendering 5 s later; hides the window.
    void hideWindow();

    platform::WindowManager& manager() { return manager_; }

private:
    platform::WindowManager& manager_;
};

// The window service of this process; null until the entry point made it.
WindowService* windowService();
void setWindowService(WindowService* service);

}  // namespace corvanta::shell
