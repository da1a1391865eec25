/*
 * Switches drawing off and on through one flag, which makes repeated calls harmless; the delayed
 * pause goes through the shared throttler under a single tag.
 */
#include "shell/render_pauser.h"

#include <QMainWindow>

#include "base/log.h"
#include "shell/function_tags.h"

namespace corvanta::shell {

void RenderPauser::pause()
{
    if (isPaused_)
        return;
    isPaused_ = true;
    if (animations_.pauseAll)
        animations_.pauseAll();
    if (window_ && window_->centralWidget())
        window_->centralWidget()->setUpdatesEnabled(false);
    base::appLog(QStringLiteral("pause"));
}

void RenderPauser::resume()
{
    // Cancelled before the flag is checked: while drawing is still on, a pending pause would
    // otherwise fire after this call.
    throttler().cancel(FunctionTag::renderPause);
    if (!isPaused_)
        return;
    isPaused_ = false;
    if (animations_.resumeAll)
        animations_.resumeAll();
    if (window_ && window_->centralWidget()) {
        window_->centralWidget()->setUpdatesEnabled(true);
        window_->centralWidget()->update();
    }
    base::appLog(QStringLiteral("resume"));
}

void RenderPauser::pauseLater()
{
    throttler().call(FunctionTag::renderPause, [this] { pause(); });
}

void RenderPauser::activate()
{
    // resume clears any pending pause, so pauseLater starts a full new window.
    resume();
    pauseLater();
}

RenderPauser& renderPauser()
{
    static RenderPauser pauser;
    return pauser;
}

}  // namespace corvanta::shell
