#pragma once
// How the process ends: every quit request, the tray's exit and the close
// button end here. The exit undoes what the app changed on the machine,
// stops the core and only then ends the process, with a watchdog.
//
//   co_await exitSequence().handleExit();         // the process ends
//   co_await exitSequence().handleWindowClose();  // hide or exit, as set

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/coro.h"
#include "base/rx.h"
#include "base/scheduler.h"

namespace corvanta::core {
class CoreService;
}
namespace corvanta::plugins {
class SystemProxy;
}
namespace corvanta::storage {
class Preferences;
}

namespace corvanta::shell {

class ProxyManager;
class SystemDns;
class WindowService;

class ExitSequence {
public:
    using Step = std::function<QCoro::Task<>()>;

    // The exit ends the process this long after it began, whatever still runs.
    static constexpr base::Millis watchdogLimit{1500};

    // What the exit touches, looked up when it runs; null where the platform
    // has no such service.
    struct Services {
        std::function<SystemDns*()> systemDns;
        std::function<plugins::SystemProxy*()> systemProxy;
        std::function<WindowService*()> window;
        std::function<core::CoreService*()> core;  // null when no core bridge was made
        std::function<storage::Preferences*()> preferences;
        std::function<std::shared_ptr<base::rx::Container>()> container;
        std::function<void(int code)> endProcess;

        // The process-wide ones; the process ends through the application's exit.
        static Services processWide();
    };

    ExitSequence();
    explicit ExitSequence(Services services);
    ~ExitSequence();
    ExitSequence(const ExitSequence&) = delete;
    ExitSequence& operator=(const ExitSequence&) = delete;

    // The close button: nothing while back is blocked; hides the window
    // (after saving the configuration) when minimizeOnExit is on; else exits.
    QCoro::Task<> handleWindowClose();
    // The host's quit request.
    QCoro::Task<> handleShouldTerminate();
    // Single-flight: a second call joins the running exit.
    QCoro::Task<> handleExit();
    // Kills a core still alive, closes the window and ends the process with
    // code 0; only the first call does anything.
    QCoro::Task<> exitProcess();

    // The proxy manager whose queue the exit drains; none: a bare stop.
    void setProxyManager(ProxyManager* manager);
    // The tray's removal; none while no tray service exists.
    void setDestroyTray(Step destroyTray);

    bool isExiting() const { return running_.has_value(); }

private:
    QCoro::Task<> runExit();
    QCoro::Task<> saveSettings();
    QCoro::Task<> stopSystemProxy();

    Services services_;
    ProxyManager* proxyManager_ = nullptr;
    Step destroyTray_;
    std::optional<base::Completion<void>> running_;
    base::TimerHandle watchdog_;
    bool ended_ = false;
};

ExitSequence& exitSequence();

}  // namespace corvanta::shell
