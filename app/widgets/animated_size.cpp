/*
 * Shows a child at a height that glides to the child's new one when its layout changes. The event
 * filter passes the child's layout request to refresh, which starts the controller; its values run
 * through the curve into setShown, and the size hints then report the new height to the parent
 * layout.
 */
#include "widgets/animated_size.h"

#include <cmath>

#include <QEvent>

#include "widgets/animation_controller.h"

namespace corvanta::widgets {

AnimatedSize::AnimatedSize(QWidget* child, std::chrono::milliseconds duration, Cubic curve, QWidget* parent)
    : QWidget(parent), child_(child), curve_(curve), controller_(new AnimationController(duration, this))
{
    child_->setParent(this);
    child_->installEventFilter(this);
    shown_ = from_ = to_ = childHeight();
    connect(controller_, &AnimationController::valueChanged, this, [this](double t) {
        setShown(int(std::lround(from_ + (to_ - from_) * curve_(t))));
    });
}

int AnimatedSize::childHeight() const
{
    // Before the first layout the width may be 0, so the child's preferred width stands in.
    const int w = width() > 0 ? width() : child_->sizeHint().width();
    return child_->hasHeightForWidth() ? child_->heightForWidth(w) : child_->sizeHint().height();
}

void AnimatedSize::refresh()
{
    const int next = childHeight();
    // Compared with the target, not the shown height, so repeated requests during a run don't
    // restart it.
    if (next == to_)
        return;
    // Starts from what is visible now: stopped at 140 on the way to 200, a new target of 80 runs
    // from 140 down to 80.
    from_ = shown_;
    to_ = next;
    // The larger height keeps the visible area filled while shrinking.
    child_->resize(width(), std::max(to_, shown_));
    controller_->reset();
    controller_->forward();
}

void AnimatedSize::setShown(int height)
{
    if (height == shown_)
        return;
    shown_ = height;
    updateGeometry();
    emit heightChanged(shown_);
}

QSize AnimatedSize::sizeHint() const { return {child_->sizeHint().width(), shown_}; }

QSize AnimatedSize::minimumSizeHint() const { return {child_->minimumSizeHint().width(), shown_}; }

bool AnimatedSize::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == child_ && event->type() == QEvent::LayoutRequest)
        refresh();
    return QWidget::eventFilter(watched, event);
}

void AnimatedSize::resizeEvent(QResizeEvent*)
{
    // Anchored at the top; the widget's own bounds clip the rest.
    child_->setGeometry(0, 0, width(), std::max(childHeight(), shown_));
}

}  // namespace corvanta::widgets
