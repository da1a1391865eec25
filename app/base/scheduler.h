#pragma once
// Time for the whole application. Every clock read, timer and delay goes
// through the current Scheduler, so tests can swap in a virtual clock and
// never wait in real time.
//
//   auto handle = base::scheduler().singleShot(600ms, [] { save(); });
//   handle.cancel();                      // the callback never runs
//   co_await base::sleepFor(300ms);       // inside a QCoro::Task

#include <chrono>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

namespace corvanta::base {

using Millis = std::chrono::milliseconds;
using TimePoint = std::chrono::system_clock::time_point;

// Wall-clock time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
    // Milliseconds since the Unix epoch.
    std::int64_t nowMs() const;
};

namespace detail {
struct TimerEntry {
    std::function<void()> callback;
    Millis interval{0};
    bool periodic = false;
    bool cancelled = false;
    std::function<void()> onCancel;  // set by the scheduler that armed it
};
}  // namespace detail

// Handle of an armed timer. Copies share the timer; dropping every handle
// does not cancel it.
class TimerHandle {
public:
    TimerHandle() = default;
    explicit TimerHandle(std::shared_ptr<detail::TimerEntry> entry) : entry_(std::move(entry)) {}

    // Stops the timer; its callback will not run (again). Safe to call twice
    // and from inside the callback.
    void cancel();
    // True while a one-shot timer has not fired or a periodic one runs.
    bool isActive() const;
    explicit operator bool() const { return entry_ != nullptr; }

private:
    std::shared_ptr<detail::TimerEntry> entry_;
};

class Scheduler : public Clock {
public:
    // Runs callback once after delay (0 means on the next turn of the loop).
    virtual TimerHandle singleShot(Millis delay, std::function<void()> callback) = 0;
    // Runs callback every interval until cancelled.
    virtual TimerHandle periodic(Millis interval, std::function<void()> callback) = 0;

protected:
    // Runs a timer callback; an escaping exception is logged, never thrown
    // into the event loop.
    static void invoke(detail::TimerEntry& entry);
};

// The production scheduler: QTimer on the calling thread's event loop.
class QtScheduler final : public Scheduler {
public:
    TimePoint now() const override;
    TimerHandle singleShot(Millis delay, std::function<void()> callback) override;
    TimerHandle periodic(Millis interval, std::function<void()> callback) override;

private:
    TimerHandle arm(Millis interval, bool periodic, std::function<void()> callback);
};

// The current scheduler (a QtScheduler unless a test installed another).
Scheduler& scheduler();
// Installs s as the current scheduler (nullptr restores the default) and
// returns the previous one.
Scheduler* setScheduler(Scheduler* s);

// Suspends the calling coroutine for d on the current scheduler.
QCoro::Task<> sleepFor(Millis d);

}  // namespace corvanta::base
