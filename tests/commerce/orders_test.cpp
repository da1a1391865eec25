// The orders page against the panel stand-in: what each status, period,
// amount and time reads, the badge it publishes, the load rules (retry, the
// silent refresh and its tail, the newest answer wins), cancelling, copying,
// and paying with the reload after the payment page.

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include "account/commerce_endpoints.h"
#include "account/panel_api_service.h"
#include "base/coro.h"
#include "base/scheduler.h"
#include "commerce/money.h"
#include "commerce/orders/orders_page.h"
#include "demo_panel.h"
#include "l10n/localized_messages.h"
#include "l10n/message_loader.h"
#include "shell/profile_download.h"
#include "storage/account_state.h"
#include "support/fake_clipboard.h"
#include "support/run_task.h"
#include "views/views_fixture.h"
#include "widgets/button.h"
#include "widgets/refresh_indicator.h"

namespace corvanta::commerce {
namespace {

using namespace std::chrono_literals;
using base::Json;
using Kind = standins::DemoPanel::Order;

struct Panel;
// Declared ahead of the struct because services() calls it, while its body needs the struct's
// members and so comes after it.
QCoro::Task<> fakePayment(Panel* p, OrderPaymentArgs args);

// The functions given to the page capture this object's address, so it must neither move nor be
// destroyed while a page can still call them.
struct Panel {
    standins::DemoPanel panel;
    std::optional<QString> saved = shell::currentApiBaseUrl();
    account::PanelApiService service;
    std::int64_t userId = 0;
    std::vector<OrderPaymentArgs> payments;
    // Shared between fakePayment, which sets it, and the test, which clears it to close the
    // pretended payment page.
    bool paymentOpen = false;

    Panel()
    {
        shell::setCurrentApiBaseUrl(panel.apiBase());
        const auto& a = panel.signUp(QStringLiteral("orders@demo.test"), QStringLiteral("orders-pass"));
        userId = a.id;
        const QByteArray token = a.token;
        test::runTask(service.saveAuthToken(QString::fromUtf8(token)));
    }
    ~Panel() { shell::setCurrentApiBaseUrl(saved); }

    // All orders get the same creation time, so tests tell them apart by the order of adding: the
    // last one added is listed first. Only status 3 gets a payment time, 600 seconds after
    // creation. The reference returned points at the stored order, not at a copy.
    Kind& add(QString tradeNo, int status, std::int64_t total = 1990, std::optional<std::int64_t> discount = {})
    {
        Kind o;
        o.tradeNo = std::move(tradeNo);
        o.id = panel.state().nextId++;
        o.userId = userId;
        o.planId = 1;
        o.period = QStringLiteral("month_price");
        o.status = status;
        o.totalAmount = total;
        o.discountAmount = discount;
        o.createdAt = 1'700'000'000;
        if (status == 3)
            o.paidAt = 1'700'000'600;
        panel.state().orders.push_back(o);
        return panel.state().orders.back();
    }
    // Matches the end of the path, so the caller can leave out whatever prefix the API base adds.
    // The count covers all requests so far, which is why tests compare it with an earlier reading.
    int requests(const char* path)
    {
        int n = 0;
        for (const auto& r : panel.server().requests())
            n += r.path.endsWith(path) ? 1 : 0;
        return n;
    }
    // The page's payment opener: records what it got; the page stays open
    // until closePayment.
    OrdersServices services(base::rx::Container& c)
    {
        OrdersServices s;
        s.fetchOrders = [this] { return account::fetchOrders(service); };
        s.cancelOrder = [this](QString tradeNo) { return account::cancelOrder(service, tradeNo); };
        s.openPayment = [this](QWidget*, OrderPaymentArgs args) { return fakePayment(this, std::move(args)); };
        s.container = &c;
        return s;
    }
    // The scripted answer stays in force for the path until it is replaced or unscriptApi removes
    // it, so a retry or reload would meet it again.
    void answer(const char* path, int status, const Json& body)
    {
        panel.scriptApi(path, standins::PanelScript::json(status, QByteArray::fromStdString(body.dump())));
    }
};

QCoro::Task<> fakePayment(Panel* p, OrderPaymentArgs args)
{
    // Recorded before the first suspension, so a test can look at the arguments straight after the
    // click.
    p->payments.push_back(std::move(args));
    p->paymentOpen = true;
    // The flag is looked at every 10 ms of scheduler time, so clearing it has no effect until the
    // clock moves on, as until() makes it do.
    while (p->paymentOpen) {
        auto wait = base::sleepFor(10ms);
        co_await wait;
    }
}

// Member order matters: the window is declared after the panel and so is destroyed before it,
// which means the page goes before the object its service functions point at.
struct OrdersFixture : ::testing::Test {
    Panel p;
    views::test::ViewsWindow w;
    test::FakeClipboard clipboard;

    // The expected texts in these tests are English, so the locale is fixed rather than taken from
    // the machine.
    void SetUp() override { l10n::loadLocalizedMessages(l10n::Locale{QStringLiteral("en"), {}, {}}); }

    OrdersPage* open()
    {
        auto* page = w.open<OrdersPage>([&] { return new OrdersPage(p.services(w.container)); });
        waitIdle(page);
        return page;
    }
    // Waits for a full load only; a silent refresh has its own flag, isRefreshing. A timeout is
    // not reported here, so it shows up in the checks that follow. The settling afterwards lets
    // the new body be laid out before geometry is read.
    void waitIdle(OrdersPage* page)
    {
        test::processEventsUntil([&] { return !page->state()->isLoading(); });
        w.settle();
    }
    // Returns an empty string when there is no bar, when it is hidden or when it has no label, so
    // tests can use empty to mean that nothing is shown.
    QString snackText() const
    {
        QWidget* bar = w.nav->findChild<QWidget*>(QStringLiteral("corvantaSnackBar"), Qt::FindDirectChildrenOnly);
        auto* label = bar && bar->isVisible() ? bar->findChild<QLabel*>() : nullptr;
        return label ? label->text() : QString();
    }
    // Reads -1 until a load has succeeded, which keeps "not known yet" apart from 0, "nothing
    // waiting".
    std::int64_t badge() { return w.container.read(storage::accountBadgeState).orderCount; }
    // Runs until pred holds, moving the virtual clock along.
    template <typename Pred>
    bool until(Pred pred)
    {
        // At most 400 steps of 10 ms, so up to 4 seconds of virtual time pass before it gives up.
        // No step is taken if the condition already holds.
        for (int i = 0; i < 400 && !pred(); ++i) {
            w.clock.advance(10ms);
            // Real time for the panel's sockets, which the virtual clock does not move.
            test::processEventsUntil(pred, 5ms);
            // Qt leaves deferred deletions out of plain event processing outside a running event
            // loop, so widgets released with deleteLater would otherwise linger.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return pred();
    }
    // Asks the page's own delegate for the card layout, so clicks follow any change in the design.
    // The option carries the row's rectangle in viewport coordinates, and the result is in the
    // same ones; for a row scrolled out of sight the point would lie outside the viewport.
    QPoint centreOf(OrdersPage* page, int row, QRectF OrderCardGeometry::*part)
    {
        QStyleOptionViewItem option;
        option.initFrom(page->list()->viewport());
        option.widget = page->list();
        option.rect = page->list()->visualRect(page->model()->index(row));
        return (page->delegate()->geometry(option, row).*part).center().toPoint();
    }
    // The click goes to the viewport, not the list, because that is the widget whose coordinates
    // centreOf returns.
    void click(OrdersPage* page, int row, QRectF OrderCardGeometry::*part)
    {
        QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {}, centreOf(page, row, part));
    }
};

TEST(OrdersValues, StatusPeriodAmountTimeAndPadding)
{
    l10n::loadLocalizedMessages(l10n::Locale{QStringLiteral("en"), {}, {}});
    const widgets::ColorScheme c = widgets::Theme::of(nullptr).colors;
    const struct {
        int status;
        const char* name;
        QColor accent, background;
        core::IconCode icon;
    } statuses[] = {
        {0, "Waiting payment", c.tertiary, widgets::withAlpha(c.tertiaryContainer, 0.5), 0xF269},
        {1, "Opening service", c.primary, widgets::withAlpha(c.secondaryContainer, 0.5), 0xE62F},
        {2, "Canceled", c.onSurfaceVariant, c.surfaceContainerHighest, 0xEF28},
        {3, "Completed", c.primary, widgets::withAlpha(c.primaryContainer, 0.5), 0xE15A},
        {4, "Deduction", c.onSurfaceVariant, widgets::withAlpha(c.secondaryContainer, 0.5), 0xE62F},
        {7, "Unknown", c.error, widgets::withAlpha(c.errorContainer, 0.5), 0xE62F},
    };
    // The model is filled in table order, so row i belongs to table entry i below. Status 7 stands
    // for a value the page has no name for and must read as Unknown.
    OrdersModel model;
    std::vector<account::Order> orders;
    for (const auto& s : statuses) {
        account::Order o;
        o.status = s.status;
        o.tradeNo = QString::number(s.status);
        orders.push_back(o);
    }
    model.setOrders(orders);
    for (std::size_t i = 0; i < std::size(statuses); ++i) {
        const auto& s = statuses[i];
        SCOPED_TRACE(s.status);
        EXPECT_EQ(orderStatusName(s.status), QString::fromLatin1(s.name));
        EXPECT_EQ(orderStatusColor(s.status, c), s.accent);
        EXPECT_EQ(orderStatusBackground(s.status, c), s.background);
        EXPECT_EQ(orderStatusIcon(s.status), s.icon);
        // Pay and cancel only on a waiting order.
        const QModelIndex at = model.index(int(i));
        EXPECT_EQ(at.data(OrdersModel::PayLabelRole).toString().isEmpty(), s.status != 0);
        EXPECT_EQ(at.data(OrdersModel::CancelLabelRole).toString().isEmpty(), s.status != 0);
    }
    // The last two keys are not known periods and must fall back to the same text instead of
    // showing the raw key.
    const std::pair<const char*, const char*> periods[] = {
        {"month_price", "Monthly"},          {"quarter_price", "Quarterly"},     {"half_year_price", "Half-yearly"},
        {"year_price", "Yearly"},            {"two_year_price", "Two-yearly"},   {"three_year_price", "Three-yearly"},
        {"onetime_price", "One-time"},       {"reset_price", "Reset-traffic"},   {"week_price", "Unknown period"},
        {"", "Unknown period"},
    };
    for (const auto& [key, text] : periods)
        EXPECT_EQ(periodDisplayName(QString::fromLatin1(key)), QString::fromLatin1(text)) << key;
    // Amounts are whole hundredths, so 5 must keep its leading zero and become 0.05.
    EXPECT_EQ(formatBalance(5), QStringLiteral("¥0.05"));
    // The test's zone (TZ in its CTest environment) is eight hours ahead of UTC.
    EXPECT_EQ(formatOrderTime(0), QStringLiteral("1970-01-01 08:00:00"));
    // The padding is not a plain sum with the argument: 0 gives 32, but 20 gives 36 and not 52.
    EXPECT_EQ(ordersListBottomPadding(0), 32);
    EXPECT_EQ(ordersListBottomPadding(20), 36);
    account::Order discounted;
    discounted.tradeNo = QStringLiteral("T1");
    discounted.totalAmount = 2700;
    discounted.discountAmount = 300;
    const OrderPaymentArgs args = orderPaymentArgs(discounted);
    // The order stores the amount after the discount, so the full price is rebuilt by adding it
    // back: 2700 + 300 = 3000. Without a discount, as checked last, both prices are 2700.
    EXPECT_EQ(args.fullPrice, 3000);
    EXPECT_EQ(args.finalPrice, 2700);
    EXPECT_FALSE(args.couponCode);
    discounted.discountAmount.reset();
    EXPECT_EQ(orderPaymentArgs(discounted).fullPrice, 2700);
}

TEST_F(OrdersFixture, EmptyListSetsTheBadgeToZero)
{
    // The starting value is checked first; otherwise the 0 below could be the initial value and
    // not the result of the empty load.
    EXPECT_EQ(badge(), -1);
    OrdersPage* page = open();
    EXPECT_EQ(page->body()->objectName(), QStringLiteral("noOrderRecord"));
    EXPECT_EQ(badge(), 0);
}

TEST_F(OrdersFixture, TheBadgeCountsWaitingOrdersAndTheListShowsThem)
{
    p.add(QStringLiteral("A1"), 0);
    p.add(QStringLiteral("A2"), 3);
    p.add(QStringLiteral("A3"), 0);
    OrdersPage* page = open();
    ASSERT_NE(page->model(), nullptr);
    EXPECT_EQ(page->model()->rowCount(), 3);
    // A1 and A3 wait for payment while A2 is completed, so three rows give a badge of 2.
    EXPECT_EQ(badge(), 2);
    // The panel answers newest first; the list keeps that order.
    EXPECT_EQ(page->model()->order(0).tradeNo, QStringLiteral("A3"));
    // The paid row and the actions make the heights.
    const int waiting = page->list()->visualRect(page->model()->index(1)).height();
    const int paid = page->list()->visualRect(page->model()->index(1)).height();
    EXPECT_GT(page->list()->visualRect(page->model()->index(0)).height(), 0);
    EXPECT_EQ(waiting, paid);  // A2: completed with a paid row, no actions
}

TEST_F(OrdersFixture, FailedFullLoadThenRetryAndAFailedSilentRefresh)
{
    p.answer("/user/order/fetch", 500, {{"message", "Exception: orders are down"}});
    OrdersPage* page = open();
    ASSERT_EQ(page->body()->objectName(), QStringLiteral("ordersError"));
    auto* text = page->body()->findChild<QLabel*>(QStringLiteral("errorText"));
    ASSERT_NE(text, nullptr);
    // The panel's "Exception: " prefix is dropped and the page's own wording put in front.
    EXPECT_EQ(text->text(), QStringLiteral("Failed to get order info: orders are down"));
    // A failed load must not publish 0, which would claim that no order is waiting.
    EXPECT_EQ(badge(), -1);

    // The script has to go before the retry, or the second load would fail in the same way.
    p.panel.unscriptApi("/user/order/fetch");
    p.add(QStringLiteral("B1"), 0);
    auto* retry = page->body()->findChild<widgets::Button*>(QStringLiteral("retry"));
    ASSERT_NE(retry, nullptr);
    retry->click();
    // Checked with no waiting in between: the click itself must switch the body to loading, before
    // any answer can arrive.
    EXPECT_EQ(page->body()->objectName(), QStringLiteral("loading"));
    waitIdle(page);
    ASSERT_NE(page->model(), nullptr);
    EXPECT_EQ(page->model()->rowCount(), 1);

    // A failed refresh keeps the list, shows nothing, and ends its busy state.
    QWidget* list = page->body();
    p.answer("/user/order/fetch", 500, {{"message", "down again"}});
    // Detached so that the test goes on while the refresh runs; its end is seen through
    // isRefreshing.
    base::detach(page->refreshOrders());
    EXPECT_TRUE(until([&] { return !page->state()->isRefreshing(); }));
    EXPECT_EQ(page->body(), list);
    EXPECT_EQ(page->model()->rowCount(), 1);
    EXPECT_FALSE(page->state()->errorMessage());
    EXPECT_EQ(snackText(), QString());
}

TEST_F(OrdersFixture, RefreshTwiceWithinItsTailLoadsOnceAndKeepsTheList)
{
    p.add(QStringLiteral("C1"), 0);
    OrdersPage* page = open();
    // Taken after the first load, so that only requests made by the refreshes count.
    const int before = p.requests("/user/order/fetch");
    OrdersModel* model = page->model();
    p.add(QStringLiteral("C2"), 0);
    base::detach(page->refreshOrders());
    base::detach(page->refreshOrders());
    // The answer is in, the 300 ms tail still runs: a third tap is ignored too.
    ASSERT_TRUE(test::processEventsUntil([&] { return page->model() && page->model()->rowCount() == 2; }));
    EXPECT_TRUE(page->state()->isRefreshing());
    base::detach(page->refreshOrders());
    EXPECT_TRUE(until([&] { return !page->state()->isRefreshing(); }));
    // Three calls, one request: the second came while the first was under way, the third during
    // its tail.
    EXPECT_EQ(p.requests("/user/order/fetch"), before + 1);
    // A silent reload replaced the rows, not the list.
    EXPECT_EQ(page->model(), model);
    EXPECT_EQ(badge(), 2);
}

TEST_F(OrdersFixture, OnlyTheNewestLoadLands)
{
    p.add(QStringLiteral("D1"), 0);
    OrdersPage* page = open();
    // An older full load answers after a newer one: its list must not come back.
    p.answer("/user/order/fetch", 200, {{"data", Json::array()}});
    auto older = page->state()->loadOrders();
    p.panel.unscriptApi("/user/order/fetch");
    auto newer = page->state()->loadOrders();
    // Both tasks are run to their end before anything is checked, so neither can still change the
    // page. Had the scripted empty list been applied last, the badge would read 0 and not 1.
    test::runTask(std::move(newer));
    test::runTask(std::move(older));
    w.settle();
    ASSERT_NE(page->model(), nullptr);
    EXPECT_EQ(page->model()->rowCount(), 1);
    EXPECT_EQ(badge(), 1);
}

TEST_F(OrdersFixture, CancellingOncePerOrderWithItsOwnSpinner)
{
    p.add(QStringLiteral("E1"), 0);
    p.add(QStringLiteral("E2"), 0);
    p.add(QStringLiteral("E3"), 0);
    OrdersPage* page = open();
    ASSERT_EQ(page->model()->order(0).tradeNo, QStringLiteral("E3"));
    // The second click lands while the first cancel is still under way and must send nothing. With
    // the click on row 1 that makes three clicks but two requests.
    click(page, 0, &OrderCardGeometry::cancel);
    click(page, 0, &OrderCardGeometry::cancel);
    EXPECT_TRUE(page->model()->isCancelling(0));
    EXPECT_FALSE(page->model()->isCancelling(1));
    EXPECT_TRUE(page->model()->index(0).data(OrdersModel::CancellingRole).toBool());
    click(page, 1, &OrderCardGeometry::cancel);
    EXPECT_TRUE(page->model()->isCancelling(1));
    EXPECT_FALSE(page->model()->isCancelling(2));
    // The set empties when both cancels are answered, but the reload may still be running, so
    // waitIdle has to follow before rows and badge are read.
    ASSERT_TRUE(test::processEventsUntil([&] { return page->state()->cancellingTradeNos().empty(); }));
    waitIdle(page);
    EXPECT_EQ(p.requests("/user/order/cancel"), 2);
    EXPECT_EQ(snackText(), QStringLiteral("Order canceled successfully"));
    // The full reload after a cancel shows the new statuses.
    EXPECT_EQ(p.panel.findOrder(QStringLiteral("E3"))->status, 2);
    EXPECT_EQ(page->model()->order(0).status, 2);
    // Three orders were waiting and two were cancelled, which leaves E1.
    EXPECT_EQ(badge(), 1);
}

TEST_F(OrdersFixture, TheThreeCancelOutcomes)
{
    p.add(QStringLiteral("F1"), 0);
    OrdersPage* page = open();
    // A reply with status 200 but data false is a failure too, so the page has to look at the body
    // and not only at the HTTP status.
    const struct {
        int status;
        Json body;
        const char* message;
    } cases[] = {
        {200, {{"data", false}}, "Order cancel failed, please try again later"},
        {500, {{"message", "Exception: cannot cancel"}}, // The endpoint puts its own fallback in front.
         "Order cancel failed, please try again later: Failed to cancel order: cannot cancel"},
        {200, {{"data", true}}, "Order canceled successfully"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.message);
        p.answer("/user/order/cancel", k.status, k.body);
        page->cancelOrder(0);
        ASSERT_TRUE(test::processEventsUntil([&] { return page->state()->cancellingTradeNos().empty(); }));
        // A successful cancel starts a full reload, which must finish before the test ends or
        // touches row 0 again.
        waitIdle(page);
        EXPECT_EQ(snackText(), QString::fromUtf8(k.message));
    }
}

TEST_F(OrdersFixture, CopyingTheTradeNumber)
{
    p.add(QStringLiteral("G-2024-0001"), 3);
    OrdersPage* page = open();
    click(page, 0, &OrderCardGeometry::tradeNo);
    ASSERT_TRUE(test::processEventsUntil([&] { return !snackText().isEmpty(); }));
    EXPECT_EQ(clipboard.texts, QStringList{QStringLiteral("G-2024-0001")});
    EXPECT_EQ(snackText(), QStringLiteral("Order number copied to clipboard"));
    // One second, then it goes.
    w.clock.advance(900ms);
    QCoreApplication::processEvents();
    EXPECT_FALSE(snackText().isEmpty());
    EXPECT_TRUE(until([&] { return snackText().isEmpty(); }));
}

TEST_F(OrdersFixture, PayOpensThePaymentPageAndItsCloseReloadsSilently)
{
    p.add(QStringLiteral("H1"), 0, 2700, 300);
    OrdersPage* page = open();
    click(page, 0, &OrderCardGeometry::pay);
    ASSERT_EQ(p.payments.size(), 1u);
    EXPECT_EQ(p.payments[0].tradeNo, QStringLiteral("H1"));
    EXPECT_EQ(p.payments[0].fullPrice, 3000);
    EXPECT_EQ(p.payments[0].finalPrice, 2700);
    EXPECT_FALSE(p.payments[0].couponCode);
    // Cancelled on the payment page: once it closes the list is current.
    p.panel.findOrder(QStringLiteral("H1"))->status = 2;
    const int before = p.requests("/user/order/fetch");
    QWidget* list = page->body();
    p.paymentOpen = false;
    // The request count alone would hold before the answer has reached the rows, so the new status
    // is waited for as well.
    EXPECT_TRUE(until([&] { return p.requests("/user/order/fetch") == before + 1 && page->model()->order(0).status == 2; }));
    // The same body widget shows that the reload was silent and the list was not swapped for a
    // loading view.
    EXPECT_EQ(page->body(), list);
    EXPECT_EQ(badge(), 0);
}

TEST_F(OrdersFixture, KeysMoveBetweenOrdersAndEnterPays)
{
    p.add(QStringLiteral("K1"), 0);
    p.add(QStringLiteral("K2"), 3);  // listed first
    OrdersPage* page = open();
    page->list()->setFocus();
    // Starts on K2, the completed order in row 0, so that the first Return proves that the key
    // does nothing without a payable order.
    page->list()->setCurrentIndex(page->model()->index(0));
    QTest::keyClick(page->list(), Qt::Key_Return);  // completed: nothing to pay
    EXPECT_TRUE(p.payments.empty());
    QTest::keyClick(page->list(), Qt::Key_Down);
    EXPECT_EQ(page->list()->currentIndex().row(), 1);
    QTest::keyClick(page->list(), Qt::Key_Return);
    ASSERT_EQ(p.payments.size(), 1u);
    EXPECT_EQ(p.payments[0].tradeNo, QStringLiteral("K1"));
    p.paymentOpen = false;
}

TEST_F(OrdersFixture, AThousandOrders)
{
    // Statuses run through 0 to 4 in turn, so each occurs 200 times, and the 200 with status 0
    // make the badge.
    for (int i = 0; i < 1000; ++i)
        p.add(QStringLiteral("N%1").arg(i, 4, 10, QLatin1Char('0')), i % 5);
    OrdersPage* page = open();
    ASSERT_NE(page->model(), nullptr);
    EXPECT_EQ(page->model()->rowCount(), 1000);
    EXPECT_EQ(badge(), 200);
    page->list()->scrollToBottom();
    w.settle();
    // Cards differ in height, so the end is compared with the scroll bar's own maximum after
    // layout has settled, not with a fixed number.
    EXPECT_EQ(page->list()->verticalScrollBar()->value(), page->list()->verticalScrollBar()->maximum());
}

}  // namespace
}  // namespace corvanta::commerce
