#pragma once
// Drives the system proxy from the derived ProxyState: every change becomes
// one start or stop of the system-proxy service, one at a time, and of the
// states that arrive while one runs only the latest is applied.
//
//   ProxyManager manager(&plugins::systemProxy(), host);
//   proxyStateProvider.listen([&](const ProxyState& s) { manager.onProxyState(s); });
//   ...
//   co_await manager.stopForExit();   // at exit: after the queue has drained

#include <functional>
#include <memory>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "core/view_states.h"

namespace corvanta::plugins {
class SystemProxy;
}

namespace corvanta::shell {

// What the driver needs of the rest of the application.
class ProxyManagerHost {
public:
    virtual ~ProxyManagerHost() = default;
    // The enable field of the patch's TUN settings.
    virtual bool isTunEnabled() const = 0;
    // Stores the network settings with systemProxy false (which changes the
    // ProxyState, so a stop follows).
    virtual void turnSystemProxyOff() = 0;
    // The controller's updateStatus, started and not awaited.
    virtual void updateStatus(bool isStart) = 0;
    // The global transient message; an empty text shows nothing.
    virtual void showGlobalMessage(const QString& text) = 0;
};

class ProxyManager {
public:
    // service is null where the platform has no system proxy: then nothing
    // is ever applied. Line output receives "[orvinex/proxy_manager]" lines.
    ProxyManager(plugins::SystemProxy* service, ProxyManagerHost& host,
                 std::function<void(const QString&)> lineOutput = {});
    // Unmounts: a running step finishes without touching the host, and no
    // further state is applied.
    ~ProxyManager();
    ProxyManager(const ProxyManager&) = delete;
    ProxyManager& operator=(const ProxyManager&) = delete;

    // The listener: hands state to the queue when it differs from the one
    // seen before (the first one always does).
    void onProxyState(const core::ProxyState& state);
    // Queues state; replaces an older pending one.
    void enqueue(core::ProxyState state);

    bool isBusy() const;
    // The last state whose application finished.
    std::optional<core::ProxyState> lastApplied() const;
    // Awaits the end of the running queue (at once when idle).
    QCoro::Task<> drained();
    // Exit: applies no further state, awaits the running one, then clears the
    // system proxy. False without a service.
    QCoro::Task<bool> stopForExit();

private:
    struct Shared;
    static QCoro::Task<> runQueue(std::shared_ptr<Shared> shared);
    static QCoro::Task<> updateSystemProxy(std::shared_ptr<Shared> shared, core::ProxyState state);

    std::shared_ptr<Shared> shared_;
    std::optional<core::ProxyState> seen_;
};

}  // namespace corvanta::shell
