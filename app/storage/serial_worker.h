#pragma once
// One background thread that runs jobs one after another, in the order they
// were sent. The database connection lives on it, so SQLite is never touched
// by the event loop's thread. A job's result resumes the awaiting coroutine on
// the thread it awaited from.
//
//   SerialWorker worker;
//   int n = co_await worker.run([] { return countRows(); });

#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

#include <QObject>
#include <qcoro/qcorotask.h>

namespace corvanta::storage {

class SerialWorker {
public:
    SerialWorker();
    // Finishes the queued jobs, then joins the thread.
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    template <typename F>
    auto run(F fn) -> QCoro::Task<std::invoke_result_t<F>>;

    // Queues a job without a result (runs on the worker thread).
    void post(std::function<void()> job);

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

namespace detail {
template <typename R>
struct JobState {
    std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> value{};
    std::exception_ptr error;
};
}  // namespace detail

template <typename F>
auto SerialWorker::run(F fn) -> QCoro::Task<std::invoke_result_t<F>>
{
    using R = std::invoke_result_t<F>;
    auto state = std::make_shared<detail::JobState<R>>();

    struct Awaiter {
        SerialWorker* worker;
        F fn;
        std::shared_ptr<detail::JobState<R>> state;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle)
        {
            auto* home = new QObject;  // lives on the awaiting thread
            worker->post([fn = std::move(fn), state = state, handle, home]() mutable {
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

    Awaiter awaiter{this, std::move(fn), state};
    co_await awaiter;
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<R>)
        co_return std::move(*state->value);
}

}  // namespace corvanta::storage
