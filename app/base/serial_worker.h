#pragma once
// One background thread that runs jobs one after another, in the order they
// were sent, so what only its jobs touch (a database connection, a file being
// written) needs no lock and never blocks the event loop. A job's result
// resumes the awaiting coroutine on the thread it awaited from.
//
//   SerialWorker worker;
//   int n = co_await worker.run([] { return countRows(); });

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

#include <qcoro/qcorotask.h>

#include "base/worker.h"

namespace corvanta::base {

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

template <typename F>
auto SerialWorker::run(F fn) -> QCoro::Task<std::invoke_result_t<F>>
{
    return runVia<std::invoke_result_t<F>>(std::make_shared<F>(std::move(fn)),
        [this](std::function<void()> job) { post(std::move(job)); });
}

}  // namespace corvanta::base
