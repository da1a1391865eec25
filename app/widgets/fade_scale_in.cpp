/*
 * Turns one animation value into an opacity and a scale and gives both to the graphics effect on
 * the box. The derived class feeds that value from its own controller, eased first, so its scale
 * passes through two curves.
 */
#include "widgets/fade_scale_in.h"

#include <algorithm>

#include "widgets/animation_controller.h"
#include "widgets/curves.h"
#include "widgets/transition_effect.h"

namespace corvanta::widgets {

FadeScaleInTransition::FadeScaleInTransition(QWidget* child, QWidget* parent)
    : ChildBox(child, parent), effect_(new TransitionEffect(this))
{
    setGraphicsEffect(effect_);
}

double FadeScaleInTransition::opacityAt(double a)
{
    // The clamp holds the result at 1 past 0.3: 0.15 gives 0.5, while 0.6 would give 2.
    return std::clamp(a / 0.3, 0.0, 1.0);
}

double FadeScaleInTransition::scaleAt(double a)
{
    return 0.7 + 0.3 * curves::decelerate(a);
}

void FadeScaleInTransition::setAnimation(double animation)
{
    animation_ = animation;
    effect_->set(opacityAt(animation), scaleAt(animation));
}

FadeScaleIn::FadeScaleIn(QWidget* child, QWidget* parent)
    : FadeScaleInTransition(child, parent),
      controller_(new AnimationController(std::chrono::milliseconds(300), this))
{
    connect(controller_, &AnimationController::valueChanged, this, [this] { setAnimation(entrance()); });
    // Applied before the start, so that the child does not first appear in its finished state.
    setAnimation(entrance());
    controller_->forward();
}

double FadeScaleIn::entrance() const
{
    return curves::easeInOut(controller_->value());
}

}  // namespace corvanta::widgets
