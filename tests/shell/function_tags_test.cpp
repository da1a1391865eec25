/*
 * Pins down the timing of the tagged rate limiters: which tags debounce or throttle, for how long,
 * and whether a call runs at once. In each timing test a virtual clock is made before the limiter,
 * then stepped to just short of a period and over its edge. A debounced burst keeps the last
 * function and runs it after a quiet period. A throttle keeps the first and turns away the rest of
 * its window, call returning true for those.
 */
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "base/enum_traits.h"
#include "shell/function_tags.h"
#include "support/virtual_clock.h"

using namespace std::chrono_literals;
using namespace corvanta;
using corvanta::shell::FunctionTag;
using corvanta::test::VirtualClock;

TEST(FunctionTagTable, PeriodsAndEdgesOfEveryTag)
{
    using shell::RateLimiter;
    // A leading tag runs its function when the window opens, the others when the period ends.
    // updateStatus is the only leading one in the table.
    struct Case {
        FunctionTag tag;
        RateLimiter limiter;
        base::Millis period;
        bool leading;
    };
    const Case cases[] = {
        {FunctionTag::updateConfig, RateLimiter::debounce, 600ms, false},
        {FunctionTag::updateStatus, RateLimiter::throttle, 1s, true},
        {FunctionTag::updateGroups, RateLimiter::debounce, 600ms, false},
        {FunctionTag::applyProfile, RateLimiter::debounce, 600ms, false},
        {FunctionTag::savePreferences, RateLimiter::debounce, 600ms, false},
        {FunctionTag::changeProxy, RateLimiter::debounce, 600ms, false},
        {FunctionTag::handleWill, RateLimiter::debounce, 300ms, false},
        {FunctionTag::updateDelay, RateLimiter::debounce, 5s, false},
        {FunctionTag::autoLaunch, RateLimiter::debounce, 600ms, false},
        {FunctionTag::renderPause, RateLimiter::throttle, 5s, false},
        {FunctionTag::logs, RateLimiter::throttle, 300ms, false},
        {FunctionTag::loadedProvider, RateLimiter::debounce, 5s, false},
    };
    for (const auto& c : cases) {
        const auto& use = shell::functionTagUse(c.tag);
        EXPECT_EQ(use.limiter, c.limiter) << base::enumText(c.tag).toStdString();
        EXPECT_EQ(use.period, c.period) << base::enumText(c.tag).toStdString();
        EXPECT_EQ(use.leading, c.leading) << base::enumText(c.tag).toStdString();
    }
    EXPECT_EQ(base::enumText(FunctionTag::changeProxy), QStringLiteral("FunctionTag.changeProxy"));
}

TEST(TagDebouncer, BurstRunsOnceWithTheLastArgumentsAfterTheTagsPeriod)
{
    VirtualClock clock;
    shell::TagDebouncer debouncer;
    std::vector<int> saved;
    for (int i = 1; i <= 10; ++i) {
        debouncer.call(FunctionTag::savePreferences, [&saved, i] { saved.push_back(i); });
        clock.advance(100ms);
    }
    // The loop already moved 100 ms past the tenth call, so this reaches 599 ms and the next step
    // exactly 600. Each call restarts the wait; otherwise the first function would have run inside
    // the loop.
    clock.advance(499ms);
    EXPECT_TRUE(saved.empty());
    clock.advance(1ms);
    EXPECT_EQ(saved, std::vector<int>{10});

    // updateDelay waits 5 s unless the caller names a period.
    int delays = 0;
    debouncer.call(FunctionTag::updateDelay, [&] { ++delays; });
    clock.advance(4999ms);
    EXPECT_EQ(delays, 0);
    clock.advance(1ms);
    EXPECT_EQ(delays, 1);
    // The period given by the caller replaces the tag's 5 s for this call.
    debouncer.call(FunctionTag::updateDelay, [&] { ++delays; }, 100ms);
    clock.advance(100ms);
    EXPECT_EQ(delays, 2);
}

TEST(TagDebouncer, ChangeProxyInTwoGroupsReachesBoth)
{
    VirtualClock clock;
    shell::TagDebouncer debouncer;
    std::vector<std::pair<QString, QString>> changes;
    auto choose = [&](const QString& group, const QString& proxy) {
        // The group is part of the key, so calls with the same tag but different groups wait
        // separately. The values are captured by copy because the function runs after choose has
        // returned.
        debouncer.call(FunctionTag::changeProxy, group, [&changes, group, proxy] { changes.emplace_back(group, proxy); });
    };
    choose(QStringLiteral("A"), QStringLiteral("a1"));
    clock.advance(200ms);
    choose(QStringLiteral("B"), QStringLiteral("b1"));
    clock.advance(100ms);
    choose(QStringLiteral("A"), QStringLiteral("a2"));  // A's burst: the last pick wins
    clock.advance(1s);
    // B was called at 200 ms and is due at 800. A's second call at 300 ms moves it to 900, so B
    // comes first and a1 is never applied.
    EXPECT_EQ(changes, (std::vector<std::pair<QString, QString>>{{"B", "b1"}, {"A", "a2"}}));
}

TEST(TagDebouncer, CancelAndAThrowingFunctionLeaveTheTagUsable)
{
    VirtualClock clock;
    shell::TagDebouncer debouncer;
    int runs = 0;
    debouncer.call(FunctionTag::applyProfile, [&] { ++runs; });
    EXPECT_TRUE(debouncer.isPending(FunctionTag::applyProfile));
    debouncer.cancel(FunctionTag::applyProfile);
    EXPECT_FALSE(debouncer.isPending(FunctionTag::applyProfile));
    // Well past the 600 ms period, so a function that had survived the cancel would have run by
    // now.
    clock.advance(1s);
    EXPECT_EQ(runs, 0);

    // Thrown when the clock fires the function, not from call. The exception must not reach the
    // test or keep the tag blocked for the next call.
    debouncer.call(FunctionTag::applyProfile, [] { throw std::runtime_error("apply failed"); });
    clock.advance(600ms);
    debouncer.call(FunctionTag::applyProfile, [&] { ++runs; });
    clock.advance(600ms);
    EXPECT_EQ(runs, 1);

    // Cancelling one group leaves the others pending.
    debouncer.call(FunctionTag::changeProxy, QStringLiteral("A"), [&] { runs += 10; });
    debouncer.call(FunctionTag::changeProxy, QStringLiteral("B"), [&] { runs += 100; });
    debouncer.cancel(FunctionTag::changeProxy, QStringLiteral("A"));
    clock.advance(600ms);
    // 1 from before plus 100 from group B; had the cancelled group A run as well, the sum would be
    // 111.
    EXPECT_EQ(runs, 101);
}

TEST(TagThrottler, UpdateStatusIsLeadingAndDropsCallsInsideItsSecond)
{
    VirtualClock clock;
    shell::TagThrottler throttler;
    int runs = 0;
    // False means the call was taken up, and being a leading tag it has run by the time call
    // returns.
    EXPECT_FALSE(throttler.call(FunctionTag::updateStatus, [&] { ++runs; }));
    EXPECT_EQ(runs, 1);
    clock.advance(500ms);
    EXPECT_TRUE(throttler.call(FunctionTag::updateStatus, [&] { ++runs; }));
    EXPECT_EQ(runs, 1);
    clock.advance(500ms);
    // Exactly 1 s after the first call the window is over, so this one runs at once. The dropped
    // call is not made up for: runs goes to 2, not 3.
    EXPECT_FALSE(throttler.call(FunctionTag::updateStatus, [&] { ++runs; }));
    EXPECT_EQ(runs, 2);
}

TEST(TagThrottler, RenderPauseRunsTheFirstRequestAtTheWindowsEndUnlessCancelled)
{
    VirtualClock clock;
    shell::TagThrottler throttler;
    std::vector<int> paused;
    EXPECT_FALSE(throttler.call(FunctionTag::renderPause, [&] { paused.push_back(1); }));
    clock.advance(2s);
    EXPECT_TRUE(throttler.call(FunctionTag::renderPause, [&] { paused.push_back(2); }));
    // 2 s and 2999 ms make 4999 ms since the first request, one short of the 5 s window. The
    // request made at 2 s neither restarts the wait nor replaces the first, so 1 is what runs.
    clock.advance(2999ms);
    EXPECT_TRUE(paused.empty());
    clock.advance(1ms);
    EXPECT_EQ(paused, std::vector<int>{1});

    EXPECT_FALSE(throttler.call(FunctionTag::renderPause, [&] { paused.push_back(3); }));
    clock.advance(1s);
    // Cancelled 1 s into its window, request 3 stays away even after 10 s more, and the tag then
    // accepts request 4 as a new first one.
    throttler.cancel(FunctionTag::renderPause);
    clock.advance(10s);
    EXPECT_EQ(paused, std::vector<int>{1});
    EXPECT_FALSE(throttler.call(FunctionTag::renderPause, [&] { paused.push_back(4); }));
    clock.advance(5s);
    EXPECT_EQ(paused, (std::vector<int>{1, 4}));
}
