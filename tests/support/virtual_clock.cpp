/*
 * Keeps two time points that advance() moves by equal amounts: the wall clock that callers read
 * and the line on which timers fall due. One-shot and periodic timers are armed into one unsorted
 * list, which advance() searches for the earliest entry each round. Construction installs the
 * clock as the scheduler and destruction puts the previous one back, so nested clocks must end in
 * reverse order.
 */
#include "support/virtual_clock.h"

#include <algorithm>

namespace corvanta::test {

VirtualClock::VirtualClock(base::TimePoint start) : now_(start), timerNow_(start)
{
    previous_ = base::setScheduler(this);
}

VirtualClock::~VirtualClock()
{
    base::setScheduler(previous_);
}

base::TimerHandle VirtualClock::singleShot(base::Millis delay, std::function<void()> callback)
{
    return arm(delay, false, std::move(callback));
}

base::TimerHandle VirtualClock::periodic(base::Millis interval, std::function<void()> callback)
{
    // A periodic timer of zero length would stay due at the same moment, and advance() would never
    // end.
    return arm(std::max(interval, base::Millis(1)), true, std::move(callback));
}

base::TimerHandle VirtualClock::arm(base::Millis interval, bool periodic, std::function<void()> callback)
{
    auto entry = std::make_shared<base::detail::TimerEntry>();
    entry->callback = std::move(callback);
    entry->interval = interval;
    entry->periodic = periodic;
    // A negative delay counts as zero: the timer is due at once but still waits for advance().
    timers_.push_back({timerNow_ + std::max(interval, base::Millis(0)), nextOrder_++, entry});
    return base::TimerHandle(entry);
}

void VirtualClock::advance(base::Millis by)
{
    const base::TimePoint target = timerNow_ + by;
    for (;;) {
        // Repeated each round because a callback may have cancelled other timers.
        std::erase_if(timers_, [](const Armed& a) { return a.entry->cancelled; });
        auto next = std::min_element(timers_.begin(), timers_.end(), [](const Armed& a, const Armed& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == timers_.end() || next->due > target)
            break;
        // A copy, because the callback may arm timers and so reallocate the list.
        Armed fired = *next;
        // Moves by the distance, not to the due time, so an offset made by setWallClock()
        // survives.
        now_ += fired.due - timerNow_;
        timerNow_ = fired.due;
        if (fired.entry->periodic) {
            // Counted from the due time, not the target: a 100 ms timer under advance(250ms) runs
            // at 100 and at 200. The new order number puts it behind timers already armed for the
            // same moment.
            next->due += fired.entry->interval;
            next->order = nextOrder_++;
        } else {
            timers_.erase(next);
            fired.entry->cancelled = true;
        }
        invoke(*fired.entry);
    }
    now_ += target - timerNow_;
    timerNow_ = target;
}

void VirtualClock::setWallClock(base::TimePoint t)
{
    now_ = t;
}

std::size_t VirtualClock::pendingTimers() const
{
    // Entries cancelled since the last round are still in the list, so its size would count too
    // many.
    return static_cast<std::size_t>(std::count_if(timers_.begin(), timers_.end(),
                                                  [](const Armed& a) { return !a.entry->cancelled; }));
}

}  // namespace corvanta::test
