// The order payment page against scripted order answers on the virtual
// clock: amounts and texts, paying, polling, the paid hand-over, leaving,
// the refused address in the log and the refresh throttle.

#include <algorithm>
#include <deque>

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "base/coro.h"
#include "commerce/order_payment_page.h"
#include "commerce/qr_payment_view.h"
#include "l10n/localized_messages.h"
#include "platform/web_view_availability.h"
#include "storage/account_state.h"
#include "storage/global_state.h"
#include "storage/state_notifiers.h"
#include "support/fake_url_opener.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "commerce/failure_text.h"
#include "widgets/route.h"
#include "support/virtual_clock.h"
#include "widgets/animation_controller.h"
#include "widgets/button.h"
#include "widgets/navigator.h"
#include "widgets/page_route.h"

namespace corvanta::commerce {
namespace {

using namespace std::chrono_literals;
using account::CheckoutAnswer;
using account::OrderDetail;
using account::PaymentMethod;

// ---- Amounts and texts ----

PaymentMethod fee(std::optional<QString> percent, std::optional<QString> fixedFee)
{
    PaymentMethod m;
    m.id = 1;
    m.name = QStringLiteral("Card");
    m.handlingFeePercent = std::move(percent);
    m.handlingFeeFixed = std::move(fixedFee);
    return m;
}

TEST(OrderPaymentAmounts, AmountToPay)
{
    struct Case {
        const char* name;
        std::int64_t base;
        std::optional<QString> percent, fixedFee;
        std::int64_t expected;
    };
    const Case cases[] = {
        {"percent and fixed", 1000, "2.5", "30", 1055},
        {"half rounds away", 1999, "1.5", std::nullopt, 2029},
        {"exact percent, where a float gives 34", 375, "9.20", std::nullopt, 410},
        {"NaN counts 0", 1000, "NaN", "0", 1000},
        {"Infinity counts 0", 1000, "Infinity", std::nullopt, 1000},
        {"zero texts", 1000, "0", "0", 1000},
        {"negative fixed lowers it", 1000, std::nullopt, "-50", 950},
        {"never below 0", 100, std::nullopt, "-500", 0},
        {"fixed that does not parse", 1000, std::nullopt, "abc", 1000},
    };
    for (const Case& c : cases) {
        OrderDetail d;
        d.totalAmount = c.base;
        EXPECT_EQ(computeAmountToPay({}, d, fee(c.percent, c.fixedFee)), c.expected) << c.name;
    }
    OrderPaymentArgs args{.tradeNo = "t", .fullPrice = 3000, .finalPrice = 2700};
    EXPECT_EQ(computeAmountToPay(args, std::nullopt, std::nullopt), 2700);
    EXPECT_EQ(computeAmountToPay(args, std::nullopt, fee("10", std::nullopt)), 2970);
}

TEST(OrderPaymentAmounts, RowsAndTexts)
{
    const l10n::LocalizedMessages m;
    const OrderPaymentArgs same{.tradeNo = "t", .fullPrice = 1000, .finalPrice = 1000};
    EXPECT_FALSE(showsAmountToPay(same, std::nullopt));
    OrderDetail d;
    EXPECT_FALSE(showsAmountToPay(same, d));
    d.discountAmount = 0;  // present counts, whatever its value
    EXPECT_TRUE(showsAmountToPay(same, d));
    EXPECT_TRUE(showsAmountToPay({.tradeNo = "t", .fullPrice = 1000, .finalPrice = 900}, std::nullopt));

    EXPECT_EQ(handlingFeeText(fee("2.5", "30")), m.handlingAmount() + ":2.5% + ¥0.30");
    EXPECT_EQ(handlingFeeText(fee("0", "0")), m.handlingAmount() + ":" + m.noAvailable());
    EXPECT_EQ(handlingFeeText(fee(std::nullopt, "-50")), m.handlingAmount() + ":" + m.noAvailable());
    EXPECT_EQ(handlingFeeText(fee("abc", std::nullopt)), m.handlingAmount() + ":abc%");
    EXPECT_FALSE(hasHandlingFee(fee(std::nullopt, std::nullopt)));

    widgets::ColorScheme colors;
    colors.primary = Qt::blue;
    colors.onPrimaryContainer = Qt::darkBlue;
    const std::tuple<int, QString, QColor> statuses[] = {
        {0, m.waitingPayment(), Qt::blue},          {1, m.openingService(), Qt::darkBlue},
        {2, m.canceled(), QColor(0xFFF44336)},      {3, m.completed(), QColor(0xFF4CAF50)},
        {4, m.deduction(), Qt::darkBlue},           {7, m.unknownStatus(), Qt::darkBlue},
    };
    for (const auto& [status, name, color] : statuses) {
        EXPECT_EQ(orderStatusName(status), name) << status;
        EXPECT_EQ(orderStatusTextColor(status, colors), color) << status;
    }

    for (const char* url : {"https://pay.example/x", "http://127.0.0.1:8/pay"})
        EXPECT_TRUE(isPaymentAddress(QString::fromUtf8(url))) << url;
    for (const char* url : {"javascript:alert(1)", "file:///etc/passwd", "data:text/html,x", "ftp://x/y", ""})
        EXPECT_FALSE(isPaymentAddress(QString::fromUtf8(url))) << url;
}

// ---- The page against scripted answers ----

struct Script {
    OrderDetail detail;
    std::vector<PaymentMethod> methods;
    CheckoutAnswer checkout;
    // Status answers in order (none: the request fails); the last repeats.
    std::deque<std::optional<std::int64_t>> statuses{0};
    std::optional<bool> cancelAnswer = true;
    bool holdStatus = false, holdCheckout = false;
    std::shared_ptr<base::Completion<int>> checkoutGate;
    std::shared_ptr<base::Completion<int>> statusGate;
    std::vector<base::TimePoint> checkTimes;
    int detailLoads = 0, methodLoads = 0, checkouts = 0, checks = 0, cancels = 0;
    bool failDetail = false;
};

QCoro::Task<OrderDetail> detailTask(Script* s)
{
    ++s->detailLoads;
    if (s->failDetail)
        throw std::runtime_error("Exception: offline");
    OrderDetail copy = s->detail;
    co_return copy;
}
QCoro::Task<std::vector<PaymentMethod>> methodsTask(Script* s)
{
    ++s->methodLoads;
    std::vector<PaymentMethod> copy = s->methods;
    co_return copy;
}
QCoro::Task<CheckoutAnswer> checkoutTask(Script* s)
{
    ++s->checkouts;
    if (s->holdCheckout) {
        s->checkoutGate = std::make_shared<base::Completion<int>>();
        auto waiter = s->checkoutGate->wait();
        co_await waiter;
    }
    CheckoutAnswer copy = s->checkout;
    co_return copy;
}
QCoro::Task<std::int64_t> statusTask(Script* s)
{
    ++s->checks;
    s->checkTimes.push_back(base::scheduler().now());
    if (s->holdStatus) {
        s->statusGate = std::make_shared<base::Completion<int>>();
        auto waiter = s->statusGate->wait();
        co_await waiter;
    }
    std::optional<std::int64_t> next = s->statuses.front();
    if (s->statuses.size() > 1)
        s->statuses.pop_front();
    if (!next)
        throw std::runtime_error("Exception: timed out");
    co_return *next;
}
QCoro::Task<bool> cancelTask(Script* s)
{
    ++s->cancels;
    co_return s->cancelAnswer.value_or(false);
}

class OrderPaymentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        widgets::AnimationController::setJumpToEnd(true);
        platform::setWebViewForcedUnavailable(true);
        script.detail.tradeNo = QStringLiteral("T100");
        script.detail.totalAmount = 2700;
        script.detail.discountAmount = 300;
        script.methods = {fee(std::nullopt, std::nullopt), fee("2.5", "30")};
        script.methods[0].id = 7;
        script.methods[0].name = QStringLiteral("Alipay");
        script.methods[1].id = 8;
        script.checkout.type = 0;
        script.checkout.data = "https://qr.example/T100";
        nav = new widgets::Navigator;
        storage::globalState().navigatorKey = nav;
        start(nav->push<int>(new widgets::PageRoute([] { return new QLabel("home"); }, widgets::PageTransition::fade)));
        nav->resize(680, 580);
        nav->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(nav));
        refreshSub = container.listen(storage::accountRefreshSignalProvider, [this](const bool&) { ++refreshFlips; });
        container.set(storage::currentPageLabelProvider, core::PageLabel::plans);
    }
    void TearDown() override
    {
        delete nav;
        settle();
        storage::globalState().navigatorKey = nullptr;
        platform::setWebViewForcedUnavailable(false);
        widgets::AnimationController::setJumpToEnd(false);
    }

    template <typename T>
    static void start(QCoro::Task<T> task)
    {
        [](QCoro::Task<T> t) -> QCoro::Task<> { co_await std::move(t); }(std::move(task));
    }
    void settle()
    {
        for (int i = 0; i < 5; ++i) {
            clock.advance(0ms);
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    OrderPaymentServices services()
    {
        OrderPaymentServices s;
        Script* p = &script;
        s.fetchOrderDetail = [p](QString) { return detailTask(p); };
        s.fetchPaymentMethods = [p] { return methodsTask(p); };
        s.checkoutOrder = [p](QString, std::int64_t) { return checkoutTask(p); };
        s.checkOrderStatus = [p](QString) { return statusTask(p); };
        s.cancelOrder = [p](QString) { return cancelTask(p); };
        s.container = &container;
        return s;
    }
    OrderPaymentPage* open(OrderPaymentArgs args = {.tradeNo = "T100", .couponCode = "DEMO10", .fullPrice = 3000,
                                                    .finalPrice = 2700})
    {
        pageClosed = std::make_shared<bool>(false);
        [](QCoro::Task<> t, std::shared_ptr<bool> done) -> QCoro::Task<> {
            co_await std::move(t);
            *done = true;
        }(openOrderPaymentPage(nav, std::move(args), services()), pageClosed);
        settle();
        return page();
    }
    OrderPaymentPage* page() const { return nav->findChild<OrderPaymentPage*>(); }
    QrPaymentView* qrView() const { return nav->findChild<QrPaymentView*>(); }
    QString snackText() const
    {
        QWidget* bar = nullptr;
        for (QWidget* w : nav->findChildren<QWidget*>(QStringLiteral("corvantaSnackBar")))
            if (w->isVisible())
                bar = w;
        auto* label = bar ? bar->findChild<QLabel*>() : nullptr;
        return label ? label->text() : QString();
    }
    // The next case of a table starts from a clean navigator.
    void freshNavigator()
    {
        delete nav;
        settle();
        nav = new widgets::Navigator;
        storage::globalState().navigatorKey = nav;
        start(nav->push<int>(new widgets::PageRoute([] { return new QLabel("home"); }, widgets::PageTransition::fade)));
        nav->resize(680, 580);
        nav->show();
        settle();
    }
    void selectAndPay(OrderPaymentPage* p, int index = 0)
    {
        p->state()->selectMethod(script.methods[static_cast<std::size_t>(index)]);
        settle();
        ASSERT_TRUE(p->payButton()->isEnabled());
        QTest::mouseClick(p->payButton(), Qt::LeftButton);
        settle();
    }

    test::VirtualClock clock;
    base::rx::Container container;
    base::rx::Subscription refreshSub;
    int refreshFlips = 0;
    Script script;
    widgets::Navigator* nav = nullptr;
    std::shared_ptr<bool> pageClosed;
    const l10n::LocalizedMessages m{};
};

TEST_F(OrderPaymentTest, LoadsAndShowsTheContent)
{
    OrderPaymentPage* p = open();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->state()->isLoading);
    EXPECT_EQ(script.detailLoads, 1);
    EXPECT_EQ(p->methodTiles().size(), 2);
    EXPECT_FALSE(p->payButton()->isEnabled());
    EXPECT_EQ(p->payButton()->text(), m.immediatelyPay() + " ¥27.00");
    p->state()->selectMethod(script.methods[1]);
    settle();
    EXPECT_EQ(p->payButton()->text(), m.immediatelyPay() + " ¥27.98");  // 2700 + 68 (67.5 away) + 30
}


TEST_F(OrderPaymentTest, CheckoutOutcomes)
{
    struct Case {
        const char* name;
        int type;
        base::Json data;
        enum { paid, qr, browser, refused, serverError } outcome;
    };
    const Case cases[] = {
        {"success text", 1, "success", Case::paid},
        {"JSON true", -1, true, Case::paid},
        {"integer 1", 0, 1, Case::paid},
        {"type 0", 0, "weixin://pay/T100", Case::qr},
        {"type missing", 1, "https://pay.example/T100", Case::browser},
        {"javascript address", 1, "javascript:alert(1)", Case::refused},
        {"empty address", 1, "", Case::serverError},
        {"object data", 1, base::Json::object(), Case::serverError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeUrlOpener opener;
        script.checkout.type = c.type;
        script.checkout.data = c.data;
        refreshFlips = 0;
        OrderPaymentPage* p = open();
        ASSERT_NE(p, nullptr);
        selectAndPay(p);
        switch (c.outcome) {
        case Case::paid:
            EXPECT_EQ(refreshFlips, 1);
            EXPECT_EQ(container.read(storage::currentPageLabelProvider), core::PageLabel::dashboard);
            EXPECT_EQ(page(), nullptr);
            EXPECT_TRUE(*pageClosed);
            EXPECT_TRUE(opener.opened.empty());
            clock.advance(499ms);
            EXPECT_NE(snackText(), m.buySuccessDesc());
            clock.advance(1ms);
            QCoreApplication::processEvents();
            EXPECT_EQ(snackText(), m.buySuccessDesc());
            break;
        case Case::qr:
            ASSERT_NE(qrView(), nullptr);
            EXPECT_TRUE(qrView()->fields().showQrCode);
            EXPECT_EQ(qrView()->fields().qrData, QStringLiteral("weixin://pay/T100"));
            EXPECT_TRUE(p->state()->hasPollTimer);
            break;
        case Case::browser:
            ASSERT_EQ(opener.opened.size(), 1u);
            ASSERT_NE(qrView(), nullptr);
            EXPECT_FALSE(qrView()->fields().showQrCode);
            EXPECT_TRUE(p->state()->hasPollTimer);
            break;
        case Case::refused:
            EXPECT_TRUE(opener.opened.empty());
            EXPECT_EQ(qrView(), nullptr);
            EXPECT_EQ(snackText(), m.openPaymentPageFailed() + " javascript:alert(1)");
            break;
        case Case::serverError:
            EXPECT_TRUE(opener.opened.empty());
            EXPECT_EQ(qrView(), nullptr);
            EXPECT_FALSE(p->state()->hasPollTimer);
            EXPECT_EQ(snackText(), joinFailure(m.paymentFailed(), m.submitPaymentFailedServerError()));
            break;
        }
        freshNavigator();
    }
}

TEST_F(OrderPaymentTest, ARefusedAddressIsLoggedMasked)
{
    const struct {
        const char* address;
        const char* logged;
    } cases[] = {
        {"payapp://pay?order=T100&sign=SECRET", "payapp:****"},
        {"javascript:alert('SECRET')", "javascript:****"},
        {"ftp://user:SECRET@files.example/T100", "ftp:****"},
        {"SECRET T100", "****"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        script.checkout.type = 1;
        script.checkout.data = c.address;
        test::LogCapture log;
        OrderPaymentPage* p = open();
        ASSERT_NE(p, nullptr);
        selectAndPay(p);
        for (const QString& line : log.lines)
            EXPECT_FALSE(line.contains(QStringLiteral("SECRET"))) << line.toStdString();
        const auto refused = std::find_if(log.lines.begin(), log.lines.end(), [](const QString& line) {
            return line.contains(QStringLiteral("[Order] refused payment address "));
        });
        ASSERT_NE(refused, log.lines.end());
        EXPECT_TRUE(refused->endsWith(QStringLiteral("address ") + QString::fromLatin1(c.logged)))
            << refused->toStdString();
        freshNavigator();
    }
}

TEST_F(OrderPaymentTest, TwoQuickTapsSendOneCheckout)
{
    OrderPaymentPage* p = open();
    p->state()->selectMethod(script.methods[0]);
    settle();
    script.holdCheckout = true;
    QTest::mouseClick(p->payButton(), Qt::LeftButton);
    start(p->state()->payOrder());
    settle();
    EXPECT_EQ(script.checkouts, 1);
    EXPECT_FALSE(test::runTask(OrderPaymentState::popRequest(p->state())));  // back during the checkout
    script.checkoutGate->set(0);
    settle();
    EXPECT_EQ(script.checkouts, 1);
    EXPECT_NE(qrView(), nullptr);
}

TEST_F(OrderPaymentTest, PollingScheduleAndLimit)
{
    test::LogCapture logs(base::LogLevel::info);
    OrderPaymentPage* p = open();
    const base::TimePoint started = base::scheduler().now();
    p->state()->startOrderPolling();
    for (int i = 0; i < 1000; ++i)
        clock.advance(1000ms);
    ASSERT_EQ(script.checkTimes.size(), 21u);
    const double expected[] = {3, 7.5, 14.25, 24.375, 39.563, 62.345, 96.518, 147.778};
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_NEAR(std::chrono::duration<double>(script.checkTimes[i] - started).count(), expected[i], 0.002) << i;
    EXPECT_NEAR(std::chrono::duration<double>(script.checkTimes.back() - started).count(), 927.778, 0.002);
    EXPECT_TRUE(p->state()->pollingStopped);
    EXPECT_NE(std::find_if(logs.lines.begin(), logs.lines.end(),
                           [](const QString& l) { return l.contains(QStringLiteral("订单轮询已超过 15 分钟，停止")); }),
              logs.lines.end());
    EXPECT_EQ(clock.pendingTimers(), 0u);
    // A later start does nothing.
    p->state()->startOrderPolling();
    clock.advance(10s);
    EXPECT_EQ(script.checkTimes.size(), 21u);
}

TEST_F(OrderPaymentTest, PollFailuresAndStops)
{
    test::LogCapture logs(base::LogLevel::info);
    {
        script.statuses = {std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0, std::nullopt, std::nullopt,
                           std::nullopt, std::nullopt, std::nullopt};
        OrderPaymentPage* p = open();
        p->state()->startOrderPolling();
        clock.advance(3000ms + 4500ms + 6750ms + 10125ms);
        EXPECT_EQ(p->state()->pollFailures, 4);
        clock.advance(15188ms);
        EXPECT_EQ(p->state()->pollFailures, 0);
        for (int i = 0; i < 400; ++i)
            clock.advance(1s);
        EXPECT_TRUE(p->state()->pollingStopped);
        EXPECT_EQ(script.checks, 10);
        EXPECT_NE(std::find_if(logs.lines.begin(), logs.lines.end(),
                               [](const QString& l) { return l.contains(QStringLiteral("订单轮询连续 5 次失败，停止")); }),
                  logs.lines.end());
    }
}

TEST_F(OrderPaymentTest, StatusTwoStopsSilentlyAndFourKeepsGrowing)
{
    script.statuses = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 2};
    OrderPaymentPage* p = open();
    p->state()->startOrderPolling();
    for (int i = 0; i < 900; ++i)
        clock.advance(1s);
    EXPECT_EQ(script.checks, 11);
    EXPECT_TRUE(p->state()->pollingStopped);
    EXPECT_EQ(p->state()->pollInterval, 60000ms);
    EXPECT_EQ(page(), p);
}

TEST_F(OrderPaymentTest, ASecondAttemptKeepsThePollGoing)
{
    OrderPaymentPage* p = open();
    selectAndPay(p);
    ASSERT_NE(qrView(), nullptr);
    clock.advance(3000ms);
    EXPECT_EQ(script.checks, 1);
    widgets::Route::of(qrView())->close();
    settle();
    QTest::mouseClick(p->payButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(script.checkouts, 2);
    EXPECT_EQ(p->state()->pollInterval, 4500ms);
    clock.advance(4500ms);
    EXPECT_EQ(script.checks, 2);
}

TEST_F(OrderPaymentTest, ClosingMidRequestLeavesNothing)
{
    OrderPaymentPage* p = open();
    selectAndPay(p);
    script.holdStatus = true;
    clock.advance(3000ms);
    ASSERT_EQ(script.checks, 1);
    nav->removeRoute(widgets::Route::of(p), std::nullopt, false);
    settle();
    EXPECT_EQ(page(), nullptr);
    EXPECT_EQ(qrView(), nullptr);
    script.statusGate->set(1);
    settle();
    EXPECT_EQ(refreshFlips, 0);
    clock.advance(120s);
    EXPECT_EQ(script.checks, 1);
}

TEST_F(OrderPaymentTest, PaidOnceWhenPollAndDialogBothSeeIt)
{
    script.statuses = {1};
    OrderPaymentPage* p = open();
    selectAndPay(p);
    ASSERT_NE(qrView(), nullptr);
    script.holdStatus = true;
    QTest::mouseClick(qrView()->iHavePaidButton(), Qt::LeftButton);  // the dialog's check waits
    settle();
    auto gate = script.statusGate;
    script.holdStatus = false;
    clock.advance(3000ms);  // the poll answers 1 first
    EXPECT_EQ(refreshFlips, 1);
    gate->set(1);
    settle();
    EXPECT_EQ(refreshFlips, 1);
    EXPECT_EQ(page(), nullptr);
    EXPECT_EQ(qrView(), nullptr);
    EXPECT_EQ(nav->depth(), 1);
    EXPECT_EQ(container.read(storage::currentPageLabelProvider), core::PageLabel::dashboard);
    clock.advance(500ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(snackText(), m.buySuccessDesc());
}

TEST_F(OrderPaymentTest, Leaving)
{
    // While loading: closes at once.
    script.holdStatus = false;
    {
        OrderPaymentPage* p = open();
        p->state()->isLoading = true;
        EXPECT_TRUE(test::runTask(OrderPaymentState::popRequest(p->state())));
        p->state()->isLoading = false;
    }
    OrderPaymentPage* p = open();
    // Status 0 asks; Return stays.
    auto asked = std::make_shared<std::optional<bool>>();
    auto ask = [&] {
        asked->reset();
        [](QCoro::Task<bool> t, std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<> {
            *out = co_await std::move(t);
        }(OrderPaymentState::popRequest(p->state()), asked);
        settle();
    };
    ask();
    auto* dialog = nav->findChild<CancelOrderDialog*>();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->returnButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(*asked, false);
    EXPECT_EQ(script.cancels, 0);
    // Continue cancel, the panel refuses: stays.
    script.cancelAnswer = false;
    ask();
    QTest::mouseClick(nav->findChild<CancelOrderDialog*>()->continueButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(*asked, false);
    EXPECT_EQ(snackText(), m.orderCancelFailed());
    // The panel agrees: closes.
    script.cancelAnswer = true;
    ask();
    QTest::mouseClick(nav->findChild<CancelOrderDialog*>()->continueButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(*asked, true);
    EXPECT_EQ(script.cancels, 2);
}

TEST_F(OrderPaymentTest, BackDuringACheckoutIsIgnored)
{
    OrderPaymentPage* p = open();
    script.holdStatus = true;
    p->state()->selectMethod(script.methods[0]);
    settle();
    start(p->state()->checkOrderStatusOnce(QStringLiteral("T100")));
    settle();
    EXPECT_FALSE(test::runTask(OrderPaymentState::popRequest(p->state())));
    script.statusGate->set(0);
    settle();
    EXPECT_EQ(snackText(), m.orderPaidWaiting());
}

TEST_F(OrderPaymentTest, RefreshThrottle)
{
    OrderPaymentPage* p = open();
    start(p->state()->refreshOrderPage());
    settle();
    EXPECT_EQ(snackText(), m.refreshSuccess());
    clock.advance(300ms);
    start(p->state()->refreshOrderPage());
    settle();
    EXPECT_EQ(snackText(), m.pleaseWaitSeconds(1));
    clock.advance(900ms);
    start(p->state()->refreshOrderPage());
    settle();
    EXPECT_EQ(snackText(), m.pleaseWaitSeconds(0));
    EXPECT_EQ(script.detailLoads, 2);
    // A failure is not counted.
    clock.advance(2s);
    script.failDetail = true;
    start(p->state()->refreshOrderPage());
    settle();
    EXPECT_EQ(snackText(), m.refreshFailed("offline"));
}

}  // namespace
}  // namespace corvanta::commerce
