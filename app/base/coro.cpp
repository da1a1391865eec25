/*
 * Exceptions that escape detached coroutines end here: they go to the installed reporter, or as
 * one error line to the app log when none is set or the reporter itself throws.
 */
#include "base/coro.h"
#include "base/escaped_errors.h"
#include "base/stack_trace.h"

namespace corvanta::base {

namespace {
EscapedErrorReporter& escapedReporter()
{
    // Built on first use, so a reporter can be set even during static initialisation.
    static EscapedErrorReporter reporter;
    return reporter;
}
}  // namespace

void setEscapedErrorReporter(EscapedErrorReporter reporter)
{
    escapedReporter() = std::move(reporter);
}

namespace detail {

void logEscaped(const std::string& label, std::exception_ptr error)
{
    if (const EscapedErrorReporter& reporter = escapedReporter()) {
        try {
            reporter(label, error);
            return;
        } catch (...) {
            // A reporter that fails falls back to the plain line.
        }
    }
    const QString what = whatOf(error);
    const QString prefix = label.empty() ? QString() : QString::fromStdString(label) + QStringLiteral(": ");
    appLog(prefix + what, LogLevel::error);
}

}  // namespace detail
}  // namespace corvanta::base
