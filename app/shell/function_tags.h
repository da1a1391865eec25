#pragma once
// The product's rate-limiter table: which FunctionTag is debounced or
// throttled, and with which period and edge. The process-wide limiters take
// the period (and, for the throttler, the edge) from this table unless the
// caller names its own.
//
//   debouncer().call(FunctionTag::savePreferences, [] { saveConfig(); });
//   debouncer().call(FunctionTag::changeProxy, groupName, [=] { changeProxy(groupName, proxyName); });
//   bool dropped = throttler().call(FunctionTag::updateStatus, [] { toggleRun(); });

#include <compare>
#include <functional>
#include <optional>

#include <QString>

#include "base/rate_limit.h"
#include "core/enums.h"

namespace corvanta::shell {

using core::FunctionTag;

enum class RateLimiter { debounce, throttle };

struct FunctionTagUse {
    FunctionTag tag;
    RateLimiter limiter;
    base::Millis period;
    bool leading;  // throttle only: run at the start of the window
};

// The use of tag (every tag has exactly one).
const FunctionTagUse& functionTagUse(FunctionTag tag);

// A debounce key: the tag and, where one tag serves independent targets (a
// proxy group for changeProxy), the target's name.
struct DebounceKey {
    FunctionTag tag;
    QString scope;

    friend bool operator<(const DebounceKey& a, const DebounceKey& b)
    {
        if (a.tag != b.tag)
            return a.tag < b.tag;
        return a.scope < b.scope;
    }
};

class TagDebouncer {
public:
    // Runs fn once the calls for tag (and scope) have stopped for duration,
    // the tag's period by default; the last call of a burst wins.
    void call(FunctionTag tag, std::function<void()> fn, std::optional<base::Millis> duration = std::nullopt);
    void call(FunctionTag tag, const QString& scope, std::function<void()> fn,
              std::optional<base::Millis> duration = std::nullopt);

    // The pending call never runs.
    void cancel(FunctionTag tag, const QString& scope = {});
    bool isPending(FunctionTag tag, const QString& scope = {}) const;

private:
    base::Debouncer<DebounceKey> limiter_;
};

class TagThrottler {
public:
    // Admits one call per tag per window. fire and duration default to the
    // tag's edge and period. Returns true when the call was dropped.
    bool call(FunctionTag tag, std::function<void()> fn, std::optional<bool> fire = std::nullopt,
              std::optional<base::Millis> duration = std::nullopt);

    // Closes the window; a trailing function waiting in it never runs.
    void cancel(FunctionTag tag);

private:
    base::Throttler<FunctionTag> limiter_;
};

// The process-wide limiters, created on first use (application thread).
TagDebouncer& debouncer();
TagThrottler& throttler();

}  // namespace corvanta::shell
