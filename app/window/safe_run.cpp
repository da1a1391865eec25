/*
 * Turns an exception caught by safeRun into a log line, then a message or a dialog.
 */
#include "window/safe_run.h"

#include "base/coro.h"
#include "base/log.h"
#include "base/stack_trace.h"
#include "l10n/localized_messages.h"
#include "widgets/dialogs.h"
#include "widgets/navigator.h"
#include "window/message_host.h"

namespace corvanta::window {

void reportSafeRunError(const SafeRunOptions& options, const std::exception_ptr& error)
{
    const base::CaughtError e = base::describeCaught(error);
    // Logged before anything is shown, in both modes. An unset title with the error "timeout" logs
    // "null ===> timeout, " and the stack.
    base::appLog(options.title.value_or(QStringLiteral("null")) + QStringLiteral(" ===> ") + e.message
                     + QStringLiteral(", ") + e.stackTrace,
                 base::LogLevel::warning);
    if (options.quiet) {
        showGlobalMessage(e.message);
        return;
    }
    // Not awaited: the caller goes on while the dialog is open.
    const l10n::LocalizedMessages msgs;
    // The heading is always tip(); options.title reaches only the log.
    base::detach(widgets::showConfirmDialog(widgets::Navigator::root(), msgs.tip(), e.message), "safeRun dialog");
}

}  // namespace corvanta::window
