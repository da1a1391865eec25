#pragma once
// The application's start on the host's (hidden) main window: the lock
// first, then the OS version, the global state with the configured window,
// the HTTP proxy override and the root content. A failure on the way shows
// the window with the start-up error view and nothing else runs.
//
//   startApplication(window, hooks);    // from the entry point

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "base/rx.h"
#include "shell/render_pauser.h"

class QMainWindow;
class QWidget;

namespace corvanta::platform {
class WindowManager;
}

namespace corvanta::shell {

struct StartupHooks {
    // The root for the filled container, window frame and window listener
    // included (unset: a placeholder, framed here).
    std::function<QWidget*(std::shared_ptr<base::rx::Container>)> mountApplication;
    // The kit's animation registry, for the render pause.
    RenderPauser::Animations animations;
    // The whole UI after a failed start-up, given the error text and its trace
    // (as caught; the page masks them) (unset: the plain error view).
    std::function<QWidget*(const QString& error, const QString& stackTrace)> startupErrorApplication;
};

// The OS major version the app runs as.
int readOsMajorVersion();

// Detached; logs what escapes. The window manager and the window service
// live as long as the window.
void startApplication(QMainWindow* window, StartupHooks hooks = {});

// The sequence itself, on a given window manager (tests pass a fake).
QCoro::Task<> runStartup(QMainWindow* window, platform::WindowManager& manager, StartupHooks hooks);

// Milliseconds from process start to the configured hidden window; negative
// before that point.
double startupMilliseconds();

}  // namespace corvanta::shell
