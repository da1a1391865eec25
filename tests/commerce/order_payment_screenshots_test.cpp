// The order payment page in both themes at both window sizes: loading,
// error, content with and without the order detail, no methods, and the two
// confirmation dialogs. Artefacts to look at, not assertions.

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QTest>

#include "base/coro.h"
#include "commerce/order_payment_page.h"
#include "commerce/qr_payment_view.h"
#include "l10n/localized_messages.h"
#include "support/run_task.h"
#include "support/screenshot_support.h"
#include "support/virtual_clock.h"
#include "widgets/animation_controller.h"
#include "widgets/navigator.h"
#include "widgets/page_route.h"
#include "widgets/theme_scope.h"

namespace corvanta::commerce {
namespace {

using account::OrderDetail;
using account::PaymentMethod;

QCoro::Task<OrderDetail> detailOf(bool fail, bool hold)
{
    if (hold) {
        base::Completion<void> never;
        auto waiter = never.wait();
        co_await waiter;
    }
    if (fail)
        throw std::runtime_error("Exception: connection refused");
    OrderDetail d;
    d.tradeNo = QStringLiteral("2026122712345678");
    d.type = 3;
    d.totalAmount = 2250;
    d.discountAmount = 300;
    d.surplusAmount = 150;
    d.balanceAmount = 200;
    d.handlingAmount = 100;
    d.status = 0;
    co_return d;
}

QCoro::Task<std::vector<PaymentMethod>> methodsOf(bool none)
{
    std::vector<PaymentMethod> out;
    if (none)
        co_return out;
    PaymentMethod a;
    a.id = 1;
    a.name = QStringLiteral("Alipay");
    PaymentMethod b;
    b.id = 2;
    b.name = QStringLiteral("Card payment");
    b.handlingFeePercent = QStringLiteral("2.5");
    b.handlingFeeFixed = QStringLiteral("30");
    out = {a, b};
    co_return out;
}

TEST(Screenshots, OrderPaymentPage)
{
    test::VirtualClock clock;
    widgets::AnimationController::setJumpToEnd(true);
    const QString dir = QStringLiteral(CORVANTA_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    for (const char* name : {"order-payment-loading", "order-payment-error", "order-payment", "order-payment-no-detail",
                             "order-payment-no-methods", "order-payment-plan-change", "order-payment-leave"}) {
        const QString shot = QLatin1String(name);
        for (const QSize size : {QSize(680, 580), QSize(1200, 800)}) {
            for (core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
                auto nav = std::make_unique<widgets::Navigator>();
                auto* scope = new widgets::ThemeScope(nav.get());
                scope->setMode(mode);
                test::startTask(nav->push<int>(
                    new widgets::PageRoute([] { return new QLabel(QStringLiteral("Plans")); }, widgets::PageTransition::fade)));
                nav->resize(size);
                nav->show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(nav.get()));

                OrderPaymentServices s;
                const bool fail = shot == "order-payment-error";
                const bool hold = shot == "order-payment-no-detail";
                const bool none = shot == "order-payment-no-methods";
                s.fetchOrderDetail = [fail, hold](QString) { return detailOf(fail, hold); };
                if (shot == "order-payment-loading")
                    s.fetchPaymentMethods = [] { return [] () -> QCoro::Task<std::vector<PaymentMethod>> {
                        base::Completion<void> never;
                        auto waiter = never.wait();
                        co_await waiter;
                        co_return std::vector<PaymentMethod>{};
                    }(); };
                else
                    s.fetchPaymentMethods = [none] { return methodsOf(none); };
                test::startTask(openOrderPaymentPage(nav.get(),
                                           {.tradeNo = QStringLiteral("2026122712345678"),
                                            .couponCode = QStringLiteral("DEMO10"),
                                            .fullPrice = 3000,
                                            .finalPrice = 2700},
                                           s));
                for (int i = 0; i < 5; ++i) {
                    clock.advance(std::chrono::milliseconds(0));
                    QCoreApplication::processEvents();
                }
                auto* page = nav->findChild<OrderPaymentPage*>();
                ASSERT_NE(page, nullptr);
                if (shot == "order-payment" || shot == "order-payment-plan-change" || shot == "order-payment-leave") {
                    page->state()->selectMethod(page->state()->paymentMethods[1]);
                }
                if (shot == "order-payment-plan-change")
                    test::startTask(page->state()->confirmPlanChange());
                if (shot == "order-payment-leave")
                    test::startTask(page->state()->showLeaveConfirmDialog());
                // Past the snack bars.
                clock.advance(std::chrono::milliseconds(5000));
                for (int i = 0; i < 5; ++i)
                    QCoreApplication::processEvents();
                const QString file = corvanta::test::screenshotFile(dir, shot, mode, size);
                EXPECT_TRUE(nav->grab().save(file)) << file.toStdString();
                nav.reset();
                QCoreApplication::processEvents();
            }
        }
    }
    widgets::AnimationController::setJumpToEnd(false);
}

}  // namespace
}  // namespace corvanta::commerce
