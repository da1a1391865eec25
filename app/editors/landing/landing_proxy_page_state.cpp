/*
 * Holds the page's copy of the landing proxies and turns each user action into a new list.
 * select(), save() and remove() edit a copy and pass it to apply(), which stores it, adopts it
 * only if storing succeeded, and restarts the core when the active exit is affected. A busy flag
 * admits one change at a time, and changed() is emitted whenever the list or the flag may differ.
 */
#include "editors/landing/landing_proxy_page_state.h"

#include <algorithm>

#include "base/log.h"
#include "core/snowflake_id.h"

namespace corvanta::editors {

LandingProxyPageState::LandingProxyPageState(std::shared_ptr<LandingProxyStore> store, RestartCore restartCore,
                                             QObject* parent)
    : QObject(parent), store_(std::move(store)), restartCore_(std::move(restartCore))
{
}

QString LandingProxyPageState::newId()
{
    return QString::number(core::snowflakeId());
}

QCoro::Task<> LandingProxyPageState::load()
{
    QPointer<LandingProxyPageState> self(this);
    // The local share keeps the store alive through the load even if this object is destroyed;
    // members are touched only after the check below.
    const std::shared_ptr<LandingProxyStore> store = store_;
    auto loading = store->load();
    LandingProxies loaded = co_await loading;
    if (!self)
        co_return;
    proxies_ = std::move(loaded);
    emit changed();
}

QCoro::Task<bool> LandingProxyPageState::select(std::optional<QString> id)
{
    // An empty id means the same as no id, so both select "none".
    if (id && id->isEmpty())
        id.reset();
    if (id && !proxies_.find(*id))
        co_return false;
    // An active id counts only if its item is found. With a leftover id of a missing item the
    // current choice is "none", and selecting "none" changes nothing.
    const std::optional<QString> current = proxies_.active() ? proxies_.activeId : std::nullopt;
    if (id == current)
        co_return false;
    LandingProxies next = proxies_;
    next.activeId = id;
    auto applying = apply(std::move(next), true);
    const bool done = co_await applying;
    co_return done;
}

QCoro::Task<bool> LandingProxyPageState::save(LandingProxy item)
{
    LandingProxies next = proxies_;
    bool restart = false;
    if (item.id.isEmpty()) {
        item.id = newId();
        next.items.push_back(std::move(item));
    } else {
        auto it = std::find_if(next.items.begin(), next.items.end(),
                               [&](const LandingProxy& p) { return p.id == item.id; });
        // An unknown id or an item without changes ends here, sparing a write and a restart.
        if (it == next.items.end() || *it == item)
            co_return false;
        // Only an edit to the active item needs a restart; a newly added item is not selected and
        // never causes one.
        restart = next.active() == &*it;
        *it = std::move(item);
    }
    auto applying = apply(std::move(next), restart);
    const bool done = co_await applying;
    co_return done;
}

QCoro::Task<bool> LandingProxyPageState::remove(QString id)
{
    LandingProxies next = proxies_;
    auto it = std::find_if(next.items.begin(), next.items.end(), [&](const LandingProxy& p) { return p.id == id; });
    if (it == next.items.end())
        co_return false;
    // Must be determined before the erase, which invalidates the iterator.
    const bool wasActive = next.active() == &*it;
    next.items.erase(it);
    if (wasActive)
        next.activeId.reset();
    auto applying = apply(std::move(next), wasActive);
    const bool done = co_await applying;
    co_return done;
}

QCoro::Task<bool> LandingProxyPageState::apply(LandingProxies next, bool restart)
{
    // A second change during a running one is refused, not queued, and the caller gets false.
    if (busy_)
        co_return false;
    busy_ = true;
    emit changed();
    QPointer<LandingProxyPageState> self(this);
    const std::shared_ptr<LandingProxyStore> store = store_;
    // Copied before the first wait, so a needed restart can still run after this object is gone.
    const RestartCore restartCore = restart ? restartCore_ : RestartCore{};
    bool stored = false;
    try {
        auto saving = store->save(next);
        co_await saving;
        stored = true;
    } catch (const std::exception& e) {
        base::appLog(QStringLiteral("landing proxies not stored: ") + QString::fromUtf8(e.what()),
                     base::LogLevel::warning);
    }
    // The new list is announced while busy_ is still set, so it appears before the restart has
    // finished.
    if (stored && self) {
        proxies_ = next;
        emit changed();
    }
    // The stored list is what the next setup reads, page or no page.
    if (stored && restartCore) {
        try {
            auto restarting = restartCore();
            co_await restarting;
        } catch (const std::exception& e) {
            base::appLog(QStringLiteral("core restart after a landing change failed: ") + QString::fromUtf8(e.what()),
                         base::LogLevel::warning);
        }
    }
    if (!self)
        co_return stored;
    busy_ = false;
    emit changed();
    // Tells whether the list was stored; a failed restart is logged but does not turn the result
    // into false.
    co_return stored;
}

}  // namespace corvanta::editors
