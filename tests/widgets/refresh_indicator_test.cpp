// Pull to refresh: wheel and drag past the top by 40, F5, and pulls during a
// run.

#include <gtest/gtest.h>

#include <QListView>
#include <QStringListModel>
#include <QTest>
#include <QWheelEvent>

#include "base/coro.h"
#include "widget_test_support.h"
#include "widgets/progress.h"
#include "widgets/refresh_indicator.h"

namespace corvanta::widgets {
namespace {

// Pulls a list inside a RefreshIndicator by wheel, mouse and F5, and counts how often its callback
// starts. Each run adds a Completion and suspends on it, so a refresh lasts until the test sets
// that entry, and entry n belongs to run n + 1. Events are sent directly to the viewport, which
// lets the checks follow on the next line.
void wheel(QWidget* viewport, int pixels)
{
    QWheelEvent e(QPointF(20, 20), viewport->mapToGlobal(QPointF(20, 20)), QPoint(0, pixels), QPoint(0, pixels * 3),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &e);
}

TEST(RefreshIndicatorTest, APullPastFortyRunsOnceAndPullsDuringARunAreIgnored)
{
    QStringListModel model(QStringList{"a", "b"});
    auto* view = new QListView;
    view->setModel(&model);
    int runs = 0;
    std::vector<base::Completion<void>> pending;
    // Adding a run must not move the vector's elements while a coroutine is waiting on one of
    // them; the three runs here stay within the eight reserved.
    pending.reserve(8);
    RefreshIndicator box(view, [&]() -> QCoro::Task<> {
        ++runs;
        pending.emplace_back();
        auto waiter = pending.back().wait();
        co_await waiter;
    });
    ASSERT_TRUE(test::showWindow(&box, {300, 400}));
    QWidget* vp = view->viewport();

    wheel(vp, 30);  // short of the trigger: the indicator shows the pull only
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(box.indicator()->isVisible());
    // The value is the share of the trigger distance: 30 / 40 = 0.75.
    EXPECT_DOUBLE_EQ(*box.indicator()->value(), 0.75);
    // Wheel steps add up: 30 + 15 = 45 passes 40, though neither step does so alone.
    wheel(vp, 15);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(box.isRefreshing());
    EXPECT_FALSE(box.indicator()->value().has_value());  // turning
    wheel(vp, 100);
    QTest::keyClick(view, Qt::Key_F5);
    EXPECT_EQ(runs, 1);
    pending[0].set({});
    EXPECT_FALSE(box.isRefreshing());
    EXPECT_FALSE(box.indicator()->isVisible());

    // A drag of 50 from the top, then F5.
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(50, 10));
    QTest::mouseMove(vp, QPoint(50, 60));
    // The drag is already 50 long, but a mouse pull starts its run on release, while the wheel
    // pull started as soon as it passed the trigger.
    EXPECT_EQ(runs, 1);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(50, 60));
    EXPECT_EQ(runs, 2);
    pending[1].set({});
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(50, 10));
    QTest::mouseMove(vp, QPoint(50, 30));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(50, 30));
    EXPECT_EQ(runs, 2);  // 20 is not enough
    box.activateWindow();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_F5);
    EXPECT_EQ(runs, 3);
    // Ends the last run while box still exists; pending was declared earlier and so outlives it.
    pending[2].set({});
}

}  // namespace
}  // namespace corvanta::widgets
