#pragma once
// A value from 0 to 1 driven over a duration: forward, reverse, repeating
// back and forth, stopped or reset, with its status. Every live controller is
// in one registry: the render pause stops them all at once, and tests and
// screenshots make every animation jump to its end.
//
//   auto* c = new AnimationController(300ms, this);
//   connect(c, &AnimationController::valueChanged, this, [this] { update(); });
//   c->forward();

#include <chrono>

#include <QObject>

#include "base/scheduler.h"

class QVariantAnimation;

namespace corvanta::widgets {

enum class AnimationStatus { dismissed, forward, reverse, completed };

class AnimationController : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnimationController)

public:
    explicit AnimationController(std::chrono::milliseconds duration, QObject* parent = nullptr, double value = 0.0);
    ~AnimationController() override;

    double value() const { return value_; }
    AnimationStatus status() const { return status_; }
    bool isAnimating() const;
    // Running towards 1, or resting there.
    bool isForwardOrCompleted() const
    {
        return status_ == AnimationStatus::forward || status_ == AnimationStatus::completed;
    }
    std::chrono::milliseconds duration() const { return duration_; }

    // Runs from the current value to 1 (forward) or 0 (reverse) in the share
    // of the duration that remains.
    void forward();
    void reverse();
    // Forward and reverse without end, starting towards 1.
    void repeatReverse();
    void stop();
    // Value 0, dismissed, not running.
    void reset();
    void setValue(double value);
    // A running controller keeps its position and takes the new pace.
    void setDuration(std::chrono::milliseconds duration);

    // Held: a running animation waits where it is (its widget is hidden)
    // and goes on when released, unless the render pause holds it then.
    void setHeld(bool held);
    bool isHeld() const { return held_; }

    // Stepped this many times a second by a timer of its own (on the
    // scheduler, the position from the time gone by) instead of Qt's shared
    // animation timer, which wakes the process 60 times a second. 0: Qt's.
    void setFrameRate(int perSecond);
    int frameRate() const { return frameRate_; }

    // Test hook: the position of the running animation in milliseconds since
    // it started.
    void setCurrentTime(int ms);

    // The render pause: every live controller stops where it is, and goes on
    // from there on resumeAll.
    static void pauseAll();
    static void resumeAll();
    static bool allPaused();
    // Live controllers whose animation is running now (not paused).
    static int runningCount();
    // While on, every started animation lands on its end value at once.
    static void setJumpToEnd(bool on);
    static bool jumpToEnd();
    static int liveCount();

signals:
    void valueChanged(double value);
    void statusChanged(corvanta::widgets::AnimationStatus status);

private:
    void runTo(double target);
    void setStatus(AnimationStatus status);
    void setValueInternal(double value);
    void onFinished();
    // Running now: not stopped, held or paused.
    bool isRunning() const;
    void suspend();
    void resumeRunning();
    void halt();
    void startFrames();
    void onFrame();

    std::chrono::milliseconds duration_;
    double value_ = 0;
    double target_ = 1;
    bool repeating_ = false;
    bool held_ = false;
    AnimationStatus status_ = AnimationStatus::dismissed;
    QVariantAnimation* animation_ = nullptr;
    int frameRate_ = 0;
    base::TimerHandle frames_;
    base::TimePoint lastFrame_;
};

}  // namespace corvanta::widgets
