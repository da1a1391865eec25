/*
 * Checks timers armed through the global scheduler(). While a VirtualClock exists it drives that
 * scheduler, and time moves just when a test calls advance. The last test creates no clock and
 * waits on the real event loop. A one-shot timer still fires if its handle is thrown away, so
 * handles are kept just where a test cancels.
 */
#include <gtest/gtest.h>

#include "base/scheduler.h"
#include "support/run_task.h"
#include "support/virtual_clock.h"

using namespace std::chrono_literals;
using corvanta::base::Millis;
using corvanta::base::scheduler;
using corvanta::test::VirtualClock;

TEST(VirtualClock, RunsDueTimersInOrderIncludingOnesArmedByCallbacks)
{
    VirtualClock clock;
    std::vector<std::string> ran;
    scheduler().singleShot(300ms, [&] { ran.push_back("b@300"); });
    // Timers armed in a callback count from that callback's due time, so 50ms falls at 150 and
    // still runs within the same advance, ahead of those at 300. The other falls at 600 and stays
    // pending.
    scheduler().singleShot(100ms, [&] {
        ran.push_back("a@100");
        scheduler().singleShot(50ms, [&] { ran.push_back("c@150"); });
        scheduler().singleShot(500ms, [&] { ran.push_back("late@600"); });
    });
    // Due together with the first timer but armed after it, so it runs second.
    scheduler().singleShot(300ms, [&] { ran.push_back("d@300"); });

    clock.advance(300ms);
    EXPECT_EQ(ran, (std::vector<std::string>{"a@100", "c@150", "b@300", "d@300"}));
    EXPECT_EQ(clock.pendingTimers(), 1u);
    clock.advance(300ms);
    EXPECT_EQ(ran.back(), "late@600");
}

TEST(VirtualClock, CallbacksSeeTheirOwnTimeAndCancelledTimersNeverRun)
{
    VirtualClock clock;
    const auto start = clock.nowMs();
    std::int64_t seenAt = 0;
    bool cancelledRan = false;
    // The clock reads 250 in the callback although the single advance goes on to 1000.
    scheduler().singleShot(250ms, [&] { seenAt = clock.nowMs() - start; });
    auto handle = scheduler().singleShot(100ms, [&] { cancelledRan = true; });
    EXPECT_TRUE(handle.isActive());
    handle.cancel();
    handle.cancel();
    EXPECT_FALSE(handle.isActive());

    clock.advance(1s);
    EXPECT_EQ(seenAt, 250);
    EXPECT_FALSE(cancelledRan);
    EXPECT_EQ(clock.nowMs() - start, 1000);
}

TEST(VirtualClock, PeriodicTimerRepeatsUntilCancelledFromItsOwnCallback)
{
    VirtualClock clock;
    int ticks = 0;
    // Declared before the timer is armed so the callback can refer to it. The third tick cancels
    // at 3s, and the other seven seconds add none.
    corvanta::base::TimerHandle handle;
    handle = scheduler().periodic(1s, [&] {
        if (++ticks == 3)
            handle.cancel();
    });
    clock.advance(10s);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST(VirtualClock, SleepForResumesAfterTheDelay)
{
    VirtualClock clock;
    bool woke = false;
    // The flag is a parameter and not a capture, because the lambda object is gone before the
    // coroutine resumes.
    auto task = [](bool& flag) -> QCoro::Task<> {
        co_await corvanta::base::sleepFor(500ms);
        flag = true;
    }(woke);
    clock.advance(499ms);
    EXPECT_FALSE(woke);
    clock.advance(1ms);
    EXPECT_TRUE(woke);
}

TEST(VirtualClock, ThrowingCallbackDoesNotStopLaterTimers)
{
    VirtualClock clock;
    bool later = false;
    // The exception does not leave advance, which goes on to the timer at 20ms.
    scheduler().singleShot(10ms, [] { throw std::runtime_error("boom"); });
    scheduler().singleShot(20ms, [&] { later = true; });
    clock.advance(30ms);
    EXPECT_TRUE(later);
}

TEST(QtScheduler, FiresOnTheEventLoopAndHonoursCancel)
{
    int fired = 0;
    bool cancelledRan = false;
    scheduler().singleShot(0ms, [&] { ++fired; });
    auto cancelled = scheduler().singleShot(0ms, [&] { cancelledRan = true; });
    cancelled.cancel();
    // Keeps the event loop running long enough for both zero-delay timers to have fired, so an
    // uncancelled one would show.
    corvanta::test::runTask(corvanta::base::sleepFor(20ms));
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(cancelledRan);
}
