#pragma once
// Time-ordered 64-bit identifiers for new rules, scripts and converted rows:
// milliseconds since 2024-01-01T00:00:00Z shifted left by 22, the generator
// number 1 in bits 12-21 (4096), and a sequence within the millisecond in
// bits 0-11.
//
//   std::int64_t id = snowflakeId();      // main loop only
//   SnowflakeGenerator own;               // a worker's own generator
//   own.next();
//
// Ids keep increasing when the clock is set back or more than 4096 are asked
// for within one millisecond: the generator then runs ahead on its last time
// stamp instead of failing or waiting for the clock.

#include <cstdint>

namespace corvanta::base {
class Clock;
}

namespace corvanta::core {

inline constexpr std::int64_t snowflakeEpochMs = 1704067200000;  // 2024-01-01T00:00:00Z

class SnowflakeGenerator {
public:
    // clock: read for every id; nullptr reads the current scheduler.
    explicit SnowflakeGenerator(const base::Clock* clock = nullptr) : clock_(clock) {}

    std::int64_t next();

private:
    std::int64_t nowMs() const;

    const base::Clock* clock_;
    std::int64_t lastTimestamp_ = -1;
    std::int64_t sequence_ = 0;
};

// The process-wide generator, created on first use; not thread-safe.
std::int64_t snowflakeId();

}  // namespace corvanta::core
