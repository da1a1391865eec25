// ScrollToEndBox follows data changes to the end and stops when the user
// scrolls.

#include <gtest/gtest.h>

#include <QListView>
#include <QScrollBar>
#include <QStringListModel>

#include "support/virtual_clock.h"
#include "widget_test_support.h"
#include "widgets/animation_controller.h"
#include "widgets/scroll_to_end_box.h"

namespace corvanta::widgets {
namespace {

using namespace std::chrono_literals;

QStringList lines(int from, int n)
{
    QStringList out;
    for (int i = from; i < from + n; ++i)
        out << QString("line %1").arg(i);
    return out;
}

TEST(ScrollToEndBoxTest, FollowsEachChangeAfterTheFrameAndStopsOnceOnAUserScroll)
{
    corvanta::test::VirtualClock clock;
    QStringListModel model(lines(0, 50));
    QListView view;
    view.setModel(&model);
    ASSERT_TRUE(test::showWindow(&view, {200, 200}));
    auto* follow = new ScrollToEndBox(&view);
    int cancels = 0;
    follow->onCancelToEnd = [&] { ++cancels; };
    QScrollBar* bar = view.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);

    // Rows added: nothing moves before the frame; then the 200 ms ease-out.
    model.insertRows(model.rowCount(), 10);
    EXPECT_EQ(bar->value(), 0);
    clock.advance(1ms);
    ASSERT_TRUE(follow->isScrolling());
    follow->findChild<AnimationController*>()->setCurrentTime(100);
    EXPECT_GT(bar->value(), 0);
    EXPECT_LT(bar->value(), bar->maximum());
    follow->findChild<AnimationController*>()->setCurrentTime(200);
    EXPECT_TRUE(follow->atEnd());
    EXPECT_EQ(cancels, 0);

    // Already at the end: no animation starts.
    AnimationController::setJumpToEnd(true);
    follow->dataChanged();
    clock.advance(1ms);
    EXPECT_FALSE(follow->isScrolling());
    model.insertRows(model.rowCount(), 10);
    clock.advance(1ms);
    EXPECT_TRUE(follow->atEnd());

    // The user scrolls up: one cancel, and the view stays where they put it.
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(follow->enabled());
    const int kept = bar->value();
    model.insertRows(model.rowCount(), 10);
    clock.advance(1ms);
    EXPECT_EQ(bar->value(), kept);
    AnimationController::setJumpToEnd(false);
}

}  // namespace
}  // namespace corvanta::widgets
