#pragma once
// The controller's error wrapper: an action's error becomes a warning line
// and a transient message (quiet) or the "tip" dialog, and the caller goes on.
//
//   auto groups = co_await safeRun([this] { return loadGroups(); });          // none after an error
//   bool done = co_await safeRun([this] { return apply(); }, {.quiet = false, .title = msgs.tip()});

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

#include <QString>
#include <qcoro/qcorotask.h>

namespace corvanta::window {

struct SafeRunOptions {
    bool quiet = true;
    std::optional<QString> title;
    std::function<void()> onStart;
    std::function<void()> onEnd;
};

// Logs error at warning ("<title or null> ===> <error>, <stack>") and shows
// it: a transient message when quiet, else the "tip" dialog (not awaited).
void reportSafeRunError(const SafeRunOptions& options, const std::exception_ptr& error);

namespace detail {
template <typename F>
using SafeRunValue = typename std::invoke_result_t<F&>::value_type;
template <typename F>
using SafeRunResult = std::conditional_t<std::is_void_v<SafeRunValue<F>>, bool, std::optional<SafeRunValue<F>>>;
}  // namespace detail

// The action's value, or none after an error; a void action gives true when
// it completed. An error of onEnd after success is not caught.
template <typename F>
QCoro::Task<detail::SafeRunResult<F>> safeRun(F action, SafeRunOptions options = {})
{
    using Value = detail::SafeRunValue<F>;
    detail::SafeRunResult<F> result{};
    std::exception_ptr error;
    try {
        if (options.onStart)
            options.onStart();
        auto task = action();
        if constexpr (std::is_void_v<Value>) {
            co_await task;
            result = true;
        } else {
            result = co_await task;
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) {
        if (options.onEnd)
            options.onEnd();
        co_return result;
    }
    try {
        reportSafeRunError(options, error);
    } catch (...) {
        if (options.onEnd)
            options.onEnd();
        throw;
    }
    if (options.onEnd)
        options.onEnd();
    co_return detail::SafeRunResult<F>{};
}

}  // namespace corvanta::window
