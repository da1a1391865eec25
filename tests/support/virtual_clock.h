#pragma once
// A manual clock and scheduler for tests. Time stands still until advance();
// advancing runs every due timer in order of its due time (ties in the order
// they were armed), including timers armed by those callbacks, and leaves the
// clock at the target.
//
//   VirtualClock clock;                 // installs itself as the scheduler
//   debouncer.call(tag, fn);
//   clock.advance(600ms);               // fn has run

#include <cstdint>
#include <memory>
#include <vector>

#include "base/scheduler.h"

namespace corvanta::test {

class VirtualClock final : public base::Scheduler {
public:
    // start: the wall-clock time the clock shows at first (2026-01-01, after
    // the id epoch, so generated ids are positive).
    explicit VirtualClock(base::TimePoint start = base::TimePoint(std::chrono::milliseconds(1'767'225'600'000)));
    ~VirtualClock() override;
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    base::TimePoint now() const override { return now_; }
    base::TimerHandle singleShot(base::Millis delay, std::function<void()> callback) override;
    base::TimerHandle periodic(base::Millis interval, std::function<void()> callback) override;

    void advance(base::Millis by);
    // Moves the wall clock without running timers (a clock set backwards).
    void setWallClock(base::TimePoint t);
    // Timers armed and not yet fired or cancelled.
    std::size_t pendingTimers() const;

private:
    struct Armed {
        base::TimePoint due;
        std::uint64_t order;
        std::shared_ptr<base::detail::TimerEntry> entry;
    };

    base::TimerHandle arm(base::Millis interval, bool periodic, std::function<void()> callback);

    base::TimePoint now_;
    base::TimePoint timerNow_;  // timers run on their own monotonic time line
    std::uint64_t nextOrder_ = 0;
    std::vector<Armed> timers_;
    base::Scheduler* previous_ = nullptr;
};

}  // namespace corvanta::test
