// The order payment page end to end against the in-process demo panel on the
// virtual clock: a stand-in order paid by QR code, by the stand-in's payment
// page (through a fake web view opener) and by balance, each ending on the
// dashboard with the snack bar; the plan-change question by the old plan's
// deduction.

#include <memory>

#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include "account/panel_api_service.h"
#include "account/panel_host_resolver.h"
#include "commerce/order_payment_page.h"
#include "commerce/payment_web_view_opener.h"
#include "commerce/qr_payment_view.h"
#include "demo_panel.h"
#include "l10n/localized_messages.h"
#include "l10n/message_loader.h"
#include "platform/web_view_availability.h"
#include "shell/profile_download.h"
#include "storage/account_state.h"
#include "storage/state_notifiers.h"
#include "support/fake_url_opener.h"
#include "support/run_task.h"
#include "views/views_fixture.h"
#include "widgets/button.h"
#include "widgets/route.h"

namespace corvanta::commerce {
namespace {

using namespace std::chrono_literals;
using standins::DemoPanel;
using standins::PanelScript;

constexpr std::int64_t qrMethod = 1;    // "AlipayF2F": the checkout answers type 0
constexpr std::int64_t pageMethod = 2;  // "Stripe": the checkout answers the payment page

class OrderPaymentFlows : public ::testing::Test {
protected:
    void SetUp() override
    {
        l10n::loadLocalizedMessages(l10n::Locale{QStringLiteral("en"), {}, {}});
        shell::setCurrentApiBaseUrl(demo.apiBase());
        account::setCurrentClientConfig(nullptr);
        DemoPanel::Account& a = demo.signUp(QStringLiteral("buyer@demo.test"), QStringLiteral("pass"));
        accountId = a.id;
        test::runTask(panel.saveAuthToken(QString::fromUtf8(a.token)));
        w = std::make_unique<views::test::ViewsWindow>(QSize(680, 580), &clock);
        refreshSub = w->container.listen(storage::accountRefreshSignalProvider, [this](const bool&) {
            ++refreshFlips;
            flippedAt = base::scheduler().now();
        });
        w->container.set(storage::currentPageLabelProvider, core::PageLabel::plans);
    }
    void TearDown() override
    {
        setPaymentWebViewOpener(nullptr);
        platform::setWebViewForcedUnavailable(false);
        refreshSub = {};
        w.reset();
        shell::setCurrentApiBaseUrl(savedBase);
        account::setCurrentClientConfig(nullptr);
    }

    DemoPanel::Account& buyer() { return *demo.findAccount(QStringLiteral("buyer@demo.test")); }
    DemoPanel::Order& order() { return *demo.findOrder(tradeNo); }

    // A new order through the panel's own endpoint (Basic, one month, 15.00).
    void placeOrder(std::int64_t planId = 1, const char* period = "month_price")
    {
        tradeNo = test::runTask(account::saveOrder(panel, planId, QString::fromLatin1(period), std::nullopt));
        ASSERT_FALSE(tradeNo.isEmpty());
    }

    OrderPaymentServices services()
    {
        OrderPaymentServices s;
        account::PanelApiService* p = &panel;
        s.fetchOrderDetail = [p](QString no) { return account::fetchOrderDetail(*p, no); };
        s.fetchPaymentMethods = [p] { return account::fetchPaymentMethods(*p); };
        s.checkoutOrder = [p](QString no, std::int64_t method) { return account::checkoutOrder(*p, no, method); };
        s.checkOrderStatus = [p](QString no) { return account::checkOrderStatus(*p, no); };
        s.cancelOrder = [p](QString no) { return account::cancelOrder(*p, no); };
        s.container = &w->container;
        return s;
    }

    OrderPaymentPage* open()
    {
        pageClosed = std::make_shared<bool>(false);
        [](QCoro::Task<> t, std::shared_ptr<bool> done) -> QCoro::Task<> {
            co_await std::move(t);
            *done = true;
        }(openOrderPaymentPage(w->nav, {.tradeNo = tradeNo, .fullPrice = 1500, .finalPrice = 1500}, services()),
          pageClosed);
        EXPECT_TRUE(until([this] { return page() && !page()->state()->isLoading && page()->payButton(); }));
        return page();
    }
    void pay(std::int64_t methodId)
    {
        OrderPaymentPage* p = page();
        ASSERT_NE(p, nullptr);
        const auto& methods = p->state()->paymentMethods;
        const auto m = std::find_if(methods.begin(), methods.end(), [&](const auto& x) { return x.id == methodId; });
        ASSERT_NE(m, methods.end());
        p->state()->selectMethod(*m);
        w->settle();
        ASSERT_TRUE(p->payButton()->isEnabled());
        QTest::mouseClick(p->payButton(), Qt::LeftButton);
    }

    OrderPaymentPage* page() const { return w->nav->findChild<OrderPaymentPage*>(); }
    QrPaymentView* qrView() const { return w->nav->findChild<QrPaymentView*>(); }
    QString snackText() const
    {
        for (QWidget* bar : w->nav->findChildren<QWidget*>(QStringLiteral("corvantaSnackBar"))) {
            if (!bar->isVisible())
                continue;
            if (auto* label = bar->findChild<QLabel*>())
                return label->text();
        }
        return {};
    }
    int requests(const char* path)
    {
        return int(demo.server().requestsFor(QByteArray("/api/v1") + path).size());
    }

    // Runs the loop and the virtual clock (10 ms a step) until done holds.
    template <typename Pred>
    bool until(Pred done, int steps = 3000)
    {
        for (int i = 0; i < steps && !done(); ++i) {
            test::processEventsUntil([] { return false; }, 2ms);
            // Closed pages and dialogs go for good, so findChild sees only live ones.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            clock.advance(10ms);
        }
        return done();
    }

    // The paid hand-over, seen from outside: once, on the dashboard, the page
    // and its dialog gone, the snack bar 500 ms later.
    void expectHandedOver()
    {
        ASSERT_TRUE(until([this] { return refreshFlips > 0; }));
        EXPECT_EQ(refreshFlips, 1);
        EXPECT_EQ(w->container.read(storage::currentPageLabelProvider), core::PageLabel::dashboard);
        w->settle();
        EXPECT_EQ(page(), nullptr);
        EXPECT_EQ(qrView(), nullptr);
        EXPECT_EQ(w->nav->depth(), 1);
        EXPECT_TRUE(*pageClosed);
        EXPECT_NE(snackText(), m.buySuccessDesc());  // at most one 10 ms step has passed
        clock.advance(490ms);
        QCoreApplication::processEvents();
        EXPECT_EQ(snackText(), m.buySuccessDesc());
        // Nothing more comes of it: no second flip, no further checks.
        const int checks = requests("/user/order/check");
        for (int i = 0; i < 12; ++i)
            clock.advance(10s);
        until([] { return false; }, 20);
        EXPECT_EQ(refreshFlips, 1);
        EXPECT_EQ(requests("/user/order/check"), checks);
        EXPECT_EQ(clock.pendingTimers(), 0u);
        EXPECT_EQ(order().status, 3);
    }

    test::VirtualClock clock;
    DemoPanel demo;
    std::optional<QString> savedBase = shell::currentApiBaseUrl();
    account::PanelApiService panel;
    std::unique_ptr<views::test::ViewsWindow> w;
    base::rx::Subscription refreshSub;
    int refreshFlips = 0;
    base::TimePoint flippedAt{};
    std::int64_t accountId = 0;
    QString tradeNo;
    std::shared_ptr<bool> pageClosed;
    const l10n::LocalizedMessages m{};
};

TEST_F(OrderPaymentFlows, QrCodePaidOnTheThirdCheck)
{
    platform::setWebViewForcedUnavailable(true);
    test::FakeUrlOpener opener;
    placeOrder();
    open();
    pay(qrMethod);
    ASSERT_TRUE(until([this] { return qrView() != nullptr; }));
    EXPECT_TRUE(qrView()->fields().showQrCode);
    EXPECT_EQ(qrView()->fields().qrData, demo.url(QStringLiteral("/pay?trade_no=") + tradeNo));
    EXPECT_EQ(requests("/user/order/checkout"), 1);

    // The buyer pays at once; the panel's own callback lags two checks.
    demo.markPaid(order());
    demo.scriptApi("/user/order/check", PanelScript::json(200, R"({"data":0})").times(2));
    const base::TimePoint shown = base::scheduler().now();
    ASSERT_TRUE(until([this] { return requests("/user/order/check") == 2; }));
    EXPECT_EQ(refreshFlips, 0);
    EXPECT_NE(qrView(), nullptr);
    expectHandedOver();
    EXPECT_EQ(requests("/user/order/check"), 3);
    // The polls at 3, 7.5 and 14.25 s after the dialog; the third saw the payment.
    EXPECT_NEAR(std::chrono::duration<double>(flippedAt - shown).count(), 14.25, 0.3);
    EXPECT_TRUE(opener.opened.empty());
}

TEST_F(OrderPaymentFlows, PaymentPageThroughTheWebViewOpener)
{
    platform::setWebViewLoader([] { return true; });
    test::FakeUrlOpener browser;
    // The fake web view: notes the address, then stays open until the test
    // has paid on the stand-in's page and closes it.
    QStringList opened;
    auto closed = std::make_shared<base::Completion<int>>();
    setPaymentWebViewOpener([&opened, closed](QWidget*, QString url) -> QCoro::Task<> {
        opened << url;
        auto waiter = closed->wait();
        co_await waiter;
    });
    placeOrder();
    open();
    pay(pageMethod);
    ASSERT_TRUE(until([&] { return !opened.isEmpty(); }));
    ASSERT_EQ(opened.size(), 1);
    const QUrl pageUrl(opened.front());
    EXPECT_EQ(pageUrl.path(), QStringLiteral("/pay"));
    EXPECT_EQ(QUrlQuery(pageUrl).queryItemValue(QStringLiteral("trade_no")), tradeNo);
    EXPECT_TRUE(browser.opened.empty());
    EXPECT_EQ(qrView(), nullptr);  // the confirmation waits for the page to close

    // The buyer presses Pay on the stand-in's page (its form posts here).
    QNetworkAccessManager web;
    QUrl confirm = pageUrl;
    confirm.setPath(QStringLiteral("/pay/confirm"));
    std::unique_ptr<QNetworkReply> reply(web.post(QNetworkRequest(confirm), QByteArray()));
    ASSERT_TRUE(test::processEventsUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_EQ(order().status, 3);

    closed->set(0);
    ASSERT_TRUE(until([this] { return qrView() != nullptr; }));
    EXPECT_FALSE(qrView()->fields().showQrCode);
    // "I have paid" before the first poll comes due.
    EXPECT_EQ(requests("/user/order/check"), 0);
    QTest::mouseClick(qrView()->iHavePaidButton(), Qt::LeftButton);
    expectHandedOver();
    EXPECT_EQ(requests("/user/order/checkout"), 1);
}

TEST_F(OrderPaymentFlows, BalanceCoversTheOrder)
{
    platform::setWebViewForcedUnavailable(true);
    test::FakeUrlOpener browser;
    buyer().balance = 2000;
    placeOrder();
    EXPECT_EQ(order().totalAmount, 0);
    EXPECT_EQ(order().balanceAmount, 1500);
    open();
    ASSERT_TRUE(page()->state()->orderDetail);
    EXPECT_EQ(page()->state()->orderDetail->balanceAmount, 1500);
    pay(qrMethod);
    expectHandedOver();  // the checkout answered {"type":-1,"data":true}
    EXPECT_EQ(requests("/user/order/checkout"), 1);
    EXPECT_EQ(requests("/user/order/check"), 0);
    EXPECT_TRUE(browser.opened.empty());
    EXPECT_EQ(buyer().balance, 500);
    EXPECT_EQ(buyer().planId, 1);
}

TEST_F(OrderPaymentFlows, PlanChangeQuestionByDeduction)
{
    platform::setWebViewForcedUnavailable(true);
    buyer().planId = 2;
    const std::pair<std::optional<std::int64_t>, QString> cases[] = {
        {std::nullopt, m.changePlanConfirmDesc()},
        {0, m.changePlanConfirmDesc()},
        {500, m.changePlanConfirm()},
    };
    for (const auto& [surplus, text] : cases) {
        SCOPED_TRACE(surplus.value_or(-1));
        for (DemoPanel::Order& o : demo.state().orders)
            o.status = 2;  // the panel allows one open order
        placeOrder();
        ASSERT_EQ(order().type, 3);
        order().surplusAmount = surplus;
        order().handlingAmount = 25;
        open();
        ASSERT_TRUE(page()->state()->orderDetail);
        EXPECT_EQ(page()->state()->orderDetail->surplusAmount, surplus);
        EXPECT_EQ(page()->state()->orderDetail->handlingAmount, 25);
        pay(pageMethod);
        PlanChangeDialog* dialog = nullptr;
        ASSERT_TRUE(until([&] {
            dialog = w->nav->findChild<PlanChangeDialog*>();
            return dialog != nullptr;
        }));
        EXPECT_EQ(dialog->description(), text);
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        until([] { return false; }, 20);
        EXPECT_EQ(w->nav->findChild<PlanChangeDialog*>(), nullptr);
        EXPECT_EQ(requests("/user/order/checkout"), 0);  // refusal sends nothing
        EXPECT_EQ(page()->state()->actionsInFlight(), 0);
        w->nav->removeRoute(widgets::Route::of(page()), std::nullopt, false);
        until([] { return false; }, 5);
        ASSERT_EQ(page(), nullptr);
    }
}

}  // namespace
}  // namespace corvanta::commerce
