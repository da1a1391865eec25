#pragma once
// Runs a heavy step on the global QThreadPool and resumes the awaiting
// coroutine on its own thread when the step is done. Give the function copies
// of its inputs: it runs concurrently with the event loop.
//
//   auto encode = [input] { return encodeText(input); };  // named: see coro.h
//   QString text = co_await runOnWorker(std::move(encode));

#include <coroutine>
#include <exception>
#include <functional>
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

// Runs fn on the thread that start(job) hands the job to, and resumes on the
// awaiting thread: the shared part of runOnWorker and the database worker.
// The coroutine takes the function behind a pointer: a coroutine copies its
// by-value arguments into its frame, and fn may carry large inputs. The worker moves fn out and destroys it there, so
// its inputs are freed off the event loop too. start hands the job to the
// thread that runs it; it must be cheap to copy.
template <typename R, typename F, typename Start>
QCoro::Task<R> runVia(std::shared_ptr<F> fn, Start start)
{
    auto state = std::make_shared<detail::WorkerState<R>>();

    class Awaiter {
    public:
        Awaiter(std::shared_ptr<F> f, std::shared_ptr<detail::WorkerState<R>> s, Start st)
            : fn_(std::move(f)), state_(std::move(s)), start_(std::move(st))
        {
        }
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle)
        {
            // Lives on the awaiting thread; the queued call resumes there.
            auto* home = new QObject;
            start_([fn = fn_, state = state_, handle, home] {
                try {
                    F local = std::move(*fn);
                    if constexpr (std::is_void_v<R>) {
                        local();
                        state->value = true;
                    } else {
                        state->value.emplace(local());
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

    private:
        std::shared_ptr<F> fn_;
        std::shared_ptr<detail::WorkerState<R>> state_;
        Start start_;
    };

    Awaiter awaiter(std::move(fn), state, std::move(start));
    co_await awaiter;
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<R>)
        co_return std::move(*state->value);
}

template <typename F>
QCoro::Task<std::invoke_result_t<std::decay_t<F>&>> runOnWorker(F&& fn)
{
    using Fn = std::decay_t<F>;
    return runVia<std::invoke_result_t<Fn&>>(std::make_shared<Fn>(std::forward<F>(fn)),
        [](std::function<void()> job) { QThreadPool::globalInstance()->start(std::move(job)); });
}

}  // namespace corvanta::base
