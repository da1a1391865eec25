#pragma once
// Runs a coroutine to completion on the event loop, failing the test when it
// has not finished within a real-time bound (a hang, not a timing check).

#include <chrono>
#include <optional>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

namespace corvanta::test {

inline constexpr std::chrono::milliseconds defaultTaskBound{10000};

// Processes events until done() holds or bound passes; returns done().
template <typename Pred>
bool processEventsUntil(Pred done, std::chrono::milliseconds bound = defaultTaskBound)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > bound.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Starts task on the event loop and drops its result: for a screen that is
// shown while its work goes on.
template <typename T>
void startTask(QCoro::Task<T> task)
{
    [](QCoro::Task<T> t) -> QCoro::Task<> { co_await std::move(t); }(std::move(task));
}

// Awaits task on the event loop. Rethrows its exception; fails the test and
// throws when the bound passes.
template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds bound = defaultTaskBound)
{
    // Shared, so a task that outlives a failed bound writes into live memory.
    struct State {
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
        std::exception_ptr error;
        bool finished = false;
    };
    auto state = std::make_shared<State>();
    [](QCoro::Task<T> t, std::shared_ptr<State> s) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(t);
                s->result = true;
            } else {
                s->result.emplace(co_await std::move(t));
            }
        } catch (...) {
            s->error = std::current_exception();
        }
        s->finished = true;
    }(std::move(task), state);
    if (!processEventsUntil([&] { return state->finished; }, bound)) {
        ADD_FAILURE() << "task did not finish within " << bound.count() << " ms";
        throw std::runtime_error("task timed out");
    }
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->result);
}

}  // namespace corvanta::test
