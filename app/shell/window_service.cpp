/*
 * Prepares the app's window while it is hidden, then shows or hides it together with rendering.
 * Start-up awaits initWindow first, which ends the process by exception when the single-instance
 * lock was not acquired. The size rules are shared by the first configuration and by showWindow.
 */
#include "shell/window_service.h"

#include "platform/window_manager.h"
#include "shell/render_pauser.h"
#include "shell/single_instance_lock.h"

namespace corvanta::shell {

namespace {
WindowService* currentService = nullptr;
}

bool isTooSmall(const QSizeF& size)
{
    // Exactly 380 x 400 passes; 379 x 900 is too small, since one short side is enough.
    return size.width() < minimumWindowSize.width() || size.height() < minimumWindowSize.height();
}

QSizeF initialWindowSize(const core::WindowProps& props)
{
    const QSizeF stored(props.width, props.height);
    // The stored size is replaced as a whole: 379 x 900 becomes 680 x 580, not 380 x 900.
    return isTooSmall(stored) ? fallbackWindowSize : stored;
}

QCoro::Task<> WindowService::initWindow(int osMajorVersion, core::WindowProps props)
{
    const LockOutcome lock = acquireSingleInstanceLock();
    if (lock != LockOutcome::acquired) {
        endWithoutLock(lock);
        // Thrown inside a coroutine, so it reaches the caller where the task is awaited. The code
        // is 0 when another instance holds the lock and 1 for other failures.
        throw ProcessEnding{lock == LockOutcome::heldElsewhere ? 0 : 1};
    }
    manager_.ensureInitialized();
    const platform::WindowOptions options{initialWindowSize(props), minimumWindowSize};
    if (osMajorVersion > 10)
        manager_.setTitleBarStyle(platform::TitleBarStyle::hidden, true);
    else
        manager_.setMaximizable(false);
    manager_.waitUntilReadyToShow(options, [this] { manager_.setPreventClose(true); });
    co_return;
}

void WindowService::showWindow()
{
    renderPauser().resume();
    if (isTooSmall(manager_.getSize())) {
        manager_.setSize(fallbackWindowSize);
        manager_.center();
    }
    manager_.show();
    manager_.focus();
    manager_.setSkipTaskbar(false);
}

void WindowService::hideWindow()
{
    renderPauser().pauseLater();
    manager_.hide();
    manager_.setSkipTaskbar(true);
}

WindowService* windowService()
{
    return currentService;
}

void setWindowService(WindowService* service)
{
    currentService = service;
}

}  // namespace corvanta::shell
