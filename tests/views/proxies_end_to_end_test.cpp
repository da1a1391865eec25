// The node sheet against the stand-in core: a tap reaches the core as
// changeProxy after the debounce, then closeConnections; the latency button
// fills the delays and the groups are read again; a held core never sees
// more than a hundred tests at once.

#include <QScrollBar>
#include <QTest>

#include "storage/proxy_state.h"
#include "views/home/node_card.h"
#include "views/proxies/latency_test.h"
#include "views/proxies/proxies_view.h"
#include "views/proxies/proxy_card.h"
#include "widgets/icon_button.h"
#include "widgets/page_route.h"
#include "window/controller_fixture.h"

namespace corvanta::views {
namespace {

using namespace std::chrono_literals;

class NodeSheetEndToEnd : public corvanta::test::ControllerFixture {
protected:
    void SetUp() override
    {
        corvanta::test::ControllerFixture::SetUp();
        setDelayTest([this](QString url, QString name) { return controller->testDelay(url, name); });
    }
    void TearDown() override
    {
        // Removed before the base fixture goes, because the hook captures this fixture and calls
        // its controller.
        setDelayTest({});
        corvanta::test::ControllerFixture::TearDown();
    }

    // Connected, one profile applied, its groups read and the card shown.
    NodeCard* openCard()
    {
        connect();
        addProfile(1);
        EXPECT_TRUE(finish(app->applyProfile(false, true)));
        EXPECT_TRUE(finish(app->updateGroups()));
        state->notifier(storage::accountStatusProvider).setStatus(storage::AccountStatus::usable());
        NodeCard* card = nullptr;
        // The pushed route gives its result only when it is closed, so the task is detached and
        // not awaited.
        base::detach(nav->push<int>(new widgets::PageRoute(
            [&] {
                card = new NodeCard(*state);
                return card;
            },
            widgets::PageTransition::fade)));
        // Carries the route past its fade. If the page was never built, card is still null, which
        // the callers check or would trip over.
        clock.advance(500ms);
        QCoreApplication::processEvents();
        return card;
    }
};

TEST_F(NodeSheetEndToEnd, ATapReachesTheCoreAfterTheDebounce)
{
    NodeCard* card = openCard();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->content()->nodeText(), QStringLiteral("HK 01"));
    card->showNodeSelection();
    clock.advance(500ms);
    QCoreApplication::processEvents();
    ProxyGroupGrid* grid = card->tabsView()->gridFor(QStringLiteral("Main"));
    ASSERT_NE(grid, nullptr);
    const int jp = grid->proxyModel()->rowOf(QStringLiteral("JP 01"));
    ASSERT_GE(jp, 0);
    // A point just inside the card's top left corner, in the viewport's coordinates.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->cardRect(jp).topLeft() + QPoint(20, 10));
    clock.advance(599ms);
    QCoreApplication::processEvents();
    EXPECT_TRUE(requestsFor("changeProxy").empty()) << "not before 600 ms";
    // closeConnections follows changeProxy, so once it is seen the change has been sent too, and
    // exactly one is expected.
    ASSERT_TRUE(advanceUntil([&] { return requestsFor("closeConnections").size() == 1; }, 10ms));
    ASSERT_EQ(requestsFor("changeProxy").size(), 1u);
    // The request carries its data as a string that is itself JSON, so it has to be parsed a
    // second time.
    const base::Json params = base::parseJson(requestsFor("changeProxy")[0]["data"].get<std::string>());
    EXPECT_EQ(params["group-name"], "Main");
    EXPECT_EQ(params["proxy-name"], "JP 01");
    EXPECT_EQ(card->content()->nodeText(), QStringLiteral("JP 01"));
}

TEST_F(NodeSheetEndToEnd, TheLatencyButtonFillsTheDelaysAndRereadsTheGroups)
{
    NodeCard* card = openCard();
    // Connects the request for new groups to the app's debounced reading. The subscription must
    // stay in a variable, as the listener lasts only as long as it does.
    auto resort = state->listen(storage::needUpdateGroupsProvider, [this](const auto&) { app->debouncedUpdateGroups(); });
    card->showNodeSelection();
    clock.advance(500ms);
    QCoreApplication::processEvents();
    // Opening the card has already read the groups, so only reads beyond this count belong to the
    // test run.
    const std::size_t reads = requestsFor("getProxies").size();
    auto* button = nav->top()->widget()->findChild<QWidget*>(QStringLiteral("latencyTest"))->findChild<widgets::IconButton*>();
    ASSERT_NE(button, nullptr);
    button->click();
    auto sheet = card->sheetNotifiers();
    ASSERT_TRUE(sheet);
    // Read straight after the click with no events in between: the flag is set at once, not with
    // the first answer.
    EXPECT_TRUE(sheet->isTesting.value());
    ASSERT_TRUE(advanceUntil([&] { return !sheet->isTesting.value(); }, 10ms));
    ASSERT_TRUE(sheet->status.value());
    EXPECT_EQ(sheet->status.value()->kind, NodeSheetStatus::success) << sheet->status.value()->message.toStdString();
    const QString url = state->read(storage::appSettingProvider).testUrl;
    for (const char* name : {"HK 01", "JP 01"}) {
        const auto shown = state->read(storage::getDelayProvider({QString::fromUtf8(name), std::nullopt}));
        ASSERT_TRUE(shown) << name;
        // A delay of 0 marks a node still being tested. Any other value will do here, since the
        // test is not about its size.
        EXPECT_NE(*shown, 0) << name << ": no longer under test";
    }
    EXPECT_EQ(requestsFor("asyncTestDelay").size(), 2u);
    ASSERT_TRUE(advanceUntil([&] { return requestsFor("getProxies").size() > reads; }, 100ms));
}

TEST_F(NodeSheetEndToEnd, AHeldCoreNeverSeesMoreThanAHundred)
{
    // Every answer comes 300 ms (real time) late.
    useScenario({{"methods", {{"asyncTestDelay", {{"delayMs", 300}, {"repeat", 1000}}}}}});
    connect();
    // Outstanding: asked and not yet answered.
    int outstanding = 0, peak = 0;
    // Counts around the controller's call: up before the request is made, down once its answer
    // arrives. The counters are captured by reference, so the run has to finish before this
    // function returns.
    setDelayTest([&](QString url, QString name) -> QCoro::Task<core::Delay> {
        ++outstanding;
        peak = std::max(peak, outstanding);
        auto task = controller->testDelay(url, name);
        core::Delay d = co_await task;
        --outstanding;
        co_return d;
    });
    std::vector<core::Proxy> all;
    for (int i = 0; i < 250; ++i)
        all.push_back(core::Proxy{QStringLiteral("N %1").arg(i), QStringLiteral("Shadowsocks"), std::nullopt});
    auto run = corvanta::test::go(testProxiesDelay(*state, all, QStringLiteral("http://t")));
    // With 100 at a time, 250 nodes need about three rounds of 300 ms, far below the 20 seconds
    // allowed.
    ASSERT_TRUE(corvanta::test::processEventsUntil([&] { return run->done; }, 20s));
    // Equality checks both sides: the limit is kept, and the window is really filled.
    EXPECT_EQ(peak, 100) << "a full window, never more";
    EXPECT_EQ(requestsFor("asyncTestDelay").size(), 250u);
    // The sort number goes up once for the whole run, not once for each node.
    EXPECT_EQ(state->read(storage::sortNumProvider), 1);
}

}  // namespace
}  // namespace corvanta::views
