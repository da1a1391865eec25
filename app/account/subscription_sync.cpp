/*
 * Keeps the subscription profile in step with what the panel reports about the account. A sync
 * runs from refreshSubscription through loadSubscriptionConfig to syncSteps, which picks one path
 * by plan, address, stored profile and age, then downloads or applies and starts a latency test.
 * The coroutines hold a copy of the shared alive flag and look at it after waits before touching
 * members. The token read before a request is compared again before profiles are stored or
 * deleted, so an answer for one session is not written into another. runNodeSubscriptionUpdate is
 * a separate route for a page: it uses the same services but no SubscriptionSync object, and
 * reports through notices.
 */
#include "account/subscription_sync.h"

#include <set>

#include "account/panel_api_service.h"
#include "account/panel_host_resolver.h"
#include "base/log.h"
#include "base/scheduler.h"
#include "base/stack_trace.h"
#include "l10n/localized_messages.h"
#include "shell/profile_download.h"
#include "shell/request_service.h"
#include "storage/account_state.h"
#include "storage/config_providers.h"
#include "storage/database_notifiers.h"
#include "storage/profile_operations.h"
#include "storage/proxy_state.h"

namespace corvanta::account {

using namespace std::chrono_literals;

namespace {

// A function-local static is created at first use, so installing a tester does not depend on the
// order in which other globals are initialised.
std::shared_ptr<LatencyTester>& testerSlot()
{
    static std::shared_ptr<LatencyTester> tester;
    return tester;
}

void log(const QString& text) { base::appLog(text); }

// The current language's texts.
l10n::LocalizedMessages texts() { return l10n::LocalizedMessages(); }

void setStatus(base::rx::Container& c, storage::AccountStatus status)
{
    c.notifier(storage::accountStatusProvider).setStatus(std::move(status));
}

// Whole days since the last update; a future one counts as fresh.
bool isFresh(const core::Profile& profile)
{
    if (!profile.lastUpdateDate)
        return false;
    // The age is now minus the last update, in milliseconds.
    const qint64 ageMs = profile.lastUpdateDate->msecsTo(
        QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           base::scheduler().now().time_since_epoch())
                                           .count()));
    // Integer division leaves whole days: 23 hours is 82,800,000 ms and gives 0, so fresh; 25
    // hours is 90,000,000 ms and gives 1, so stale. An update time two days ahead gives -2 and
    // passes as fresh. A day here means 24 hours, not a calendar day.
    return ageMs / 86'400'000 < 1;
}

}  // namespace

// Replaces whatever was installed before. A null tester is allowed and makes the automatic test
// end without doing anything.
void installLatencyTester(std::shared_ptr<LatencyTester> tester) { testerSlot() = std::move(tester); }
std::shared_ptr<LatencyTester> installedLatencyTester() { return testerSlot(); }

// When nothing is stored the result still carries the id but has an empty address. Callers
// therefore test url.isEmpty(), which also treats a stored profile without an address as not there
// yet.
core::Profile findSubscriptionProfile(base::rx::Container& container)
{
    for (const core::Profile& p : container.read(storage::profilesProvider))
        if (p.id == SubscriptionSync::profileId)
            return p;
    core::Profile empty;
    empty.id = SubscriptionSync::profileId;
    return empty;
}

// The id is fixed, so a repeated import addresses the same profile instead of adding another. The
// 24 hour interval matches the limit in isFresh.
core::Profile newSubscriptionProfile(const QString& url)
{
    core::Profile p;
    p.id = SubscriptionSync::profileId;
    p.url = url;
    p.autoUpdateDuration = std::chrono::hours(24);
    p.autoUpdate = true;
    p.overwriteType = core::OverwriteType::standard;
    return p;
}

// The panel service, resolver and controller are looked up inside the lambdas, at the time of each
// call, so building the table does not touch them. Other callers can pass a SyncServices with
// functions of their own.
SyncServices SubscriptionSync::defaultServices()
{
    SyncServices s;
    s.getSubscribeInfo = []() -> QCoro::Task<SubscribeInfo> {
        auto task = initPanelApiService().getSubscribeInfo();
        SubscribeResponse response = co_await std::move(task);
        // Unwraps the response, so the sync deals with the subscription data alone; a request that
        // throws passes straight through to the caller.
        co_return response.data;
    };
    s.readAuthToken = [] { return initPanelApiService().readAuthToken(); };
    s.isOffline = [] { return initPanelHostResolver().isOfflineMode(); };
    s.applyProfile = [] { return window::appController().applyProfile(true); };
    s.deleteProfile = [](std::int64_t id) { return window::appController().deleteProfile(id); };
    s.storeProfile = [](const core::Profile& p) { window::appController().updateProfileAndReapply(p); };
    s.fetchProfile = [](core::Profile p) { return shell::fetchProfileFromUrl(std::move(p)); };
    s.replaceSubscriptionUrl = [](const QString& url) { return shell::replaceSubscriptionUrl(url); };
    s.latencyTester = [] { return installedLatencyTester(); };
    s.updateFromSubscriptionUrl = [](core::Profile p, QString url) {
        return shell::updateProfileFromSubscriptionUrl(std::move(p), std::move(url));
    };
    s.switchToSubscriptionProfile = [](QPointer<QObject> page, core::Profile p,
                                       std::function<void(const window::SubscriptionNotice&)> post) {
        return window::appController().switchToSubscriptionProfile(std::move(page), std::move(p), std::move(post));
    };
    s.updateProfile = [](core::Profile p) {
        return shell::updateProfile(std::move(p), window::appController().profileUpdateHost());
    };
    return s;
}

SubscriptionSync::SubscriptionSync(base::rx::Container& container, SyncServices services)
    : container_(container), services_(std::move(services))
{
}

// Clears the flag through the shared pointer. Suspended coroutines hold their own copy of that
// pointer, so they can still read it when they resume and must leave members alone once it is
// false.
SubscriptionSync::~SubscriptionSync() { *alive_ = false; }

void SubscriptionSync::setLoading(bool loading)
{
    // Without a change there is no callback, so listeners are not called twice for the same state.
    if (!alive() || isLoading_ == loading)
        return;
    isLoading_ = loading;
    if (onLoadingChanged)
        onLoadingChanged();
}

// Takes the loading state away but does not stop a running sync. When that sync ends, its own
// setLoading(false) finds nothing to change.
void SubscriptionSync::dismissLoading() { setLoading(false); }

// force skips both the busy check here and the freshness check in syncSteps. A call without it
// gives way when a sync has been started or is running; a forced one waits and then syncs anew,
// because the running sync may have asked the panel before the payment or sign-in that prompted
// this call.
QCoro::Task<> SubscriptionSync::refreshSubscription(bool force)
{
    if (!force && (busy_ || !alive()))
        co_return;
    busy_ = true;
    auto alive = alive_;
    if (flight_.isRunning()) {
        if (!force)
            co_return;
        // Wait for the running sync; every forced request that waited for
        // it then shares the one sync the first of them starts.
        auto join = flight_.run([]() -> QCoro::Task<> { co_return; });
        co_await std::move(join);
        // The object may have gone during the wait, and flight_ with it.
        if (!*alive)
            co_return;
    }
    auto task = flight_.run([this, force] { return loadSubscriptionConfig(force); });
    co_await std::move(task);
}

// Tells whether the token is still the one read earlier. Two absent tokens compare equal, so
// "signed out then and now" counts as the same session.
QCoro::Task<bool> SubscriptionSync::sameSession(std::optional<QString> token)
{
    auto alive = alive_;
    if (!*alive)
        co_return false;
    auto task = services_.readAuthToken();
    std::optional<QString> now = co_await std::move(task);
    // The flag is tested first: after destruction the answer is false whatever the token is, and
    // callers stop there.
    co_return *alive && now == token;
}

// The outer frame of a sync: it chooses between offline, signed out and online, turns a thrown
// failure into the "check error" status, and brackets the work with the loading state. Nothing is
// thrown on to the caller for a failed request.
QCoro::Task<> SubscriptionSync::loadSubscriptionConfig(bool force)
{
    auto alive = alive_;
    setLoading(true);
    try {
        if (services_.isOffline()) {
            log(QStringLiteral("离线模式：跳过网络检查，直接应用本地配置"));
            if (!findSubscriptionProfile(container_).url.isEmpty()) {
                log(QStringLiteral("离线模式：应用本地订阅配置"));
                // applyProfile takes no profile as argument and works on the current one, so the
                // selection has to be made before the call.
                container_.set(storage::currentProfileIdProvider, std::optional<std::int64_t>(profileId));
                co_await base::sleepFor(100ms);
                if (!*alive)
                    co_return;
                auto apply = services_.applyProfile();
                co_await std::move(apply);
                if (!*alive)
                    co_return;
                setStatus(container_, storage::AccountStatus::usable());
            } else {
                setStatus(container_, {false, QStringLiteral("离线模式：无本地配置")});
            }
        } else {
            auto tokenTask = services_.readAuthToken();
            // This token stands for the session the whole sync belongs to; syncSteps hands it on
            // for the check before a deletion.
            std::optional<QString> token = co_await std::move(tokenTask);
            if (!*alive)
                co_return;
            if (!token) {
                setStatus(container_, {false, texts().pleaseLogin()});
            } else {
                auto steps = syncSteps(force, token);
                co_await std::move(steps);
            }
        }
    } catch (...) {
        const QString error = base::whatOf(std::current_exception());
        log(QStringLiteral("检查订阅状态失败: ") + error);
        if (*alive)
            setStatus(container_, {false, texts().checkError()});
    }
    // The early returns above happen just when the object is gone, so a sync that finishes with a
    // living object comes through here and ends the loading state.
    if (*alive)
        setLoading(false);
}

// The steps are tried in order and the first that fits ends the sync. Failures of the panel
// request or of applying a profile are not caught here; they reach loadSubscriptionConfig and
// become its error status.
QCoro::Task<> SubscriptionSync::syncSteps(bool force, std::optional<QString> token)
{
    auto alive = alive_;
    // 1. The panel's subscription information.
    auto infoTask = services_.getSubscribeInfo();
    SubscribeInfo info = co_await std::move(infoTask);
    if (!*alive)
        co_return;
    // 2. No usable plan: the subscription profiles go, unless the payment
    //    protection holds or the session has changed.
    const bool usable = checkPlanStatus(info);
    // Counts a profile of any id that has an address, while the deletion below concerns the
    // subscription profile alone. It is read before the downloads, so it tells what was there at
    // the start.
    const bool hasUrl = hasUrlProfiles();
    if (!usable) {
        auto dropping = dropUnusableSubscription(token, hasUrl);
        co_await std::move(dropping);
        co_return;
    }
    // 3. No subscription address: the current profile applied (when one has an
    //    address), then the latency test.
    const QString url = info.subscribeUrl.value_or(QString());
    if (url.isEmpty()) {
        if (hasUrl) {
            auto apply = applyThenTestLatency();
            co_await std::move(apply);
        }
        co_return;
    }
    // 4. No subscription profile yet: the first download.
    const core::Profile stored = findSubscriptionProfile(container_);
    if (stored.url.isEmpty()) {
        auto loading = loadFirstSubscription(url, hasUrl);
        co_await std::move(loading);
        co_return;
    }
    // 5. A profile updated today, and no force: applied as it is.
    if (!force && isFresh(stored)) {
        auto apply = applyThenTestLatency();
        co_await std::move(apply);
        co_return;
    }
    // 6. Otherwise the stored profile is applied, then updated.
    auto updating = updateStoredSubscription(force, stored, url);
    co_await std::move(updating);
}

// The account status has been set to unusable by now; what is decided here is whether the stored
// profile goes too. protection_ above 0 means a refresh after a payment is running, when the panel
// may still report the old plan.
QCoro::Task<> SubscriptionSync::dropUnusableSubscription(std::optional<QString> token, bool hasUrl)
{
    if (protection_ > 0) {
        log(QStringLiteral("支付后刷新拿到 invalid，但保护期内不清理本地配置"));
    } else if (hasUrl) {
        const std::optional<QString> started = token;
        auto same = sameSession(started);
        const bool keepOn = co_await std::move(same);
        // The panel's answer belongs to the token it was asked with. If the user signed out or
        // changed accounts meanwhile, the stored profile may be another account's and is left
        // alone.
        if (!keepOn)
            co_return;
        auto del = deleteSubscriptionProfiles();
        co_await std::move(del);
    }
}

QCoro::Task<> SubscriptionSync::loadFirstSubscription(QString url, bool hasUrl)
{
    auto alive = alive_;
    log(QStringLiteral("开始加载订阅配置"));
    // Kept in a variable and handled after the block, because C++ does not allow co_await inside a
    // catch handler and the fallback below has to wait.
    std::exception_ptr failure;
    try {
        auto load = loadProfileFromSubscription(url);
        co_await std::move(load);
        if (!*alive)
            co_return;
        auto testing = testLatencyAfterDownload(QStringLiteral("订阅配置加载成功"));
        co_await std::move(testing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        log(QStringLiteral("订阅配置加载失败: ") + base::whatOf(failure));
        if (!*alive)
            co_return;
        // The download failed, but some profile with an address existed before it, so the current
        // one is applied to leave the user with a working configuration. A failure of this too is
        // just logged.
        if (hasUrl) {
            try {
                auto apply = services_.applyProfile();
                co_await std::move(apply);
            } catch (...) {
                log(QStringLiteral("应用默认配置失败: ") + base::whatOf(std::current_exception()));
            }
        }
    }
}

// Applies the stored profile first, so that it is in use while the download runs. That first call
// stands outside the try: its failure ends the sync with the error status, while a failed download
// keeps the existing configuration. force changes nothing here but the log text.
QCoro::Task<> SubscriptionSync::updateStoredSubscription(bool force, core::Profile stored, QString url)
{
    auto alive = alive_;
    log(force ? QStringLiteral("强制更新订阅配置") : QStringLiteral("更新订阅配置"));
    auto apply = services_.applyProfile();
    co_await std::move(apply);
    if (!*alive)
        co_return;
    std::exception_ptr failure;
    try {
        auto update = updateProfileFromSubscription(stored, url);
        co_await std::move(update);
        if (!*alive)
            co_return;
        auto testing = testLatencyAfterDownload(QStringLiteral("订阅配置更新成功"));
        co_await std::move(testing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        log(QStringLiteral("更新订阅配置失败: ") + base::whatOf(failure) + QStringLiteral("，使用现有配置"));
        // The old configuration is still applied, so its nodes are tested even though the update
        // failed.
        if (*alive)
            startAutoLatencyTest();
    }
}

bool SubscriptionSync::checkPlanStatus(const SubscribeInfo& info)
{
    if (!alive())
        return false;
    try {
        container_.notifier(storage::subscribeInfoProvider).setState(std::make_shared<const SubscribeInfo>(info));
    } catch (...) {
        return false;
    }
    const bool expired = isSubscriptionExpired(info);
    // A plan id of 0 means no plan. Expiry takes precedence in the text: with id 0 and an expired
    // date the user reads "expired", not "no plan".
    if (info.plan.id == 0 || expired) {
        // A failure to write the status is swallowed, here and below, so the result depends on the
        // plan and not on whether the status could be shown.
        try {
            setStatus(container_, {false, expired ? texts().planExpired() : texts().noPlan()});
        } catch (...) {
        }
        return false;
    }
    try {
        setStatus(container_, storage::AccountStatus::usable());
    } catch (...) {
    }
    return true;
}

// A failure to read the profiles counts as having none, which makes the callers skip deleting and
// applying.
bool SubscriptionSync::hasUrlProfiles()
{
    try {
        for (const core::Profile& p : container_.read(storage::profilesProvider))
            if (!p.url.isEmpty())
                return true;
    } catch (...) {
    }
    return false;
}

QCoro::Task<> SubscriptionSync::deleteSubscriptionProfiles()
{
    try {
        bool found = false;
        for (const core::Profile& p : container_.read(storage::profilesProvider))
            found = found || p.id == profileId;
        // Without a subscription profile there is nothing to delete, and the controller is not
        // called. Failures further down are logged and not passed on, so the sync still ends
        // normally.
        if (!found)
            co_return;
        try {
            auto del = services_.deleteProfile(profileId);
            co_await std::move(del);
        } catch (...) {
            log(QStringLiteral("删除订阅配置文件失败: %1, 错误: ").arg(profileId) + base::whatOf(std::current_exception()));
        }
    } catch (...) {
    }
}

// Tries the panel's address, then the replaced one. The token is read before the download so that
// takeDownloadedProfile can tell whether the session changed while it ran.
QCoro::Task<> SubscriptionSync::loadProfileFromSubscription(QString url)
{
    auto alive = alive_;
    auto tokenTask = services_.readAuthToken();
    const std::optional<QString> token = co_await std::move(tokenTask);
    log(QStringLiteral("尝试使用原始订阅URL加载配置: ") + url);
    core::Profile result;
    std::exception_ptr first;
    try {
        auto fetch = services_.fetchProfile(newSubscriptionProfile(url));
        result = co_await std::move(fetch);
        log(QStringLiteral("使用原始订阅URL加载成功"));
    } catch (...) {
        first = std::current_exception();
    }
    if (first) {
        log(QStringLiteral("原始订阅URL加载失败: ") + base::whatOf(first) + QStringLiteral("，尝试使用替换后的URL"));
        const QString replaced = services_.replaceSubscriptionUrl(url);
        // With no different address to try, the caller gets the original failure. If a second
        // address is tried and fails, that later failure is the one that propagates.
        if (replaced.isEmpty() || replaced == url)
            std::rethrow_exception(first);
        log(QStringLiteral("尝试使用替换后的订阅URL加载配置: ") + replaced);
        auto fetch = services_.fetchProfile(newSubscriptionProfile(replaced));
        result = co_await std::move(fetch);
        log(QStringLiteral("使用替换后的订阅URL加载成功"));
    }
    if (!*alive)
        co_return;
    auto taking = takeDownloadedProfile(token, [this, result] { storage::addProfileAndSelect(container_, result); });
    co_await std::move(taking);
}

// Tries up to three addresses: the panel's, the replaced one, then the one saved in the profile.
// The copies change the address alone, so the profile's other settings reach the download as they
// were.
QCoro::Task<> SubscriptionSync::updateProfileFromSubscription(core::Profile profile, QString url)
{
    auto alive = alive_;
    auto tokenTask = services_.readAuthToken();
    const std::optional<QString> token = co_await std::move(tokenTask);
    log(QStringLiteral("尝试使用原始订阅URL更新配置: ") + url);
    core::Profile result;
    std::exception_ptr e1;
    try {
        core::Profile copy = profile;
        copy.url = url;
        auto fetch = services_.fetchProfile(copy);
        result = co_await std::move(fetch);
        log(QStringLiteral("使用原始订阅URL更新成功"));
    } catch (...) {
        e1 = std::current_exception();
    }
    const QString replaced = services_.replaceSubscriptionUrl(url);
    if (!e1) {
        // The file came from the original address, but the profile is stored with the replaced
        // one. For instance, with url A and replacement B the content is A's and the saved address
        // becomes B; if B is empty or equal to A, the address is left as the download returned it.
        if (!replaced.isEmpty() && replaced != url)
            result.url = replaced;
    } else {
        log(QStringLiteral("原始订阅URL更新失败: ") + base::whatOf(e1) + QStringLiteral("，尝试使用替换后的URL"));
        if (replaced.isEmpty() || replaced == url)
            std::rethrow_exception(e1);
        log(QStringLiteral("尝试使用替换后的订阅URL更新配置: ") + replaced);
        std::exception_ptr e2;
        try {
            core::Profile copy = profile;
            copy.url = replaced;
            auto fetch = services_.fetchProfile(copy);
            result = co_await std::move(fetch);
            log(QStringLiteral("使用替换后的订阅URL更新成功"));
        } catch (...) {
            e2 = std::current_exception();
        }
        if (e2) {
            const QString saved = profile.url;
            // The saved address is worth a try if it is a third one. With url A and replacement B,
            // a saved C is fetched, while a saved A or B has just failed, so the failure of B is
            // thrown on.
            if (saved.isEmpty() || saved == url || saved == replaced)
                std::rethrow_exception(e2);
            log(QStringLiteral("替换后的URL也失败: ") + base::whatOf(e2) + QStringLiteral("，尝试使用当前保存的URL: ") + saved);
            auto fetch = services_.fetchProfile(profile);
            result = co_await std::move(fetch);
            log(QStringLiteral("使用当前保存的URL更新成功"));
        }
    }
    if (!*alive)
        co_return;
    auto taking = takeDownloadedProfile(token, [this, result] { services_.storeProfile(result); });
    co_await std::move(taking);
}

// The common end of both downloads: store, select, apply, in that order, since the selected id has
// to exist and applying works on the selection. store runs at most once, and not at all when the
// session changed or the object is gone, which is also why its captured this is valid when it
// runs.
QCoro::Task<> SubscriptionSync::takeDownloadedProfile(std::optional<QString> token, std::function<void()> store)
{
    auto alive = alive_;
    auto same = sameSession(token);
    const bool keepOn = co_await std::move(same);
    if (!keepOn || !*alive)
        co_return;
    store();
    container_.set(storage::currentProfileIdProvider, std::optional<std::int64_t>(profileId));
    co_await base::sleepFor(100ms);
    if (!*alive)
        co_return;
    auto apply = services_.applyProfile();
    co_await std::move(apply);
}

// If applying throws, the test is not started and the failure goes to the caller.
QCoro::Task<> SubscriptionSync::applyThenTestLatency()
{
    auto alive = alive_;
    auto apply = services_.applyProfile();
    co_await std::move(apply);
    if (*alive)
        startAutoLatencyTest();
}

// Together with the pause in autoTestLatency the test begins about 800 ms after the download was
// applied (300 + 500); after applyThenTestLatency it is 500 ms.
QCoro::Task<> SubscriptionSync::testLatencyAfterDownload(QString done)
{
    auto alive = alive_;
    log(done);
    co_await base::sleepFor(300ms);
    if (*alive)
        startAutoLatencyTest();
}

// Detached, so the sync ends, and the loading state with it, without waiting for the measurements.
void SubscriptionSync::startAutoLatencyTest() { base::detach(autoTestLatency(), "auto latency test"); }

QCoro::Task<> SubscriptionSync::autoTestLatency()
{
    auto alive = alive_;
    if (!*alive)
        co_return;
    co_await base::sleepFor(500ms);
    if (!*alive)
        co_return;
    try {
        // A copy of the groups, so the loops below work on one state even if the provider changes.
        const core::GroupsState groups = container_.read(storage::currentGroupsStateProvider);
        if (groups.value.empty()) {
            log(QStringLiteral("没有可用的节点组，跳过延迟测试"));
            co_return;
        }
        log(QStringLiteral("开始自动测试节点延迟..."));
        std::vector<core::Proxy> proxies;
        std::set<QString> seen;
        std::optional<QString> testUrl;
        for (const core::Group& group : groups.value) {
            // The first address found in a group that has nodes is used for the whole test. Take
            // an empty group with address X, a group of A and B without an address, and a group of
            // B and C with address Y: the nodes are A, B, C and the address is Y.
            if (!group.all.empty() && !testUrl && group.testUrl)
                testUrl = group.testUrl;
            for (const core::Proxy& proxy : group.all)
                if (seen.insert(proxy.name).second)
                    proxies.push_back(proxy);
        }
        if (proxies.empty()) {
            log(QStringLiteral("没有可用的节点，跳过延迟测试"));
            co_return;
        }
        log(QStringLiteral("准备测试 %1 个唯一节点的延迟").arg(proxies.size()));
        if (!*alive)
            co_return;
        // The function itself may be unset, or may return null when no tester is installed; both
        // end the test quietly. The local shared pointer keeps the tester alive through the wait
        // even if another is installed meanwhile.
        std::shared_ptr<LatencyTester> tester = services_.latencyTester ? services_.latencyTester() : nullptr;
        if (!tester)
            co_return;
        try {
            auto test = tester->testProxiesDelay(std::move(proxies), testUrl);
            co_await std::move(test);
            if (*alive)
                log(QStringLiteral("节点延迟测试完成"));
        } catch (...) {
            log(QStringLiteral("延迟测试失败: ") + base::whatOf(std::current_exception()));
        }
    } catch (...) {
        log(QStringLiteral("自动测试延迟失败: ") + base::whatOf(std::current_exception()));
    }
}

// Repeats a forced sync until the panel reports the new plan. The pauses come before the attempts,
// which start after 0, 2, 6, 14 and 29 seconds of waiting in total, plus the time the earlier
// refreshes took.
QCoro::Task<> SubscriptionSync::refreshAfterPayment()
{
    auto alive = alive_;
    log(QStringLiteral("支付成功，启动订阅退避重试刷新（最多 5 次）"));
    const std::vector<base::Millis> waits{0ms, 2000ms, 4000ms, 8000ms, 15000ms};
    for (std::size_t i = 0; i < waits.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        if (!*alive)
            co_return;
        if (waits[i] > 0ms) {
            co_await base::sleepFor(waits[i]);
            if (!*alive)
                co_return;
        }
        // Nobody signed in: nothing to wait for.
        auto tokenTask = services_.readAuthToken();
        const std::optional<QString> token = co_await std::move(tokenTask);
        if (!*alive || !token)
            co_return;
        // Raised around the refresh, so that an answer still showing the old plan does not delete
        // the local profile. Being a count, it stays above 0 until the last of several overlapping
        // runs has lowered it.
        ++protection_;
        try {
            auto refresh = refreshSubscription(true);
            co_await std::move(refresh);
        } catch (...) {
            log(QStringLiteral("支付后第 %1 次刷新异常: ").arg(n) + base::whatOf(std::current_exception()));
        }
        // The catch above lets nothing escape, so a living object gets to the decrement below.
        // With the object gone, protection_ no longer exists and must not be touched.
        if (!*alive)
            co_return;
        --protection_;
        // What checkPlanStatus published last. It can still be null or old if the refresh failed,
        // and then the next attempt follows.
        std::shared_ptr<const SubscribeInfo> info = container_.read(storage::subscribeInfoProvider);
        if (info && !isSubscriptionExpired(*info) && info->plan.id != 0) {
            log(QStringLiteral("支付后第 %1 次刷新命中新订阅，停止重试").arg(n));
            co_return;
        }
        const QString hasPlan = (info && info->plan.id == 0) ? QStringLiteral("false") : QStringLiteral("true");
        const QString expired = !info ? QStringLiteral("null")
                                      : (isSubscriptionExpired(*info) ? QStringLiteral("true") : QStringLiteral("false"));
        log(QStringLiteral("支付后第 %1 次刷新仍是旧数据（hasPlan=%2, isExpired=%3），继续重试").arg(n).arg(hasPlan, expired));
    }
    log(QStringLiteral("支付后退避重试已耗尽，订阅仍未更新（可能服务端 webhook 异常）"));
}

// Returns at once. Forcing matters here: a profile updated less than a day ago would otherwise be
// applied without a download.
void SubscriptionSync::forceUpdateAfterLogin()
{
    if (!alive())
        return;
    log(QStringLiteral("登录成功，开始强制更新订阅配置"));
    base::detach(refreshSubscription(true), "forced subscription sync");
}

namespace {

using NodeUpdatePost = std::function<void(const window::SubscriptionNotice&)>;
// A notice for the page, while it lives.
using NodeUpdateNotify = std::function<void(QString text, int kind)>;

// One download of the manual update. A profile refused for its size gives
// none like any failure, but its text is kept: it is what the user is shown
// when no address works, not the general "cannot get config".
QCoro::Task<std::optional<core::Profile>> updateFromUrl(const SyncServices& services, core::Profile p, QString url,
                                                        std::optional<QString>& refused)
{
    try {
        auto update = services.updateFromSubscriptionUrl(std::move(p), std::move(url));
        std::optional<core::Profile> result = co_await std::move(update);
        co_return result;
    } catch (const shell::ProfileTooLargeError& e) {
        // Kept in the caller's variable and not thrown, so the next address still gets its try. A
        // later refusal overwrites an earlier one; other exceptions are not caught and end the
        // caller's attempts.
        refused = e.text();
    }
    co_return std::nullopt;
}

// No subscription profile yet: one made from the subscription address (or
// the replaced one), stored, selected and switched to.
QCoro::Task<> importNodeSubscription(base::rx::Container& container, const SyncServices& services,
                                     QPointer<QObject> page, const NodeUpdatePost& post, QString url,
                                     const NodeUpdateNotify& notify)
{
    try {
        const core::Profile p = newSubscriptionProfile(url);
        std::optional<QString> refused;
        auto first = updateFromUrl(services, p, url, refused);
        std::optional<core::Profile> result = co_await std::move(first);
        if (!result) {
            auto second = updateFromUrl(services, p, services.replaceSubscriptionUrl(url), refused);
            result = co_await std::move(second);
        }
        // This throw is caught a few lines below and becomes a notice. If the first address was
        // refused for its size and the second gave nothing, the notice carries the size text.
        if (!result)
            throw std::runtime_error(refused.value_or(texts().cannotGetConfig()).toStdString());
        storage::addProfileAndSelect(container, *result);
        auto finish = services.switchToSubscriptionProfile(page, *result, post);
        co_await std::move(finish);
    } catch (...) {
        notify(QStringLiteral("导入配置失败: ") + base::whatOf(std::current_exception()), 2);
    }
}

// The stored profile s updated from the subscription address, else the
// replaced one, else its own; then switched to.
QCoro::Task<> updateNodeSubscriptionProfile(const SyncServices& services, QPointer<QObject> page,
                                            const NodeUpdatePost& post, core::Profile s, QString url,
                                            const NodeUpdateNotify& notify)
{
    // The same order as in updateProfileFromSubscription, but a download reports its failure as an
    // empty result, so the next try depends on result and not on an exception.
    try {
        std::optional<QString> refused;
        auto first = updateFromUrl(services, s, url, refused);
        std::optional<core::Profile> result = co_await std::move(first);
        const QString r = services.replaceSubscriptionUrl(url);
        if (!result && !r.isEmpty() && r != url) {
            auto second = updateFromUrl(services, s, r, refused);
            result = co_await std::move(second);
        }
        if (!result && !s.url.isEmpty() && s.url != url) {
            const QString own = services.replaceSubscriptionUrl(s.url);
            // Compares the replaced form of the stored address with the addresses above. With url
            // A, r B and stored address C, a C that is replaced by B is skipped, while a C that is
            // replaced by D leads to a third download from C.
            if (own != url && own != r) {
                auto third = updateFromUrl(services, s, s.url, refused);
                result = co_await std::move(third);
            }
        }
        if (!result)
            throw std::runtime_error(refused.value_or(texts().cannotGetConfigError()).toStdString());
        auto finish = services.switchToSubscriptionProfile(page, *result, post);
        co_await std::move(finish);
    } catch (...) {
        notify(QStringLiteral("更新配置失败: ") + base::whatOf(std::current_exception()), 2);
    }
}

// The panel did not answer (e says why): the stored profile, if any,
// updated from its own address and switched to.
QCoro::Task<> updateNodeSubscriptionLocally(base::rx::Container& container, const SyncServices& services,
                                            QPointer<QObject> page, const NodeUpdatePost& post, QString e,
                                            const NodeUpdateNotify& notify)
{
    const core::Profile s = findSubscriptionProfile(container);
    // With no stored address there is nothing to fall back on, so the panel's failure is all that
    // is reported.
    if (s.url.isEmpty()) {
        notify(QStringLiteral("获取订阅信息失败: ") + e, 2);
        co_return;
    }
    log(QStringLiteral("获取订阅信息失败，尝试使用本地配置更新: ") + e);
    try {
        auto update = services.updateProfile(s);
        co_await std::move(update);
        // The profile as stored now: the copy read before would put the old
        // update time and traffic figures back over the new file.
        const core::Profile updated = findSubscriptionProfile(container);
        auto finish = services.switchToSubscriptionProfile(page, updated, post);
        co_await std::move(finish);
        notify(QStringLiteral("使用本地配置更新成功（网络请求失败）"), 1);
    } catch (...) {
        // Names both failures, the panel's and the local one, since either may be what the user
        // has to deal with.
        notify(QStringLiteral("获取订阅信息失败: ") + e + QStringLiteral("，本地配置更新也失败: ") +
                   base::whatOf(std::current_exception()),
               2);
    }
}

}  // namespace

// services and post are taken by value and so live in this coroutine's frame. The helpers receive
// references to them and to notify, which stay valid because each helper is awaited before this
// function returns.
QCoro::Task<> runNodeSubscriptionUpdate(base::rx::Container& container, SyncServices services,
                                        QPointer<QObject> page,
                                        std::function<void(const window::SubscriptionNotice&)> post)
{
    // Once the page is gone, or when no post was given, notices are dropped. Kind 2 goes with the
    // failure texts, kind 1 with an update that succeeded from the local profile.
    const NodeUpdateNotify notify = [page, post](QString text, int kind) {
        if (page && post)
            post({std::move(text), kind});
    };
    // Without a page the update does not start. A page that closes later just silences notify; the
    // steps here go on.
    if (!page)
        co_return;
    // 1. The panel's subscription information.
    std::exception_ptr failure;
    SubscribeInfo info;
    try {
        auto task = services.getSubscribeInfo();
        info = co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    // 2. Without it: the stored profile updated from its own address.
    if (failure) {
        auto updating = updateNodeSubscriptionLocally(container, services, page, post, base::whatOf(failure), notify);
        co_await std::move(updating);
        co_return;
    }
    // 3. No subscription address: nothing to update.
    const QString url = info.subscribeUrl.value_or(QString());
    if (url.isEmpty()) {
        notify(texts().noFoundSubscription(), 2);
        co_return;
    }
    // 4. No subscription profile yet: one imported; else the stored one updated.
    const core::Profile s = findSubscriptionProfile(container);
    if (s.url.isEmpty()) {
        auto importing = importNodeSubscription(container, services, page, post, url, notify);
        co_await std::move(importing);
        co_return;
    }
    auto updating = updateNodeSubscriptionProfile(services, page, post, s, url, notify);
    co_await std::move(updating);
}

}  // namespace corvanta::account
