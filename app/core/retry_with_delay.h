#pragma once
// Runs a task again, after a pause, while its result asks for it.
//
//   auto server = co_await retryWithDelay([this] { return bindCoreServer(); },
//                                         [](const auto& r) { return !r; });   // 3 runs, 200 ms apart
//   // RetryError ("retry error") once the attempts are used up

#include <chrono>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "base/scheduler.h"

namespace corvanta::core {

class RetryError : public std::runtime_error {
public:
    RetryError() : std::runtime_error("retry error") {}
};

// Returns the first result for which retryIf is false. Every run that asks
// for a retry is followed by a pause, the last one too: the error comes after
// the final pause.
template <typename TaskFactory, typename RetryIf>
auto retryWithDelay(TaskFactory task, RetryIf retryIf, int attempts = 3,
                    base::Millis delay = std::chrono::milliseconds(200))
    -> QCoro::Task<typename decltype(task())::value_type>
{
    int attempt = 0;
    for (;;) {
        if (attempt >= attempts)
            throw RetryError();
        auto result = co_await task();
        if (!(retryIf(result) && attempt < attempts))
            co_return result;
        ++attempt;
        co_await base::sleepFor(delay);
    }
}

}  // namespace corvanta::core
