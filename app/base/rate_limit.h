#pragma once
// Keyed rate limiters on the current scheduler. One key covers every call
// made under it, whatever the arguments; different keys never interfere.
//
//   Debouncer<Tag> d;   d.call(Tag::save, [] { save(); });          // trailing, last call wins
//   Throttler<Tag> t;   bool dropped = t.call(Tag::pause, fn, true); // leading edge
//
// Bind arguments into the function: the last call's function is the one that
// runs.

#include <functional>
#include <map>
#include <optional>

#include "base/scheduler.h"

namespace corvanta::base {

inline constexpr Millis defaultRateLimitPeriod{600};

template <typename Key>
class Debouncer {
public:
    // Runs fn once the calls for key have stopped for duration (600 ms by
    // default); a pending earlier call for key is dropped.
    void call(const Key& key, std::function<void()> fn, std::optional<Millis> duration = std::nullopt)
    {
        if (auto it = timers_.find(key); it != timers_.end())
            it->second.cancel();
        timers_[key] = scheduler().singleShot(duration.value_or(defaultRateLimitPeriod),
                                              [this, key, fn = std::move(fn)] {
                                                  // Removed before running, so a failing fn
                                                  // leaves the key usable.
                                                  timers_.erase(key);
                                                  fn();
                                              });
    }

    // The pending call for key never runs.
    void cancel(const Key& key)
    {
        if (auto it = timers_.find(key); it != timers_.end()) {
            it->second.cancel();
            it->second = TimerHandle();
        }
    }

    bool isPending(const Key& key) const
    {
        auto it = timers_.find(key);
        return it != timers_.end() && it->second.isActive();
    }

    ~Debouncer()
    {
        for (auto& [key, timer] : timers_)
            timer.cancel();
    }

private:
    std::map<Key, TimerHandle> timers_;
};

template <typename Key>
class Throttler {
public:
    // Admits one call per key per window of duration (600 ms by default).
    // fire: run fn now and open the window; otherwise run fn when the window
    // closes. Returns true when the call was dropped because a window is open.
    bool call(const Key& key, std::function<void()> fn, bool fire = false,
              std::optional<Millis> duration = std::nullopt)
    {
        if (auto it = timers_.find(key); it != timers_.end() && it->second.isActive())
            return true;
        const Millis window = duration.value_or(defaultRateLimitPeriod);
        if (fire) {
            // The window opens once fn has run: a throwing fn leaves the key free.
            fn();
            timers_[key] = scheduler().singleShot(window, [this, key] { timers_.erase(key); });
        } else {
            timers_[key] = scheduler().singleShot(window, [this, key, fn = std::move(fn)] {
                fn();
                timers_.erase(key);
            });
        }
        return false;
    }

    // Closes key's window: the next call is admitted, and a trailing function
    // waiting for the window never runs.
    void cancel(const Key& key)
    {
        if (auto it = timers_.find(key); it != timers_.end()) {
            it->second.cancel();
            it->second = TimerHandle();
        }
    }

    ~Throttler()
    {
        for (auto& [key, timer] : timers_)
            timer.cancel();
    }

private:
    std::map<Key, TimerHandle> timers_;
};

}  // namespace corvanta::base
