/*
 * Applies proxy states to the system-proxy service through a single detached loop. enqueue stores
 * a state in a one-place slot and starts the loop unless it is running; the loop empties the slot,
 * awaits the service and looks again. All of this lives in a shared block that the coroutines
 * co-own, so a step under way can outlast the manager. A failed start is reported to the host,
 * which may switch the setting off.
 */
#include "shell/proxy_manager.h"

#include <vector>

#include "base/coro.h"
#include "proxy/system_proxy.h"

namespace corvanta::shell {

struct ProxyManager::Shared {
    plugins::SystemProxy* service = nullptr;
    ProxyManagerHost* host = nullptr;
    std::function<void(const QString&)> lineOutput;
    std::optional<core::ProxyState> pending;
    std::optional<core::ProxyState> lastApplied;
    bool busy = false;
    bool mounted = true;
    bool exiting = false;
    std::vector<base::Completion<void>> idleWaiters;

    void becomeIdle()
    {
        // The flag is cleared and the list moved out before the first waiter is woken, so one that
        // queues a state or waits again during set() does not disturb this loop.
        busy = false;
        auto waiters = std::move(idleWaiters);
        idleWaiters.clear();
        for (auto& waiter : waiters)
            waiter.set({});
    }
};

ProxyManager::ProxyManager(plugins::SystemProxy* service, ProxyManagerHost& host,
                           std::function<void(const QString&)> lineOutput)
    : shared_(std::make_shared<Shared>())
{
    shared_->service = service;
    shared_->host = &host;
    shared_->lineOutput = lineOutput ? std::move(lineOutput) : plugins::printToStandardOutput;
}

ProxyManager::~ProxyManager()
{
    // A running step checks mounted before it uses host, so both change together here.
    shared_->mounted = false;
    shared_->host = nullptr;
    shared_->pending.reset();
}

void ProxyManager::onProxyState(const core::ProxyState& state)
{
    if (seen_ == state)
        return;
    seen_ = state;
    enqueue(state);
}

void ProxyManager::enqueue(core::ProxyState state)
{
    shared_->pending = std::move(state);
    if (shared_->busy)
        return;  // the running loop picks it up
    // Set before the loop starts, so a state queued during its first step is left in the slot and
    // no second loop begins.
    shared_->busy = true;
    base::detach(runQueue(shared_), "ProxyManager");
}

bool ProxyManager::isBusy() const
{
    return shared_->busy;
}

std::optional<core::ProxyState> ProxyManager::lastApplied() const
{
    return shared_->lastApplied;
}

QCoro::Task<> ProxyManager::drained()
{
    if (!shared_->busy)
        co_return;
    base::Completion<void> idle;
    shared_->idleWaiters.push_back(idle);
    auto idleAwaiter = idle.wait();
    co_await idleAwaiter;
}

QCoro::Task<bool> ProxyManager::stopForExit()
{
    // Keep the state alive: the exit may outlive this object.
    const std::shared_ptr<Shared> shared = shared_;
    shared->exiting = true;
    shared->pending.reset();
    co_await drained();
    if (!shared->service)
        co_return false;
    co_return co_await shared->service->systemProxyStop();
}

QCoro::Task<> ProxyManager::runQueue(std::shared_ptr<Shared> shared)
{
    try {
        while (shared->pending && shared->mounted && !shared->exiting) {
            core::ProxyState state = std::move(*shared->pending);
            // Moving the value out leaves the optional engaged. Without the reset the loop would
            // run again on a moved-from state, and a failed start would take it for a newer one.
            shared->pending.reset();
            co_await updateSystemProxy(shared, state);
            // Recorded after the step, even if the start failed, so updateSystemProxy still sees
            // the previous state while it runs.
            shared->lastApplied = std::move(state);
        }
    } catch (...) {
        // Waiters are woken on an error too; otherwise drained() and stopForExit() would never
        // finish.
        shared->becomeIdle();
        throw;
    }
    shared->becomeIdle();
}

QCoro::Task<> ProxyManager::updateSystemProxy(std::shared_ptr<Shared> shared, core::ProxyState state)
{
    plugins::SystemProxy* service = shared->service;
    if (!service)
        co_return;
    if (!state.isStart || !state.systemProxy) {
        co_await service->systemProxyStop();
        co_return;
    }
    const QStringList bypass(state.bassDomain.begin(), state.bassDomain.end());
    const bool started = co_await service->systemProxyStart(state.port, bypass);
    if (started)
        co_return;
    // A newer state decides on its own; an unmounted or exiting driver
    // changes nothing more.
    if (shared->pending || !shared->mounted || shared->exiting)
        co_return;
    const std::optional<bool> lastIsStart =
        shared->lastApplied ? std::optional<bool>(shared->lastApplied->isStart) : std::nullopt;
    ProxyManagerHost& host = *shared->host;
    if (host.isTunEnabled()) {
        shared->lineOutput(
            QStringLiteral("[orvinex/proxy_manager] systemProxy failed but TUN is enabled, silently ignored"));
        co_return;
    }
    host.turnSystemProxyOff();
    // An empty optional does not equal false, so a failure on the very first state takes the other
    // branch and leaves the core running.
    if (lastIsStart == false) {
        // The core was just started for this: stop it again.
        host.updateStatus(false);
        host.showGlobalMessage(QStringLiteral("系统代理开启失败，已断开连接"));
    } else {
        host.showGlobalMessage(QStringLiteral("系统代理开启失败，请检查网络后重试"));
    }
}

}  // namespace corvanta::shell
