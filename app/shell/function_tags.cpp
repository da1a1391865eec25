/*
 * Keeps one fixed table of rate limits and two process-wide limiters that draw on it. A tag is
 * cast to its row number, so the rows must stand in the enumeration's order. Both wrappers let the
 * caller's own duration or edge win over the row's, then hand the work to the base limiters.
 */
#include "shell/function_tags.h"

#include <array>
#include <stdexcept>

namespace corvanta::shell {

namespace {

using namespace std::chrono_literals;

constexpr std::array<FunctionTagUse, 12> uses{{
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
}};

constexpr bool inDeclarationOrder()
{
    // Row i must carry the tag whose value is i. With the first two rows swapped, updateStatus
    // would sit at 0, where the cast gives updateConfig, and the build stops.
    for (std::size_t i = 0; i < uses.size(); ++i) {
        if (uses[i].tag != static_cast<FunctionTag>(i))
            return false;
    }
    return true;
}
static_assert(inDeclarationOrder(), "one use per tag, in the enumeration's order");

}  // namespace

const FunctionTagUse& functionTagUse(FunctionTag tag)
{
    const auto index = static_cast<std::size_t>(tag);
    // The assertion checks the rows that exist, so a tag numbered 12 or above still compiles and
    // is caught here instead of reading past the end.
    if (index >= uses.size())
        throw std::out_of_range("unknown function tag");
    return uses[index];
}

void TagDebouncer::call(FunctionTag tag, std::function<void()> fn, std::optional<base::Millis> duration)
{
    call(tag, QString(), std::move(fn), duration);
}

void TagDebouncer::call(FunctionTag tag, const QString& scope, std::function<void()> fn,
                        std::optional<base::Millis> duration)
{
    limiter_.call(DebounceKey{tag, scope}, std::move(fn), duration.value_or(functionTagUse(tag).period));
}

void TagDebouncer::cancel(FunctionTag tag, const QString& scope)
{
    // Must name the scope the call was made with: cancelling changeProxy without a scope leaves a
    // named group's pending call alone.
    limiter_.cancel(DebounceKey{tag, scope});
}

bool TagDebouncer::isPending(FunctionTag tag, const QString& scope) const
{
    return limiter_.isPending(DebounceKey{tag, scope});
}

bool TagThrottler::call(FunctionTag tag, std::function<void()> fn, std::optional<bool> fire,
                        std::optional<base::Millis> duration)
{
    const FunctionTagUse& use = functionTagUse(tag);
    // A given false counts as a choice: for updateStatus it overrides the row's true.
    return limiter_.call(tag, std::move(fn), fire.value_or(use.leading), duration.value_or(use.period));
}

void TagThrottler::cancel(FunctionTag tag)
{
    limiter_.cancel(tag);
}

// Never destroyed: a timer cancelled during exit would reach a scheduler
// that is already gone.
TagDebouncer& debouncer()
{
    static auto* instance = new TagDebouncer;
    return *instance;
}

TagThrottler& throttler()
{
    static auto* instance = new TagThrottler;
    return *instance;
}

}  // namespace corvanta::shell
