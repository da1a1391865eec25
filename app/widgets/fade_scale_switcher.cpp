/*
 * Swaps children by keeping two layers: the current one and, during a swap, the one it replaces. A
 * single controller drives both through onValue, in opposite directions. Size questions go to the
 * current layer alone, so the new child decides the size from the start of the swap.
 */
#include "widgets/fade_scale_switcher.h"

#include "widgets/animation_controller.h"
#include "widgets/fade_scale_in.h"
#include "widgets/theme.h"

namespace corvanta::widgets {

FadeScaleSwitcher::FadeScaleSwitcher(QWidget* parent)
    : QWidget(parent), controller_(new AnimationController(durations::medium2, this, 1.0))
{
    connect(controller_, &AnimationController::valueChanged, this, &FadeScaleSwitcher::onValue);
    connect(controller_, &AnimationController::statusChanged, this, [this](AnimationStatus s) {
        // Deletion is deferred because this runs inside a signal of the controller; the QPointer
        // turns null once the layer is gone.
        if (s == AnimationStatus::completed && previous_)
            previous_->deleteLater();
    });
}

QWidget* FadeScaleSwitcher::child() const
{
    return current_ ? current_->child() : nullptr;
}

void FadeScaleSwitcher::setChild(const QString& key, QWidget* child)
{
    if (current_ && key == key_) {
        if (child != current_->child())
            delete child;
        return;
    }
    key_ = key;
    // A swap begun during another drops the layer still fading out, so there are never more than
    // two.
    if (previous_)
        delete previous_;
    previous_ = current_;
    if (previous_)
        previous_->setAttribute(Qt::WA_TransparentForMouseEvents);
    current_ = new FadeScaleInTransition(child, this);
    current_->setGeometry(rect());
    current_->show();
    current_->raise();
    updateGeometry();
    // The first child has nothing to replace and is shown at its final state without animation.
    if (!previous_) {
        controller_->setValue(1.0);
        onValue(1.0);
        return;
    }
    controller_->reset();
    // Sets both layers to their start before the first tick, so the new child does not flash at
    // full size.
    onValue(0.0);
    controller_->forward();
}

void FadeScaleSwitcher::onValue(double t)
{
    if (current_)
        current_->setAnimation(t);
    // The old layer runs backwards: at t = 0.3 the new one is already opaque, and the old one
    // starts to fade only at t = 0.7, when its own value falls below 0.3.
    if (previous_)
        previous_->setAnimation(1.0 - t);
}

QSize FadeScaleSwitcher::sizeHint() const
{
    return current_ ? current_->sizeHint() : QSize(0, 0);
}

bool FadeScaleSwitcher::hasHeightForWidth() const
{
    return current_ && current_->hasHeightForWidth();
}

int FadeScaleSwitcher::heightForWidth(int width) const
{
    return current_ ? current_->heightForWidth(width) : 0;
}

void FadeScaleSwitcher::resizeEvent(QResizeEvent*)
{
    if (current_)
        current_->setGeometry(rect());
    if (previous_)
        previous_->setGeometry(rect());
}

}  // namespace corvanta::widgets
