#pragma once
// Runs a heavy step on the global QThreadPool and resumes the awaiting
// coroutine on its own thread when the step is done. Give the function copies
// of its inputs: it runs concurrently with the event loop.
//
//   QString yaml = co_await runOnWorker([profile] { return encode(profile); });

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

#include <QObject>
#include <QThreadPool>
#include <qcoro/qcorotask.h>

namespace corvanta::base {

namespace detail {
template <typename R>
struct WorkerState {
    std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> value{};
    std::exception_ptr error;
};
}  // namespace detail

template <typename F>
auto runOnWorker(F fn) -> QCoro::Task<std::invoke_result_t<F>>
{
    using R = std::invoke_result_t<F>;
    auto state = std::make_shared<detail::WorkerState<R>>();

    struct Awaiter {
        F fn;
        std::shared_ptr<detail::WorkerState<R>> state;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle)
        {
            // Lives on the awaiting thread; the queued call resumes there.
            auto* home = new QObject;
            QThreadPool::globalInstance()->start([fn = std::move(fn), state = state, handle, home]() mutable {
                try {
                    if constexpr (std::is_void_v<R>) {
                        fn();
                        state->value = true;
                    } else {
                        state->value.emplace(fn());
                    }
                } catch (...) {
                    state->error = std::current_exception();
                }
                QMetaObject::invokeMethod(home, [handle, home] {
                    delete home;
                    handle.resume();
                }, Qt::QueuedConnection);
            });
        }
        void await_resume() const noexcept {}
    };

    // A named awaiter: g++ 12 mishandles temporaries with members in co_await.
    Awaiter awaiter{std::move(fn), state};
    co_await awaiter;
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<R>)
        co_return std::move(*state->value);
}

}  // namespace corvanta::base
