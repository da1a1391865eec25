#include "shell/exit_sequence.h"

#include <signal.h>

#include <exception>
#include <vector>

#include <QCoreApplication>

#include "base/log.h"
#include "core/core_controller.h"
#include "core/core_service.h"
#include "platform/window_manager.h"
#include "proxy/system_proxy.h"
#include "shell/function_tags.h"
#include "shell/proxy_manager.h"
#include "shell/system_dns.h"
#include "shell/window_service.h"
#include "storage/config_providers.h"
#include "storage/global_state.h"
#include "storage/preferences.h"
#include "storage/state_notifiers.h"

namespace corvanta::shell {

ExitSequence::Services ExitSequence::Services::processWide()
{
    Services s;
    s.systemDns = [] { return &shell::systemDns(); };
    s.systemProxy = [] { return &plugins::systemProxy(); };
    s.window = [] { return windowService(); };
    s.core = [] { return core::existingCoreService(); };
    s.preferences = [] { return &storage::preferences(); };
    s.container = [] { return storage::globalState().container; };
    s.endProcess = [](int code) { QCoreApplication::exit(code); };
    return s;
}

ExitSequence::ExitSequence() : ExitSequence(Services::processWide()) {}

ExitSequence::ExitSequence(Services services) : services_(std::move(services)) {}

ExitSequence::~ExitSequence()
{
    watchdog_.cancel();
}

QCoro::Task<> ExitSequence::handleWindowClose()
{
    const std::shared_ptr<base::rx::Container> container = services_.container();
    if (container && container->read(storage::backBlockProvider))
        co_return;
    if (!container || !container->read(storage::appSettingProvider).minimizeOnExit) {
        auto exiting = handleExit();
        co_await exiting;
        co_return;
    }
    // Saved at once, not debounced: the app may be quit from the Dock next.
    if (storage::Preferences* preferences = services_.preferences()) {
        auto saving = preferences->saveConfig(container->read(storage::configProvider));
        co_await saving;
    }
    if (WindowService* window = services_.window())
        window->hideWindow();
}

QCoro::Task<> ExitSequence::handleShouldTerminate()
{
    auto exiting = handleExit();
    co_await exiting;
}

QCoro::Task<> ExitSequence::handleExit()
{
    if (!running_) {
        running_.emplace();
        // Started before anything else and never cancelled: nothing the
        // clean-up waits for can keep the process alive.
        watchdog_ = base::scheduler().singleShot(watchdogLimit, [this] {
            base::detach(exitProcess(), "exit watchdog");
        });
        base::detach(runExit(), "exit");
    }
    auto joined = running_->wait();
    co_await joined;
}

QCoro::Task<> ExitSequence::runExit()
{
    base::Completion<void> done = *running_;
    std::exception_ptr failure;
    try {
        std::vector<QCoro::Task<>> steps;
        steps.push_back(saveSettings());
        if (SystemDns* dns = services_.systemDns())
            steps.push_back(dns->setSystemDns(true));
        if (proxyManager_ || services_.systemProxy())
            steps.push_back(stopSystemProxy());
        if (destroyTray_)
            steps.push_back(destroyTray_());
        auto cleaning = base::whenAll(std::move(steps));
        co_await cleaning;
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        // Also after a failed step: the core and its socket file never outlive the app.
        if (core::CoreService* core = services_.core()) {
            auto stopping = core->shutdownCore();
            co_await stopping;
        }
        if (!failure)
            base::appLog(QStringLiteral("exit"), base::LogLevel::info);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    base::detach(exitProcess(), "exit");
    if (failure)
        done.setException(failure);
    else
        done.set({});
}

// A setting changed just before the quit is still inside its save delay, or
// on its way to the file: both are written before the process ends.
QCoro::Task<> ExitSequence::saveSettings()
{
    storage::Preferences* preferences = services_.preferences();
    if (!preferences)
        co_return;
    try {
        const std::shared_ptr<base::rx::Container> container = services_.container();
        if (container && debouncer().isPending(FunctionTag::savePreferences)) {
            debouncer().cancel(FunctionTag::savePreferences);
            auto saving = preferences->saveConfig(container->read(storage::configProvider));
            co_await saving;
        }
        auto flushing = preferences->flush();
        co_await flushing;
    } catch (const std::exception& e) {
        // Not a reason to leave the DNS or the proxy as they are.
        base::appLog(QStringLiteral("exit: cannot save the settings: %1").arg(QString::fromUtf8(e.what())),
                     base::LogLevel::error);
    }
}

QCoro::Task<> ExitSequence::stopSystemProxy()
{
    // The manager finishes the state it is applying first, so its start
    // cannot land after the stop.
    if (proxyManager_) {
        auto stopping = proxyManager_->stopForExit();
        co_await stopping;
        co_return;
    }
    if (plugins::SystemProxy* proxy = services_.systemProxy()) {
        auto stopping = proxy->systemProxyStop();
        co_await stopping;
    }
}

QCoro::Task<> ExitSequence::exitProcess()
{
    if (ended_)
        co_return;
    ended_ = true;
    watchdog_.cancel();
    if (WindowService* window = services_.window()) {
        window->manager().setPreventClose(false);
        window->manager().close();
    }
    // The watchdog comes before the bridge's SIGKILL: a core that ignores
    // SIGTERM would outlive the app with its listener and TUN device.
    if (core::CoreService* core = services_.core()) {
        for (const qint64 pid : core->liveProcessIds())
            ::kill(pid_t(pid), SIGKILL);
    }
    services_.endProcess(0);
    co_return;
}

void ExitSequence::setProxyManager(ProxyManager* manager)
{
    proxyManager_ = manager;
}

void ExitSequence::setDestroyTray(Step destroyTray)
{
    destroyTray_ = std::move(destroyTray);
}

ExitSequence& exitSequence()
{
    // Never destroyed: the exit may still run while statics go.
    static auto* sequence = new ExitSequence;
    return *sequence;
}

}  // namespace corvanta::shell
