/*
 * Changes the in-memory state held by the notifiers. Delay results are either stored at once or
 * queued for a frame, and both ways empty the queue first, so results land in the order they came.
 * A loading flag's start notes the time, and its finish either clears the flag or sets a timer for
 * what is left of the minimum. Timer callbacks hold only a weak reference to the notifier's life
 * and do nothing once it is gone.
 */
#include "storage/state_notifiers.h"

#include <utility>

namespace corvanta::storage {

void DelayDataSourceNotifier::updateDelay(const core::Delay& delay)
{
    // The state is read only after this, since the flush may replace it and the comparison below
    // must see the result.
    flushQueued();
    const core::DelayMap& current = state();
    std::optional<int> stored;
    if (const auto* inner = current.find(delay.url)) {
        if (const auto* value = inner->find(delay.name))
            stored = *value;
    }
    // With no entry for the url or name, stored stays empty and equals no number, so a first
    // result of 0 is still written.
    if (stored == delay.value)
        return;
    // The maps share their entries until changed: this copies the outer map
    // and the one inner map written, and an older state a reader holds keeps
    // its own values.
    core::DelayMap next = current;
    next[delay.url][delay.name] = delay.value;
    setState(std::move(next));
}

void DelayDataSourceNotifier::updateDelays(const std::vector<core::Delay>& delays)
{
    flushQueued();
    applyDelays(delays);
}

void DelayDataSourceNotifier::queueDelay(const core::Delay& delay)
{
    queued_.push_back(delay);
    // Only the first result in an empty queue sets the timer. Results at 0, 5 and 12 ms share one
    // flush at about 16 ms.
    if (queued_.size() > 1)
        return;
    flush_ = base::scheduler().singleShot(frame, [this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock())
            flushQueued();
    });
}

// Queued results go first: a value stored directly is never overwritten by
// an older one still waiting for its frame.
void DelayDataSourceNotifier::flushQueued()
{
    if (queued_.empty())
        return;
    // Otherwise the old timer could flush the next batch before its own frame is up.
    flush_.cancel();
    // The queue is emptied before anyone is told, so a result queued by a listener starts a new
    // batch with its own timer.
    applyDelays(std::exchange(queued_, {}));
}

void DelayDataSourceNotifier::applyDelays(const std::vector<core::Delay>& delays)
{
    // Stays empty until a value differs, so a batch of known values copies nothing. Once filled,
    // it is also what later results are compared with: if 80 is stored, a batch of 90 then 80 for
    // the same name writes both and ends at 80.
    std::optional<core::DelayMap> next;
    for (const core::Delay& delay : delays) {
        const core::DelayMap& current = next ? *next : state();
        std::optional<int> stored;
        if (const auto* inner = current.find(delay.url)) {
            if (const auto* value = inner->find(delay.name))
                stored = *value;
        }
        if (stored == delay.value)
            continue;
        if (!next)
            next = state();
        (*next)[delay.url][delay.name] = delay.value;
    }
    if (next)
        setState(std::move(*next));
}

void ProvidersNotifier::setExternalProvider(const std::optional<core::ExternalProvider>& provider)
{
    if (!provider)
        return;
    // Edits a copy and publishes it only on a match. If a name occurs twice, just the first entry
    // is replaced.
    auto next = state();
    for (auto& entry : next) {
        if (entry.name == provider->name) {
            entry = *provider;
            setState(std::move(next));
            return;
        }
    }
}

void LoadingNotifier::startLoading()
{
    // A timer left by an earlier finish must not switch off the load that starts now.
    timer_.cancel();
    timer_ = base::TimerHandle();
    startTime_ = base::scheduler().now();
    setState(true);
}

void LoadingNotifier::finishLoading()
{
    // Empty only before the first start, as nothing clears the time afterwards.
    if (!startTime_) {
        setState(false);
        return;
    }
    // A finish 300 ms after the start waits another 700 ms; one after 1200 ms clears the flag at
    // once.
    const auto elapsed = std::chrono::duration_cast<base::Millis>(base::scheduler().now() - *startTime_);
    if (elapsed >= minimumOn) {
        setState(false);
        return;
    }
    // An earlier pending timer is left to fire: it only acts for its own start.
    const base::TimePoint startedAt = *startTime_;
    timer_ = base::scheduler().singleShot(minimumOn - elapsed, [this, alive = std::weak_ptr<bool>(alive_), startedAt] {
        if (alive.lock() && startTime_ == startedAt)
            setState(false);
    });
}

std::vector<rx::Override> buildAppStateOverrides(const core::AppState& state)
{
    return {
        rx::seed(initProvider, state.isInit),
        rx::seed(backBlockProvider, state.backBlock),
        rx::seed(currentPageLabelProvider, state.pageLabel),
        rx::seed(packagesProvider, state.packages),
        rx::seed(sortNumProvider, state.sortNum),
        rx::seed(viewSizeProvider, state.viewSize),
        rx::seed(sideWidthProvider, state.sideWidth),
        rx::seed(delayDataSourceProvider, state.delayMap),
        rx::seed(groupsProvider, state.groups),
        rx::seed(systemBrightnessProvider, state.brightness),
        rx::seed(runTimeProvider, state.runTime),
        rx::seed(providersProvider, state.providers),
        rx::seed(localIpProvider, state.localIp),
        rx::seed(requestsProvider, state.requests),
        rx::seed(versionProvider, state.version),
        rx::seed(logsProvider, state.logs),
        rx::seed(trafficsProvider, state.traffics),
        rx::seed(totalTrafficProvider, state.totalTraffic),
        rx::seed(realTunEnableProvider, state.realTunEnable),
        rx::seed(systemUiOverlayStyleStateProvider, state.systemUiOverlayStyle),
        rx::seed(coreStatusProvider, state.coreStatus),
    };
}

void appendLog(rx::Container& container, core::Log log)
{
    // Goes round the notifier's own add(), which would copy the whole list for each line.
    container.notifier(logsProvider).state().add(std::move(log));
}

}  // namespace corvanta::storage
