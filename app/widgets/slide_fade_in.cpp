/*
 * One animation value, started in the constructor, drives both the fade and the slide through a
 * graphics effect, so the widget's own geometry stays as the layout set it.
 */
#include "widgets/slide_fade_in.h"

#include "widgets/animation_controller.h"
#include "widgets/curves.h"
#include "widgets/theme.h"
#include "widgets/transition_effect.h"

namespace corvanta::widgets {

SlideFadeIn::SlideFadeIn(QWidget* child, QPointF startOffset, QWidget* parent)
    : ChildBox(child, parent), start_(startOffset), effect_(new TransitionEffect(this)),
      controller_(new AnimationController(durations::medium2, this))
{
    setGraphicsEffect(effect_);
    connect(controller_, &AnimationController::valueChanged, this, [this] { apply(); });
    apply();
    controller_->forward();
}

double SlideFadeIn::opacity() const
{
    return curves::easeOut(controller_->value());
}

QPointF SlideFadeIn::offset() const
{
    return start_ * (1.0 - curves::decelerate(controller_->value()));
}

void SlideFadeIn::apply()
{
    const QPointF o = offset();
    // A start of (0, 0.25) on a widget 80 high begins 20 pixels down and ends at 0.
    effect_->set(opacity(), 1.0, QPointF(o.x() * width(), o.y() * height()));
}

}  // namespace corvanta::widgets
