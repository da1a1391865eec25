// The plan purchase page: the period list, the monthly line and the notice as
// tables, then the page offscreen against the demo panel on the virtual
// clock (default choice, the reset entry, coupons, orders, refresh).

#include <memory>

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "account/panel_api_service.h"
#include "account/panel_host_resolver.h"
#include "base/coro.h"
#include "commerce/plan_purchase_page.h"
#include "demo_panel.h"
#include "l10n/localized_messages.h"
#include "l10n/message_loader.h"
#include "shell/profile_download.h"
#include "storage/account_state.h"
#include "support/run_task.h"
#include "support/scoped_locale.h"
#include "support/snack_bar.h"
#include "support/until.h"
#include "views/views_fixture.h"
#include "widgets/button.h"
#include "widgets/text_field.h"

namespace corvanta::commerce {
namespace {

using namespace std::chrono_literals;
using account::PurchasePlan;
using account::SubscribeInfo;

// The LL suffix makes the whole product 64-bit; sums such as 100 * gib would overflow a 32-bit
// int.
constexpr std::int64_t gib = 1024LL * 1024 * 1024;

// Takes pairs of a pointer to a price member and its value, so a table row can name just the
// periods it needs. Prices not named stay empty, which the page reads as "not sold", unlike a
// price of 0. The id 7 matches the default of subscriptionOf(), and the device limit is left
// unset.
PurchasePlan planWith(std::initializer_list<std::pair<std::optional<std::int64_t> PurchasePlan::*, std::int64_t>> prices)
{
    PurchasePlan p;
    p.id = 7;
    p.name = QStringLiteral("Pro");
    p.transferEnable = 500;
    p.renew = 1;
    for (const auto& [field, price] : prices)
        p.*field = price;
    return p;
}

// A subscription of plan 7, used traffic out of 100 GB.
SubscribeInfo subscriptionOf(std::int64_t usedGb, std::int64_t planId = 7)
{
    SubscribeInfo s;
    s.plan.id = planId;
    // In seconds, one day after the scheduler's now, so the subscription is still running on the
    // virtual clock as well as on the real one.
    s.expiredAt = base::scheduler().nowMs() / 1000 + 86400;
    // With an allowance of 100 the usedGb argument reads directly as a percentage:
    // subscriptionOf(85) is 85 % used.
    s.transferEnable = 100 * gib;
    s.d = usedGb * gib;
    return s;
}

// Reduces the options to their type keys in list order, so one comparison checks both which
// periods are offered and how they are sorted.
std::vector<QString> typesOf(const std::vector<PeriodOption>& options)
{
    std::vector<QString> out;
    for (const PeriodOption& o : options)
        out.push_back(o.type);
    return out;
}

// ---- Values ----

TEST(PlanPurchaseValues, PeriodOptions)
{
    // The expected texts below are read through the same messages as the page's, so a locale has
    // to be loaded first.
    l10n::loadLocalizedMessages(l10n::Locale{QStringLiteral("en"), {}, {}});
    const l10n::LocalizedMessages m;
    // The year is given before the month on purpose: the result has to follow the fixed order of
    // the periods, not the order in which the prices were set.
    const PurchasePlan monthYear = planWith({{&PurchasePlan::yearPrice, 9000}, {&PurchasePlan::monthPrice, 1000}});
    EXPECT_EQ(typesOf(buildPeriodOptions(monthYear, nullptr)), (std::vector<QString>{"month_price", "year_price"}));
    EXPECT_TRUE(buildPeriodOptions(PurchasePlan{}, nullptr).empty());

    const auto oneTime = buildPeriodOptions(planWith({{&PurchasePlan::onetimePrice, 2000}}), nullptr);
    ASSERT_EQ(oneTime.size(), 1u);
    EXPECT_EQ(periodSecondLine(oneTime[0]), m.oneTime());
    // Zero months marks a purchase without a duration, so its second line is a plain text and not
    // a price divided by months.
    EXPECT_EQ(oneTime[0].months, 0);

    struct Line {
        std::int64_t price;
        const char* expected;
    };
    // A quarter is divided by three and rounded to the nearest hundredth: 2999 / 3 = 999.67 gives
    // 10.00, 3001 / 3 = 1000.33 gives 10.00, 3005 / 3 = 1001.67 gives 10.02. A price of 0 still
    // yields an entry, since it is set.
    for (const Line& c : {Line{0, "¥0.00/"}, Line{2999, "¥10.00/"}, Line{3001, "¥10.00/"}, Line{3005, "¥10.02/"}}) {
        const auto q = buildPeriodOptions(planWith({{&PurchasePlan::quarterPrice, c.price}}), nullptr);
        ASSERT_EQ(q.size(), 1u);
        EXPECT_EQ(q[0].price, c.price);
        EXPECT_EQ(periodSecondLine(q[0]), QString::fromUtf8(c.expected) + m.month()) << c.price;
    }

    // The reset entry: loading while nothing is known, then only where it may be offered.
    const PurchasePlan withReset = planWith({{&PurchasePlan::monthPrice, 1000}, {&PurchasePlan::resetPrice, 500}});
    // A null subscription means "not known yet", which differs from "not eligible": the entry is
    // kept, marked as loading and placed after the periods.
    const auto unknown = buildPeriodOptions(withReset, nullptr);
    ASSERT_EQ(unknown.size(), 2u);
    EXPECT_EQ(unknown[1].type, "reset_price");
    EXPECT_EQ(unknown[1].isLoading, true);
    EXPECT_EQ(periodSecondLine(unknown[1]), m.resetPrice());
    // Three subscriptions against plan 7: 85 % used is offered the reset, 10 % used is not, and 85
    // % used on plan 8 is not either, because the reset belongs to the plan the user holds.
    const SubscribeInfo used = subscriptionOf(85), fresh = subscriptionOf(10), other = subscriptionOf(85, 8);
    const auto eligible = buildPeriodOptions(withReset, &used);
    ASSERT_EQ(eligible.size(), 2u);
    EXPECT_EQ(eligible[1].isLoading, false);
    EXPECT_EQ(buildPeriodOptions(withReset, &fresh).size(), 1u);
    EXPECT_EQ(buildPeriodOptions(withReset, &other).size(), 1u);
    // An eligible subscription can't add the entry by itself: this plan has no reset price, so the
    // month and the year are all there is.
    EXPECT_EQ(buildPeriodOptions(monthYear, &used).size(), 2u);
}

TEST(PlanPurchaseValues, Notice)
{
    const l10n::LocalizedMessages m;
    account::ClientConfig on, off;
    on.renewalTrafficNotice = 1;
    off.renewalTrafficNotice = 0;
    // The reset notice doesn't depend on the configuration, hence the null here; the renewal
    // notice below needs one with the flag set to 1.
    const auto reset = buildPeriodNotice("reset_price", nullptr);
    ASSERT_TRUE(reset);
    EXPECT_EQ(reset->text, m.resetPackageNotice());
    EXPECT_TRUE(reset->secondary);
    // The shortest and the longest recurring period stand for those between them.
    for (const char* type : {"month_price", "three_year_price"}) {
        const auto notice = buildPeriodNotice(QString::fromLatin1(type), &on);
        ASSERT_TRUE(notice) << type;
        EXPECT_EQ(notice->text, m.renewalTrafficNotice());
        EXPECT_FALSE(notice->secondary);
        EXPECT_FALSE(buildPeriodNotice(QString::fromLatin1(type), &off)) << type;
        EXPECT_FALSE(buildPeriodNotice(QString::fromLatin1(type), nullptr)) << type;
    }
    // A one-time purchase has no renewal, so the flag makes no difference to it.
    EXPECT_FALSE(buildPeriodNotice("onetime_price", &on));
}

TEST(PlanPurchaseValues, UnreadablePlanIsThePlaceholder)
{
    // Input of the wrong shape gives a plan that says so in its name instead of an exception, so
    // the page can still be opened with it.
    const PurchasePlan p = account::purchasePlanFromJson(base::Json::array({1, 2}));
    EXPECT_EQ(p.name, l10n::LocalizedMessages().parseFailed());
    EXPECT_TRUE(buildPeriodOptions(p, nullptr).empty());
}

// ---- The page against the demo panel ----

struct OpenedOrder {
    // What the page passes to openOrderPayment, copied so that a test can look at it after the
    // call. Prices are in hundredths, and couponCode is empty when no coupon was applied.
    QString tradeNo;
    std::optional<QString> couponCode;
    std::int64_t fullPrice = 0, finalPrice = 0;
};

// Runs the page against a demo panel, with a signed-in buyer and virtual time. Each test gets its
// own panel, container and window, so requests, coupons and a held subscription don't leak from
// one test to the next.
struct PlanPurchaseFixture : ::testing::Test {
    corvanta::test::VirtualClock clock;
    standins::DemoPanel demo;
    // The member initialiser runs before SetUp() changes the address, so this is the value
    // TearDown() has to put back.
    std::optional<QString> savedBase = shell::currentApiBaseUrl();
    account::PanelApiService panel;
    std::unique_ptr<views::test::ViewsWindow> w;
    // Null until a test sets it. The page's service reads this member at each call, so set it
    // before opening the page that should see it.
    std::shared_ptr<const account::ClientConfig> config;
    std::vector<OpenedOrder> opened;
    QSize windowSize{680, 580};

    void SetUp() override
    {
        l10n::loadLocalizedMessages(l10n::Locale{QStringLiteral("en"), {}, {}});
        // The order matters: the address has to point at the demo panel and the account has to
        // exist before its token is saved, and the window comes last so that its pages start
        // signed in.
        shell::setCurrentApiBaseUrl(demo.apiBase());
        const standins::DemoPanel::Account& a = demo.signUp(QStringLiteral("buyer@demo.test"), QStringLiteral("pass"));
        corvanta::test::runTask(panel.saveAuthToken(QString::fromUtf8(a.token)));
        w = std::make_unique<views::test::ViewsWindow>(windowSize, &clock);
    }
    void TearDown() override
    {
        // The window goes first, while the panel address its page may still use is the demo one.
        w.reset();
        shell::setCurrentApiBaseUrl(savedBase);
    }

    // A reference into the panel's own state: changes made through it show up in what the panel
    // answers next. The account exists from SetUp() on.
    standins::DemoPanel::Account& account() { return *demo.findAccount(QStringLiteral("buyer@demo.test")); }
    // The id must be one of the demo panel's plans, as the null that planJson() returns for an
    // unknown one is dereferenced here.
    PurchasePlan demoPlan(std::int64_t id) { return account::purchasePlanFromJson(*planJson(id)); }
    base::Json* planJson(std::int64_t id)
    {
        for (base::Json& p : demo.state().plans) {
            if (p["id"] == id)
                return &p;
        }
        return nullptr;
    }
    PlanPurchaseServices services()
    {
        // Starts from the real panel services, so coupon checks, orders and subscription fetches
        // travel as requests to the demo server. Two are replaced: the configuration comes from
        // the fixture, and the hand-over to payment is recorded instead of opening another page.
        PlanPurchaseServices s = PlanPurchaseServices::forPanel(panel, &w->container);
        s.clientConfig = [this] { return config; };
        s.openOrderPayment = [this](QWidget*, OrderPaymentArgs args) {
            opened.push_back({args.tradeNo, args.couponCode, args.fullPrice, args.finalPrice});
        };
        return s;
    }
    PlanPurchasePage* open(PurchasePlan plan, std::optional<bool> reset = std::nullopt)
    {
        return openWith(std::move(plan), reset, services());
    }
    // Takes the services as an argument so that a test can swap single calls, as the late-answer
    // test does. On return the page has settled, so its first choice is made and its tiles exist.
    PlanPurchasePage* openWith(PurchasePlan plan, std::optional<bool> reset, PlanPurchaseServices s)
    {
        auto* page = w->open<PlanPurchasePage>([&] { return new PlanPurchasePage(plan, reset, s); });
        settle();
        return page;
    }
    // The loop and the virtual clock until done holds.
    template <typename Pred>
    bool until(Pred done, int steps = 400)
    {
        // False means the steps ran out before done held, so callers that depend on the condition
        // assert the result.
        return corvanta::test::until(clock, done, steps);
    }
    // The condition is false on purpose, so all 20 steps run. Used where there is nothing definite
    // to wait for, and to give something unwanted the time to happen.
    void settle() { until([] { return false; }, 20); }
    // Counts from the start of the test, not since the last call, so the expected numbers in a
    // test add up.
    int requests(const char* path) { return int(demo.server().requestsFor(QByteArray("/api/v1") + path).size()); }
    QWidget* snackBar() const { return corvanta::test::snackBarOf(w->nav); }
    QString snackText() const { return corvanta::test::snackBarText(w->nav); }
    QColor snackColor() const
    {
        QWidget* bar = snackBar();
        // Reads one pixel near the left edge at half height as the background colour. With no bar
        // the colour is invalid and equals none of the expected ones, so the check fails without a
        // crash.
        return bar ? bar->grab().toImage().pixelColor(6, bar->height() / 2) : QColor();
    }
    std::shared_ptr<const SubscribeInfo> held() { return w->container.read(storage::subscribeInfoProvider); }
    void hold(const SubscribeInfo& s)
    {
        // Puts the subscription into the shared state the page watches, as if a fetch had
        // delivered it; the page reacts once the loop runs.
        w->container.notifier(storage::subscribeInfoProvider).setState(std::make_shared<const SubscribeInfo>(s));
    }
    static QString textOf(QWidget* root, const char* name)
    {
        auto* label = root ? root->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
        // A missing label and an empty one both read as an empty string. Tests rely on this for
        // parts that are left out, such as the struck price of a tile without a discount.
        return label ? label->text() : QString();
    }
    static std::vector<QString> tileTexts(PlanPurchasePage* page, const char* name)
    {
        std::vector<QString> out;
        // One text per tile, in tile order; a tile without such a label gives an empty string, so
        // the positions still match the periods.
        for (QWidget* t : page->periodTiles())
            out.push_back(textOf(t, name));
        return out;
    }
    // Goes through the field and the button as a user would. The click raises isCheckingCoupon
    // before it returns, so waiting for it to drop is waiting for the answer; with a blank code no
    // check starts and the wait ends at once.
    void applyCoupon(PlanPurchasePage* page, const QString& code)
    {
        page->couponField()->setText(code);
        QTest::mouseClick(page->checkButton(), Qt::LeftButton);
        until([page] { return !page->state()->isCheckingCoupon; });
        settle();
    }
    void addCoupon(const char* code, int type, int value)
    {
        // The id grows with the number of coupons, which keeps it distinct among those added here.
        // In this test file type 1 takes an amount in hundredths off and type 2 a percentage; the
        // null plan list lets the coupon apply to plan 7.
        demo.state().coupons.push_back(
            {{"id", 100 + int(demo.state().coupons.size())}, {"code", code}, {"name", code}, {"type", type},
             {"value", value}, {"limit_plan_ids", nullptr}});
    }
};

TEST_F(PlanPurchaseFixture, DefaultChoiceAndThePlanCard)
{
    const l10n::LocalizedMessages m;
    PlanPurchasePage* page = open(planWith({{&PurchasePlan::onetimePrice, 2000}}));
    ASSERT_TRUE(page->state()->selectedPeriod);
    // Without a preference the first entry is chosen, here the single one, so the page can be
    // ordered from without a tap.
    EXPECT_EQ(page->state()->selectedPeriod->type, "onetime_price");
    EXPECT_TRUE(page->buyButton()->isEnabled());
    // The plan has no device limit, so the card refers to the description where a number would
    // stand.
    EXPECT_EQ(textOf(page, "allowance"), m.traffic() + ":500GB  |  " + m.device() + ":" + m.subjectToPackageDescription());
    EXPECT_FALSE(page->noticeBox());  // one-time: no notice
    ASSERT_TRUE(page->summaryCard());
    EXPECT_EQ(textOf(page->summaryCard(), "amountToPay"), "¥20.00");

    // Nothing to buy: no tile, no summary, the buy button stays off.
    PlanPurchasePage* empty = open(account::purchasePlanFromJson(base::Json::array()));
    EXPECT_TRUE(empty->periodTiles().isEmpty());
    EXPECT_FALSE(empty->state()->selectedPeriod);
    EXPECT_FALSE(empty->summaryCard());
    EXPECT_FALSE(empty->buyButton()->isEnabled());
}

TEST_F(PlanPurchaseFixture, TheTextsFollowALanguageChangeWithoutARebuild)
{
    const l10n::LocalizedMessages m;
    PlanPurchasePage* page = open(planWith({{&PurchasePlan::monthPrice, 1000}, {&PurchasePlan::yearPrice, 9000}}));
    ASSERT_TRUE(page->summaryCard());
    EXPECT_EQ(page->state()->selectedPeriod->type, "month_price");
    // The pointers are kept to tell a relabelled widget from a rebuilt one: equal texts alone
    // couldn't show the difference.
    QWidget* summary = page->summaryCard();
    const QList<QWidget*> tiles = page->periodTiles();
    {
        const corvanta::test::ScopedLocale japanese(QStringLiteral("ja"));
        // Makes sure the language really changed; otherwise the comparisons below would hold
        // without proving anything.
        ASSERT_NE(m.month(), QStringLiteral("Monthly"));
        settle();
        // The same widgets, their texts in the new language.
        EXPECT_EQ(page->summaryCard(), summary);
        EXPECT_EQ(page->periodTiles(), tiles);
        EXPECT_EQ(textOf(page, "allowance"),
                  m.traffic() + ":500GB  |  " + m.device() + ":" + m.subjectToPackageDescription());
        EXPECT_EQ(tileTexts(page, "periodTitle"), (std::vector<QString>{m.month(), m.year()}));
        // Index 1 is the year: 9000 over twelve months is 750, shown as ¥7.50, and the amount
        // stays the same in both languages.
        EXPECT_EQ(tileTexts(page, "periodSecondLine")[1], QStringLiteral("¥7.50/") + m.month());
        QStringList shown;
        for (const QLabel* label : summary->findChildren<QLabel*>())
            shown << label->text();
        EXPECT_TRUE(shown.contains(m.packagePeriod() + ':')) << shown.join(u',').toStdString();
        EXPECT_TRUE(shown.contains(m.month())) << shown.join(u',').toStdString();

        // A check without a code changes the state: the summary built again
        // reads the selection kept since before the change in the new language.
        QTest::mouseClick(page->checkButton(), Qt::LeftButton);
        settle();
        ASSERT_NE(page->summaryCard(), summary);
        EXPECT_EQ(page->couponField()->error(), m.couponCodeInput());
        shown.clear();
        for (const QLabel* label : page->summaryCard()->findChildren<QLabel*>())
            shown << label->text();
        EXPECT_TRUE(shown.contains(m.month())) << shown.join(u',').toStdString();
        // A selection that had stored its title as text when it was made would still bring the
        // English word into the rebuilt card.
        EXPECT_FALSE(shown.contains(QStringLiteral("Monthly"))) << shown.join(u',').toStdString();
    }
    // The scope above has ended and English is back; the widgets take the change once the loop has
    // run.
    settle();
    EXPECT_EQ(tileTexts(page, "periodTitle"), (std::vector<QString>{QStringLiteral("Monthly"), m.year()}));
    EXPECT_EQ(page->couponField()->error(), m.couponCodeInput()) << "the error follows back";
}

TEST_F(PlanPurchaseFixture, ResetEntryFollowsTheSubscription)
{
    // Held back: the subscription arrives when the test says.
    demo.scriptApi("/user/getSubscribe", standins::PanelScript::json(500, R"({"message":"later"})"));
    // Both the plan and subscriptionOf() use id 7, so the usage alone decides about the reset
    // entry below.
    const PurchasePlan plan = planWith({{&PurchasePlan::monthPrice, 1000}, {&PurchasePlan::resetPrice, 500}});
    PlanPurchasePage* page = open(plan, true);
    ASSERT_EQ(page->periodTiles().size(), 2);
    QWidget* reset = page->periodTiles()[1];
    EXPECT_EQ(textOf(reset, "periodTitle"), l10n::LocalizedMessages().checkingEligibility());
    EXPECT_EQ(textOf(reset, "periodChecking"), "验证中...");
    // Preferred and listed: the reset entry is chosen, loading or not.
    ASSERT_TRUE(page->state()->selectedPeriod);
    EXPECT_EQ(page->state()->selectedPeriod->type, "reset_price");

    // A tap on the loading entry does nothing: the monthly one chosen stays.
    QTest::mouseClick(page->periodTiles()[0], Qt::LeftButton);
    settle();
    EXPECT_EQ(page->state()->selectedPeriod->type, "month_price");
    QTest::mouseClick(page->periodTiles()[1], Qt::LeftButton);
    settle();
    EXPECT_EQ(page->state()->selectedPeriod->type, "month_price");

    // Eligible: the entry turns ready and can be chosen.
    hold(subscriptionOf(90));
    settle();
    // The tiles are asked for again after each change, since a new subscription may replace the
    // widgets.
    ASSERT_EQ(page->periodTiles().size(), 2);
    EXPECT_EQ(textOf(page->periodTiles()[1], "periodTitle"), l10n::LocalizedMessages().resetTraffic());
    QTest::mouseClick(page->periodTiles()[1], Qt::LeftButton);
    settle();
    EXPECT_EQ(page->state()->selectedPeriod->type, "reset_price");
    // The selection holds the ready entry, not the loading one with the same type that was chosen
    // at the start.
    EXPECT_EQ(page->state()->selectedPeriod->isLoading, false);

    // Not eligible any more: it goes, and the choice falls back to the first entry.
    hold(subscriptionOf(5));
    settle();
    // The selected entry has left the list here, so keeping the selection would let the user order
    // something no longer offered.
    EXPECT_EQ(page->periodTiles().size(), 1);
    ASSERT_TRUE(page->state()->selectedPeriod);
    EXPECT_EQ(page->state()->selectedPeriod->type, "month_price");

    // Preferred but not listed: the first entry.
    PlanPurchasePage* second = open(plan, true);
    // The subscription with 5 % used is still held, so this page knows from its first build that
    // the reset isn't available.
    EXPECT_EQ(second->state()->selectedPeriod->type, "month_price");
}

TEST_F(PlanPurchaseFixture, FetchesAMissingSubscriptionOnce)
{
    // The buyer holds the plan being opened and has used enough of it for the reset to be offered
    // once the subscription arrives.
    account().planId = 1;
    account().d = 95 * gib;
    PlanPurchasePage* page = open(demoPlan(1));
    ASSERT_TRUE(until([this] { return held() != nullptr; }));
    settle();
    EXPECT_EQ(requests("/user/getSubscribe"), 1);
    // The fetched subscription has reached the open page: the reset entry is fourth and shows its
    // ready title, not the checking one.
    ASSERT_EQ(page->periodTiles().size(), 4);
    EXPECT_EQ(textOf(page->periodTiles()[3], "periodTitle"), l10n::LocalizedMessages().resetTraffic());
    // Held already: the next page asks nothing.
    open(demoPlan(1));
    settle();
    EXPECT_EQ(requests("/user/getSubscribe"), 1);
}

TEST_F(PlanPurchaseFixture, GridColumnsByWindowWidth)
{
    const PurchasePlan plan = planWith({{&PurchasePlan::monthPrice, 1}, {&PurchasePlan::quarterPrice, 2},
                                        {&PurchasePlan::yearPrice, 3}, {&PurchasePlan::onetimePrice, 4}});
    PlanPurchasePage* page = open(plan);
    // The limit lies between 600 and 601: two columns with 70 high tiles up to 600, three with 75
    // high ones above. The third row returns to 600 to show that the grid also goes back.
    for (const auto& [width, columns, height] : {std::tuple{600, 2, 70}, {601, 3, 75}, {600, 2, 70}}) {
        w->host->resize(width, 580);
        settle();
        EXPECT_EQ(page->gridColumns(), columns) << width;
        ASSERT_EQ(page->periodTiles().size(), 4);
        EXPECT_EQ(page->periodTiles()[0]->height(), height) << width;
        // The fourth tile starts the second row.
        EXPECT_GT(page->periodTiles()[3]->y(), page->periodTiles()[0]->y()) << width;
        // With n columns the tile at index n is the first of the second row, so it has to share
        // its left edge with tile 0.
        EXPECT_EQ(page->periodTiles()[columns]->x(), page->periodTiles()[0]->x()) << width;
    }
}

TEST_F(PlanPurchaseFixture, NoticeFollowsTheConfiguration)
{
    const l10n::LocalizedMessages m;
    const PurchasePlan plan = planWith({{&PurchasePlan::monthPrice, 1000}, {&PurchasePlan::onetimePrice, 500}});
    auto flag = std::make_shared<account::ClientConfig>();
    flag->renewalTrafficNotice = 1;
    // Set before open(), as the page gets its configuration through the service, which returns
    // this pointer.
    config = flag;
    PlanPurchasePage* page = open(plan);
    ASSERT_TRUE(page->noticeBox());
    EXPECT_EQ(textOf(page->noticeBox(), "noticeText"), m.renewalTrafficNotice());
    QTest::mouseClick(page->periodTiles()[1], Qt::LeftButton);
    settle();
    // The month was preselected and showed the notice; choosing the one-time entry removes the box
    // and doesn't merely empty it.
    EXPECT_FALSE(page->noticeBox());
    config = nullptr;
    PlanPurchasePage* without = open(plan);
    // The month is preselected here too, so the missing configuration is the one reason for the
    // missing notice.
    EXPECT_FALSE(without->noticeBox());
}

TEST_F(PlanPurchaseFixture, CheckingACouponKeepsTheScrollPosition)
{
    // Six periods make the page taller than the 580 high window; the assertion on the bar's
    // maximum guards that.
    PlanPurchasePage* page = open(planWith({{&PurchasePlan::monthPrice, 1999}, {&PurchasePlan::quarterPrice, 5000},
                                            {&PurchasePlan::halfYearPrice, 9000}, {&PurchasePlan::yearPrice, 20000},
                                            {&PurchasePlan::twoYearPrice, 36000}, {&PurchasePlan::threeYearPrice, 50000}}));
    auto* scroll = page->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the page must scroll at this size";
    // The very bottom is the most sensitive place: if the page got shorter even for a moment, the
    // bar would clamp its value and not come back.
    bar->setValue(bar->maximum());
    const int before = bar->value();
    addCoupon("KEEP", 2, 10);
    applyCoupon(page, QStringLiteral("KEEP"));
    ASSERT_TRUE(page->couponBanner());
    EXPECT_EQ(bar->value(), before) << "the view stays where the user was";
    // The sections a change puts in are shown at once: a layout pass before
    // the queued show would shorten the page and pull the view up.
    page->state()->selectPeriod(page->state()->periodOptions().back());
    // There is no settle() before these checks on purpose: they look at the widgets before the
    // event loop can run a queued show.
    ASSERT_TRUE(page->couponBanner());
    EXPECT_TRUE(page->couponBanner()->isVisible());
    for (QWidget* tile : page->periodTiles())
        EXPECT_TRUE(tile->isVisible());
}

TEST_F(PlanPurchaseFixture, CouponChecks)
{
    const l10n::LocalizedMessages m;
    PlanPurchasePage* page = open(planWith({{&PurchasePlan::monthPrice, 1999}, {&PurchasePlan::yearPrice, 20000}}));

    // Blank: nothing sent, the hint under the field.
    applyCoupon(page, QStringLiteral("   "));
    EXPECT_EQ(requests("/user/coupon/check"), 0);
    EXPECT_EQ(page->couponField()->error(), m.couponCodeInput());

    // Refused: the check's own text is not shown.
    applyCoupon(page, QStringLiteral("NOPE"));
    // The total is 1, which also confirms that the blank code before it sent nothing.
    EXPECT_EQ(requests("/user/coupon/check"), 1);
    EXPECT_EQ(page->couponField()->error(), m.checkCouponFailed());
    EXPECT_FALSE(page->couponBanner());
    EXPECT_EQ(textOf(page->summaryCard(), "amountToPay"), "¥19.99");

    struct Case {
        const char* code;
        int type, value;
        const char* pays;
        const char* badge;
    };
    // Against a price of 1999: 3000 off stops at zero while the badge shows the full ¥30.00; 15 %
    // off is 1699.15, shown as 16.99; 20 % off is 1599.2, shown as 15.99. The percentage badge
    // gives what is left in tenths, so 15 off reads 8.5 and 20 off reads 8. Type 3 changes no
    // price.
    const Case cases[] = {
        {"FIXED", 1, 3000, "¥0.00", "-¥30.00"},
        {"PCT15", 2, 15, "¥16.99", "8.5折"},
        {"PCT20", 2, 20, "¥15.99", "8折"},
        {"FREE", 2, 100, "¥0.00", "0折"},
        {"ODD", 3, 50, "¥19.99", ""},
    };
    for (const Case& c : cases) {
        addCoupon(c.code, c.type, c.value);
        // The case changes cancel out and a leading space remains, so a hit shows that the space
        // around a code doesn't matter.
        applyCoupon(page, QString::fromLatin1(c.code).toLower().prepend(' ').toUpper());
        ASSERT_TRUE(page->state()->coupon) << c.code;
        // Each coupon replaces the one before it: the amounts below are taken from the full price
        // and don't add up over the rounds.
        EXPECT_EQ(page->state()->coupon->type, c.type);
        EXPECT_FALSE(page->couponField()->error()) << c.code;
        EXPECT_EQ(textOf(page->summaryCard(), "amountToPay"), QString::fromUtf8(c.pays)) << c.code;
        ASSERT_TRUE(page->couponBanner()) << c.code;
        EXPECT_EQ(textOf(page->couponBanner(), "couponBadge"), m.sale() + ":" + QString::fromUtf8(c.badge)) << c.code;
    }
    // Free: every card discounted at ¥0.00 over its struck price.
    applyCoupon(page, QStringLiteral("FREE"));
    EXPECT_EQ(tileTexts(page, "periodPrice"), (std::vector<QString>{"¥0.00", "¥0.00"}));
    EXPECT_EQ(tileTexts(page, "periodOriginalPrice"), (std::vector<QString>{"¥19.99", "¥200.00"}));
    // The summary: struck original, sale and sale back with a coupon; only the original without.
    auto* summary = page->summaryCard();
    // The comparison counts as 0 or 1 per label, so the sum is the number of struck ¥19.99 labels;
    // exactly one is expected.
    int struck = 0;
    for (QLabel* l : summary->findChildren<QLabel*>())
        struck += l->font().strikeOut() && l->text() == "¥19.99";
    EXPECT_EQ(struck, 1);
    auto labels = [](QWidget* root) {
        QStringList out;
        for (QLabel* l : root->findChildren<QLabel*>())
            out << l->text();
        return out;
    };
    EXPECT_TRUE(labels(summary).contains(m.saleBack() + ":"));
    // Unknown type: stored, nothing changes, an empty badge.
    applyCoupon(page, QStringLiteral("ODD"));
    EXPECT_EQ(tileTexts(page, "periodPrice"), (std::vector<QString>{"¥19.99", "¥200.00"}));
    EXPECT_EQ(tileTexts(page, "periodOriginalPrice"), (std::vector<QString>{"", ""}));
    // The sale rows depend on a coupon being held, not on its effect: they are there although this
    // one takes nothing off.
    EXPECT_TRUE(labels(page->summaryCard()).contains(m.saleBack() + ":"));

    // A coupon without "type" counts as type 0.
    demo.scriptApi("/user/coupon/check",
                   standins::PanelScript::json(200, R"({"data":{"code":"BARE","name":"Bare","value":50}})"));
    applyCoupon(page, QStringLiteral("BARE"));
    ASSERT_TRUE(page->state()->coupon);
    // Type 0 is neither an amount nor a percentage, so the value 50 is ignored and the full price
    // stays.
    EXPECT_EQ(page->state()->coupon->type, 0);
    EXPECT_EQ(textOf(page->summaryCard(), "amountToPay"), "¥19.99");
    // The scripted answer would otherwise accept the next code as well, and that one has to be
    // refused.
    demo.unscriptApi("/user/coupon/check");

    // Without a coupon: no sale rows, the original bold and not struck.
    applyCoupon(page, QStringLiteral("NOPE"));
    // A refused code also drops the coupon held until then, so the price shown matches what an
    // order would send.
    EXPECT_FALSE(labels(page->summaryCard()).contains(m.saleBack() + ":"));
    EXPECT_FALSE(labels(page->summaryCard()).contains(m.sale() + ":"));
}

TEST_F(PlanPurchaseFixture, OneOrderPerPressAndTheHandOver)
{
    PlanPurchasePage* page = open(demoPlan(2));
    ASSERT_TRUE(page->state()->selectedPeriod);
    EXPECT_EQ(page->state()->selectedPeriod->type, "month_price");
    // Two quick presses: one order.
    QTest::mouseClick(page->buyButton(), Qt::LeftButton);
    // No events are processed between the presses, so the first click has to block the second one
    // by itself, before any answer arrives.
    QTest::mouseClick(page->buyButton(), Qt::LeftButton);
    EXPECT_TRUE(page->buyButton()->isBusy());
    EXPECT_FALSE(page->buyButton()->isEnabled());
    ASSERT_TRUE(until([this] { return !opened.empty(); }));
    settle();
    // Taken from the server and not from the page, because the count of requests sent is what
    // would cost the user a second order.
    const auto saves = demo.server().requestsFor("/api/v1/user/order/save");
    ASSERT_EQ(saves.size(), 1u);
    // Without a coupon the field is still sent, with an empty value; it may stand in the middle of
    // the body or at its end.
    EXPECT_TRUE(saves[0].body.contains("coupon_code=&") || saves[0].body.endsWith("coupon_code="))
        << saves[0].body.toStdString();
    EXPECT_TRUE(saves[0].body.contains("period=month_price"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_FALSE(opened[0].tradeNo.isEmpty());
    // The hand-over says "no coupon" with an empty optional, unlike the empty text sent to the
    // panel.
    EXPECT_EQ(opened[0].couponCode, std::nullopt);
    EXPECT_EQ(opened[0].fullPrice, 3000);
    EXPECT_EQ(opened[0].finalPrice, 3000);
    EXPECT_TRUE(page->buyButton()->isEnabled());
}

TEST_F(PlanPurchaseFixture, OrderWithACouponAndAFailedOne)
{
    PlanPurchasePage* page = open(demoPlan(2));
    applyCoupon(page, QStringLiteral("DEMO10"));
    ASSERT_TRUE(page->state()->coupon);
    QTest::mouseClick(page->buyButton(), Qt::LeftButton);
    ASSERT_TRUE(until([this] { return !opened.empty(); }));
    const auto saves = demo.server().requestsFor("/api/v1/user/order/save");
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_TRUE(saves[0].body.contains("coupon_code=DEMO10")) << saves[0].body.toStdString();
    EXPECT_EQ(opened[0].couponCode, "DEMO10");
    EXPECT_EQ(opened[0].fullPrice, 3000);
    // The full price stays 3000 and DEMO10 takes 300 off; both are handed over so that the payment
    // page can show the difference.
    EXPECT_EQ(opened[0].finalPrice, 2700);

    // The panel refuses a second order while the first waits: its text, on red.
    QTest::mouseClick(page->buyButton(), Qt::LeftButton);
    ASSERT_TRUE(until([this] { return !snackText().isEmpty(); }));
    settle();
    // The refused order must not open the payment page: the one entry is from the first press.
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_TRUE(snackText().contains("您有未付款或开通中的订单")) << snackText().toStdString();
    EXPECT_EQ(snackColor(), QColor(0xD3, 0x2F, 0x2F));
    // A failed order frees the button again, so the user can retry without leaving the page.
    EXPECT_TRUE(page->buyButton()->isEnabled());
    EXPECT_FALSE(page->buyButton()->isBusy());
}

// Answers that wait until released, to close the page in between.
struct Held {
    // One completion for both calls, so a single set() lets the coupon and the order answer
    // together.
    base::Completion<void> release;
    QCoro::Task<base::Json> coupon()
    {
        auto waiter = release.wait();
        co_await waiter;
        co_return base::Json{{"code", "LATE"}, {"name", "Late"}, {"type", 1}, {"value", 100}};
    }
    QCoro::Task<QString> order()
    {
        auto waiter = release.wait();
        co_await waiter;
        co_return QStringLiteral("late-trade");
    }
};

TEST_F(PlanPurchaseFixture, AnswersAfterThePageClosedChangeNothing)
{
    // Shared because the waiting coroutines use members of Held after the page is gone, and with
    // it its copies of the lambdas; this pointer keeps the object alive until the end of the test.
    auto held = std::make_shared<Held>();
    PlanPurchaseServices s = services();
    s.checkCoupon = [held](QString, std::int64_t) { return held->coupon(); };
    s.saveOrder = [held](std::int64_t, QString, std::optional<QString>) { return held->order(); };
    PlanPurchasePage* page = openWith(planWith({{&PurchasePlan::monthPrice, 1000}}), std::nullopt, s);
    page->couponField()->setText(QStringLiteral("LATE"));
    QTest::mouseClick(page->checkButton(), Qt::LeftButton);
    QTest::mouseClick(page->buyButton(), Qt::LeftButton);
    // Both flags are up right after the clicks, so the coupon check and the order are waiting at
    // the same time when the page closes.
    EXPECT_TRUE(page->state()->isCheckingCoupon);
    EXPECT_TRUE(page->state()->isCreatingOrder);
    // Refused while either runs.
    base::detach(page->state()->refreshPurchasePage(), "refresh");
    EXPECT_FALSE(page->state()->isRefreshing);

    // Turns null when the page is destroyed, which tells a deleted page from one that has merely
    // left the navigator.
    QPointer<PlanPurchasePage> guard(page);
    w->nav->pop();
    until([&] {
        // Deferred deletes are sent explicitly, since processing events from the same loop level
        // doesn't have to deliver them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return guard.isNull();
    });
    ASSERT_TRUE(guard.isNull());
    // Released after the page is confirmed gone, so both coroutines resume without it; code that
    // touched the page there would use freed memory.
    held->release.set({});
    settle();
    // The order did get a trade number, but with the page closed neither the payment page nor a
    // message may appear.
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(snackBar());
}

TEST_F(PlanPurchaseFixture, RefreshThrottleAndFailure)
{
    const l10n::LocalizedMessages m;
    PlanPurchasePage* page = open(planWith({{&PurchasePlan::monthPrice, 1000}}));
    addCoupon("KEEP", 1, 100);
    applyCoupon(page, QStringLiteral("KEEP"));
    ASSERT_TRUE(page->state()->coupon);

    base::detach(page->state()->refreshPurchasePage(), "refresh");
    ASSERT_TRUE(until([page] { return !page->state()->isRefreshing; }));
    EXPECT_EQ(snackText(), m.refreshSuccess());
    EXPECT_EQ(snackColor(), QColor(0x38, 0x8E, 0x3C));
    // A successful refresh starts the page over: the coupon and the typed code are cleared, and
    // the subscription has been fetched and is held.
    EXPECT_FALSE(page->state()->coupon);
    EXPECT_TRUE(page->couponField()->text().isEmpty());
    ASSERT_TRUE(held());

    // From the end of that refresh: 0.3 s in, one second left; 1.2 s in, none.
    const base::TimePoint done = *page->state()->lastRefreshTime;
    // The step is measured from the end of the refresh, not from now, because waiting for it to
    // finish may already have moved the clock.
    clock.advance(std::chrono::duration_cast<std::chrono::milliseconds>(done + 300ms - base::scheduler().now()));
    base::detach(page->state()->refreshPurchasePage(), "refresh");
    EXPECT_EQ(snackText(), m.pleaseWaitSeconds(1));
    clock.advance(std::chrono::duration_cast<std::chrono::milliseconds>(done + 1200ms - base::scheduler().now()));
    base::detach(page->state()->refreshPurchasePage(), "refresh");
    // Whole seconds are shown without rounding up, so a press in the last fraction of a second is
    // still refused and reads 0.
    EXPECT_EQ(snackText(), m.pleaseWaitSeconds(0));
    // A refused press doesn't start a refresh, so it leaves no busy flag behind.
    EXPECT_FALSE(page->state()->isRefreshing);

    // Past the throttle, a failing fetch: reported, and nothing held.
    clock.advance(2s);
    settle();
    demo.scriptApi("/user/getSubscribe", standins::PanelScript::json(500, R"({"message":"boom"})"));
    base::detach(page->state()->refreshPurchasePage(), "refresh");
    ASSERT_TRUE(until([page] { return !page->state()->isRefreshing; }));
    // Formatting the message with an empty reason gives its fixed beginning; the longer size
    // checked next shows that a reason was added.
    EXPECT_TRUE(snackText().startsWith(m.refreshFailed(QString()))) << snackText().toStdString();
    EXPECT_GT(snackText().size(), m.refreshFailed(QString()).size());
    EXPECT_EQ(snackColor(), QColor(0xD3, 0x2F, 0x2F));
    // The subscription from the first refresh is gone too: after a failure the page treats it as
    // unknown and does not go on with old data.
    EXPECT_EQ(held(), nullptr);
}

}  // namespace
}  // namespace corvanta::commerce
