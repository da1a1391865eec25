#pragma once
// Coroutine helpers over QCoro. All of them run on the calling thread's event
// loop; none spins a nested loop.
//
// g++ 12 destroys twice a temporary that a full-expression containing
// co_await makes by aggregate initialisation: a lambda with captures,
// Agg{...}, Agg(...), a bare {...} argument. Name such a value first; a task,
// a function's result or a temporary made by a constructor may be awaited
// as it is. scripts/lint checks it; the rule is in ARCHITECTURE.md.
//
//   detach(refreshAll(), "refresh");                  // fire and forget, errors logged
//   auto [a, b] = co_await whenAll(loadA(), loadB());  // both run at once
//   auto reply = co_await withTimeout(ask(), 6s);      // std::nullopt when late
//   SingleFlight<Item> flight; co_await flight.run([] { return fetchItem(); });

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "base/log.h"
#include "base/scheduler.h"

namespace corvanta::base {

namespace detail {
void logEscaped(const std::string& label, std::exception_ptr error);

template <typename T>
using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
}  // namespace detail

// A value that is set once and awaited by any number of coroutines. Waiters
// are resumed in the order they arrived, synchronously from set().
template <typename T>
class Completion {
public:
    bool isSet() const { return state_->result.index() != 0; }

    // Sets the value; returns false (and changes nothing) when already set.
    bool set(detail::Stored<T> value)
    {
        if (isSet())
            return false;
        state_->result.template emplace<1>(std::move(value));
        wake();
        return true;
    }
    bool setException(std::exception_ptr error)
    {
        if (isSet())
            return false;
        state_->result.template emplace<2>(std::move(error));
        wake();
        return true;
    }

    // Awaits the value (a copy for each waiter); rethrows a set exception.
    auto wait() const
    {
        struct Awaiter {
            std::shared_ptr<State> state;
            bool await_ready() const noexcept { return state->result.index() != 0; }
            void await_suspend(std::coroutine_handle<> h) { state->waiters.push_back(h); }
            detail::Stored<T> await_resume()
            {
                if (state->result.index() == 2)
                    std::rethrow_exception(std::get<2>(state->result));
                return std::get<1>(state->result);
            }
        };
        return Awaiter{state_};
    }

private:
    struct State {
        std::variant<std::monostate, detail::Stored<T>, std::exception_ptr> result;
        std::vector<std::coroutine_handle<>> waiters;
    };

    void wake()
    {
        // Keep the state alive while waiters run: one may drop the last owner.
        auto state = state_;
        auto waiters = std::move(state->waiters);
        for (auto h : waiters)
            h.resume();
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Starts (keeps running) a task nobody awaits. An exception that escapes it is
// logged through appLog with the label, never lost.
template <typename T>
void detach(QCoro::Task<T>&& task, std::string label = {})
{
    [](QCoro::Task<T> t, std::string what) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            detail::logEscaped(what, std::current_exception());
        }
    }(std::move(task), std::move(label));
}

// Awaits tasks that were started together. Every task runs to its end; then
// the first error (in argument order) is rethrown, else the results return.
template <typename T>
QCoro::Task<std::conditional_t<std::is_void_v<T>, void, std::vector<T>>> whenAll(std::vector<QCoro::Task<T>> tasks)
{
    std::exception_ptr firstError;
    std::vector<detail::Stored<T>> results;
    results.reserve(tasks.size());
    for (auto& task : tasks) {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                results.emplace_back();
            } else {
                results.push_back(co_await std::move(task));
            }
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
            results.emplace_back();
        }
    }
    if (firstError)
        std::rethrow_exception(firstError);
    if constexpr (!std::is_void_v<T>)
        co_return std::vector<T>(std::make_move_iterator(results.begin()), std::make_move_iterator(results.end()));
}

template <typename... Ts>
QCoro::Task<std::tuple<detail::Stored<Ts>...>> whenAll(QCoro::Task<Ts>... tasks)
{
    std::exception_ptr firstError;
    auto awaitOne = [&firstError]<typename T>(QCoro::Task<T>& task) -> QCoro::Task<detail::Stored<T>> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                co_return std::monostate{};
            } else {
                co_return co_await std::move(task);
            }
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
            co_return detail::Stored<T>{};
        }
    };
    std::tuple<detail::Stored<Ts>...> results{co_await awaitOne(tasks)...};
    if (firstError)
        std::rethrow_exception(firstError);
    co_return results;
}

// Awaits task for at most limit. Returns its value (true for a void task), or
// std::nullopt (false) when the limit passed first; the task keeps running
// and its late result is dropped. An error of the task is rethrown.
template <typename T>
QCoro::Task<std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>> withTimeout(QCoro::Task<T> task, Millis limit)
{
    using Out = std::optional<detail::Stored<T>>;
    Completion<Out> done;
    auto timer = scheduler().singleShot(limit, [done]() mutable { done.set(Out{}); });
    [](QCoro::Task<T> t, Completion<Out> d) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(t);
                d.set(Out{std::monostate{}});
            } else {
                d.set(Out{co_await std::move(t)});
            }
        } catch (...) {
            d.setException(std::current_exception());
        }
    }(std::move(task), done);
    Out out = co_await done.wait();
    timer.cancel();
    if constexpr (std::is_void_v<T>)
        co_return out.has_value();
    else
        co_return out;
}

// Several callers share one run: while a run is in flight, run() awaits it
// instead of starting another. The next call after it ends starts afresh.
template <typename T>
class SingleFlight {
public:
    template <typename Factory>
    QCoro::Task<T> run(Factory factory)
    {
        Completion<T> current;
        if (slot_->has_value()) {
            current = **slot_;
        } else {
            *slot_ = current;
            // A run that ends without waiting clears the slot before start() returns.
            try {
                start(slot_, current, factory());
            } catch (...) {
                slot_->reset();
                current.setException(std::current_exception());  // callers that came in meanwhile
                throw;
            }
        }
        if constexpr (std::is_void_v<T>)
            co_await current.wait();
        else
            co_return co_await current.wait();
    }

    bool isRunning() const { return slot_->has_value(); }

private:
    using Slot = std::shared_ptr<std::optional<Completion<T>>>;

    // The slot is shared so a run may outlive the SingleFlight object.
    static void start(Slot slot, Completion<T> completion, QCoro::Task<T> task)
    {
        [](Slot s, Completion<T> c, QCoro::Task<T> t) -> QCoro::Task<> {
            try {
                if constexpr (std::is_void_v<T>) {
                    co_await std::move(t);
                    s->reset();
                    c.set({});
                } else {
                    auto value = co_await std::move(t);
                    s->reset();
                    c.set(std::move(value));
                }
            } catch (...) {
                s->reset();
                c.setException(std::current_exception());
            }
        }(std::move(slot), std::move(completion), std::move(task));
    }

    Slot slot_ = std::make_shared<std::optional<Completion<T>>>();
};

}  // namespace corvanta::base
