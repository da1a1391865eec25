/*
 * Turns a caught exception into one warning in the log: the title, or the word null without one,
 * then the message and the stack trace.
 */
#include "shell/ui/safe_run.h"

#include "base/log.h"
#include "base/stack_trace.h"

namespace corvanta::shell {

void reportSafeRunError(const SafeRunOptions& options, const std::exception_ptr& error)
{
    base::CaughtError e = base::describeCaught(error);
    base::appLog(options.title.value_or(QStringLiteral("null")) + QStringLiteral(" ===> ") + e.message
                     + QStringLiteral(", ") + e.stackTrace,
                 base::LogLevel::warning);
}

}  // namespace corvanta::shell
