// The navigator: typed results, routes completing exactly once, guards,
// nesting, back keys, afterNextFrame and the back-blocking wrapper.

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "base/rx.h"
#include "support/run_task.h"
#include "storage/global_state.h"
#include "storage/state_notifiers.h"
#include "support/virtual_clock.h"
#include "widget_test_support.h"
#include "widgets/animation_controller.h"
#include "widgets/back_block.h"
#include "widgets/navigator.h"
#include "widgets/page_pop_guard.h"
#include "widgets/page_route.h"

namespace corvanta::widgets {
namespace {

using namespace std::chrono_literals;

using test::Outcome;
using test::watch;

// Drives a Navigator through pushes, pops, keys and clicks and checks task results, stack depth
// and page visibility. NavigatorTest gives its cases a navigator that already holds a "home"
// route, so one push makes the depth 2 and popping it leaves 1. watch() turns the task a push
// returns into an object with a done flag and an optional value, which the tests read at each
// stage. The fixture makes animations jump to their end, so the stack can be checked straight
// after a change; the cases outside it build what they need themselves.
Route* labelRoute(const QString& text, PageTransition transition = PageTransition::fade, QString name = {})
{
    return new PageRoute([text] { return new QLabel(text); }, transition, std::move(name));
}

class NavigatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The switch is static and outlives the fixture, so TearDown turns it off again;
        // PageRouteTest needs animations that really run.
        AnimationController::setJumpToEnd(true);
        nav = new Navigator;
        nav->resize(400, 300);
        auto first = nav->push<int>(labelRoute("home"));
        (void)first;
    }
    void TearDown() override
    {
        // nav is null here when a test has already destroyed the navigator; deleting null does
        // nothing.
        delete nav;
        // Tasks still waiting on a route resume only after the navigator's destructor, so they get
        // a turn here before the next test starts.
        QCoreApplication::processEvents();
        AnimationController::setJumpToEnd(false);
    }
    Navigator* nav = nullptr;
};

TEST_F(NavigatorTest, PushCompletesWithTheTypedPopResultOnce)
{
    auto out = watch(nav->push<QString>(labelRoute("detail")));
    EXPECT_EQ(nav->depth(), 2);
    EXPECT_FALSE(out->done);
    // The pointer is used again after the pop, so the test relies on the popped route still being
    // alive at that point.
    Route* top = nav->top();
    nav->pop(QStringLiteral("picked"));
    ASSERT_TRUE(out->done);
    EXPECT_EQ(out->value, QStringLiteral("picked"));
    EXPECT_EQ(nav->depth(), 1);
    top->close(std::any(QStringLiteral("again")));  // second completion does nothing
    EXPECT_EQ(out->value, QStringLiteral("picked"));
}

TEST_F(NavigatorTest, NoneForAPopWithoutResultAWrongTypeAndADestroyedNavigator)
{
    auto plain = watch(nav->push<int>(labelRoute("a")));
    nav->pop();
    ASSERT_TRUE(plain->done);
    EXPECT_EQ(plain->value, std::nullopt);

    auto typed = watch(nav->push<int>(labelRoute("b")));
    // A QString cannot satisfy push<int>, yet the task still completes. The caller gets nullopt,
    // just as for a pop without a result, and cannot tell the two apart.
    nav->pop(QStringLiteral("not an int"));
    ASSERT_TRUE(typed->done);
    EXPECT_EQ(typed->value, std::nullopt);

    auto orphan = watch(nav->push<int>(labelRoute("c")));
    delete nav;
    // Keeps TearDown from deleting the navigator a second time.
    nav = nullptr;
    EXPECT_FALSE(orphan->done);  // resumed after the destructor, not inside it
    ASSERT_TRUE(corvanta::test::processEventsUntil([&] { return orphan->done; }));
    EXPECT_EQ(orphan->value, std::nullopt);
}

TEST_F(NavigatorTest, MaybePopAsksTheGuardAndNeverPopsTheLastRoute)
{
    // The guard captures both locals by reference, so setting allow later changes the answer of
    // the guard already on the stack.
    bool allow = false;
    int asked = 0;
    auto guarded = watch(nav->push<int>(new PageRoute(
        [&] {
            return new PagePopGuard(new QLabel("edit"), [&]() -> QCoro::Task<bool> {
                ++asked;
                co_return allow;
            });
        },
        PageTransition::sharedAxis)));
    EXPECT_FALSE(corvanta::test::runTask(nav->maybePop()));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(nav->depth(), 2);
    allow = true;
    EXPECT_TRUE(corvanta::test::runTask(nav->maybePop()));
    EXPECT_TRUE(guarded->done);
    EXPECT_EQ(nav->depth(), 1);
    // Only the home route is left, so maybePop() resolves to false and the depth stays at 1.
    EXPECT_FALSE(corvanta::test::runTask(nav->maybePop()));
    EXPECT_EQ(nav->depth(), 1);
}

TEST_F(NavigatorTest, NamedRoutesReplaceAndRemoveUntil)
{
    nav->setRouteTable({{"/a", [] { return new QLabel("a"); }}, {"/login", [] { return new QLabel("login"); }}});
    auto a = watch(nav->pushNamed<int>("/a"));
    // The old route's task completes although nobody popped it, and the depth stays at 2 because
    // one route leaves as another enters.
    auto replaced = watch(nav->pushReplacementNamed<int>("/a"));
    EXPECT_TRUE(a->done);
    EXPECT_EQ(nav->depth(), 2);
    // With no stopping condition given, everything beneath the new route goes, home included, so
    // the depth falls from 2 to 1.
    auto login = watch(nav->pushNamedAndRemoveUntil<int>("/login"));
    EXPECT_TRUE(replaced->done);
    EXPECT_EQ(nav->depth(), 1);
    EXPECT_EQ(nav->top()->name(), "/login");
    auto* named = dynamic_cast<PageRoute*>(nav->top());
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->transition(), PageTransition::sharedAxisTransparent);
    EXPECT_FALSE(login->done);
    EXPECT_EQ(nav->routeNamed("/none"), nullptr);
    // The lookup returns null for an unknown name, but the push throws. The exception leaves the
    // call itself; it is not stored in the task, which nobody awaits here.
    EXPECT_THROW(nav->pushNamed<int>("/none"), std::invalid_argument);
}

TEST_F(NavigatorTest, OnlyTheTopOpaquePageIsShownAtRest)
{
    QWidget* home = nav->top()->widget();
    // A child of a hidden window is never visible. Without this call the first check would pass
    // for the wrong reason and the later ones would fail.
    nav->show();
    auto detail = watch(nav->push<int>(labelRoute("detail", PageTransition::sharedAxis)));
    EXPECT_FALSE(home->isVisible());
    EXPECT_TRUE(nav->top()->widget()->isVisible());
    nav->pop();
    EXPECT_TRUE(home->isVisible());
}

TEST_F(NavigatorTest, BackKeysPopTheInnermostNavigatorThatCanPop)
{
    auto* innerHolder = new Navigator;
    auto outerPage = watch(nav->push<int>(new PageRoute([&] { return innerHolder; }, PageTransition::fade)));
    // The inner navigator needs a home route of its own, so that after one pop it is at depth 1
    // and has nothing more to give.
    auto innerHome = innerHolder->push<int>(labelRoute("inner home"));
    auto innerDetail = watch(innerHolder->push<int>(labelRoute("inner detail")));
    ASSERT_TRUE(test::showWindow(nav, {400, 300}));
    QWidget* focus = innerHolder->top()->widget();
    // A QLabel has no focus policy by default, so it gets one before it takes the focus.
    focus->setFocusPolicy(Qt::StrongFocus);
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_Escape);
    // Waits on the task instead of checking right after the key, so the pop may finish in a later
    // turn of the event loop.
    ASSERT_TRUE(corvanta::test::processEventsUntil([&] { return innerDetail->done; }));
    EXPECT_EQ(innerHolder->depth(), 1);
    EXPECT_EQ(nav->depth(), 2);
    // The inner navigator cannot pop any more: Alt+Left goes to the outer one.
    QTest::keyClick(innerHolder->top()->widget(), Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(corvanta::test::processEventsUntil([&] { return outerPage->done; }));
    EXPECT_EQ(nav->depth(), 1);
}

TEST_F(NavigatorTest, MouseBackButtonPops)
{
    auto detail = watch(nav->push<int>(labelRoute("detail")));
    ASSERT_TRUE(test::showWindow(nav, {400, 300}));
    // The click goes to the native window, not to a widget. windowHandle() is null until that
    // window exists, so showWindow() has to come first.
    QTest::mouseClick(nav->windowHandle(), Qt::BackButton, {}, QPoint(50, 50));
    ASSERT_TRUE(corvanta::test::processEventsUntil([&] { return detail->done; }));
}

TEST(PageRouteTest, PaintsSnapshotsAndTakesInputOnlyAtRest)
{
    // The route must be caught while its animation is still running, so jumping to the end is
    // turned off.
    AnimationController::setJumpToEnd(false);
    Navigator nav;
    auto home = nav.push<int>(labelRoute("home"));
    ASSERT_TRUE(test::showWindow(&nav, {400, 300}));
    test::TapBox* box = nullptr;
    auto* route = new PageRoute(
        [&] {
            box = new test::TapBox({100, 100});
            return box;
        },
        PageTransition::sharedAxis);
    auto detail = nav.push<int>(route);
    ASSERT_EQ(route->animation()->status(), AnimationStatus::forward);
    test::clickAt(&nav, {200, 150});
    EXPECT_EQ(box->taps, 0);  // the snapshot layer covers the page
    // Setting the time to the full duration ends the animation at once, without real waiting.
    route->animation()->setCurrentTime(static_cast<int>(routeDurations::page.count()));
    ASSERT_EQ(route->animation()->status(), AnimationStatus::completed);
    test::clickAt(&nav, {200, 150});
    EXPECT_EQ(box->taps, 1);
    EXPECT_FALSE(nav.routes().front()->widget()->isVisible());  // the covered page is hidden at rest
}

TEST(AfterNextFrame, RunsOnTheNextTurnThroughTheScheduler)
{
    // The clock is created before the callback is scheduled, so that advance() controls when it
    // runs. Advancing by 0 ms is enough: the callback waits for a turn, not for time to pass.
    corvanta::test::VirtualClock clock;
    int runs = 0;
    QWidget hidden;
    afterNextFrame([&] { ++runs; });
    EXPECT_EQ(runs, 0);
    clock.advance(0ms);
    EXPECT_EQ(runs, 1);
}

TEST(BackBlockTest, SetsTheFlagOneFrameAfterItAppearsAndClearsItOneFrameAfterItGoes)
{
    corvanta::test::VirtualClock clock;
    auto& gs = storage::globalState();
    auto saved = gs.container;
    // A fresh container starts with the flag unset and keeps this test's changes out of the shared
    // state; the saved one is put back at the end.
    gs.container = std::make_shared<base::rx::Container>();
    auto* block = new BackBlock(new QLabel("busy"));
    EXPECT_FALSE(gs.container->read(storage::backBlockProvider));
    clock.advance(0ms);
    EXPECT_TRUE(gs.container->read(storage::backBlockProvider));
    // The flag outlives the widget by one turn, so the step that clears it runs when the block no
    // longer exists.
    delete block;
    EXPECT_TRUE(gs.container->read(storage::backBlockProvider));
    clock.advance(0ms);
    EXPECT_FALSE(gs.container->read(storage::backBlockProvider));
    gs.container = saved;
}

TEST(HomePageWrapperTest, AKeptPageStaysBuiltAnOtherIsRebuilt)
{
    for (bool keep : {true, false}) {
        int builds = 0;
        QWidget window;
        auto* wrapper = new HomePageWrapper(
            [&] {
                ++builds;
                return new QLabel("page");
            },
            keep, &window);
        ASSERT_TRUE(test::showWindow(&window, {300, 200}));
        // A QPointer becomes null when its widget is deleted, so the check after hide() never
        // touches a dead page. With keep the label survives and builds stays at 1; without it
        // hide() deletes the label and show() builds a second one.
        QPointer<QWidget> first = wrapper->page();
        wrapper->hide();
        EXPECT_EQ(first.isNull(), !keep) << keep;
        wrapper->show();
        EXPECT_NE(wrapper->page(), nullptr);
        EXPECT_EQ(builds, keep ? 1 : 2) << keep;
    }
}

}  // namespace
}  // namespace corvanta::widgets
