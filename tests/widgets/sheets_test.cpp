// The bottom sheet's height limit, its dismissal by barrier and drag, and the
// snack bar's life.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include "support/virtual_clock.h"
#include "widget_test_support.h"
#include "widgets/animation_controller.h"
#include "widgets/bottom_sheet.h"
#include "widgets/page_route.h"

namespace corvanta::widgets {
namespace {

using namespace std::chrono_literals;

// Opens modal sheets and snack bars on a Navigator and checks where they sit and what makes them
// go away. The sheet tests await showModalSheet in a small coroutine that sets a flag, so the flag
// tells when the sheet has been dismissed. The snack bar tests move a virtual clock and then flush
// deferred deletes, because a QPointer turns null only once its widget is really destroyed. This
// widget asks for a height of 700, which is more than the normal sheet limit in the 800 high
// window.
struct Tall : QWidget {
    QSize sizeHint() const override { return {300, 700}; }
};

// Gives each test a shown Navigator with a home page under the sheets. SetUp is used because its
// fatal assertion needs a function returning void. TearDown deletes the navigator and lets pending
// events run before animations go back to normal.
class SheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AnimationController::setJumpToEnd(true);
        nav = new Navigator;
        auto home = nav->push<int>(new PageRoute([] { return new QLabel("home"); }, PageTransition::fade));
        ASSERT_TRUE(test::showWindow(nav, {1000, 800}));
    }
    void TearDown() override
    {
        delete nav;
        QCoreApplication::processEvents();
        AnimationController::setJumpToEnd(false);
    }
    Navigator* nav = nullptr;
};

TEST_F(SheetTest, StopsAtNineSixteenthsUnlessScrollControlled)
{
    for (bool scroll : {false, true}) {
        bool done = false;
        // The values come in as parameters, not captures: the lambda object is gone after this
        // statement, while parameters live in the coroutine's frame until it ends.
        auto task = [](Navigator* n, bool s, bool* d) -> QCoro::Task<> {
            SheetOptions options;
            options.scrollControlled = s;
            auto t = showModalSheet<int>(n, [] { return new Tall; }, options);
            co_await t;
            *d = true;
        }(nav, scroll, &done);
        auto* sheet = dynamic_cast<BottomSheetRoute*>(nav->top());
        ASSERT_NE(sheet, nullptr);
        // The limit is 800 * 9 / 16 = 450. With scrollControlled set, the content gets its full
        // 700.
        EXPECT_EQ(sheet->content()->height(), scroll ? 700 : 450) << scroll;
        // QRect::bottom is the last row inside the rectangle, so 799 means flush with the window's
        // lower edge.
        EXPECT_EQ(sheet->content()->geometry().bottom(), 799) << scroll;
        EXPECT_EQ(sheet->content()->width(), sheetMetrics::maxWidth);
        // Even the taller sheet starts at y = 800 - 700 = 100, so a click at (4, 4) lands on the
        // barrier.
        test::clickAt(nav, {4, 4});
        EXPECT_TRUE(done) << scroll;
    }
}

TEST_F(SheetTest, ADragPastHalfDismissesAShorterOneSnapsBack)
{
    bool done = false;
    auto task = [](Navigator* n, bool* d) -> QCoro::Task<> {
        SheetOptions options;
        options.showDragHandle = true;
        auto t = showModalSheet<int>(n, [] { return new Tall; }, options);
        co_await t;
        *d = true;
    }(nav, &done);
    auto* sheet = dynamic_cast<BottomSheetRoute*>(nav->top());
    ASSERT_NE(sheet, nullptr);
    const int top = sheet->content()->y();
    // With a limit of 450, half the sheet is about 225 pixels: 100 falls short of it and 300 goes
    // past. The content follows the drag directly, and endDrag makes the decision.
    sheet->dragBy(100);
    EXPECT_EQ(sheet->content()->y(), top + 100);
    sheet->endDrag();
    EXPECT_EQ(sheet->content()->y(), top);
    EXPECT_FALSE(done);
    sheet->dragBy(300);
    sheet->endDrag();
    EXPECT_TRUE(done);
}

TEST(SnackBarTest, ShownAtTheBottomForItsDurationAndReplacedByTheNext)
{
    corvanta::test::VirtualClock clock;
    Navigator nav;
    nav.resize(400, 700);
    QPointer<QWidget> first = showSnackBar(&nav, "Checking", 1500ms);
    ASSERT_TRUE(first);
    // The last row of a bar that ends 16 pixels above the edge: 700 - 16 - 1 = 683.
    EXPECT_EQ(first->geometry().bottom(), 700 - 1 - 16);
    clock.advance(1499ms);
    // Flushed here too, so that a bar dismissed a millisecond early would already be gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first);
    clock.advance(1ms);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);

    QPointer<QWidget> a = showSnackBar(&nav, "a", 4000ms);
    QPointer<QWidget> b = showSnackBar(&nav, "b", 4000ms);
    // The clock has not moved, so a goes because b was shown and not because its 4000 ms ran out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(a);
    EXPECT_TRUE(b);
}


TEST(SnackBarTest, FixedAcrossTheEdgeAndAnActionThatRunsAndDismisses)
{
    corvanta::test::VirtualClock clock;
    Navigator nav;
    nav.resize(400, 700);
    SnackBarOptions fixed;
    fixed.floating = false;
    fixed.backgroundColor = QColor(Qt::red);
    QPointer<QWidget> bar = showSnackBar(&nav, "Saved", 1500ms, fixed);
    ASSERT_TRUE(bar);
    // A fixed bar spans all 400 pixels and touches the lower edge, whereas the floating one below
    // is 400 - 32 = 368 wide.
    EXPECT_EQ(bar->geometry(), QRect(0, 700 - bar->height(), 400, bar->height()));

    int runs = 0;
    SnackBarOptions withAction;
    withAction.actionLabel = "Undo";
    withAction.onAction = [&] { ++runs; };
    QPointer<QWidget> undo = showSnackBar(&nav, "Deleted", 4000ms, withAction);
    auto* button = undo->findChild<QAbstractButton*>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(undo->width(), 400 - 32);
    // The button belongs to the bar and must not be used after the flush that follows.
    button->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(undo);
}

}  // namespace
}  // namespace corvanta::widgets
