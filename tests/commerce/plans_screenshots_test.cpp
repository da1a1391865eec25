// The plans page in both themes at both window sizes (and at 600, where the
// list turns to one column): each category, an empty category, loading, the
// list error, and the plan detail page.
// Artefacts to look at, not assertions.

#include <gtest/gtest.h>

#include <QDir>
#include <QHBoxLayout>
#include <QTest>

#include "base/coro.h"
#include "commerce/plans/plans_page.h"
#include "commerce/plans/plans_view.h"
#include "l10n/message_loader.h"
#include "support/scoped_locale.h"
#include "support/screenshot_support.h"
#include "support/virtual_clock.h"
#include "widgets/animation_controller.h"
#include "widgets/navigator.h"
#include "widgets/page_route.h"
#include "widgets/theme_scope.h"

namespace corvanta::commerce {
namespace {

using account::Plan;
using account::PlanRef;

// Builds plan catalogues in memory and saves one picture of the plans list or the plan detail page
// for each state, window size and theme. The coroutines below take the place of the panel's
// replies, so a shot is chosen by which task the service callback returns. A shot puts its page on
// a fresh Navigator, steps the virtual clock so that the page can load and lay itself out, then
// grabs the widget and destroys it before the next one. A test fails on a missing directory, an
// unexposed window or a failed save; the pixels are not compared.
PlanRef shotPlan(std::int64_t id, const char* name, std::optional<std::int64_t> gb, std::optional<std::int64_t> devices,
                 const char* content)
{
    auto p = std::make_shared<Plan>();
    p->id = id;
    p->name = QString::fromUtf8(name);
    p->transferEnable = gb;
    p->deviceLimit = devices;
    if (content)
        p->content = QString::fromUtf8(content);
    return p;
}

// With withOneTime there are six plans; without it plans 4 and 5 drop out and no plan left has a
// one-time or reset price, which is what empties that category. The contents differ on purpose:
// HTML, a JSON feature list, none, and plain text.
std::vector<PlanRef> catalogue(bool withOneTime)
{
    std::vector<PlanRef> plans;
    auto basic = shotPlan(1, "Basic", 100, 3, "<p><strong>100 GB</strong> a month, three devices.</p>");
    // PlanRef gives read access only, so prices are written through a cast. That is defined
    // behaviour because shotPlan created the object as a non-const Plan. Prices count hundredths:
    // 1500 is shown as 15.00.
    std::const_pointer_cast<Plan>(basic)->monthPrice = 1500;
    plans.push_back(basic);
    auto pro = shotPlan(2, "Pro", 500, 5,
                        R"([{"feature":"500 GB a month","support":true},{"feature":"Every region, streaming unlocked and a very long line that has to wrap over more than three lines before it is cut with an ellipsis at the end","support":true},{"feature":"Dedicated line","support":false}])");
    std::const_pointer_cast<Plan>(pro)->quarterPrice = 8500;
    std::const_pointer_cast<Plan>(pro)->yearPrice = 30000;
    plans.push_back(pro);
    auto family = shotPlan(3, "Family", std::nullopt, std::nullopt, nullptr);
    std::const_pointer_cast<Plan>(family)->yearPrice = 45000;
    plans.push_back(family);
    if (withOneTime) {
        auto pack = shotPlan(4, "Traffic pack", 50, 3, "One-time 50 GB, never expires.");
        std::const_pointer_cast<Plan>(pack)->onetimePrice = 2000;
        plans.push_back(pack);
        // The zero allowance here and the absent one of the Family plan are both shown as
        // unlimited.
        auto reset = shotPlan(5, "Traffic reset", 0, std::nullopt, nullptr);
        std::const_pointer_cast<Plan>(reset)->resetPrice = 1000;
        plans.push_back(reset);
    }
    // No price is set, so this plan is listed under the first category but in neither of the other
    // two.
    plans.push_back(shotPlan(6, "Enterprise (ask us)", 2000, 50, "Contact sales for a quote."));
    return plans;
}

QCoro::Task<account::PlanListResponse> answer(std::vector<PlanRef> plans)
{
    co_return account::PlanListResponse{std::move(plans)};
}

QCoro::Task<account::PlanListResponse> never()
{
    // Nothing sets this completion, so the task stays suspended and the page keeps loading. It
    // lives in the coroutine frame and therefore exists for as long as the suspended task does.
    base::Completion<void> never;
    auto waiter = never.wait();
    co_await waiter;
    co_return account::PlanListResponse{};
}

// The co_return after the throw is never reached, but it makes this function a coroutine. Without
// it the exception would leave the call itself instead of arriving where the task is awaited.
QCoro::Task<account::PlanListResponse> failing()
{
    throw std::runtime_error("connection refused");
    co_return account::PlanListResponse{};
}

QCoro::Task<account::SubscribeInfo> noSubscription()
{
    throw std::runtime_error("no subscription");
    co_return account::SubscribeInfo{};
}

TEST(Screenshots, PlansPage)
{
    test::VirtualClock clock;
    // A static setting shared by every test in the process, hence the reset at the end.
    widgets::AnimationController::setJumpToEnd(true);
    const QString dir = QStringLiteral(CORVANTA_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    const char* shots[] = {"plans-all", "plans-periodic", "plans-one-time", "plans-empty-category",
                           "plans-loading", "plans-error", "plan-detail"};
    for (const char* name : shots) {
        const QString shot = QLatin1String(name);
        // 600 as well: the one-column layout is for windows up to 600 wide.
        for (const QSize size : {QSize(600, 580), QSize(680, 580), QSize(1200, 800)}) {
            for (core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
                auto nav = std::make_unique<widgets::Navigator>();
                auto* scope = new widgets::ThemeScope(nav.get());
                scope->setMode(mode);
                nav->resize(size);
                nav->show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(nav.get()));

                PlansServices s;
                const bool empty = shot == "plans-empty-category";
                // The three helpers return the same task type, which lets the lambda deduce one
                // return type from its three branches. The captures are copies, so the callback
                // depends on no loop variable.
                s.getPlans = [shot, empty] {
                    if (shot == "plans-loading")
                        return never();
                    if (shot == "plans-error")
                        return failing();
                    return answer(catalogue(!empty));
                };
                // Stays null for the plan-detail shot, which skips the tab changes further down.
                PlansView* view = nullptr;
                // Nobody needs the route's result, so the push is detached. The builder refers to
                // locals of this pass, which outlive the navigator because it is reset at the end
                // of the body.
                base::detach(nav->push<int>(new widgets::PageRoute(
                    [&]() -> QWidget* {
                        if (shot == "plan-detail") {
                            PlanPurchaseServices p;
                            p.getSubscribeInfo = [] { return noSubscription(); };
                            p.clientConfig = [] { return std::shared_ptr<const account::ClientConfig>(); };
                            account::PurchasePlan plan;
                            plan.id = 2;
                            plan.name = QStringLiteral("Pro");
                            plan.transferEnable = 500;
                            plan.deviceLimit = 5;
                            plan.monthPrice = 3000;
                            plan.quarterPrice = 8500;
                            plan.yearPrice = 30000;
                            return new PlansPage(plan, std::nullopt, p);
                        }
                        view = new PlansView(s);
                        return view;
                    },
                    widgets::PageTransition::fade)));
                // The predicate is never true, so all five steps run; they give the view time to
                // come up before its tab is changed.
                test::until(clock, [] { return false; }, 5);
                if (view && (shot == "plans-periodic"))
                    view->state()->onPlanTabChanged(1);
                // Both shots open tab 2. What differs is the catalogue: the empty one was built
                // without plans 4 and 5.
                if (view && (shot == "plans-one-time" || empty))
                    view->state()->onPlanTabChanged(2);
                test::until(clock, [] { return false; }, 30);
                const QString file = test::screenshotFile(dir, shot, mode, size);
                EXPECT_TRUE(nav->grab().save(file)) << file.toStdString();
                // Destroyed here and followed by a round of events, so that whatever the teardown
                // posted is handled before the next window opens.
                nav.reset();
                QCoreApplication::processEvents();
            }
        }
    }
    widgets::AnimationController::setJumpToEnd(false);
}

// The catalogue in the languages with the longest texts, beside a stand-in
// for the navigation rail as in the app: a window of 680 gives the page 584.
TEST(Screenshots, PlansBesideTheRailInJapaneseAndRussian)
{
    test::VirtualClock clock;
    widgets::AnimationController::setJumpToEnd(true);
    const QString dir = QStringLiteral(CORVANTA_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    for (const char* tag : {"ja", "ru"}) {
        // Set before any widget of this language is created, and put back when the pass over the
        // tag ends.
        const test::ScopedLocale locale(QString::fromLatin1(tag));
        for (const QSize size : {QSize(680, 580), QSize(1200, 800)}) {
            for (core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
                auto window = std::make_unique<QWidget>();
                auto* scope = new widgets::ThemeScope(window.get());
                scope->setMode(mode);
                auto* row = new QHBoxLayout(window.get());
                row->setContentsMargins(0, 0, 0, 0);
                row->setSpacing(0);
                auto* rail = new QWidget;
                rail->setFixedWidth(96);
                row->addWidget(rail);
                auto* nav = new widgets::Navigator;
                // The stretch gives the navigator all the width the fixed rail leaves: 1104 of
                // 1200 in the larger window.
                row->addWidget(nav, 1);
                window->resize(size);
                window->show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
                PlansServices s;
                s.getPlans = [] { return answer(catalogue(true)); };
                base::detach(nav->push<int>(
                    new widgets::PageRoute([&]() -> QWidget* { return new PlansView(s); }, widgets::PageTransition::fade)));
                test::until(clock, [] { return false; }, 30);
                const QString name = QStringLiteral("plans-beside-rail-%1").arg(QLatin1String(tag));
                const QString file = test::screenshotFile(dir, name, mode, size);
                // The whole window is grabbed, not just the navigator, so the empty rail strip
                // shows in the picture.
                EXPECT_TRUE(window->grab().save(file)) << file.toStdString();
                window.reset();
                QCoreApplication::processEvents();
            }
        }
    }
    widgets::AnimationController::setJumpToEnd(false);
}

}  // namespace
}  // namespace corvanta::commerce
