#include "core/snowflake_id.h"

#include <algorithm>
#include <chrono>

#include "base/scheduler.h"

namespace corvanta::core {

namespace {
constexpr int timestampShift = 22;
constexpr std::int64_t generatorBits = std::int64_t{1} << 12;
constexpr std::int64_t sequenceMask = 4095;
}  // namespace

std::int64_t SnowflakeGenerator::nowMs() const
{
    const base::Clock& clock = clock_ ? *clock_ : base::scheduler();
    const auto us = std::chrono::time_point_cast<std::chrono::microseconds>(clock.now());
    return std::chrono::floor<std::chrono::milliseconds>(us).time_since_epoch().count();
}

std::int64_t SnowflakeGenerator::next()
{
    // A clock set back keeps counting on the last time stamp.
    std::int64_t now = std::max(nowMs(), lastTimestamp_);
    if (now == lastTimestamp_) {
        sequence_ = (sequence_ + 1) & sequenceMask;
        // This millisecond is used up: take the next one rather than wait
        // for the clock to show it.
        if (sequence_ == 0)
            now = std::max(nowMs(), lastTimestamp_ + 1);
    } else {
        sequence_ = 0;
    }
    lastTimestamp_ = now;
    return ((now - snowflakeEpochMs) << timestampShift) | generatorBits | sequence_;
}

std::int64_t snowflakeId()
{
    static SnowflakeGenerator generator;
    return generator.next();
}

}  // namespace corvanta::core
