#pragma once
// Stops drawing a few seconds after the window goes away and starts again as
// soon as anything needs it. Drawing here is the kit's animations (stopped
// where they are through the hooks the entry point fills) and the window's
// painting (updates of its central widget off).
//
//   renderPauser().pauseLater();   // hidden or minimised: paused 5 s later
//   renderPauser().resume();       // shown, focused, hovered: at once, one repaint

#include <functional>

#include <QPointer>

#include <QMainWindow>

namespace corvanta::shell {

class RenderPauser {
public:
    struct Animations {
        std::function<void()> pauseAll;
        std::function<void()> resumeAll;
    };

    void setAnimations(Animations animations) { animations_ = std::move(animations); }
    void setWindow(QMainWindow* window) { window_ = window; }

    bool isPaused() const { return isPaused_; }

    // Logs "pause" when it pauses; nothing when already paused.
    void pause();
    // Cancels a pending pauseLater first; logs "resume" and repaints when it
    // was paused.
    void resume();
    // pause after the renderPause throttle window (5 s, trailing); a request
    // while one is pending is dropped.
    void pauseLater();
    // resume, then pauseLater (a tray action: draw while it is handled).
    void activate();

private:
    bool isPaused_ = false;
    Animations animations_;
    QPointer<QMainWindow> window_;
};

RenderPauser& renderPauser();

}  // namespace corvanta::shell
