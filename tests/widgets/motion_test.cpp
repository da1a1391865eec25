// Motion: the cubic curves and the animation controller, driven with
// setCurrentTime, never by waiting.

#include <QVariantAnimation>
#include <gtest/gtest.h>

#include "support/virtual_clock.h"
#include "widgets/animation_controller.h"
#include "widgets/curves.h"

namespace corvanta::widgets {
namespace {

using namespace std::chrono_literals;

// Checks the curves against known points and the controller's value, status and bookkeeping over
// its runs. Most tests set the time by hand; it counts from the start of the current run, so it
// begins again at 0 after a reverse or a turn. The last test lets a virtual clock fire the
// controller's own frame timer. The registry's pause, resume and jump act on every live controller
// in the process, so a test has to undo them.
TEST(Curves, CubicValues)
{
    struct Case {
        Cubic curve;
        double t, expected;
    };
    // The expected values are rounded to four decimals, hence the tolerance. Control points (0, 0)
    // and (1, 1) make a straight line, so 0.3 must come back as 0.3.
    for (const Case c : {Case{curves::easeOutCubic, 0.0, 0.0}, Case{curves::easeOutCubic, 1.0, 1.0},
                         Case{curves::easeOutCubic, 0.5, 0.6846}, Case{curves::easeInOutCubic, 0.5, 0.5},
                         Case{curves::easeInOutCubic, 0.25, 0.1291}, Case{curves::decelerate, 0.5, 0.8392},
                         Case{Cubic{0, 0, 1, 1}, 0.3, 0.3}})
        EXPECT_NEAR(c.curve(c.t), c.expected, 5e-4) << c.t;
}

TEST(AnimationController, ForwardReverseAndStatus)
{
    AnimationController c(200ms);
    std::vector<AnimationStatus> statuses;
    QObject::connect(&c, &AnimationController::statusChanged, [&](AnimationStatus s) { statuses.push_back(s); });
    EXPECT_EQ(c.status(), AnimationStatus::dismissed);
    c.forward();
    c.setCurrentTime(50);
    EXPECT_DOUBLE_EQ(c.value(), 0.25);
    EXPECT_EQ(c.status(), AnimationStatus::forward);
    // Reverse from where it is: 0.25 back to 0 takes a quarter of the duration.
    c.reverse();
    EXPECT_DOUBLE_EQ(c.value(), 0.25) << "no jump";
    // 25 ms into the reverse run: 0.25 - 25/200 = 0.125. At 50 ms it reaches 0 and the run ends.
    c.setCurrentTime(25);
    EXPECT_DOUBLE_EQ(c.value(), 0.125);
    c.setCurrentTime(50);
    EXPECT_DOUBLE_EQ(c.value(), 0.0);
    EXPECT_EQ(c.status(), AnimationStatus::dismissed);
    EXPECT_EQ(statuses, (std::vector{AnimationStatus::forward, AnimationStatus::reverse, AnimationStatus::dismissed}));

    c.forward();
    c.setCurrentTime(200);
    EXPECT_EQ(c.status(), AnimationStatus::completed);
    EXPECT_DOUBLE_EQ(c.value(), 1.0);
    c.reset();
    EXPECT_EQ(c.status(), AnimationStatus::dismissed);
    EXPECT_DOUBLE_EQ(c.value(), 0.0);
}

TEST(AnimationController, DurationChangeKeepsThePosition)
{
    AnimationController c(100ms);
    c.forward();
    c.setCurrentTime(50);
    c.setDuration(1000ms);
    EXPECT_DOUBLE_EQ(c.value(), 0.5);
    // The time starts afresh at the change: 250 of 1000 ms add 0.25 to the 0.5 already reached.
    c.setCurrentTime(250);
    EXPECT_DOUBLE_EQ(c.value(), 0.75);
}

TEST(AnimationController, RepeatReverseTurnsAtEachEnd)
{
    AnimationController c(100ms);
    c.repeatReverse();
    c.setCurrentTime(100);
    EXPECT_EQ(c.status(), AnimationStatus::reverse) << "turned at 1";
    // The way back is a new leg with its own time: 1 - 40/100 = 0.6.
    c.setCurrentTime(40);
    EXPECT_DOUBLE_EQ(c.value(), 0.6);
    c.stop();
    EXPECT_FALSE(c.isAnimating());
    EXPECT_DOUBLE_EQ(c.value(), 0.6);
}

TEST(AnimationController, RegistryPausesResumesAndJumpsToTheEnd)
{
    // Controllers from elsewhere in the process may be alive, so the counts are compared with this
    // one.
    const int before = AnimationController::liveCount();
    auto a = std::make_unique<AnimationController>(100ms);
    AnimationController b(100ms);
    EXPECT_EQ(AnimationController::liveCount(), before + 2);
    a->forward();
    b.repeatReverse();
    AnimationController::pauseAll();
    EXPECT_TRUE(a->isAnimating()) << "paused, not stopped";
    // A pause stops the clock but not a time set by hand.
    a->setCurrentTime(30);
    EXPECT_DOUBLE_EQ(a->value(), 0.3);
    AnimationController::resumeAll();

    AnimationController::setJumpToEnd(true);
    EXPECT_DOUBLE_EQ(a->value(), 1.0);
    EXPECT_EQ(a->status(), AnimationStatus::completed);
    EXPECT_FALSE(b.isAnimating()) << "a repeating one stops at its end too";
    a->reverse();
    EXPECT_DOUBLE_EQ(a->value(), 0.0) << "a new run lands at once";
    // The switch is shared by the whole process; left on, it would make the runs of later tests
    // end at once.
    AnimationController::setJumpToEnd(false);
    // This is the unique_ptr's reset, which destroys the controller and takes it off the count; it
    // is not the controller's own reset.
    a.reset();
    EXPECT_EQ(AnimationController::liveCount(), before + 1);
}

TEST(AnimationController, AFrameRateStepsItByItsOwnTimerFromTheTimeGoneBy)
{
    corvanta::test::VirtualClock clock;
    AnimationController c(2000ms);
    c.setFrameRate(30);
    int frames = 0;
    QObject::connect(&c, &AnimationController::valueChanged, [&] { ++frames; });
    c.repeatReverse();
    EXPECT_EQ(AnimationController::runningCount(), 1);
    EXPECT_NE(c.findChild<QVariantAnimation*>()->state(), QAbstractAnimation::Running) << "off Qt's shared timer";
    // 30 frames a second give a step of 33 whole milliseconds: the 30th falls at 990 ms and the
    // 31st would come at 1023 ms.
    clock.advance(1000ms);
    EXPECT_EQ(frames, 30) << "a frame each 33 ms";
    EXPECT_DOUBLE_EQ(c.value(), 0.495) << "the 30th frame, at 990 ms";
    c.setHeld(true);
    EXPECT_EQ(AnimationController::runningCount(), 0);
    clock.advance(1000ms);
    EXPECT_DOUBLE_EQ(c.value(), 0.495) << "held where it was";
    c.setHeld(false);
    // From 0.495 the end is 1010 ms away. 30 steps make 990 ms and fall short; 31 make 1023 ms and
    // pass it, so the value has to stop at 1.0 and not at 1.0065.
    clock.advance(1023ms);
    EXPECT_DOUBLE_EQ(c.value(), 1.0);
    EXPECT_EQ(c.status(), AnimationStatus::reverse) << "turned at its end";
    AnimationController::pauseAll();
    // A paused controller does not count as running, so no frames are due until resumeAll.
    EXPECT_EQ(AnimationController::runningCount(), 0);
    AnimationController::resumeAll();
    EXPECT_EQ(AnimationController::runningCount(), 1);
    c.stop();
    // Stopping must also remove the frame timer, or the controller would go on waking up with
    // nothing to animate.
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

}  // namespace
}  // namespace corvanta::widgets
