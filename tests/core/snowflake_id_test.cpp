/*
 * Checks that generated ids keep rising and carry the time and a sequence number in fixed bit
 * positions. Most tests give a generator of their own a hand-set clock, then step it forward, hold
 * it still or move it back between calls and compare exact ids. The last one uses the process-wide
 * generator, whose state outlives the test, so it compares order instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "base/scheduler.h"
#include "core/snowflake_id.h"
#include "support/virtual_clock.h"

using namespace corvanta;
using namespace std::chrono_literals;

namespace {
// Time stands still until a test sets it, and it can be set backwards. Tests set it before the
// first id is asked for.
class SetClock final : public base::Clock {
public:
    base::TimePoint now() const override { return now_; }
    void setMs(std::int64_t ms) { now_ = base::TimePoint(std::chrono::milliseconds(ms)); }
    void setUs(std::int64_t us) { now_ = base::TimePoint(std::chrono::microseconds(us)); }

private:
    base::TimePoint now_;
};

constexpr std::int64_t epoch = core::snowflakeEpochMs;

// Milliseconds sit above bit 22, 4096 sets bit 12, and the sequence has the 12 bits below, so it
// must stay within 0 to 4095. For example, idOf(5, 0) is 5 × 4194304 + 4096 = 20975616.
constexpr std::int64_t idOf(std::int64_t msSinceEpoch, std::int64_t sequence)
{
    return (msSinceEpoch << 22) | 4096 | sequence;
}
}  // namespace

TEST(SnowflakeId, LayoutAndSequenceWithinAMillisecond)
{
    SetClock clock;
    core::SnowflakeGenerator generator(&clock);
    clock.setMs(epoch);
    EXPECT_EQ(generator.next(), 4096);
    EXPECT_EQ(generator.next(), 4097);
    clock.setUs(epoch * 1000 + 999);  // still the same millisecond
    EXPECT_EQ(generator.next(), 4098);
    clock.setMs(epoch + 5);
    EXPECT_EQ(generator.next(), idOf(5, 0));
}

TEST(SnowflakeId, SequenceOverflowMovesToTheNextMillisecond)
{
    SetClock clock;
    core::SnowflakeGenerator generator(&clock);
    clock.setMs(epoch + 10);
    for (int i = 0; i < 4096; ++i)
        EXPECT_EQ(generator.next(), idOf(10, i));
    // The 4097th id of the millisecond neither waits nor repeats.
    EXPECT_EQ(generator.next(), idOf(11, 0));
    EXPECT_EQ(generator.next(), idOf(11, 1));
    // The clock now reaches the millisecond that was borrowed for the overflow. Its sequence
    // numbers 0 and 1 are used up, so starting again at 0 would repeat an id.
    clock.setMs(epoch + 11);
    EXPECT_EQ(generator.next(), idOf(11, 2));
    clock.setMs(epoch + 12);
    EXPECT_EQ(generator.next(), idOf(12, 0));
}

TEST(SnowflakeId, ClockMovedBackKeepsIdsIncreasing)
{
    SetClock clock;
    core::SnowflakeGenerator generator(&clock);
    clock.setMs(epoch + 100);
    EXPECT_EQ(generator.next(), idOf(100, 0));
    clock.setMs(epoch + 40);
    EXPECT_EQ(generator.next(), idOf(100, 1));
    EXPECT_EQ(generator.next(), idOf(100, 2));

    // Overflow while the clock is still behind: run ahead by one millisecond.
    for (int i = 3; i < 4096; ++i)
        generator.next();
    EXPECT_EQ(generator.next(), idOf(101, 0));

    clock.setMs(epoch + 101);
    EXPECT_EQ(generator.next(), idOf(101, 1));
    clock.setMs(epoch + 150);
    EXPECT_EQ(generator.next(), idOf(150, 0));
}

TEST(SnowflakeId, ProcessGeneratorReadsTheCurrentScheduler)
{
    // Far ahead of any time an earlier call may have read (a real clock, or
    // this test in an earlier repetition within the same process).
    const std::int64_t lastSeen = epoch + (core::snowflakeId() >> 22);
    // Fifty years of 365 days are about 1.58 × 10^12 ms, below 2^41, so after the shift by 22 bits
    // the id still fits a positive 64-bit integer.
    const std::int64_t start = std::max<std::int64_t>(epoch + 50LL * 365 * 86'400'000, lastSeen + 1000);
    test::VirtualClock clock{base::TimePoint(std::chrono::milliseconds(start))};
    const std::int64_t first = core::snowflakeId();
    const std::int64_t second = core::snowflakeId();
    clock.advance(1ms);
    const std::int64_t third = core::snowflakeId();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    // The new millisecond starts its sequence at 0; the mask covers those 12 bits and leaves out
    // bit 12.
    EXPECT_EQ(third & 4095, 0);
}
