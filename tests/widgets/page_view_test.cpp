// The page view under swipes: off unless asked for, the row follows a
// sideways drag, and up-and-down moves stay with the page.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "support/swipe_events.h"
#include "widget_test_support.h"
#include "widgets/animation_controller.h"
#include "widgets/page_view.h"

namespace corvanta::widgets {
namespace {

// Sends mouse drags, wheel moves and trackpad swipes to a row of three pages and reads back the
// current index, the position and the swipedTo signal. The view is 300 pixels wide, so a drag of
// 200 covers two thirds of a page. Jumping to the end is a static setting of AnimationController:
// the constructor turns it on so that a swipe has settled by the next line, and the destructor
// turns it off for the tests that follow. The constructor checks with EXPECT_TRUE because a fatal
// assertion cannot be used in a constructor.
class PageViewSwipe : public ::testing::Test {
protected:
    PageViewSwipe()
    {
        AnimationController::setJumpToEnd(true);
        for (int i = 0; i < 3; ++i)
            view.addPage(new QWidget);
        EXPECT_TRUE(test::showWindow(&view, {300, 200}));
    }
    ~PageViewSwipe() override { AnimationController::setJumpToEnd(false); }

    PageView view;
};

TEST_F(PageViewSwipe, OnlyWhenAskedFor)
{
    corvanta::test::dragBy(view.page(0), {250, 50}, -200);
    EXPECT_EQ(view.currentIndex(), 0);
    view.setSwipeEnabled(true);
    corvanta::test::dragBy(view.page(0), {250, 50}, -200);
    EXPECT_EQ(view.currentIndex(), 1);
    view.setSwipeEnabled(false);
    // Page 2 still lies ahead, so staying on 1 shows that the swipe was refused, not that the row
    // had ended.
    corvanta::test::dragBy(view.page(1), {250, 50}, -200);
    EXPECT_EQ(view.currentIndex(), 1);
}

TEST_F(PageViewSwipe, TheRowFollowsTheDragAndSettlesOnTheNearerPage)
{
    view.setSwipeEnabled(true);
    QSignalSpy swiped(&view, &PageView::swipedTo);
    // 90 of 300 pixels gives the position 0.3. The drag is still held until the release at x =
    // 160, which is 250 - 90; being under half a page, it falls back to 0.
    corvanta::test::dragBy(view.page(0), {250, 50}, -90, 6, true);
    EXPECT_TRUE(view.isSwiping());
    EXPECT_DOUBLE_EQ(view.position(), 0.3);
    EXPECT_TRUE(view.page(1)->isVisible()) << "the next page shows beside it";
    QTest::mouseRelease(view.page(0), Qt::LeftButton, {}, QPoint(160, 50));
    EXPECT_DOUBLE_EQ(view.position(), 0);
    EXPECT_EQ(swiped.count(), 0) << "back where it was";

    // Up and down is the page's own scroll.
    QTest::mousePress(view.page(0), Qt::LeftButton, {}, QPoint(150, 20));
    // From (150, 20) to (190, 120) is 40 across and 100 down, so the larger part decides although
    // the sideways part is not zero.
    QMouseEvent down(QEvent::MouseMove, QPointF(190, 120), view.page(0)->mapToGlobal(QPointF(190, 120)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.page(0), &down);
    EXPECT_FALSE(view.isSwiping());
    QTest::mouseRelease(view.page(0), Qt::LeftButton, {}, QPoint(190, 120));
    corvanta::test::sendWheel(view.page(0), {150, 50}, {10, -40}, Qt::NoScrollPhase);
    EXPECT_FALSE(view.isSwiping());

    corvanta::test::trackpadSwipe(view.page(0), {150, 50}, {-100, -100});
    EXPECT_EQ(view.currentIndex(), 1);
    // The spy has listened since the first drag, so a count of 1 also shows that the vertical
    // moves sent no signal.
    ASSERT_EQ(swiped.count(), 1);
    EXPECT_EQ(swiped[0][0].toInt(), 1);
}

}  // namespace
}  // namespace corvanta::widgets
