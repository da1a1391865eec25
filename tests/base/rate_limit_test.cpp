/*
 * Checks Debouncer, which delays a function until calls with its tag have paused, and Throttler,
 * which runs one function per tag and window. Functions are recorded as they run while a virtual
 * clock is advanced to just before, or exactly onto, a deadline. Pending state is kept per tag, so
 * the tags serve as independent keys.
 */
#include <gtest/gtest.h>

#include "base/rate_limit.h"
#include "support/virtual_clock.h"

using namespace std::chrono_literals;
using namespace corvanta::base;
using corvanta::test::VirtualClock;

namespace {
enum class Tag { save, changeProxy, status, pause, other };
}

TEST(Debouncer, BurstRunsOnceTheDurationAfterTheLastCall)
{
    VirtualClock clock;
    Debouncer<Tag> debouncer;
    int writes = 0;
    for (int i = 0; i < 10; ++i) {
        debouncer.call(Tag::save, [&] { ++writes; });
        clock.advance(100ms);
    }
    // The tenth call came at 900 ms and the clock stands at 1000, so this reaches 1499. The
    // default wait of 600 ms ends at 1500.
    clock.advance(499ms);  // 599 ms after the tenth call
    EXPECT_EQ(writes, 0);
    clock.advance(1ms);
    EXPECT_EQ(writes, 1);
    clock.advance(5s);
    EXPECT_EQ(writes, 1);
}

TEST(Debouncer, LastCallWinsWithinATagAndTagsAreIndependent)
{
    VirtualClock clock;
    Debouncer<Tag> debouncer;
    std::vector<std::string> ran;
    debouncer.call(Tag::changeProxy, [&] { ran.push_back("group A"); });
    clock.advance(300ms);
    debouncer.call(Tag::changeProxy, [&] { ran.push_back("group B"); });
    debouncer.call(Tag::other, [&] { ran.push_back("other"); }, 100ms);
    // The clock goes from 300 to 900 ms. "other" is due at 400 and "group B" at 300 + 600 = 900;
    // "group A" would have run at 600 had it not been replaced.
    clock.advance(600ms);
    EXPECT_EQ(ran, (std::vector<std::string>{"other", "group B"}));
}

TEST(Debouncer, CancelDropsThePendingCallAndAFailureDoesNotStick)
{
    VirtualClock clock;
    Debouncer<Tag> debouncer;
    int runs = 0;
    debouncer.call(Tag::save, [&] { ++runs; });
    EXPECT_TRUE(debouncer.isPending(Tag::save));
    debouncer.cancel(Tag::save);
    EXPECT_FALSE(debouncer.isPending(Tag::save));
    clock.advance(1s);
    EXPECT_EQ(runs, 0);

    debouncer.call(Tag::save, [] { throw std::runtime_error("write failed"); });
    // The exception must stay inside the debouncer: if it came out of the clock, the test would
    // end here.
    clock.advance(600ms);
    debouncer.call(Tag::save, [&] { ++runs; });
    clock.advance(600ms);
    EXPECT_EQ(runs, 1);
}

TEST(Throttler, LeadingEdgeRunsAtOnceAndDropsCallsInsideTheWindow)
{
    VirtualClock clock;
    Throttler<Tag> throttler;
    int runs = 0;
    // The result is true when the call was dropped and false when it was accepted.
    EXPECT_FALSE(throttler.call(Tag::status, [&] { ++runs; }, true, 1s));
    EXPECT_EQ(runs, 1);
    clock.advance(500ms);
    EXPECT_TRUE(throttler.call(Tag::status, [&] { ++runs; }, true, 1s));
    EXPECT_EQ(runs, 1);
    clock.advance(500ms);
    // Exactly one second after the first run the window is over, so the end point belongs to the
    // next window.
    EXPECT_FALSE(throttler.call(Tag::status, [&] { ++runs; }, true, 1s));
    EXPECT_EQ(runs, 2);

    // The window opens only after the function has run: one that throws
    // leaves the tag free for the next call.
    EXPECT_THROW(throttler.call(Tag::pause, [] { throw std::runtime_error("failed"); }, true), std::runtime_error);
    EXPECT_FALSE(throttler.call(Tag::pause, [&] { ++runs; }, true));
    EXPECT_EQ(runs, 3);
}

// With false as the third argument the function waits for the end of the window. Unlike in the
// debouncer, the first call wins: the one at 2 s is dropped and does not move the deadline at 5 s.
TEST(Throttler, TrailingEdgeRunsTheFirstCallAtTheWindowsEndUnlessCancelled)
{
    VirtualClock clock;
    Throttler<Tag> throttler;
    std::vector<int> ran;
    EXPECT_FALSE(throttler.call(Tag::pause, [&] { ran.push_back(1); }, false, 5s));
    clock.advance(2s);
    EXPECT_TRUE(throttler.call(Tag::pause, [&] { ran.push_back(2); }, false, 5s));
    clock.advance(3s);
    EXPECT_EQ(ran, (std::vector<int>{1}));

    EXPECT_FALSE(throttler.call(Tag::pause, [&] { ran.push_back(3); }, false, 5s));
    clock.advance(1s);
    throttler.cancel(Tag::pause);
    clock.advance(10s);
    EXPECT_EQ(ran, (std::vector<int>{1}));
    // Cancelling also frees the tag, so this call is accepted. By default it runs at the trailing
    // edge, within 600 ms.
    EXPECT_FALSE(throttler.call(Tag::pause, [&] { ran.push_back(4); }));
    clock.advance(600ms);
    EXPECT_EQ(ran, (std::vector<int>{1, 4}));
}
