#include "widgets/animation_controller.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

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
    animation_->setEasingCurve(QEasingCurve::Linear);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setValueInternal(v.toDouble()); });
    connect(animation_, &QVariantAnimation::finished, this, &AnimationController::onFinished);
    registry().insert(this);
}

AnimationController::~AnimationController()
{
    registry().erase(this);
}

bool AnimationController::isAnimating() const
{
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

void AnimationController::stop()
{
    repeating_ = false;
    animation_->stop();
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
    animation_->stop();
    setStatus(target >= 1.0 ? AnimationStatus::forward : AnimationStatus::reverse);
    const int ms = static_cast<int>(std::lround(std::abs(target - value_) * static_cast<double>(duration_.count())));
    if (jumpSwitch() || ms <= 0) {
        setValueInternal(target);
        onFinished();
        return;
    }
    animation_->setStartValue(value_);
    animation_->setEndValue(target);
    animation_->setDuration(ms);
    animation_->start();
    if (held_)
        animation_->pause();
}

void AnimationController::onFinished()
{
    if (std::abs(value_ - target_) > 1e-12)
        setValueInternal(target_);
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
    value_ = value;
    emit valueChanged(value);
}

void AnimationController::setHeld(bool held)
{
    if (held == held_)
        return;
    held_ = held;
    if (held_ && animation_->state() == QAbstractAnimation::Running)
        animation_->pause();
    else if (!held_ && !pausedSwitch() && animation_->state() == QAbstractAnimation::Paused)
        animation_->resume();
}

void AnimationController::pauseAll()
{
    pausedSwitch() = true;
    for (AnimationController* c : registry())
        if (c->animation_->state() == QAbstractAnimation::Running)
            c->animation_->pause();
}

void AnimationController::resumeAll()
{
    pausedSwitch() = false;
    for (AnimationController* c : registry())
        if (!c->held_ && c->animation_->state() == QAbstractAnimation::Paused)
            c->animation_->resume();
}

void AnimationController::setJumpToEnd(bool on)
{
    jumpSwitch() = on;
    if (!on)
        return;
    const std::vector<AnimationController*> live(registry().begin(), registry().end());
    for (AnimationController* c : live)
        if (c->animation_->state() != QAbstractAnimation::Stopped) {
            c->repeating_ = false;
            c->animation_->stop();
            c->setValueInternal(c->target_);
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
    return static_cast<int>(std::count_if(registry().begin(), registry().end(), [](const AnimationController* c) {
        return c->animation_->state() == QAbstractAnimation::Running;
    }));
}

int AnimationController::liveCount()
{
    return static_cast<int>(registry().size());
}

}  // namespace corvanta::widgets
