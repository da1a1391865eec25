// The traffic log page and the gift-card section, offscreen against the
// in-process demo panel on the virtual clock.

#include <cstdlib>
#include <ctime>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "account/commerce_endpoints.h"
#include "account/panel_api_service.h"
#include "account/panel_host_resolver.h"
#include "account/records/client_config.h"
#include "base/record_json.h"
#include "base/scheduler.h"
#include "commerce/gift_card/gift_card_section.h"
#include "commerce/knowledge/content_label.h"
#include "commerce/traffic/traffic_detail_page.h"
#include "commerce/traffic/traffic_format.h"
#include "commerce/traffic/traffic_log_list.h"
#include "demo_panel.h"
#include "l10n/localized_messages.h"
#include "l10n/message_loader.h"
#include "shell/profile_download.h"
#include "storage/account_state.h"
#include "support/run_task.h"
#include "support/scoped_locale.h"
#include "views/views_fixture.h"
#include "widgets/button.h"
#include "widgets/icon_button.h"
#include "widgets/text_field.h"

namespace corvanta::commerce {
namespace {

using namespace std::chrono_literals;
using account::TrafficLog;

// The unit is chosen before rounding: 1,048,575 bytes are still below 1024 * 1024, so they stay in
// KB, and 1023.999 rounds to "1024.0 KB" and not to "1.0 MB". 1280 / 1024 is exactly 1.25 and must
// give 1.3. GB is the last unit, so 5 * 2^40 bytes read as 5120.0 GB. Plain bytes carry no
// decimal.
TEST(TrafficFormat, BytesInStepsOf1024WithOneFixedDecimal)
{
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0 B"},
        {512, "512 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1280, "1.3 KB"},  // an exact tie rounds up
        {1536, "1.5 KB"},
        {1'048'575, "1024.0 KB"},
        {1'048'576, "1.0 MB"},
        {1'610'612'736, "1.5 GB"},
        {std::int64_t{5} << 40, "5120.0 GB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(formatTrafficBytes(bytes), QString::fromLatin1(text)) << bytes;
}

TEST(TrafficFormat, RowTextsOfARecord)
{
    l10n::loadLocalizedMessages(l10n::Locale{QStringLiteral("en"), {}, {}});
    TrafficLog log;
    log.u = 1023;
    log.d = 1;
    // The total is formed from the raw byte counts and not from the two formatted texts: 1023 + 1
    // = 1024, which crosses into KB although both parts are shown in B.
    const TrafficLogRow row = trafficLogRow(log);
    EXPECT_EQ(row.upload, QStringLiteral("1023 B"));
    EXPECT_EQ(row.download, QStringLiteral("1 B"));
    EXPECT_EQ(row.total, QStringLiteral("1.0 KB"));
    // A record without "server_rate" reads the default.
    const TrafficLog read = base::fromJson<TrafficLog>(base::Json{{"u", 1}, {"d", 2}, {"record_at", 0}});
    EXPECT_EQ(trafficLogRow(read).magnification, QStringLiteral("Magnification:1.0x"));
}

TEST(TrafficFormat, TheRowsFollowALanguageChange)
{
    l10n::loadLocalizedMessages(l10n::Locale{QStringLiteral("en"), {}, {}});
    TrafficLogModel model;
    TrafficLog log;
    log.serverRate = QStringLiteral("2");
    // Two records are set so that the count below can tell one signal for the whole range from one
    // signal for each row.
    model.setRecords({log, log});
    const QModelIndex first = model.index(0);
    EXPECT_EQ(first.data(TrafficLogModel::magnificationRole).toString(), QStringLiteral("Magnification:2x"));
    int changed = 0;
    QObject::connect(&model, &TrafficLogModel::dataChanged, &model, [&changed] { ++changed; });
    {
        const corvanta::test::ScopedLocale japanese(QStringLiteral("ja"));
        const QString magnification = l10n::LocalizedMessages().magnification();
        // Guards the checks that follow: if the Japanese texts were not loaded, the word would
        // still be the English one and the comparisons would prove nothing.
        ASSERT_NE(magnification, QStringLiteral("Magnification"));
        EXPECT_EQ(changed, 1);
        EXPECT_EQ(first.data(TrafficLogModel::magnificationRole).toString(), magnification + QStringLiteral(":2x"));
        EXPECT_EQ(model.row(1).magnification, magnification + QStringLiteral(":2x"));
    }
    // Leaving the block ends the scoped locale, and the row text has to come back to English
    // without setRecords being called again.
    EXPECT_EQ(model.row(0).magnification, QStringLiteral("Magnification:2x"));
}

// Second 0 is midnight UTC on 1970-01-01, which is 19:00 on the evening before in New York. The
// same record therefore has to show two different days, depending on the zone of the machine.
TEST(TrafficFormat, DateIsTheLocalDay)
{
    const char* saved = std::getenv("TZ");
    // A copy is needed because the pointer from getenv may no longer be valid once qputenv has
    // changed the variable.
    const std::string keep = saved ? saved : "";
    for (const auto& [zone, text] : {std::pair{"UTC", "1970-01-01"}, std::pair{"America/New_York", "1969-12-31"}}) {
        qputenv("TZ", zone);
        // Makes the C library read TZ again; without it the conversion could go on using the zone
        // of the previous pass.
        tzset();
        EXPECT_EQ(formatTrafficDate(0), QString::fromLatin1(text)) << zone;
    }
    // An unset TZ and an empty one mean different things to the C library, so a variable that was
    // not there is removed and not set to an empty text.
    if (saved)
        qputenv("TZ", keep.c_str());
    else
        qunsetenv("TZ");
    tzset();
}

// Gives each test its own virtual clock, demo panel, signed-in service and window. Only the base
// address and the client config live outside the fixture, and TearDown puts those in order again.
struct TrafficFixture : ::testing::Test {
    corvanta::test::VirtualClock clock;
    standins::DemoPanel demo;
    // Initialised while the fixture is constructed, before SetUp points the address at the demo
    // panel, so it holds the value from before the test.
    std::optional<QString> savedBase = shell::currentApiBaseUrl();
    account::PanelApiService panel;
    std::unique_ptr<views::test::ViewsWindow> w;
    standins::DemoPanel::Account* a = nullptr;

    void SetUp() override
    {
        l10n::loadLocalizedMessages(l10n::Locale{QStringLiteral("en"), {}, {}});
        shell::setCurrentApiBaseUrl(demo.apiBase());
        // Tests start without a client config, which means gift cards are off. A test that needs
        // them calls exchange() first.
        account::setCurrentClientConfig(nullptr);
        a = &demo.signUp(QStringLiteral("traffic@demo.test"), QStringLiteral("pass"));
        corvanta::test::runTask(panel.saveAuthToken(QString::fromUtf8(a->token)));
        w = std::make_unique<views::test::ViewsWindow>(QSize(680, 580), &clock);
    }
    void TearDown() override
    {
        // The window goes first, so its pages are destroyed while the panel service, the demo
        // panel and the clock they were built on still exist.
        w.reset();
        shell::setCurrentApiBaseUrl(savedBase);
        account::setCurrentClientConfig(nullptr);
    }
    // Each step handles events for 2 ms and then moves the virtual clock by 10 ms, because answers
    // need the event loop and timers need the clock. The default of 400 steps is thus 4 seconds of
    // virtual time. The condition is asked once more at the end, so one that turns true in the
    // last step still counts.
    template <typename Pred>
    bool until(Pred done, int steps = 400)
    {
        for (int i = 0; i < steps && !done(); ++i) {
            corvanta::test::processEventsUntil([] { return false; }, 2ms);
            clock.advance(10ms);
        }
        return done();
    }
    // Lets 200 ms of virtual time pass with the default of 20 steps. It is used before checking
    // that something did not happen, so that a late request or message has had time to show up.
    void spin(int steps = 20) { until([] { return false; }, steps); }
    // Counts since the demo panel was started, so a test that looks at one action has to compare
    // with the count taken before it.
    int requests(const char* path) { return int(demo.server().requestsFor(QByteArray("/api/v1") + path).size()); }
    QString snackText() const
    {
        // Looks only at direct children of the navigator and gives an empty text when no bar is
        // up, so a missing message fails a comparison and does not crash.
        QWidget* bar = w->nav->findChild<QWidget*>(QStringLiteral("corvantaSnackBar"), Qt::FindDirectChildrenOnly);
        auto* label = bar ? bar->findChild<QLabel*>() : nullptr;
        return label ? label->text() : QString();
    }
    TrafficDetailPage* openPage(TrafficServices services)
    {
        return w->open<TrafficDetailPage>(
            [services] { return new TrafficDetailPage(widgets::SheetType::page, services); });
    }
    // No value removes the config altogether, which is not the same case as a config whose
    // exchange is 0.
    void exchange(std::optional<std::int64_t> value)
    {
        if (!value) {
            account::setCurrentClientConfig(nullptr);
            return;
        }
        auto config = std::make_shared<account::ClientConfig>();
        config->exchange = *value;
        account::setCurrentClientConfig(config);
    }
};

TEST_F(TrafficFixture, ListEmptyAndErrorStates)
{
    demo.setTrafficLog(*a, 30);
    TrafficDetailPage* page = openPage(TrafficServices::on(panel));
    ASSERT_TRUE(until([&] { return page->view() == TrafficDetailPage::View::list; }));
    EXPECT_EQ(page->list()->logModel()->rowCount(), 30);
    EXPECT_EQ(page->list()->logModel()->row(2).magnification, QStringLiteral("Magnification:1.0x"));

    // A panel error: its text unchanged, Retry, no old records.
    demo.scriptApi("/user/stat/getTrafficLog", standins::PanelScript::json(500, R"({"message":"服务器维护中"})"));
    page->refreshButton()->click();
    ASSERT_TRUE(until([&] { return page->view() == TrafficDetailPage::View::error; }));
    EXPECT_TRUE(page->retryButton()->isVisible());
    const QString sent = QStringLiteral("服务器维护中");
    EXPECT_EQ(page->errorText()->text(), sent);
    EXPECT_EQ(page->state()->errorMessage(), sent);

    // Retry reaches an empty log.
    demo.unscriptApi("/user/stat/getTrafficLog");
    // Removing the script brings back the panel's own answer, and the log behind it is emptied
    // first. Retry therefore goes through a successful read with no records, which must lead to
    // the empty view and not back to the error.
    demo.state().trafficLog = base::Json::array();
    page->retryButton()->click();
    ASSERT_TRUE(until([&] { return page->view() == TrafficDetailPage::View::empty; }));
}

TEST_F(TrafficFixture, TwoQuickRefreshesMakeOneRequestAndHoldTheButton)
{
    TrafficDetailPage* page = openPage(TrafficServices::on(panel));
    ASSERT_TRUE(until([&] { return page->view() == TrafficDetailPage::View::list; }));
    // Opening the page has already made a request, so the check below is for one more than this
    // count and not for one in total.
    const int before = requests("/user/stat/getTrafficLog");
    page->refreshButton()->click();
    page->refreshButton()->click();
    ASSERT_TRUE(until([&] { return page->view() == TrafficDetailPage::View::list; }));
    EXPECT_EQ(requests("/user/stat/getTrafficLog"), before + 1);
    // Disabled through the hold after the answer, enabled after it.
    const base::TimePoint answered = base::scheduler().now();
    EXPECT_FALSE(page->refreshButton()->isEnabled());
    // 100 steps allow at most one second of virtual time for the button to come back.
    ASSERT_TRUE(until([&] { return page->refreshButton()->isEnabled(); }, 100));
    // The answer came within the last 10 ms step before answered.
    EXPECT_GE(base::scheduler().now() - answered, 490ms);
    EXPECT_EQ(requests("/user/stat/getTrafficLog"), before + 1);
}

// The first load sleeps 2000 ms and would give u = 1, the second sleeps 10 ms and gives u = 2. The
// second finishes first and its record is shown; when the first wakes up later, its answer must
// change neither the records nor the view.
TEST_F(TrafficFixture, ASlowAnswerOvertakenByRetryIsDropped)
{
    int calls = 0;
    TrafficServices services{.fetchTrafficLog = [&]() -> QCoro::Task<std::vector<TrafficLog>> {
        // The number is kept in a local before the task sleeps. By the time the first call wakes
        // up, the shared counter already stands at 2, and reading it then would make both answers
        // look alike.
        const int call = ++calls;
        auto wait = base::sleepFor(call == 1 ? 2000ms : 10ms);
        co_await wait;
        TrafficLog log;
        log.u = call == 1 ? 1 : 2;
        co_return std::vector<TrafficLog>{log};
    }};
    TrafficDetailPage* page = openPage(services);
    ASSERT_EQ(page->view(), TrafficDetailPage::View::loading);
    // Starts the second load through the state directly while the first is still asleep, without
    // going through a button.
    base::detach(page->state()->loadTrafficLog());
    ASSERT_TRUE(until([&] { return page->view() == TrafficDetailPage::View::list; }));
    EXPECT_EQ(page->state()->trafficLogs().at(0).u, 2);
    // 3000 ms is well past the first call's 2000 ms sleep. The spin that follows lets the awakened
    // task run to its end, so the old answer really arrives before the checks.
    clock.advance(3000ms);
    spin();
    EXPECT_EQ(page->state()->trafficLogs().at(0).u, 2);
    EXPECT_EQ(page->view(), TrafficDetailPage::View::list);
}

TEST_F(TrafficFixture, GiftCardAbsentWithoutExchange)
{
    // A missing config and an exchange of 0 must both switch the section off.
    for (std::optional<std::int64_t> value : {std::optional<std::int64_t>(), std::optional<std::int64_t>(0)}) {
        exchange(value);
        EXPECT_FALSE(giftCardEnabled());
        GiftCardSection section(giftCardEnabled(), [] {});
        EXPECT_FALSE(section.isVisibleTo(nullptr));
        // A disabled section builds no controls, so callers have to expect null from
        // redeemButton().
        EXPECT_EQ(section.redeemButton(), nullptr);
    }
}

TEST_F(TrafficFixture, GiftCardPostsToTheEndpointOfExchange)
{
    // The exchange value picks the path as well as the name of the JSON field that carries the
    // code: 1 sends "giftcard" to /user/redeemgiftcard, and 2 sends "code" to
    // /user/gift-card/redeem.
    const struct {
        std::int64_t exchange;
        const char* path;
        const char* field;
    } cases[] = {{1, "/user/redeemgiftcard", "giftcard"}, {2, "/user/gift-card/redeem", "code"}};
    for (const auto& c : cases) {
        exchange(c.exchange);
        // Registers a card worth 500 under a code of its own for each case, GIFT-1 and GIFT-2, so
        // the second pass does not redeem a card that is already used.
        demo.state().giftCards[QStringLiteral("GIFT-%1").arg(c.exchange)] = 500;
        int redeemed = 0;
        // The listener stands in for the account centre and counts how often the refresh signal
        // changes. The subscription is held in a variable so that it stays alive through the whole
        // pass.
        auto sub = w->container.listen(storage::accountRefreshSignalProvider, [&](const bool&) { ++redeemed; });
        auto* section = w->open<GiftCardSection>([&] {
            return new GiftCardSection(giftCardEnabled(), [&] {
                w->container.notifier(storage::accountRefreshSignalProvider).toggleRefreshSignal();
            }, &panel);
        });
        section->setExpanded(true);
        EXPECT_FALSE(section->clearButton()->isVisible());
        // The blanks around the code are deliberate: the field holds them as typed, while the
        // request body checked below must contain the bare GIFT-1 or GIFT-2.
        section->codeField()->setText(QStringLiteral("  GIFT-%1 ").arg(c.exchange));
        EXPECT_TRUE(section->clearButton()->isVisible());
        const std::int64_t balance = a->balance;
        // A double click and Enter while it runs: one request.
        section->redeemButton()->click();
        section->redeemButton()->click();
        QTest::keyClick(section->codeField()->lineEdit(), Qt::Key_Return);
        ASSERT_TRUE(until([&] { return !section->isSubmitting(); }));
        spin();
        const auto sent = demo.server().requestsFor(QByteArray("/api/v1") + c.path);
        // Only the first of the three submissions may get through. This has to be an assertion
        // because the next line reads sent[0].
        ASSERT_EQ(sent.size(), 1u) << c.path;
        const base::Json body = base::Json::parse(sent[0].body.toStdString(), nullptr, false);
        EXPECT_EQ(body.value(c.field, std::string()), "GIFT-" + std::to_string(c.exchange)) << c.path;
        EXPECT_EQ(a->balance, balance + 500);
        EXPECT_TRUE(section->codeField()->text().isEmpty());
        EXPECT_FALSE(section->clearButton()->isVisible());
        EXPECT_EQ(redeemed, 1);
        EXPECT_EQ(snackText(), QStringLiteral("Redeem gift card successfully"));
        EXPECT_EQ(requests("/user/info"), 0);  // the account centre's listener reloads, not the section
        // Closes this section before the next exchange value is set, so the second case opens on a
        // clean page.
        w->nav->pop();
        w->settle();
    }
}

TEST_F(TrafficFixture, GiftCardBlankCodeAndRefusal)
{
    exchange(2);
    int redeemed = 0;
    auto* section = w->open<GiftCardSection>(
        [&] { return new GiftCardSection(true, [&] { ++redeemed; }, &panel); });
    section->setExpanded(true);
    // Three blanks count as no code. The section answers with its own message and must not ask the
    // panel.
    section->codeField()->setText(QStringLiteral("   "));
    section->redeemButton()->click();
    spin();
    EXPECT_EQ(requests("/user/gift-card/redeem"), 0);
    EXPECT_EQ(snackText(), QStringLiteral("Please input the gift card code"));

    section->codeField()->setText(QStringLiteral("NOPE"));
    section->redeemButton()->click();
    ASSERT_TRUE(until([&] { return !section->isSubmitting(); }));
    spin();
    EXPECT_EQ(requests("/user/gift-card/redeem"), 1);
    // The refusal comes from the demo panel and is shown as sent, although the page runs in
    // English.
    EXPECT_EQ(snackText(), QStringLiteral("兑换码无效"));
    // After a refusal the typed code stays, so it can be corrected, and the success callback is
    // not run. A redeemed code, in contrast, is cleared from the field.
    EXPECT_EQ(section->codeField()->text(), QStringLiteral("NOPE"));
    EXPECT_EQ(redeemed, 0);

    // The clear button empties the field.
    section->clearButton()->click();
    EXPECT_TRUE(section->codeField()->text().isEmpty());
}

}  // namespace
}  // namespace corvanta::commerce
