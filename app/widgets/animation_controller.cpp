/*
 * Drives a value between 0 and 1 with a linear QVariantAnimation and reports it through
 * valueChanged and statusChanged. forward, reverse and repeatReverse all go through runTo, which
 * sets the target, cuts the time to the distance left and starts the animation; at its end
 * onFinished either turns round or sets the resting status. The steps come from Qt's animation
 * timer or, with a frame rate set, from a periodic scheduler timer that moves the paused animation
 * by hand. A registry of live controllers and two process-wide switches let static calls pause,
 * resume or finish them together.
 */
#include "widgets/animation_controller.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include <QPointer>
#include <QVariantAnimation>

namespace corvanta::widgets {

namespace {
std::unordered_set<AnimationController*>& registry()
{
    static std::unordered_set<AnimationController*> live;
    return live;
}
bool& jumpSwitch()
{
    static bool on = false;
    return on;
}
bool& pausedSwitch()
{
    static bool on = false;
    return on;
}
}  // namespace

AnimationController::AnimationController(std::chrono::milliseconds duration, QObject* parent, double value)
    : QObject(parent), duration_(duration), value_(std::clamp(value, 0.0, 1.0)),
      status_(value_ >= 1.0 ? AnimationStatus::completed : AnimationStatus::dismissed),
      animation_(new QVariantAnimation(this))
{
    // A linear curve keeps the pace constant, which runTo relies on when it shortens the duration
    // by the distance left.
    animation_->setEasingCurve(QEasingCurve::Linear);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setValueInternal(v.toDouble()); });
    connect(animation_, &QVariantAnimation::finished, this, &AnimationController::onFinished);
    registry().insert(this);
}

AnimationController::~AnimationController()
{
    frames_.cancel();
    registry().erase(this);
}

bool AnimationController::isAnimating() const
{
    // Paused counts as animating: with a frame rate set the animation sits paused in Qt's eyes
    // even while its value moves.
    return animation_->state() != QAbstractAnimation::Stopped;
}

void AnimationController::forward()
{
    repeating_ = false;
    runTo(1.0);
}

void AnimationController::reverse()
{
    repeating_ = false;
    runTo(0.0);
}

void AnimationController::repeatReverse()
{
    repeating_ = true;
    runTo(value_ >= 1.0 ? 0.0 : 1.0);
}

// Value and status stay as they are, so a controller stopped halfway still reports forward or
// reverse.
void AnimationController::stop()
{
    repeating_ = false;
    halt();
}

void AnimationController::reset()
{
    stop();
    setValueInternal(0.0);
    setStatus(AnimationStatus::dismissed);
}

void AnimationController::setValue(double value)
{
    stop();
    setValueInternal(std::clamp(value, 0.0, 1.0));
    // Strictly between the ends the old status stays: setValue(0.5) on a completed controller
    // leaves it completed.
    setStatus(value_ >= 1.0 ? AnimationStatus::completed
                            : value_ <= 0.0 ? AnimationStatus::dismissed : status_);
}

void AnimationController::setDuration(std::chrono::milliseconds duration)
{
    duration_ = duration;
    if (isAnimating())
        runTo(target_);
}

void AnimationController::setCurrentTime(int ms)
{
    if (isAnimating() || animation_->state() == QAbstractAnimation::Paused)
        animation_->setCurrentTime(std::clamp(ms, 0, animation_->duration()));
}

void AnimationController::runTo(double target)
{
    target_ = target;
    halt();
    setStatus(target >= 1.0 ? AnimationStatus::forward : AnimationStatus::reverse);
    // Only the remaining share of the duration is used: from 0.25 to 1 with 400 ms, 0.75 * 400
    // gives 300 ms.
    const int ms = static_cast<int>(std::lround(std::abs(target - value_) * static_cast<double>(duration_.count())));
    // With no distance left or the jump switch on, no tick will come, so the end is reached by
    // hand. Calling forward at 1 therefore reports forward and then completed again.
    if (jumpSwitch() || ms <= 0) {
        setValueInternal(target);
        onFinished();
        return;
    }
    animation_->setStartValue(value_);
    animation_->setEndValue(target);
    animation_->setDuration(ms);
    animation_->start();
    if (frameRate_ > 0) {
        // Off the shared timer: paused there, moved from startFrames.
        animation_->pause();
        if (!held_)
            startFrames();
    } else if (held_) {
        // Started and then paused, not left stopped, because setHeld and resumeAll resume only an
        // animation they find paused.
        animation_->pause();
    }
}

void AnimationController::onFinished()
{
    if (std::abs(value_ - target_) > 1e-12)
        setValueInternal(target_);
    // With the jump switch on, a repeat would bounce between runTo and onFinished without end, so
    // it settles at the target instead.
    if (repeating_ && !jumpSwitch()) {
        runTo(target_ >= 1.0 ? 0.0 : 1.0);
        return;
    }
    setStatus(target_ >= 1.0 ? AnimationStatus::completed : AnimationStatus::dismissed);
}

void AnimationController::setStatus(AnimationStatus status)
{
    if (status_ == status)
        return;
    status_ = status;
    emit statusChanged(status);
}

void AnimationController::setValueInternal(double value)
{
    if (value == value_)
        return;
    // Stored before the signal, so a slot that calls value() reads the new one.
    value_ = value;
    emit valueChanged(value);
}

void AnimationController::setHeld(bool held)
{
    if (held == held_)
        return;
    held_ = held;
    // A release during the render pause resumes nothing here; resumeAll picks the controller up
    // later, as held_ is false by then.
    if (held_ && isRunning())
        suspend();
    else if (!held_ && !pausedSwitch() && animation_->state() == QAbstractAnimation::Paused)
        resumeRunning();
}

void AnimationController::setFrameRate(int perSecond)
{
    // Asked before frameRate_ changes, because isRunning and resumeRunning choose the timer by it:
    // the old source is suspended, then the new one started from the same position.
    const bool running = isRunning();
    if (running)
        suspend();
    frameRate_ = std::max(0, perSecond);
    if (running)
        resumeRunning();
}

bool AnimationController::isRunning() const
{
    if (frameRate_ > 0)
        return frames_.isActive();
    return animation_->state() == QAbstractAnimation::Running;
}

void AnimationController::suspend()
{
    frames_.cancel();
    if (animation_->state() == QAbstractAnimation::Running)
        animation_->pause();
}

void AnimationController::resumeRunning()
{
    if (frameRate_ > 0)
        startFrames();
    else
        animation_->resume();
}

void AnimationController::halt()
{
    frames_.cancel();
    animation_->stop();
}

void AnimationController::startFrames()
{
    frames_.cancel();
    // The clock starts afresh here, so time spent held or paused is not counted as progress.
    lastFrame_ = base::scheduler().now();
    QPointer<AnimationController> self(this);
    // At 30 a second the period is 33 ms by whole division; onFrame measures the time really gone,
    // so this rounding does not alter the pace.
    frames_ = base::scheduler().periodic(base::Millis(1000 / frameRate_), [self] {
        if (self)
            self->onFrame();
    });
}

void AnimationController::onFrame()
{
    const base::TimePoint now = base::scheduler().now();
    // Whole milliseconds gone, the rest kept for the next frame; a wall
    // clock set backwards moves nothing.
    const auto gone = std::max(base::Millis(0), std::chrono::duration_cast<base::Millis>(now - lastFrame_));
    lastFrame_ += gone;
    if (gone.count() == 0)
        return;
    const auto at = std::min<std::int64_t>(animation_->currentTime() + gone.count(), animation_->duration());
    // On reaching the duration Qt stops the animation and emits finished inside this call. A
    // repeating controller is then already restarted by runTo with a new timer, which is why the
    // state is looked at again before cancelling.
    animation_->setCurrentTime(static_cast<int>(at));
    if (animation_->state() == QAbstractAnimation::Stopped)
        frames_.cancel();  // at its end, and not turned round
}

void AnimationController::pauseAll()
{
    pausedSwitch() = true;
    for (AnimationController* c : registry())
        if (c->isRunning())
            c->suspend();
}

void AnimationController::resumeAll()
{
    pausedSwitch() = false;
    for (AnimationController* c : registry())
        if (!c->held_ && c->animation_->state() == QAbstractAnimation::Paused)
            c->resumeRunning();
}

void AnimationController::setJumpToEnd(bool on)
{
    jumpSwitch() = on;
    if (!on)
        return;
    // Iterates over a copy, since the signals sent below can reach slots that create controllers,
    // and an insertion may invalidate the registry's iterators.
    const std::vector<AnimationController*> live(registry().begin(), registry().end());
    for (AnimationController* c : live)
        if (c->animation_->state() != QAbstractAnimation::Stopped) {
            c->repeating_ = false;
            c->halt();
            c->setValueInternal(c->target_);
            // Stopping an animation before its end emits no finished signal, so the resting status
            // has to be set by this direct call.
            c->onFinished();
        }
}

bool AnimationController::jumpToEnd()
{
    return jumpSwitch();
}

bool AnimationController::allPaused()
{
    return pausedSwitch();
}

int AnimationController::runningCount()
{
    return static_cast<int>(std::count_if(registry().begin(), registry().end(),
                                          [](const AnimationController* c) { return c->isRunning(); }));
}

int AnimationController::liveCount()
{
    return static_cast<int>(registry().size());
}

}  // namespace corvanta::widgets
