// The dashboard's subscription card offscreen against the demo panel on the
// virtual clock: its derived values, loads, the offline banner's reconnect
// and the renew action.

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "account/account_texts.h"
#include "account/panel_api_service.h"
#include "account/panel_host_resolver.h"
#include "demo_panel.h"
#include "l10n/localized_messages.h"
#include "l10n/message_loader.h"
#include "shell/profile_download.h"
#include "storage/account_state.h"
#include "storage/state_notifiers.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/snack_bar.h"
#include "support/until.h"
#include "views/home/subscription_card.h"
#include "views/home/subscription_card_parts.h"
#include "views/home/subscription_offline_banner.h"
#include "views/home/subscription_plan_opener.h"
#include "views/views_fixture.h"

namespace corvanta::views {
namespace {

using namespace std::chrono_literals;
using account::SubscribeInfo;
using account::UserInfo;
using standins::DemoPanel;
using standins::PanelScript;
using View = SubscriptionCard::View;

// Traffic is counted in bytes with 1024-based units. The cast comes before the shift, so products
// such as 100 * gib (107374182400) are worked out in 64 bits.
constexpr std::int64_t gib = std::int64_t(1) << 30;
constexpr std::int64_t hour = 3600;

// Reads the scheduler's time instead of the system's, so an expiry set from it agrees with the
// virtual clock the tests advance.
std::int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(base::scheduler().now().time_since_epoch()).count();
}

// ---- derived values ----

struct Case {
    const char* name;
    std::optional<std::int64_t> expiresIn;  // seconds from now
    std::int64_t planId = 1;
    // The used amount is split over the record's two counters below. A total of 0 stands for a
    // quota of zero, not for a missing one.
    std::int64_t used = 0, total = 100 * gib;
    // An empty value means the panel named no reset day, which is enough to keep the reset row
    // hidden.
    std::optional<std::int64_t> resetDay = 9;
    // Expected:
    std::int64_t daysLeft = 0;
    const char* label = "";  // empty: no button
    bool warns = false;
    TrafficLevel level = TrafficLevel::normal;
    bool resetRow = false;
    // Null skips the date check for the row.
    const char* date = nullptr;
};

// Each row builds one subscription record, derives the card's values from it and compares them
// with the expected half of the row. No widget or panel takes part.
TEST(SubscriptionCardValues, LabelColourAndRowTable)
{
    corvanta::test::VirtualClock clock;
    l10n::loadLocalizedMessages(l10n::Locale{QStringLiteral("en"), {}, {}});
    const std::int64_t day = 24 * hour;
    // Days are cut toward zero: 3 d 12 h gives 3, 10 h ago gives 0 and so still reads as today, 30
    // h ago gives -1. The usage rows pin two separate limits: the colour is still normal at 70 %
    // and warning at 79.9 %, while the label changes to the reset package at exactly 80 %. The
    // last row shows the order of the rules: with 5 days left and 90 % used, the expiry label wins
    // over the reset package, and the reset row is hidden despite a known reset day.
    const Case cases[] = {
        {"3 d 12 h ahead", 3 * day + 12 * hour, 1, 0, 100 * gib, 9, 3, "Remaining 3 days,renew now", true},
        {"10 h ahead", 10 * hour, 1, 0, 100 * gib, 9, 0, "Today expired, renew now", true},
        {"10 h ago", -10 * hour, 1, 0, 100 * gib, 9, 0, "Today expired, renew now", true, TrafficLevel::normal, false,
         "Expired"},
        {"30 h ago", -30 * hour, 1, 0, 100 * gib, 9, -1, "Already expired, renew now", true},
        {"20 days, 85 %", 20 * day, 1, 85 * gib, 100 * gib, 9, 20, "Buy Reset Package", false, TrafficLevel::warning,
         true},
        {"20 days, 95 %", 20 * day, 1, 95 * gib, 100 * gib, std::nullopt, 20, "Buy Reset Package", false,
         TrafficLevel::critical, false},
        {"exactly 80 %", 20 * day, 1, 80, 100, 9, 20, "Buy Reset Package", false, TrafficLevel::warning, true},
        {"79.9 %", 20 * day, 1, 799, 1000, 9, 20, "Renew Plan", false, TrafficLevel::warning, true},
        {"70 % is not yet orange", 20 * day, 1, 70, 100, 9, 20, "Renew Plan", false, TrafficLevel::normal, true},
        {"no expiry hides the button", std::nullopt, 1, 0, 100 * gib, 9, 0, "", false, TrafficLevel::normal, false,
         "Infinite"},
        {"quota 0", 20 * day, 1, 5 * gib, 0, 9, 20, "Renew Plan", false, TrafficLevel::normal, true},
        {"plan 0", 20 * day, 0, 0, 100 * gib, 9, 20, "Buy a plan", false, TrafficLevel::normal, true},
        {"5 days is still soon", 5 * day + hour, 1, 90 * gib, 100 * gib, 9, 5, "Remaining 5 days,renew now", true,
         TrafficLevel::warning, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SubscribeInfo info;
        info.plan = {c.planId, QStringLiteral("Pro"), std::nullopt};
        // Without an offset the record keeps its empty expiry, the case in which the button is
        // hidden.
        if (c.expiresIn)
            info.expiredAt = nowSeconds() + *c.expiresIn;
        // The second share is the remainder, not another halving, so odd amounts keep their sum:
        // 799 becomes 399 and 400.
        info.u = c.used / 2;
        info.d = c.used - c.used / 2;
        info.transferEnable = c.total;
        info.resetDay = c.resetDay;
        SubscriptionCardFields f;
        f.subscribeInfo = std::make_shared<const SubscribeInfo>(info);
        const SubscriptionCardValues v = subscriptionCardValues(f);
        EXPECT_EQ(v.daysLeft, c.daysLeft);
        EXPECT_EQ(v.showsAction, *c.label != 0);
        // An empty label means no button is expected, so there is no text to compare.
        if (v.showsAction) {
            EXPECT_EQ(subscriptionActionText(v), QString::fromUtf8(c.label));
        }
        EXPECT_EQ(v.warns(), c.warns);
        EXPECT_EQ(v.trafficLevel, c.level);
        EXPECT_EQ(v.showsResetRow, c.resetRow);
        // A quota of 0 must not end in a division by zero: 5 GiB used of nothing gives a progress
        // of exactly 0 and the normal level.
        if (c.total == 0) {
            EXPECT_EQ(v.trafficProgress, 0.0);
        }
        if (c.date) {
            EXPECT_EQ(account::formatExpiryDate(info.expiredAt), QString::fromUtf8(c.date));
        }
    }
}

// With no record at all the card must still offer a way forward: the placeholder plan name and a
// button to buy a plan, although a known plan without expiry hides the button.
TEST(SubscriptionCardValues, NothingKnown)
{
    l10n::loadLocalizedMessages(l10n::Locale{QStringLiteral("en"), {}, {}});
    SubscriptionCardFields f;
    SubscriptionCardValues v = subscriptionCardValues(f);
    EXPECT_EQ(v.totalBytes, 0);
    EXPECT_EQ(v.usedBytes, 0);
    EXPECT_FALSE(v.planId);
    EXPECT_EQ(v.planName, QStringLiteral("No subscription"));
    EXPECT_EQ(v.accountEmail, QString());
    EXPECT_TRUE(v.showsAction);
    EXPECT_EQ(subscriptionActionText(v), QStringLiteral("Buy a plan"));
    EXPECT_FALSE(v.expiry);

    SubscribeInfo info;
    info.u = 1000;
    info.d = 2000;
    f.subscribeInfo = std::make_shared<const SubscribeInfo>(info);
    v = subscriptionCardValues(f);
    // Usage is the sum of both counters, 1000 + 2000, and is counted even when the record has no
    // plan.
    EXPECT_EQ(v.usedBytes, 3000);
    EXPECT_EQ(v.planName, QStringLiteral("No subscription")) << "plan 0 is no plan";
}

// ---- the card against the demo panel ----

struct Card : ::testing::Test {
    // Declared first and therefore destroyed last, so the clock outlives the panel, the resolver
    // and the window below.
    corvanta::test::VirtualClock clock;
    DemoPanel demo;
    // Taken while the fixture is constructed, before SetUp replaces the address, so TearDown can
    // put back what was there.
    std::optional<QString> savedBase = shell::currentApiBaseUrl();
    account::PanelApiService panel;
    std::unique_ptr<account::PanelHostResolver> resolver;
    std::unique_ptr<test::ViewsWindow> w;
    QString email = QStringLiteral("card@demo.test");
    // Requests caught by the opener that SetUp installs; no plan page is really opened.
    std::vector<PlanPageRequest> planPages;
    // Counts how often the login route was built, which is how a test sees that the card navigated
    // there.
    int logins = 0;

    // Prepares a signed-in user without opening a card, so a test can still change the account,
    // script answers or go offline before the first load.
    void SetUp() override
    {
        l10n::loadLocalizedMessages(l10n::Locale{QStringLiteral("en"), {}, {}});
        shell::setCurrentApiBaseUrl(demo.apiBase());
        account::setCurrentClientConfig(nullptr);
        // The config source and both resolver addresses point at the demo panel, so a reconnect is
        // answered by it and can be scripted there.
        resolver = std::make_unique<account::PanelHostResolver>(std::vector<QString>{demo.configSourceUrl()},
                                                                account::DohResolvers{demo.base(), demo.base()});
        const QByteArray token = demo.signUp(email, QStringLiteral("card-pass")).token;
        corvanta::test::runTask(panel.saveAuthToken(QString::fromUtf8(token)));
        w = std::make_unique<test::ViewsWindow>(QSize(680, 580), &clock);
        w->nav->setRouteTable({{QStringLiteral("/login"), [this] {
                                    ++logins;
                                    return new QLabel(QStringLiteral("login"));
                                }}});
        // The opener is kept outside the fixture and captures this, so it has to be removed again
        // before the fixture goes.
        setPlanPageOpener([this](const PlanPageRequest& r) { planPages.push_back(r); });
    }
    void TearDown() override
    {
        // Cleared first, because the installed lambda refers to this fixture.
        setPlanPageOpener({});
        // The window goes while the panel and the resolver still exist, since its cards hold plain
        // pointers to both.
        w.reset();
        shell::setCurrentApiBaseUrl(savedBase);
        account::setCurrentClientConfig(nullptr);
    }

    // Hands out unowned pointers into the fixture. It needs the resolver and the window, so it can
    // be called only after SetUp has made them.
    SubscriptionCardEnvironment env() { return {&panel, resolver.get(), &w->container}; }
    SubscriptionCard* open()
    {
        return w->open<SubscriptionCard>([this] { return new SubscriptionCard(env()); });
    }
    // Runs the loop and the virtual clock until done holds.
    template <typename Pred>
    bool until(Pred done, int steps = 400)
    {
        // Gives up after the given number of steps and returns false, which is why callers wrap it
        // in ASSERT_TRUE.
        return corvanta::test::until(clock, done, steps);
    }
    // Counts requests since the panel started, so tests about a single action compare with a count
    // taken earlier.
    int requests(const char* path) { return int(demo.server().requestsFor(QByteArray("/api/v1") + path).size()); }
    QString snackText() const { return corvanta::test::snackBarText(w->nav); }
    storage::AccountStatus status() { return w->container.read(storage::accountStatusProvider); }
};

// Follows one card through its first load, the e-mail mask, a second card beside it and a reload.
// The count of scheduled plan checks shows that each new set of data leads to one check.
TEST_F(Card, LoadsPublishesAndChecksThePlanOnceAfterTheFrame)
{
    SubscriptionCard* card = open();
    ASSERT_TRUE(until([&] { return card->view() == View::account; }));
    EXPECT_EQ(card->emailText()->text(), email);
    EXPECT_EQ(card->planText()->text(), QStringLiteral("Basic"));
    EXPECT_EQ(card->trafficText()->text(), QStringLiteral("13.50 GB / 100.00 GB"));
    EXPECT_EQ(card->resetText()->text(), QStringLiteral("Traffic will reset in 12 days"));
    ASSERT_TRUE(card->actionButton());
    EXPECT_EQ(card->actionButton()->text(), QStringLiteral("Renew Plan"));
    auto user = w->container.read(storage::userInfoProvider);
    auto sub = w->container.read(storage::subscribeInfoProvider);
    ASSERT_TRUE(user && sub);
    EXPECT_EQ(user->email, email);
    EXPECT_EQ(sub->plan.id, 1);
    EXPECT_EQ(card->state()->planChecksScheduled(), 1);
    // The check is only scheduled when the account view appears; the status is read after
    // settling, once the check has run.
    w->settle();
    EXPECT_EQ(status(), storage::AccountStatus::usable());

    // The eye masks and shows the e-mail.
    card->eyeButton()->click();
    w->settle();
    // The mask keeps the first character and the last six, with four stars between whatever the
    // real length.
    EXPECT_EQ(card->emailText()->text(), QStringLiteral("c****o.test"));
    card->eyeButton()->click();
    w->settle();
    EXPECT_EQ(card->emailText()->text(), email);

    // A second card uses the held records: nothing asked, one check.
    const int asked = requests("/user/info");
    auto* second = new SubscriptionCard(env());
    // Read straight after construction, before the loop runs again, so the view can only come from
    // the records already held.
    EXPECT_EQ(second->view(), View::account);
    EXPECT_EQ(requests("/user/info"), asked);
    EXPECT_EQ(second->state()->planChecksScheduled(), 1);
    // This card was made without a parent or a window, so the test has to delete it.
    delete second;

    // The refresh signal reloads; the plan check follows the new data.
    demo.findAccount(email)->expiredAt = nowSeconds() - 2 * 86400;
    // Changing the demo account does not touch the card by itself; the signal makes it ask again.
    // An expiry 48 hours back gives a negative number of days and so the expired label.
    w->container.notifier(storage::accountRefreshSignalProvider).toggleRefreshSignal();
    ASSERT_TRUE(until([&] { return card->state()->planChecksScheduled() == 2; }));
    w->settle();
    EXPECT_EQ(card->actionButton()->text(), QStringLiteral("Already expired, renew now"));
    EXPECT_EQ(status().message, l10n::LocalizedMessages().planExpired());
}

TEST_F(Card, RecordsPublishedElsewhereReachTheCard)
{
    SubscriptionCard* card = open();
    ASSERT_TRUE(until([&] { return card->view() == View::account; }));
    ASSERT_EQ(card->planText()->text(), QStringLiteral("Basic"));
    // What the sync does after a payment: the new plan lands in the held records.
    auto bought = std::make_shared<account::SubscribeInfo>(*w->container.read(storage::subscribeInfoProvider));
    // Edits a copy, so the held record stays as it is until setState publishes the new pointer.
    bought->plan.name = QStringLiteral("Pro");
    w->container.notifier(storage::subscribeInfoProvider).setState(bought);
    w->settle();
    EXPECT_EQ(card->planText()->text(), QStringLiteral("Pro"));
    EXPECT_EQ(card->state()->planChecksScheduled(), 2) << "the plan check follows the new records";
}

// Covers three failures: an HTTP error on the first load, then a 200 answer without data from each
// of the two requests. The card must leave the error view on retry and must not lose records it
// already has.
TEST_F(Card, AFailedLoadOffersRetryAndAnAnswerWithoutDataFails)
{
    demo.scriptApi("/user/info", PanelScript::json(500, R"({"message": "boom"})"));
    SubscriptionCard* card = open();
    ASSERT_TRUE(until([&] { return card->view() == View::error; }));
    ASSERT_TRUE(card->retryButton());
    EXPECT_EQ(card->state()->planChecksScheduled(), 0) << "never without a subscription";
    w->settle();
    EXPECT_FALSE(status().ok);
    // An empty message tells an account not yet checked from one that a check has rejected, since
    // the latter comes with a text.
    EXPECT_FALSE(status().message) << "no check ran";

    demo.unscriptApi("/user/info");
    card->retryButton()->click();
    // The click starts the load synchronously, so the loading view is there before any event is
    // processed.
    EXPECT_EQ(card->view(), View::loading);
    ASSERT_TRUE(until([&] { return card->view() == View::account; }));

    // An answer without "data": a failure, and the held records stay.
    auto held = w->container.read(storage::userInfoProvider);
    demo.scriptApi("/user/info", PanelScript::json(200, R"({"status": "ok"})"));
    corvanta::test::runTask(card->state()->reloadSubscriptionCard());
    ASSERT_EQ(card->view(), View::error);
    EXPECT_TRUE(card->state()->fields().error->contains(l10n::LocalizedMessages().getUserInfoFailedServerError()))
        << card->state()->fields().error->toStdString();
    // Compares pointers: the very same record must still be held, not an equal one fetched again.
    EXPECT_EQ(w->container.read(storage::userInfoProvider), held);
    EXPECT_EQ(card->state()->fields().userInfo, held) << "the previous records are kept";

    demo.unscriptApi("/user/info");
    // The user request works again here, so the load gets as far as the subscription request and
    // fails with that request's own message.
    demo.scriptApi("/user/getSubscribe", PanelScript::json(200, R"({"status": "ok"})"));
    corvanta::test::runTask(card->state()->reloadSubscriptionCard());
    ASSERT_EQ(card->view(), View::error);
    EXPECT_TRUE(
        card->state()->fields().error->contains(l10n::LocalizedMessages().getSubscribeInfoFailedServerError()))
        << card->state()->fields().error->toStdString();
}

TEST_F(Card, OfflineShowsTheBannerAndReconnects)
{
    corvanta::test::runTask(resolver->enterOfflineMode());
    ASSERT_TRUE(resolver->isOfflineMode());
    const int before = requests("/user/info");
    SubscriptionCard* card = open();
    EXPECT_EQ(card->view(), View::offline);
    ASSERT_TRUE(card->banner());
    EXPECT_EQ(requests("/user/info"), before) << "nothing asked offline";
    EXPECT_FALSE(card->state()->fields().isLoading);

    // Unreachable: the banner stays, with a message for 3 s.
    const auto sourceReads = demo.server().requestsFor("/config/client").size();
    // The config source now answers 404, so the reconnect finds no usable source and offline mode
    // remains.
    demo.server().script("/config/client", PanelScript::json(404, "{}"));
    CardButton* button = card->banner()->reconnectButton();
    button->click();
    EXPECT_TRUE(card->state()->fields().isReconnecting);
    ASSERT_TRUE(card->banner());
    // The banner is asked for its button again after the click instead of using the earlier
    // pointer, since the banner may have been rebuilt.
    EXPECT_FALSE(card->banner()->reconnectButton()->isEnabled());
    EXPECT_TRUE(card->banner()->reconnectButton()->hasSpinner());
    // Calls the state directly because the disabled button would swallow a click; this tests the
    // guard in the state itself.
    base::detach(card->state()->reconnectFromOffline());  // pressed again: nothing
    ASSERT_TRUE(until([&] { return !card->state()->fields().isReconnecting; }, 2000));
    // Exactly one more read of the source proves that the second call returned without starting
    // its own attempt.
    EXPECT_EQ(demo.server().requestsFor("/config/client").size(), sourceReads + 1) << "one reconnect ran";
    EXPECT_EQ(snackText(), QStringLiteral("网络仍不可用，请稍后再试"));
    EXPECT_EQ(card->view(), View::offline);
    EXPECT_TRUE(resolver->isOfflineMode());

    // Reachable and signed in: the card loads.
    demo.server().unscript("/config/client");
    // Now the whole path runs: the source answers, offline mode ends, the message appears and the
    // card loads with the saved token.
    card->banner()->reconnectButton()->click();
    ASSERT_TRUE(until([&] { return card->view() == View::account; }, 2000));
    EXPECT_FALSE(resolver->isOfflineMode());
    EXPECT_EQ(snackText(), QStringLiteral("网络已恢复，正在刷新数据..."));
    EXPECT_FALSE(card->state()->fields().isReconnecting);
}

// With the network back but no token there is nothing to load, so the user gets a message and is
// taken to the login page after a delay long enough to read it.
TEST_F(Card, ReconnectSignedOutGoesToLoginAfter800ms)
{
    corvanta::test::runTask(resolver->enterOfflineMode());
    corvanta::test::runTask(panel.clearAuthToken());
    SubscriptionCard* card = open();
    ASSERT_EQ(card->view(), View::offline);
    const bool signal = w->container.read(storage::accountRefreshSignalProvider);
    base::detach(card->state()->reconnectFromOffline());
    ASSERT_TRUE(until([&] { return snackText() == QStringLiteral("网络已恢复，请重新登录"); }, 2000));
    // The signal is a flag that gets toggled, so a change of value, not a particular value, shows
    // that it was sent. It is sent even when signed out.
    EXPECT_NE(w->container.read(storage::accountRefreshSignalProvider), signal);
    EXPECT_EQ(logins, 0);
    // 10 ms plus 770 ms makes 780 ms, just short of the delay; the 30 ms further down bring it to
    // 810 ms.
    clock.advance(770ms);  // 10 ms went by as the message appeared
    QCoreApplication::processEvents();
    EXPECT_EQ(logins, 0);
    clock.advance(30ms);
    ASSERT_TRUE(until([&] { return logins == 1; }, 50));
}

// Runs the renew action through its four outcomes on one card: plan found, plan gone, no answer in
// time and login expired. Each leaves the panel changed for the next part, so their order matters.
TEST_F(Card, RenewOpensThePlanPageOrExplainsTheFailure)
{
    const l10n::LocalizedMessages m;
    SubscriptionCard* card = open();
    ASSERT_TRUE(until([&] { return card->view() == View::account; }));
    // Turns null if the card is destroyed, so the last check can tell that it survived all the
    // failures.
    QPointer<SubscriptionCard> alive(card);

    // Found: the plan page for it, the dialog gone; 85 % used marks the reset package.
    demo.findAccount(email)->d = 85 * gib;
    corvanta::test::runTask(card->state()->reloadSubscriptionCard());
    // Usage is now at least 85 of 100 GiB, above the 80 % mark, which changes the label and also
    // sets the reset flag in the request below.
    EXPECT_EQ(card->actionButton()->text(), QStringLiteral("Buy Reset Package"));
    card->actionButton()->click();
    // The progress dialog is up as soon as the click returns, while the plan request is still
    // under way.
    EXPECT_TRUE(w->topDialog<PlanInfoProgress>());
    ASSERT_TRUE(until([&] { return !planPages.empty(); }));
    EXPECT_EQ(planPages[0].plan.id, 1);
    EXPECT_TRUE(planPages[0].resetPackage);
    w->settle();
    EXPECT_FALSE(w->topDialog<PlanInfoProgress>());

    // The plan is gone: the plans entry and its message.
    demo.state().plans = base::Json::array();
    // Shared with the coroutine, so the flag stays valid even if a failed assertion ends the test
    // while a renewal is still waiting.
    auto renew = std::make_shared<bool>(false);
    // Starts a renewal and returns whether it finished within the step limit; the flag is reset
    // first so an earlier run cannot count.
    auto run = [&](std::int64_t id) {
        *renew = false;
        // Everything is passed as a parameter because a coroutine copies its parameters into its
        // frame. Captures would live in the temporary lambda, which is gone after this statement
        // while the coroutine may still be suspended.
        [](SubscriptionCardState* s, std::int64_t id, std::shared_ptr<bool> done) -> QCoro::Task<> {
            auto t = s->renewSubscriptionPlan(id);
            co_await t;
            *done = true;
        }(card->state(), id, renew);
        return until([&] { return *renew; }, 5000);
    };
    ASSERT_TRUE(run(1));
    EXPECT_EQ(w->container.read(storage::currentPageLabelProvider), core::PageLabel::plans);
    EXPECT_EQ(snackText(), m.planNotExistRedirectToPlans());
    // Still the one page from the successful run, so the failed renewal opened none.
    EXPECT_EQ(planPages.size(), 1u);

    // 30 s of silence: the time-out.
    demo.scriptApi("/user/plan/fetch", PanelScript::neverAnswer());
    *renew = false;
    // Started without the helper, because until would advance the clock and blur the exact moment
    // of the time-out.
    [](SubscriptionCardState* s, std::shared_ptr<bool> done) -> QCoro::Task<> {
        auto t = s->renewSubscriptionPlan(1);
        co_await t;
        *done = true;
    }(card->state(), renew);
    // The predicate never holds, so these rounds just let the loop send the request and reach the
    // wait. The virtual clock is left alone; jumping ahead before the wait began would shift its
    // end.
    for (int i = 0; i < 20; ++i)
        corvanta::test::processEventsUntil([] { return false; }, 2ms);
    // Stops at 29.9 s with the renewal still pending; the next 200 ms cross the limit at 30.1 s.
    clock.advance(29'900ms);
    QCoreApplication::processEvents();
    EXPECT_FALSE(*renew);
    clock.advance(200ms);
    ASSERT_TRUE(until([&] { return *renew; }, 50));
    EXPECT_EQ(snackText(), m.gettingPlanInfoFailed() + QStringLiteral(": ") + m.networkConnectionTimeout());
    EXPECT_THROW(throwRequestTimeout(), RequestTimeoutError);
    // EXPECT_THROW gives no access to the exception, so it is thrown once more to read its text.
    try {
        throwRequestTimeout();
    } catch (const RequestTimeoutError& e) {
        EXPECT_EQ(e.text(), m.requestTimeout());
    }

    // Signed out on the panel: "未登录" in the answer.
    demo.unscriptApi("/user/plan/fetch");
    // Replaces the saved token with one the panel does not know, so the refusal comes from the
    // panel's own answer and not from a script.
    corvanta::test::runTask(panel.saveAuthToken(QStringLiteral("not-a-token")));
    ASSERT_TRUE(run(1));
    EXPECT_EQ(snackText(), m.gettingPlanInfoFailed() + QStringLiteral(": ") + m.loginStatusExpired());
    EXPECT_TRUE(alive);
}

TEST_F(Card, ActionWithoutAPlanSwitchesToPlans)
{
    // Done before the card opens, so the first load already brings a subscription without a plan.
    demo.findAccount(email)->planId.reset();
    SubscriptionCard* card = open();
    ASSERT_TRUE(until([&] { return card->view() == View::account; }));
    EXPECT_EQ(card->planText()->text(), QStringLiteral("No subscription"));
    EXPECT_EQ(card->actionButton()->text(), QStringLiteral("Buy a plan"));
    card->actionButton()->click();
    w->settle();
    EXPECT_EQ(w->container.read(storage::currentPageLabelProvider), core::PageLabel::plans);
    EXPECT_TRUE(planPages.empty());
    // Without a plan there is nothing to look up: the action switches the page directly and sends
    // no plan request.
    EXPECT_EQ(requests("/user/plan/fetch"), 0);
    EXPECT_EQ(status().message, l10n::LocalizedMessages().noPlan());

    // Hovering shrinks the button; leaving brings it back.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // sendEvent delivers synchronously, so the scale can be read on the next line without running
    // the loop.
    QCoreApplication::sendEvent(card->actionButton(), &enter);
    EXPECT_DOUBLE_EQ(card->actionButton()->currentScale(), 0.95);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(card->actionButton(), &leave);
    EXPECT_DOUBLE_EQ(card->actionButton()->currentScale(), 1.0);
}

// A load that has started does not depend on the card: its answers still reach the held records,
// where other cards find them, but nothing may touch the deleted card or run its plan check.
TEST_F(Card, ACardGoneMidLoadOnlyFillsTheHeldRecords)
{
    // Deleted in the same statement that creates it, before the loop can deliver an answer, so the
    // whole rest of the load runs without a card.
    delete new SubscriptionCard(env());
    ASSERT_TRUE(until([&] { return w->container.read(storage::subscribeInfoProvider) != nullptr; }));
    w->settle();
    EXPECT_TRUE(w->container.read(storage::userInfoProvider));
    EXPECT_FALSE(status().ok) << "no plan check for a card that is gone";
}

TEST_F(Card, TheOpenerFallsBackToThePlansEntry)
{
    setPlanPageOpener({});
    // Even with the opener cleared, planPageOpener() returns something callable. The request
    // carries no context widget and an empty plan, so the fallback can rely on the container alone
    // to switch the page.
    planPageOpener()(PlanPageRequest{nullptr, &w->container, {}, false});
    EXPECT_EQ(w->container.read(storage::currentPageLabelProvider), core::PageLabel::plans);
}

}  // namespace
}  // namespace corvanta::views
