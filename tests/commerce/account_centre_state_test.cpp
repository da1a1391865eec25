// The account centre's state against the demo panel: what a start requests,
// the badge update, reloads on the refresh signal, the plan prompt, the
// header button's renewal with its failures, overlapping loads, and the
// sign-out.

#include "account/records/client_config.h"
#include "commerce/account_centre_fixture.h"
#include "support/scoped_locale.h"
#include "widgets/dialog_route.h"
#include "widgets/route.h"

namespace corvanta::commerce {
namespace {

using namespace std::chrono_literals;
using test::AccountCentreFixture;

using AccountCentreStateTest = AccountCentreFixture;

// Usage goes into d alone, so it counts against transferEnable as given. Plan id 0 also leaves the
// name empty, and an expiredAt of nullopt stands for a subscription without end; otherwise it is
// an absolute time in seconds, not a duration.
std::shared_ptr<const account::SubscribeInfo> subscription(std::int64_t planId, std::optional<std::int64_t> expiredAt,
                                                           std::int64_t used = 0, std::int64_t total = 0)
{
    account::SubscribeInfo info;
    info.plan.id = planId;
    info.plan.name = planId ? QStringLiteral("Pro") : QString();
    info.expiredAt = expiredAt;
    info.d = used;
    info.transferEnable = total;
    return std::make_shared<const account::SubscribeInfo>(info);
}

// Replaces the global current configuration with a fresh one in which only onlineTicket is set. It
// stays in place until the next setCurrentClientConfig, so a caller that needs no configuration
// has to clear it first.
void setTickets(std::int64_t onlineTicket)
{
    auto config = std::make_shared<account::ClientConfig>();
    config->onlineTicket = onlineTicket;
    account::setCurrentClientConfig(config);
}

TEST_F(AccountCentreStateTest, HeldRecordsMakeNoAccountRequestButTheStatisticsOnce)
{
    // Both records are put into the providers before make(), because start() decides from what it
    // finds there whether the account has to be requested.
    auto user = std::make_shared<const account::UserInfo>(account::UserInfo{.email = QStringLiteral("held@demo.test")});
    container().notifier(storage::userInfoProvider).setState(user);
    container().notifier(storage::subscribeInfoProvider).setState(subscription(2, nowSeconds() + 86'400 * 30));
    make().start();
    EXPECT_FALSE(state->fields().isLoading) << "shown at once";
    EXPECT_EQ(state->fields().userInfo->email, QStringLiteral("held@demo.test"));
    ASSERT_TRUE(until([this] { return requests("/user/getStat") == 1; }));
    // The first statistics request has only just been counted. Spinning on gives a surplus request
    // the time to arrive, without which the zero and one counts below would prove nothing.
    spin();
    EXPECT_EQ(requests("/user/info"), 0);
    EXPECT_EQ(requests("/user/getSubscribe"), 0);
    EXPECT_EQ(requests("/user/getStat"), 1);
    // Plan 2 with 30 days left is usable, so the status is decided from the held records too,
    // without a load from the panel.
    EXPECT_TRUE(container().read(storage::accountStatusProvider).ok);
}

TEST_F(AccountCentreStateTest, StatisticsSetTheOrderCountAndTheTicketCountOnlyWithTickets)
{
    // One order and two tickets on the panel give the counts 1 and 2 wherever the answer is used
    // in full.
    demo.state().orders.push_back({.tradeNo = QStringLiteral("T1"), .id = 1, .userId = accountId, .planId = 2});
    demo.state().tickets.push_back({.id = 1, .userId = accountId, .subject = QStringLiteral("help")});
    demo.state().tickets.push_back({.id = 2, .userId = accountId, .subject = QStringLiteral("again")});
    const struct {
        const char* name;
        std::optional<std::int64_t> onlineTicket;  // none: no configuration
        const char* answer;                        // none: the panel's own
        // The badge starts at {7, 7, false} in each case, so a 7 here means the count was left
        // alone. With onlineTicket 0 the orders go from 7 to 1 while the tickets stay at 7; an
        // answer of an unexpected shape leaves both at 7 instead of zeroing them.
        storage::AccountBadge expected;
    } cases[] = {
        {"tickets on", 1, nullptr, {1, 2, false}},
        {"OnlineTicket 0", 0, nullptr, {1, 7, false}},
        {"no configuration", std::nullopt, nullptr, {1, 7, false}},
        {"null answer", 1, R"({"data":null})", {7, 7, false}},
        {"another shape", 1, R"({"data":{"a":1}})", {7, 7, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared first, or the case without a configuration would run with the one left by the
        // case before it.
        account::setCurrentClientConfig(nullptr);
        if (c.onlineTicket)
            setTickets(*c.onlineTicket);
        if (c.answer)
            script("/user/getStat", 200, c.answer);
        else
            demo.unscriptApi("/user/getStat");
        container().notifier(storage::accountBadgeState).setState({7, 7, false});
        // Requests add up over the cases, so each case compares with the count taken just before
        // its own refresh.
        const int before = requests("/user/getStat");
        auto task = make().startUserStatRefresh();
        corvanta::test::runTask(std::move(task));
        EXPECT_EQ(requests("/user/getStat"), before + 1);
        EXPECT_EQ(container().read(storage::accountBadgeState), c.expected);
    }
}

TEST_F(AccountCentreStateTest, TheRefreshSignalReloads)
{
    make().start();
    // The first load has to be finished before the signal, so that the signal causes a reload and
    // not a second load overlapping the first.
    ASSERT_TRUE(until([this] { return state->fields().userInfo != nullptr; }));
    EXPECT_EQ(requests("/user/info"), 1);
    EXPECT_EQ(container().read(storage::userInfoProvider)->email, QStringLiteral("centre@demo.test"));
    // The changed address on the panel tells the second answer from the first, both in the state
    // and in the provider.
    account().email = QStringLiteral("renamed@demo.test");
    container().notifier(storage::accountRefreshSignalProvider).toggleRefreshSignal();
    // Nothing has spun since the toggle, so isLoading can only be true if the signal's listener
    // ran within the call itself.
    EXPECT_TRUE(state->fields().isLoading) << "a reload applies at once";
    ASSERT_TRUE(until([this] { return !state->fields().isLoading; }));
    EXPECT_EQ(requests("/user/info"), 2);
    EXPECT_EQ(state->fields().userInfo->email, QStringLiteral("renamed@demo.test"));
    EXPECT_EQ(container().read(storage::userInfoProvider)->email, QStringLiteral("renamed@demo.test"));
    EXPECT_TRUE(until([this] { return requests("/user/getStat") == 3; }))
        << "the start's statistics and one per load";
    // Destroying the state has to end its listening. The request count staying at 2 after another
    // toggle shows that no listener outlived it.
    state.reset();
    container().notifier(storage::accountRefreshSignalProvider).toggleRefreshSignal();
    spin();
    EXPECT_EQ(requests("/user/info"), 2) << "a page gone no longer listens";
}

TEST_F(AccountCentreStateTest, PlanPromptAfterEachLoad)
{
    const l10n::LocalizedMessages m;
    const std::int64_t day = 86'400;
    const struct {
        const char* name;
        std::int64_t planId;
        // Seconds from now, turned into an absolute end when the case runs. -60 is a plan that
        // ended a minute ago, and nullopt is one without end.
        std::optional<std::int64_t> expiresIn;
        // Expiry outranks the missing plan: plan 0 with an end one day ago is reported as expired,
        // while plan 0 with a future end or none is reported as no plan.
        storage::AccountStatus status;
    } cases[] = {
        {"plan 0 not expired", 0, 30 * day, {false, m.noPlan()}},
        {"plan 0 without end", 0, std::nullopt, {false, m.noPlan()}},
        {"plan 0 expired", 0, -day, {false, m.planExpired()}},
        {"expired", 2, -60, {false, m.planExpired()}},
        {"usable", 2, 30 * day, storage::AccountStatus::usable()},
        {"usable without end", 2, std::nullopt, storage::AccountStatus::usable()},
    };
    auto user = std::make_shared<const account::UserInfo>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A stale failure is set before each load, so the usable cases prove that the load writes
        // a good status and does not merely leave one alone.
        container().notifier(storage::accountStatusProvider).setStatus({false, QStringLiteral("stale")});
        container().notifier(storage::userInfoProvider).setState(user);
        const std::optional<std::int64_t> end =
            c.expiresIn ? std::optional<std::int64_t>(nowSeconds() + *c.expiresIn) : std::nullopt;
        // Both records are held, so the plan of the case, and not the one the panel would send,
        // decides the status.
        container().notifier(storage::subscribeInfoProvider).setState(subscription(c.planId, end));
        auto task = make().loadInitialAccountData();
        corvanta::test::runTask(std::move(task));
        w->settle();
        EXPECT_EQ(container().read(storage::accountStatusProvider), c.status);
    }
    // Without a subscription no prompt is decided.
    container().notifier(storage::accountStatusProvider).setStatus({false, QStringLiteral("stale")});
    // The provider still holds the last case's subscription, but this new state has loaded
    // nothing. The prompt goes by the state's own fields and therefore leaves the stale status
    // untouched.
    make().promptPlanStatus();
    EXPECT_EQ(container().read(storage::accountStatusProvider).message, QStringLiteral("stale"));
}

TEST_F(AccountCentreStateTest, SubscriptionButtonOpensTheCurrentPlanOrThePlans)
{
    const std::int64_t day = 86'400;
    const struct {
        const char* name;
        std::optional<std::int64_t> planId;  // none: no subscription
        std::optional<std::int64_t> expiresIn;
        std::int64_t usedPercent;
        // The two outcomes exclude each other, and both can be false: a plan without end has
        // nothing to renew, so even at 85 % used the action neither opens the plan nor switches to
        // the plans.
        bool opensPlan;
        bool switches;
    } cases[] = {
        {"3 days", 2, 3 * day, 10, true, false},
        {"20 days", 2, 20 * day, 10, true, false},
        {"expired", 2, -3 * day, 10, true, false},
        {"reset offered", 2, 20 * day, 85, true, false},
        {"no end", 2, std::nullopt, 85, false, false},
        {"plan 0", 0, 20 * day, 10, false, true},
        {"no subscription", std::nullopt, std::nullopt, 0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorders belong to the fixture and collect over the cases, so they are emptied
        // before each one.
        openedPlans.clear();
        plansSwitches = 0;
        make();
        // Without a plan id no load is run and the new state keeps its empty fields, even though
        // the provider still holds the subscription of the previous case.
        if (c.planId) {
            container().notifier(storage::userInfoProvider).setState(std::make_shared<const account::UserInfo>());
            const std::optional<std::int64_t> end =
                c.expiresIn ? std::optional<std::int64_t>(nowSeconds() + *c.expiresIn) : std::nullopt;
            // The percentage is taken of 10 GB: 85 gives 85 * GB / 10, which is 8.5 GB.
            // Multiplying before dividing keeps the fraction in integer arithmetic.
            container().notifier(storage::subscribeInfoProvider)
                .setState(subscription(*c.planId, end, c.usedPercent * GB / 10, 10 * GB));
            auto load = state->loadInitialAccountData();
            corvanta::test::runTask(std::move(load));
        }
        // The arguments are read back from values(), so the case covers the derived plan id,
        // nearness of expiry and day count together with the action that uses them.
        const AccountHeaderValues v = state->values();
        auto task = state->onSubscriptionAction(v.currentPlanId, v.nearExpiry, v.daysLeft);
        corvanta::test::runTask(std::move(task));
        // The whole list is compared, so opening the plan twice or opening another one fails as
        // well.
        EXPECT_EQ(openedPlans, c.opensPlan ? std::vector<std::int64_t>{2} : std::vector<std::int64_t>{});
        EXPECT_EQ(plansSwitches, c.switches ? 1 : 0);
        // Only the balance is checked, since these counts run on over the cases and some actions
        // need no plan request at all. A dialog shown but not closed leaves them unequal from then
        // on.
        EXPECT_EQ(loadingShown, loadingClosed) << "the loading dialog never stays";
        // The state goes before the next case changes the providers, and the short spin lets work
        // still queued for it run out.
        state.reset();
        spin(5);
    }
    EXPECT_TRUE(snacks.empty());
}

TEST_F(AccountCentreStateTest, AMissingPlanRedirectsToThePlansWithTheSnackBar)
{
    // No subscription is loaded here: the id alone is enough for openPlanForRenewal.
    auto task = make().openPlanForRenewal(77);
    corvanta::test::runTask(std::move(task));
    EXPECT_EQ(plansSwitches, 1);
    EXPECT_TRUE(openedPlans.empty());
    EXPECT_EQ(loadingShown, 1);
    EXPECT_EQ(loadingClosed, 1);
    ASSERT_EQ(snacks.size(), 1u);
    EXPECT_EQ(snacks[0].first, QStringLiteral("Subscription plan does not exist, redirected to plans page"));
    EXPECT_FALSE(snacks[0].second) << "a plain snack bar, not the failure look";
    // The same text inside an HTTP failure's body.
    snacks.clear();
    // The text matches the one for a missing plan, so the redirect is chosen by the message and
    // does not depend on the HTTP status. Plan 2 itself can be opened, which leaves the scripted
    // answer as the only cause.
    script("/user/plan/fetch", 400, R"({"message":"订阅计划不存在"})");
    auto again = state->openPlanForRenewal(2);
    corvanta::test::runTask(std::move(again));
    // The state and its recorders are reused, so this is the second switch in total; only the
    // snack bars were cleared in between.
    EXPECT_EQ(plansSwitches, 2);
    ASSERT_EQ(snacks.size(), 1u);
    EXPECT_EQ(snacks[0].first, QStringLiteral("Subscription plan does not exist, redirected to plans page"));
}

TEST_F(AccountCentreStateTest, PlanFailuresGiveTheirReasons)
{
    // The request succeeds with 200 but carries no data. The shown reason is therefore the format
    // error, and the panel's own message does not appear in it.
    script("/user/plan/fetch", 200, R"({"message":"plan locked"})");
    auto task = make().openPlanForRenewal(2);
    corvanta::test::runTask(std::move(task));
    ASSERT_EQ(snacks.size(), 1u);
    EXPECT_EQ(snacks[0].first, QStringLiteral("Failed to get plan info: Failed to get plan detail: data format error"));
    EXPECT_TRUE(snacks[0].second) << "the failure look";
    // Only a missing plan leads to the plans page. With other failures the user stays where they
    // are, and the loading dialog still closes.
    EXPECT_EQ(plansSwitches, 0);
    EXPECT_EQ(loadingClosed, 1);
    // The reason drops the "Exception: " prefix, so "Exception: plan locked" becomes "plan
    // locked". The expired login text is also translated into a message of the client's language.
    const struct {
        QString text;
        QString reason;
    } texts[] = {
        {QStringLiteral("Exception: 未登录或登陆已过期"), QStringLiteral("Login status has expired, please log in again")},
        {QStringLiteral("Exception: plan locked"), QStringLiteral("plan locked")},
    };
    for (const auto& t : texts)
        EXPECT_EQ(planFailureReason(std::make_exception_ptr(shell::TextError(t.text))), t.reason) << t.reason.toStdString();
}

TEST_F(AccountCentreStateTest, ASilentPanelTimesOutAfterThirtySeconds)
{
    // A request that never gets an answer leaves the time limit as the only thing that can end the
    // task.
    demo.scriptApi("/user/plan/fetch", standins::PanelScript::neverAnswer());
    make();
    auto task = state->openPlanForRenewal(2);
    bool done = false;
    // The task and the flag are passed as parameters and not captured: parameters live in the
    // coroutine's frame, while captures would be gone with the temporary lambda once it is
    // suspended.
    base::detach([](QCoro::Task<> t, bool& flag) -> QCoro::Task<> {
        co_await t;
        flag = true;
    }(std::move(task), done));
    // The clock may move only after the request is out. Advancing it earlier could fall before the
    // start of the limit and shift the moment the test measures.
    ASSERT_TRUE(until([this] { return requests("/user/plan/fetch") == 1; }));
    // 29 s stay just under the limit and the 1 s below reaches 30 s exactly, so a limit that is
    // shorter or longer fails one of the two checks.
    clock.advance(29s);
    spin(5);
    EXPECT_FALSE(done) << "still waiting before the limit";
    EXPECT_EQ(loadingClosed, 0);
    clock.advance(1s);
    ASSERT_TRUE(until([&] { return done; }));
    EXPECT_EQ(loadingClosed, 1);
    ASSERT_EQ(snacks.size(), 1u);
    EXPECT_EQ(snacks[0].first,
              QStringLiteral("Failed to get plan info: Request timeout, please check your network connection and try again"));
    EXPECT_TRUE(snacks[0].second);
    EXPECT_TRUE(openedPlans.empty());
}

TEST_F(AccountCentreStateTest, OverlappingLoadsKeepTheNewest)
{
    // The first load's user request hangs; a refresh meanwhile succeeds.
    demo.scriptApi("/user/info", standins::PanelScript::neverAnswer().times(1));
    make().start();
    // The hanging answer is good for one request. Waiting until the first load has used it up
    // makes sure that the refresh below gets a real answer.
    ASSERT_TRUE(until([this] { return requests("/user/info") == 1; }));
    // Changed only after the first request went out, so this address can come from the refresh
    // alone.
    account().email = QStringLiteral("newest@demo.test");
    container().notifier(storage::accountRefreshSignalProvider).toggleRefreshSignal();
    ASSERT_TRUE(until([this] { return state->fields().userInfo != nullptr; }));
    EXPECT_EQ(state->fields().userInfo->email, QStringLiteral("newest@demo.test"));
    // The older one now fails late: its answer must not replace the newer.
    script("/user/info", 500, R"({"message":"stale failure"})");
    // One request hung and one belonged to the refresh, so a third shows the older load asking
    // again, this time to be answered with the 500.
    ASSERT_TRUE(until([this] { return requests("/user/info") >= 3; }, 120, 1s));
    // The request count rises before the answer has been handled. The spin lets the late failure
    // reach the state, where it has to be dropped.
    spin(50);
    EXPECT_EQ(state->fields().errorMessage, std::nullopt);
    EXPECT_FALSE(state->fields().isLoading);
    EXPECT_EQ(state->fields().userInfo->email, QStringLiteral("newest@demo.test"));
    // A retry during a reload fails; the reload's late success must not hide it.
    demo.scriptApi("/user/info", standins::PanelScript::neverAnswer().times(1));
    // The number of requests made so far depends on how often the older load asked, so the next
    // steps count from here.
    const int before = requests("/user/info");
    container().notifier(storage::accountRefreshSignalProvider).toggleRefreshSignal();
    ASSERT_TRUE(until([&] { return requests("/user/info") == before + 1; }));
    // Set only after the reload's request is hanging, so this failure meets the retry. The retry
    // is the newest load from here on, and its result is the one to keep.
    script("/user/info", 500, R"({"message":"retry failed"})");
    auto retry = state->loadAccountData(true);
    corvanta::test::runTask(std::move(retry));
    EXPECT_EQ(state->fields().errorMessage, QStringLiteral("retry failed"));
    // The panel answers normally again, so when the reload asks once more it succeeds. That
    // success belongs to an older load than the failed retry.
    demo.unscriptApi("/user/info");
    // The count has to pass the reload's hanging request and the retry's own before the reload can
    // have been answered.
    ASSERT_TRUE(until([&] { return requests("/user/info") >= before + 3; }, 120, 1s));
    spin(50);
    EXPECT_EQ(state->fields().errorMessage, QStringLiteral("retry failed"));
    EXPECT_FALSE(state->fields().isLoading);
}

TEST_F(AccountCentreStateTest, AFailedLoadKeepsTheProvidersAndShowsItsText)
{
    // Only the subscription request fails. The user request can succeed, which makes this the case
    // where half a load could be stored by mistake.
    script("/user/getSubscribe", 500, R"({"message":"panel busy"})");
    auto held = std::make_shared<const account::UserInfo>(account::UserInfo{.email = QStringLiteral("old@demo.test")});
    // One held record is not enough to skip the load: with the subscription missing, start() still
    // asks the panel.
    container().notifier(storage::userInfoProvider).setState(held);
    make().start();
    ASSERT_TRUE(until([this] { return state->fields().errorMessage.has_value(); }));
    EXPECT_EQ(*state->fields().errorMessage, QStringLiteral("panel busy"));
    EXPECT_FALSE(state->fields().isLoading);
    // The pointers are compared, so even an equal record stored anew would fail.
    EXPECT_EQ(container().read(storage::userInfoProvider), held) << "a failed load stores nothing";
}

// ---- sign-out ----

struct AccountCentreLogout : AccountCentreFixture {
    // Becomes null by itself when the navigator deletes the dialog, and prepare() points it to a
    // new one each time.
    QPointer<QWidget> dialog;
    // A signed-in session with marks and records, the confirmation open.
    void prepare()
    {
        corvanta::test::runTask(panel.saveAuthToken(QStringLiteral("token-1")));
        corvanta::test::runTask(prefs->setBoolValue(QStringLiteral("hasLoggedInBefore"), true));
        // Marks and records differ from their defaults, so the reset checked after the sign-out
        // has something to clear.
        container().notifier(storage::accountBadgeState).setState({4, 2, true});
        container().notifier(storage::userInfoProvider).setState(std::make_shared<const account::UserInfo>());
        container().notifier(storage::subscribeInfoProvider).setState(subscription(2, std::nullopt));
        make();
        // Detached because the dialog's result comes only with its closing, which is left to
        // logout(). Awaiting it here would never get past this step.
        base::detach(widgets::showAnimatedDialog<int>(w->nav, [this] {
            auto* d = new QLabel(QStringLiteral("Are you sure?"));
            dialog = d;
            return d;
        }));
        w->settle();
        ASSERT_EQ(w->nav->depth(), 2);
    }
    // Searches by value, so the token is found under whatever key it was stored.
    bool tokenInKeyring() const
    {
        for (const auto& [key, value] : keyring->entries) {
            if (value == QStringLiteral("token-1"))
                return true;
        }
        return false;
    }
    // The dialog leaves the navigator some time after the task is done, hence the wait. Its result
    // is ignored, since the tests check the depth themselves.
    void logout()
    {
        auto task = state->logoutAccount(dialog);
        corvanta::test::runTask(std::move(task));
        until([this] { return w->nav->depth() == 1; }, 50);
    }
    void expectSessionReset()
    {
        EXPECT_EQ(container().read(storage::accountBadgeState), storage::AccountBadge{});
        EXPECT_EQ(container().read(storage::userInfoProvider), nullptr);
        EXPECT_EQ(container().read(storage::subscribeInfoProvider), nullptr);
    }
};

TEST_F(AccountCentreLogout, ClearsTheSessionAndGoesToLogin)
{
    const struct {
        const char* name;
        std::vector<std::int64_t> profiles;
        bool deleteFails;
        // Lists the removals asked for, not those that succeeded: 999999 appears in the failing
        // case too, and the other profiles are never touched.
        std::vector<std::int64_t> deleted;
    } cases[] = {
        {"with the subscription profile", {1, 999999}, false, {999999}},
        {"without it", {1, 2}, false, {}},
        {"its removal failing", {999999}, true, {999999}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's sign-out cleared the session and closed the dialog, so each case has
        // to build both again.
        prepare();
        ASSERT_TRUE(tokenInKeyring());
        profiles = c.profiles;
        deleteFails = c.deleteFails;
        deleted.clear();
        logins = trays = 0;
        logout();
        EXPECT_EQ(deleted, c.deleted);
        EXPECT_EQ(corvanta::test::runTask(panel.readAuthToken()), std::nullopt);
        EXPECT_FALSE(tokenInKeyring()) << "token gone from the secret store";
        EXPECT_EQ(corvanta::test::runTask(prefs->getBoolValue(QStringLiteral("hasLoggedInBefore"))), false);
        EXPECT_EQ(corvanta::test::runTask(prefs->getBoolValue(QStringLiteral("rememberAccount"))), false);
        expectSessionReset();
        EXPECT_EQ(trays, 1);
        EXPECT_EQ(logins, 1);
        EXPECT_EQ(w->nav->depth(), 1) << "the confirmation closed";
        // Holds for the failing removal as well: a profile that can't be deleted neither stops the
        // sign-out nor is reported.
        EXPECT_TRUE(snacks.empty());
    }
}

TEST_F(AccountCentreLogout, AFailingWriteSaysSoAndStillResets)
{
    prepare();
    // Set after prepare(), which writes this very key itself and would otherwise fail before the
    // sign-out begins.
    file->failOn = QStringLiteral("hasLoggedInBefore");
    // Switches the language until the end of the test, so the expected text shows that the message
    // is translated while the store's own "disk full" is appended unchanged.
    const corvanta::test::ScopedLocale japanese(QStringLiteral("ja"));
    logout();
    ASSERT_EQ(snacks.size(), 1u);
    EXPECT_TRUE(snacks[0].second) << "the failure look";
    EXPECT_EQ(snacks[0].first, QStringLiteral("ログイン状態を保存できませんでした: disk full"));
    EXPECT_EQ(w->nav->depth(), 1) << "the dialog closes";
    expectSessionReset();
    // The token is removed even though writing the login mark failed, so the failure does not
    // leave the user signed in.
    EXPECT_EQ(corvanta::test::runTask(panel.readAuthToken()), std::nullopt);
    EXPECT_EQ(logins, 0) << "no login page over a half-cleared session";
    EXPECT_EQ(trays, 0);
}

}  // namespace
}  // namespace corvanta::commerce
