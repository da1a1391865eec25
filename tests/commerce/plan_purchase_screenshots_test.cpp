// The plan purchase page in both themes at both window sizes: no coupon, a
// coupon applied, the reset entry checking, a plan without prices.
// Artefacts to look at, not assertions.

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QTest>

#include "base/coro.h"
#include "commerce/plan_purchase_page.h"
#include "support/screenshot_support.h"
#include "support/virtual_clock.h"
#include "widgets/animation_controller.h"
#include "widgets/navigator.h"
#include "widgets/page_route.h"
#include "widgets/text_field.h"
#include "widgets/theme_scope.h"

namespace corvanta::commerce {
namespace {

using account::PurchasePlan;
using account::SubscribeInfo;

// The completion lives in the coroutine's own frame and nothing sets it, so the task stays
// suspended. To the page the subscription remains unknown, which keeps the reset entry in its
// checking state for the picture.
QCoro::Task<SubscribeInfo> neverAnswers()
{
    base::Completion<void> never;
    auto waiter = never.wait();
    co_await waiter;
    co_return SubscribeInfo{};
}

QCoro::Task<SubscribeInfo> failingSubscribeInfo()
{
    // Thrown inside a coroutine, so the error is kept in the task and surfaces where the caller
    // awaits it. The co_return after it is what makes this function a coroutine; without it the
    // call itself would throw.
    throw std::runtime_error("no subscription");
    co_return SubscribeInfo{};
}

QCoro::Task<base::Json> couponAnswer()
{
    // A percentage coupon: 15 off the monthly 1999 leaves 1699.15, shown as ¥16.99.
    co_return base::Json{{"code", "SPRING15"}, {"name", "Spring sale"}, {"type", 2}, {"value", 15}};
}

QCoro::Task<QString> noOrder()
{
    co_return QString();
}

// Prices are in hundredths of the currency unit. Five periods are set and the others stay empty,
// so the page lists five tiles; the quarter, 2999 over three months, reads ¥10.00 a month.
PurchasePlan fullPlan()
{
    PurchasePlan p;
    p.id = 2;
    p.name = QStringLiteral("Pro");
    p.transferEnable = 500;
    p.deviceLimit = 5;
    p.renew = 1;
    p.monthPrice = 1999;
    p.quarterPrice = 2999;
    p.halfYearPrice = 16000;
    p.yearPrice = 30000;
    p.onetimePrice = 50000;
    return p;
}

TEST(Screenshots, PlanPurchasePage)
{
    test::VirtualClock clock;
    // Animations land on their final frame at once, so no picture catches a half-finished
    // transition.
    widgets::AnimationController::setJumpToEnd(true);
    const QString dir = QStringLiteral(CORVANTA_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    for (const char* name : {"plan-purchase", "plan-purchase-coupon", "plan-purchase-reset-checking",
                             "plan-purchase-no-prices"}) {
        const QString shot = QLatin1String(name);
        // Four names, two sizes and two themes make sixteen pictures, each from a page built from
        // scratch.
        for (const QSize size : {QSize(680, 580), QSize(1200, 800)}) {
            for (core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
                // Declared before the navigator because the services keep a raw pointer to it: the
                // container has to outlive the page.
                base::rx::Container container;
                auto nav = std::make_unique<widgets::Navigator>();
                auto* scope = new widgets::ThemeScope(nav.get());
                scope->setMode(mode);
                nav->resize(size);
                nav->show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(nav.get()));

                PurchasePlan plan = fullPlan();
                std::optional<bool> reset;
                // A reset price with the subscription still unknown gives the loading entry, and
                // reset = true makes it the preselected one.
                if (shot == "plan-purchase-reset-checking") {
                    plan = PurchasePlan{};
                    plan.id = 1;
                    plan.name = QStringLiteral("Basic");
                    plan.transferEnable = 100;
                    plan.renew = 1;
                    plan.monthPrice = 1500;
                    plan.quarterPrice = 4200;
                    plan.resetPrice = 500;
                    reset = true;
                } else if (shot == "plan-purchase-no-prices") {
                    // An array is not a plan object, so the parser returns its placeholder plan,
                    // which has a name but no prices.
                    plan = account::purchasePlanFromJson(base::Json::array());
                }
                auto config = std::make_shared<account::ClientConfig>();
                config->renewalTrafficNotice = 1;
                PlanPurchaseServices s;
                s.container = &container;
                s.clientConfig = [config] { return config; };
                s.checkCoupon = [](QString, std::int64_t) { return couponAnswer(); };
                s.saveOrder = [](std::int64_t, QString, std::optional<QString>) { return noOrder(); };
                const bool hold = shot == "plan-purchase-reset-checking";
                // The other shots get a failed fetch. None of their plans has a reset price, so no
                // entry on them depends on the answer.
                s.getSubscribeInfo = [hold] { return hold ? neverAnswers() : failingSubscribeInfo(); };
                PlanPurchasePage* page = nullptr;
                // Detached so that the loop can go on while the route is open. The builder
                // captures this iteration's locals by reference and fills in page when it runs.
                base::detach(nav->push<int>(new widgets::PageRoute(
                    [&] {
                        page = new PlanPurchasePage(plan, reset, s);
                        return page;
                    },
                    widgets::PageTransition::fade)));
                // Advancing by zero runs what is already due without moving time. Several rounds
                // are made because one step may queue the next.
                for (int i = 0; i < 5; ++i) {
                    clock.advance(std::chrono::milliseconds(0));
                    QCoreApplication::processEvents();
                }
                ASSERT_NE(page, nullptr);
                if (shot == "plan-purchase-coupon") {
                    page->couponField()->setText(QStringLiteral("SPRING15"));
                    // Calls the state directly, without a click; the answer is ready at once, so
                    // the rounds below are enough to show it.
                    base::detach(page->state()->applyCouponCode());
                }
                // Five virtual seconds let timed work finish before the grab, at no real waiting
                // time.
                clock.advance(std::chrono::milliseconds(5000));
                for (int i = 0; i < 5; ++i)
                    QCoreApplication::processEvents();
                const QString file = corvanta::test::screenshotFile(dir, shot, mode, size);
                // EXPECT and not ASSERT: one file that can't be written leaves the remaining
                // pictures to be made.
                EXPECT_TRUE(nav->grab().save(file)) << file.toStdString();
                // Destroys the page while the container its services point to still exists.
                nav.reset();
                QCoreApplication::processEvents();
            }
        }
    }
    // The switch is static and would otherwise carry over into later tests of the same process.
    widgets::AnimationController::setJumpToEnd(false);
}

}  // namespace
}  // namespace corvanta::commerce
