// The subscription sync's decisions over a real state container (temporary
// database) with the panel, downloads and controller calls faked, on the
// virtual clock.

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "account/subscription_sync.h"
#include "l10n/localized_messages.h"
#include "shell/request_service.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "storage/account_state.h"
#include "storage/app_database.h"
#include "storage/config_providers.h"
#include "storage/database_notifiers.h"
#include "storage/global_state.h"
#include "storage/state_notifiers.h"
#include "support/virtual_clock.h"

namespace corvanta::account {
namespace {

using namespace std::chrono_literals;

// The fields stand for the outside world: the lambdas from services() read them when called, not
// when made, so a test can change the token, the answer or the connection while a sync is running.
// The counters tell how often each service was used.
struct Sync : ::testing::Test {
    test::VirtualClock clock;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<storage::AppDatabase> db;
    std::shared_ptr<base::rx::Container> c;
    SubscribeInfo info;
    bool failInfo = false;
    std::optional<QString> token = QStringLiteral("t");
    bool offline = false;
    int applies = 0, fetches = 0, infoCalls = 0, deletes = 0;
    QStringList fetched;
    // Called with the number of the request, starting at 1, before the answer is copied, so it can
    // change what that same request returns.
    std::function<void(int)> onInfo;
    // While set, a download does not finish until released is true, which lets a test act in the
    // middle of it.
    bool holdFetch = false;
    bool released = false;

    // Cases of one test start again with TearDown and SetUp: each gets a
    // database file of its own, or the rows the last case wrote (committed
    // when its database closes) would be loaded into the next one.
    void SetUp() override
    {
        // Closes the last case's database before the next line replaces the temporary directory,
        // which deletes that directory's files. On the first run there is nothing to reset.
        TearDown();
        dir = std::make_unique<QTemporaryDir>();
        db = std::make_unique<storage::AppDatabase>(dir->filePath(QStringLiteral("db.sqlite")));
        // The container gets a plain pointer; db keeps the ownership and has to outlive it.
        c = std::make_shared<base::rx::Container>(
            std::vector<base::rx::Override>{base::rx::seed(storage::appDatabaseProvider, db.get())});
        info.plan.id = 1;
        info.subscribeUrl = QStringLiteral("https://panel.test/s?token=a");
    }
    void TearDown() override
    {
        c.reset();  // its live queries go before the database
        db.reset();
    }

    SyncServices services()
    {
        SyncServices s;
        // The answer is decided after the 10 ms wait: a change to info or failInfo made meanwhile
        // still counts, and a failure arrives from a suspended task rather than straight from the
        // call.
        s.getSubscribeInfo = [this]() -> QCoro::Task<SubscribeInfo> {
            ++infoCalls;
            if (onInfo)
                onInfo(infoCalls);
            co_await base::sleepFor(10ms);
            if (failInfo)
                throw std::runtime_error("bad answer");
            SubscribeInfo copy = info;
            co_return copy;
        };
        s.readAuthToken = [this]() -> QCoro::Task<std::optional<QString>> {
            std::optional<QString> copy = token;
            co_return copy;
        };
        s.isOffline = [this] { return offline; };
        s.applyProfile = [this]() -> QCoro::Task<> {
            ++applies;
            co_return;
        };
        // Removes the profile from the real store as well as counting, so stored() shows the
        // deletion.
        s.deleteProfile = [this](std::int64_t id) -> QCoro::Task<> {
            ++deletes;
            c->notifier(storage::profilesProvider).removeProfile(id);
            co_return;
        };
        s.storeProfile = [this](const core::Profile& p) { c->notifier(storage::profilesProvider).putProfile(p); };
        // Counted at the start, so fetches is already 1 while the download is held. The update
        // time is taken from the virtual clock at the end, after any hold, which makes it later
        // than the stamp of a profile stored before.
        s.fetchProfile = [this](core::Profile p) -> QCoro::Task<core::Profile> {
            ++fetches;
            fetched << p.url;
            co_await base::sleepFor(50ms);
            while (holdFetch && !released)
                co_await base::sleepFor(50ms);
            p.label = QStringLiteral("sub");
            p.lastUpdateDate = QDateTime::fromMSecsSinceEpoch(
                std::chrono::duration_cast<std::chrono::milliseconds>(clock.now().time_since_epoch()).count());
            co_return p;
        };
        // Maps each URL to itself, so no second address comes into play unless a test replaces
        // this.
        s.replaceSubscriptionUrl = [](const QString& url) { return url; };
        return s;
    }

    // Runs the clock until done.
    void settle(const bool& done)
    {
        for (int i = 0; i < 2000 && !done; ++i) {
            QCoreApplication::processEvents();
            clock.advance(10ms);
        }
    }
    void run(QCoro::Task<> task)
    {
        bool done = false;
        // The lambda captures nothing: the task and the flag are parameters, and so live in the
        // coroutine frame or outside it, while the lambda itself is gone after this statement. A
        // task that throws does not reach the assignment, so the ASSERT below reports it.
        [](QCoro::Task<> t, bool& d) -> QCoro::Task<> {
            co_await std::move(t);
            d = true;
        }(std::move(task), done);
        settle(done);
        ASSERT_TRUE(done);
    }

    std::optional<core::Profile> stored()
    {
        for (const core::Profile& p : c->read(storage::profilesProvider))
            if (p.id == SubscriptionSync::profileId)
                return p;
        return std::nullopt;
    }
    // The age is counted back from the virtual clock, the one the sync is tested on; a negative
    // age gives an update time in the future.
    void storeSubscription(std::chrono::minutes age)
    {
        core::Profile p = newSubscriptionProfile(*info.subscribeUrl);
        p.label = QStringLiteral("sub");
        p.lastUpdateDate = QDateTime::fromMSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::milliseconds>((clock.now() - age).time_since_epoch()).count());
        c->notifier(storage::profilesProvider).putProfile(p);
    }
};

// No expiry date means not expired. With one, the comparison is strict: at expiredAt itself the
// plan still runs, one second later it has ended.
TEST(SubscriptionExpiry, TheExpirySecondStillCounts)
{
    test::VirtualClock clock;
    SubscribeInfo info;
    EXPECT_FALSE(isSubscriptionExpired(info));
    // The cast drops the fraction, and advancing by exactly 1000 ms raises the whole-second count
    // by one whatever that fraction was.
    const auto nowS = std::chrono::duration_cast<std::chrono::seconds>(clock.now().time_since_epoch()).count();
    info.expiredAt = nowS;
    EXPECT_FALSE(isSubscriptionExpired(info));
    clock.advance(1000ms);
    EXPECT_TRUE(isSubscriptionExpired(info));
}

TEST_F(Sync, DecisionTree)
{
    // profileAfter and statusOk are separate results: without a token, or after a malformed
    // answer, the profile stays although the account status is an error.
    struct Case {
        const char* name;
        std::function<void(Sync&)> arrange;
        bool force;
        bool profileAfter;
        int fetches;
        bool statusOk;
    };
    // A profile 60 minutes old is not due for an update, so in those rows the named condition
    // alone decides. The limit is a full 24 hours: 23h59 downloads nothing, 24h does. Force skips
    // that limit, as the one-minute-old profile shows. An update time one hour ahead gives a
    // negative age, which is below the limit and so not due.
    const std::vector<Case> cases{
        {"offline without profile", [](Sync& t) { t.offline = true; }, false, false, 0, false},
        {"offline with profile", [](Sync& t) { t.offline = true; t.storeSubscription(60min); }, false, true, 0, true},
        {"no token", [](Sync& t) { t.token.reset(); t.storeSubscription(60min); }, false, true, 0, false},
        {"plan 0 deletes", [](Sync& t) { t.info.plan.id = 0; t.storeSubscription(60min); }, false, false, 0, false},
        {"expired deletes", [](Sync& t) { t.info.expiredAt = 1; t.storeSubscription(60min); }, false, false, 0, false},
        {"no url keeps", [](Sync& t) { t.info.subscribeUrl.reset(); t.storeSubscription(60min); }, false, true, 0, true},
        {"creation", [](Sync&) {}, false, true, 1, true},
        {"fresh at 23h59", [](Sync& t) { t.storeSubscription(23h + 59min); }, false, true, 0, true},
        {"update at 24h", [](Sync& t) { t.storeSubscription(24h); }, false, true, 1, true},
        {"forced update", [](Sync& t) { t.storeSubscription(1min); }, true, true, 1, true},
        {"future update time", [](Sync& t) { t.storeSubscription(-60min); }, false, true, 0, true},
        {"malformed answer is a check error", [](Sync& t) { t.failInfo = true; t.storeSubscription(60min); }, false, true, 0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TearDown();
        offline = false;
        failInfo = false;
        token = QStringLiteral("t");
        fetches = 0;
        // Cleared before SetUp(), which fills in plan 1 and the URL again; the other way round,
        // every case would start with an empty answer.
        info = {};
        SetUp();
        k.arrange(*this);
        SubscriptionSync sync(*c, services());
        // Loading is already true after construction, before any refresh has been asked for.
        EXPECT_TRUE(sync.isLoading());
        run(sync.refreshSubscription(k.force));
        EXPECT_FALSE(sync.isLoading());
        EXPECT_EQ(stored().has_value(), k.profileAfter) << deletes;
        EXPECT_EQ(fetches, k.fetches);
        EXPECT_EQ(c->read(storage::accountStatusProvider).ok, k.statusOk);
    }
}

// The unforced refresh is still waiting for its answer when the three forced ones arrive. They
// cannot be served by it, but one further run serves them all: 1 + 1 = 2 panel requests, not 4,
// and each caller's task still completes.
TEST_F(Sync, ThreeForcedRequestsShareOneFollowUp)
{
    SubscriptionSync sync(*c, services());
    std::vector<bool> done(4, false);
    auto start = [](QCoro::Task<> t, std::vector<bool>& d, int i) -> QCoro::Task<> {
        co_await std::move(t);
        d[std::size_t(i)] = true;
    };
    start(sync.refreshSubscription(false), done, 0);
    for (int i = 1; i < 4; ++i)
        start(sync.refreshSubscription(true), done, i);
    const bool& last = done[3];
    settle(last);
    for (bool d : done)
        EXPECT_TRUE(d);
    EXPECT_EQ(infoCalls, 2);
}

TEST_F(Sync, SignOutDuringDownloadLeavesNoProfile)
{
    holdFetch = true;
    SubscriptionSync sync(*c, services());
    bool done = false;
    // Started by hand instead of through run(), because the test has to act while the task is
    // suspended.
    [](QCoro::Task<> t, bool& d) -> QCoro::Task<> {
        co_await std::move(t);
        d = true;
    }(sync.refreshSubscription(true), done);
    // 300 ms in all: the panel answers after 10 ms, so the download has begun and is being held.
    for (int i = 0; i < 30; ++i) {
        QCoreApplication::processEvents();
        clock.advance(10ms);
    }
    ASSERT_EQ(fetches, 1);
    // The token goes before the download is let go, so the store can stay empty only if the sync
    // looks at the token again after its first check.
    token.reset();
    released = true;
    settle(done);
    EXPECT_TRUE(done);
    EXPECT_FALSE(stored().has_value());
}

// Collects names over several calls until the test clears them, so a node tested twice would show
// up twice.
struct FakeTester : LatencyTester {
    QCoro::Task<> testProxiesDelay(std::vector<core::Proxy> proxies, std::optional<QString> url) override
    {
        for (const core::Proxy& p : proxies)
            names << p.name;
        testUrl = url;
        co_return;
    }
    QStringList names;
    std::optional<QString> testUrl;
};

TEST_F(Sync, LatencyTestsEachNameOnceAndSkipsEmptyGroups)
{
    auto tester = std::make_shared<FakeTester>();
    SyncServices s = services();
    // services() sets no tester, so the test has to supply one.
    s.latencyTester = [tester] { return tester; };
    auto group = [](QString name, QStringList proxies, std::optional<QString> url) {
        core::Group g;
        g.name = std::move(name);
        g.testUrl = std::move(url);
        for (const QString& p : proxies)
            g.all.push_back(core::Proxy{p, QStringLiteral("ss"), std::nullopt});
        return g;
    };
    test::LogCapture logs(base::LogLevel::info);
    SubscriptionSync sync(*c, s);
    c->set(storage::groupsProvider, std::vector<core::Group>{group(QStringLiteral("Empty"), {}, QStringLiteral("http://a")),
                                                             group(QStringLiteral("A"), {QStringLiteral("HK"), QStringLiteral("JP")}, QStringLiteral("http://b")),
                                                             group(QStringLiteral("B"), {QStringLiteral("JP"), QStringLiteral("US")}, std::nullopt)});
    run(sync.autoTestLatency());
    EXPECT_EQ(tester->names, (QStringList{QStringLiteral("HK"), QStringLiteral("JP"), QStringLiteral("US")}));
    EXPECT_EQ(tester->testUrl, QStringLiteral("http://b")) << "the first group with nodes";

    tester->names.clear();
    // An empty name list alone could also come from a call with no nodes; the log line below shows
    // that the test was skipped.
    c->set(storage::groupsProvider, std::vector<core::Group>{group(QStringLiteral("A"), {}, std::nullopt)});
    run(sync.autoTestLatency());
    EXPECT_TRUE(tester->names.isEmpty());
    EXPECT_TRUE(std::any_of(logs.lines.begin(), logs.lines.end(),
                            [](const QString& l) { return l.endsWith(QStringLiteral("没有可用的节点，跳过延迟测试")); }));
}

TEST_F(Sync, ManualUpdateFallbackHandsOnTheProfileAsStoredAfterTheUpdate)
{
    // With the panel answer failing, the update falls back to the stored profile. That one is 48
    // hours old, so the date of 42 seconds after the epoch, written below, tells the updated
    // profile from the earlier copy.
    storeSubscription(48h);
    failInfo = true;
    SyncServices s = services();
    // p is a copy, so the new date reaches the store alone. The switch sees it only if the profile
    // is read again after the update.
    s.updateProfile = [this](core::Profile p) -> QCoro::Task<> {
        p.lastUpdateDate = QDateTime::fromSecsSinceEpoch(42);
        c->notifier(storage::profilesProvider).putProfile(p);
        co_return;
    };
    std::optional<core::Profile> switched;
    s.switchToSubscriptionProfile = [&](QPointer<QObject>, core::Profile p,
                                        std::function<void(const window::SubscriptionNotice&)>) -> QCoro::Task<> {
        switched = p;
        co_return;
    };
    QObject page;
    std::vector<window::SubscriptionNotice> notices;
    run(runNodeSubscriptionUpdate(*c, s, &page, [&](const window::SubscriptionNotice& n) { notices.push_back(n); }));
    ASSERT_TRUE(switched);
    EXPECT_EQ(switched->lastUpdateDate, QDateTime::fromSecsSinceEpoch(42));
    ASSERT_EQ(notices.size(), 1u);
    // Kind 1 here, where the failed imports and updates in the URL order test carry kind 2.
    EXPECT_EQ(notices[0].kind, 1);
}

// Plan 0 would normally delete the profile, as the decision tree shows. While a payment is awaited
// it must stay, since the panel may report the new plan late.
TEST_F(Sync, BackOffKeepsTheProfileAndStopsAtTheNewPlan)
{
    storeSubscription(1min);
    info.plan.id = 0;
    // Runs before the answer is copied, so the third answer itself carries plan 7 and no fourth
    // request follows.
    onInfo = [this](int call) {
        if (call == 3)
            info.plan.id = 7;
    };
    SubscriptionSync sync(*c, services());
    const auto started = clock.now();
    run(sync.refreshAfterPayment());
    EXPECT_EQ(infoCalls, 3) << "stops at the attempt that sees the plan";
    EXPECT_TRUE(stored().has_value()) << "kept inside the protection window";
    EXPECT_FALSE(sync.paymentProtection());
    // The waits add up to 0 + 2 + 4 = 6 s, well inside the 20 s that settle() allows.
    EXPECT_GE(clock.now() - started, 6000ms) << "0, 2 and 4 s before the attempts";

    // Signed out: the back-off ends at once.
    token.reset();
    infoCalls = 0;
    run(sync.refreshAfterPayment());
    EXPECT_EQ(infoCalls, 0);
}

// The home frame's own refresh and the forced one after a sign-in can come in either order. A
// profile one minute old is not due, so a single download shows both that the force took effect
// and that the two requests did not each download.
TEST_F(Sync, AfterASignInEitherOrderDownloadsTheFreshProfileAgain)
{
    enum class Order { frameFirst, forcedFirst, frameDoneFirst };
    for (Order order : {Order::frameFirst, Order::forcedFirst, Order::frameDoneFirst}) {
        SCOPED_TRACE(int(order));
        TearDown();
        fetches = 0;
        infoCalls = 0;
        SetUp();
        storeSubscription(1min);  // well inside the day
        const std::optional<QDateTime> before = stored()->lastUpdateDate;
        ASSERT_TRUE(before);
        SubscriptionSync sync(*c, services());
        bool frameDone = false;
        auto frame = [](QCoro::Task<> t, bool& d) -> QCoro::Task<> {
            co_await std::move(t);
            d = true;
        };
        if (order == Order::forcedFirst)
            sync.forceUpdateAfterLogin();
        frame(sync.refreshSubscription(false), frameDone);
        // Lets the frame's refresh end first, so the forced one starts on an idle sync rather than
        // joining a running one.
        if (order == Order::frameDoneFirst)
            settle(frameDone);
        if (order != Order::forcedFirst)
            sync.forceUpdateAfterLogin();
        settle(frameDone);
        // forceUpdateAfterLogin() is not awaited here, so the clock runs 2 s more; an answer of 10
        // ms and a download of 50 ms fit in that, and a second download would be counted too.
        for (int i = 0; i < 200; ++i) {
            QCoreApplication::processEvents();
            clock.advance(10ms);
        }
        EXPECT_EQ(fetches, 1);
        ASSERT_TRUE(stored());
        ASSERT_TRUE(stored()->lastUpdateDate);
        EXPECT_GT(*stored()->lastUpdateDate, *before) << "downloaded again";
        EXPECT_FALSE(sync.isLoading());
    }
}

// The panel's URL is tried first, then its replacement, then the address the stored profile had;
// the first success ends the search. A URL equal to an earlier one is not tried again.
TEST_F(Sync, ManualUpdateImportsOrUpdatesThroughItsUrlOrder)
{
    const QString url = QStringLiteral("https://panel.test/s?token=a");
    const QString replaced = QStringLiteral("https://mirror.test/s?token=a");
    const QString own = QStringLiteral("https://old.test/s?token=a");
    struct Case {
        const char* name;
        std::optional<QString> storedUrl;  // none: no subscription profile yet
        bool replaces;                     // replaceSubscriptionUrl maps to the mirror
        QStringList working;               // URLs whose download succeeds
        // The exact sequence of attempts, failed ones included, so a changed order or a repeated
        // try fails the case.
        QStringList tried;
        std::optional<window::SubscriptionNotice> notice;  // none: the switch posts its own
        QStringList tooLarge{};            // URLs whose profile is refused for its size
    };
    const l10n::LocalizedMessages m;
    const std::vector<Case> cases{
        {"import, first URL", std::nullopt, true, {url}, {url}, std::nullopt},
        {"import, replaced URL", std::nullopt, true, {replaced}, {url, replaced}, std::nullopt},
        {"import fails", std::nullopt, true, {}, {url, replaced},
         window::SubscriptionNotice{QStringLiteral("导入配置失败: ") + m.cannotGetConfig(), 2}},
        {"update, first URL", url, true, {url}, {url}, std::nullopt},
        {"update, replaced URL", url, true, {replaced}, {url, replaced}, std::nullopt},
        {"update, replaced equal: one try", url, false, {}, {url},
         window::SubscriptionNotice{QStringLiteral("更新配置失败: ") + m.cannotGetConfigError(), 2}},
        {"update, the profile's own URL last", own, true, {own}, {url, replaced, own}, std::nullopt},
        // A size refusal is what the user is told, not the general text.
        {"import refused for its size", std::nullopt, true, {}, {url, replaced},
         window::SubscriptionNotice{QStringLiteral("导入配置失败: ") + m.responseDataTooLarge(), 2}, {url}},
        {"update refused for its size, then no answer", own, true, {}, {url, replaced, own},
         window::SubscriptionNotice{QStringLiteral("更新配置失败: ") + m.responseDataTooLarge(), 2}, {replaced}},
        {"update refused for its size, the own URL works", own, true, {own}, {url, replaced, own}, std::nullopt, {url}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TearDown();
        SetUp();
        info.subscribeUrl = url;
        // Held as the running app holds it: an unwatched selection is dropped.
        auto selection = c->listen(storage::currentProfileIdProvider, [](const std::optional<std::int64_t>&) {});
        // Stored but not selected. Without a stored URL the store stays empty, and the update
        // takes the import path with its own error text.
        if (k.storedUrl) {
            core::Profile p = newSubscriptionProfile(*k.storedUrl);
            c->notifier(storage::profilesProvider).putProfile(p);
        }
        QStringList tried;
        std::optional<core::Profile> switched;
        SyncServices s = services();
        // The profile's own URL would map to old-mirror.test. That address is in no expected list,
        // so the case fails if the own URL is ever replaced before its try.
        s.replaceSubscriptionUrl = [&](const QString& u) {
            return k.replaces && u == url ? replaced : u == own ? QStringLiteral("https://old-mirror.test/") : u;
        };
        // A download fails in two ways: an empty result, or an exception for its size. Both let
        // the next URL be tried, but a size refusal is kept for the final notice even when a later
        // URL gives just an empty result.
        s.updateFromSubscriptionUrl = [&](core::Profile p, QString u) -> QCoro::Task<std::optional<core::Profile>> {
            tried << u;
            if (k.tooLarge.contains(u))
                throw shell::ProfileTooLargeError(m.responseDataTooLarge());
            std::optional<core::Profile> result;
            if (k.working.contains(u)) {
                p.label = QStringLiteral("downloaded");
                result = p;
            }
            co_return result;
        };
        s.switchToSubscriptionProfile = [&](QPointer<QObject>, core::Profile p,
                                            std::function<void(const window::SubscriptionNotice&)>) -> QCoro::Task<> {
            switched = p;
            co_return;
        };
        QObject page;
        std::vector<window::SubscriptionNotice> notices;
        run(runNodeSubscriptionUpdate(*c, s, &page, [&](const window::SubscriptionNotice& n) { notices.push_back(n); }));
        EXPECT_EQ(tried, k.tried);
        // A failure posts one notice and does not switch; a success switches and posts nothing
        // itself, as the switch is handed the function for its own notices.
        if (k.notice) {
            EXPECT_FALSE(switched);
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_EQ(notices[0], *k.notice);
        } else {
            ASSERT_TRUE(switched);
            EXPECT_EQ(switched->label, QStringLiteral("downloaded"));
            EXPECT_TRUE(notices.empty());
        }
        // The faked download and switch neither store nor select anything, so a profile found here
        // was put there by the import itself.
        if (!k.storedUrl && !k.notice) {
            ASSERT_TRUE(stored());
            EXPECT_EQ(c->read(storage::currentProfileIdProvider), std::optional<std::int64_t>(SubscriptionSync::profileId))
                << "the import selects it";
        }
    }

    // No URL in the answer: nothing is tried.
    info.subscribeUrl.reset();
    // The store still holds the last case's profile with an address of its own, yet an answer
    // without a URL ends in the not-found notice.
    std::vector<window::SubscriptionNotice> notices;
    QObject page;
    run(runNodeSubscriptionUpdate(*c, services(), &page, [&](const window::SubscriptionNotice& n) { notices.push_back(n); }));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], (window::SubscriptionNotice{m.noFoundSubscription(), 2}));
}

}  // namespace
}  // namespace corvanta::account
