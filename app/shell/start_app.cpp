#include "shell/start_app.h"

#include <QLabel>
#include <QMainWindow>

#include "base/coro.h"
#include "base/log.h"
#include "base/stack_trace.h"
#include "core/core_controller.h"
#include "platform/device_info.h"
#include "platform/window_manager.h"
#include "shell/app_log_sink.h"
#include "shell/exit_sequence.h"
#include "shell/geo_data.h"
#include "shell/host_method_channel.h"
#include "shell/interrupted_writes.h"
#include "shell/pre_release_banner.h"
#include "shell/proxy_override.h"
#include "shell/single_instance_lock.h"
#include "shell/startup_error_view.h"
#include "shell/state_proxy_source.h"
#include "shell/window_frame.h"
#include "shell/window_manager_widget.h"
#include "shell/window_service.h"
#include "storage/config_providers.h"
#include "storage/global_state.h"
#include "window_ext/window_ext.h"

namespace corvanta::shell {

namespace {
double configuredAt = -1;

// Every way out goes through the exit sequence: the host's quit requests
// (never quit(), which the host turns into another request) and the close button.
void installExitPaths()
{
    plugins::windowExt().attach(hostBridge());
    setWindowCloseHandler([] { return exitSequence().handleWindowClose(); });
}

// The geo data before the first initialisation, and each core's process id
// for the host, which kills it when it has to end the app by force.
void installCoreBridgeSetup()
{
    core::whenCoreBridgeMade([](core::CoreService& service, core::CoreController& controller) {
        controller.setGeoDataPreparation([] { return installGeoDataFiles(); });
        service.setCoreStartedHandler([](qint64 pid) {
            if (base::HostBridge* bridge = hostBridge())
                bridge->setForcedExitChild(pid);
        });
    });
}

// Where start-up failed there is no window listener; a quit request still exits.
class ExitOnQuitRequest final : public plugins::WindowExtListener {
public:
    void onShouldTerminate() override { base::detach(exitSequence().handleShouldTerminate(), "should terminate"); }
};

// Stands in for the root view until the pages exist.
QWidget* placeholderApplication(const std::shared_ptr<base::rx::Container>&)
{
    auto* page = new QLabel(QStringLiteral("Corvanta"));
    page->setAlignment(Qt::AlignCenter);
    QFont font = page->font();
    font.setPointSizeF(font.pointSizeF() * 2);
    page->setFont(font);
    return page;
}

void mountApplication(QMainWindow* window, platform::WindowManager& manager,
                      const std::shared_ptr<base::rx::Container>& container, const StartupHooks& hooks)
{
    if (hooks.mountApplication) {
        window->setCentralWidget(hooks.mountApplication(container));
        return;
    }
    auto* frame = new WindowFrame(*container, manager, new PreReleaseBanner(placeholderApplication(container)));
    window->setCentralWidget(new WindowManagerWidget(*container, manager, frame));
}

// The error is the whole UI; the window is shown, nothing else would reveal it here.
void showStartupError(QMainWindow* window, platform::WindowManager& manager, const base::CaughtError& error,
                      const StartupHooks& hooks)
{
    base::appLog(QStringLiteral("start-up failed: %1").arg(error.message), base::LogLevel::error);
    static ExitOnQuitRequest exitOnQuit;
    plugins::windowExt().addListener(&exitOnQuit);
    const QString trace = error.type + QLatin1Char('\n') + error.stackTrace;
    if (hooks.startupErrorApplication)
        window->setCentralWidget(hooks.startupErrorApplication(error.message, trace));
    else
        window->setCentralWidget(new StartupErrorView(error.message, trace));
    if (isTooSmall(manager.getSize()))
        manager.setSize(fallbackWindowSize);
    manager.show();
    manager.focus();
}

// Until the controller shows or keeps hiding the window after the first
// frame, the start-up does it, by the same rule.
void showUnlessSilent(const std::shared_ptr<base::rx::Container>& container)
{
    WindowService* service = windowService();
    if (!service)
        return;
    if (container->read(storage::appSettingProvider).silentLaunch)
        service->hideWindow();
    else
        service->showWindow();
}
}  // namespace

int readOsMajorVersion()
{
    return platform::macOsInfo().majorVersion;
}

double startupMilliseconds()
{
    return configuredAt;
}

QCoro::Task<> runStartup(QMainWindow* window, platform::WindowManager& manager, StartupHooks hooks)
{
    // Before anything reads or writes the home: a second instance must
    // leave the running one's files alone.
    const LockOutcome lock = acquireSingleInstanceLock();
    if (lock != LockOutcome::acquired) {
        endWithoutLock(lock);
        co_return;
    }
    std::optional<base::CaughtError> failure;
    try {
        // The lock is ours and nothing of ours is being written yet: every
        // temporary found now is left from a run that was killed.
        removeInterruptedWrites();
        const int osMajorVersion = readOsMajorVersion();
        auto init = storage::globalState().initApp(osMajorVersion);
        std::shared_ptr<base::rx::Container> container = co_await std::move(init);
        configuredAt = platform::processUptimeMilliseconds();
        base::appLog(QStringLiteral("window configured %1 ms after process start").arg(configuredAt, 0, 'f', 0));
        installProxyHttpOverrides(std::make_shared<StateProxySource>(container));
        mountApplication(window, manager, container, hooks);
        showUnlessSilent(container);
    } catch (const ProcessEnding&) {
        co_return;
    } catch (...) {
        failure = base::describeCaught(std::current_exception());
    }
    if (failure)
        showStartupError(window, manager, *failure, hooks);
}

void startApplication(QMainWindow* window, StartupHooks hooks)
{
    installAppLogPrefix();
    window->setWindowTitle(QStringLiteral("Corvanta"));
    // Kept for the life of the window (and of the process).
    auto* manager = new platform::QtWindowManager(window);
    platform::setWindowManager(manager);
    auto* service = new WindowService(*manager);
    setWindowService(service);
    storage::setDefaultStartupWindow(service);
    renderPauser().setAnimations(hooks.animations);
    renderPauser().setWindow(window);
    installExitPaths();
    installCoreBridgeSetup();
    base::detach(runStartup(window, *manager, std::move(hooks)), "start-up");
}

}  // namespace corvanta::shell
