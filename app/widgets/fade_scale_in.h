#pragma once
// The entrance of a child: FadeScaleInTransition draws it for a value from 0
// to 1 (opaque from 0.3 on, scale 0.7 to 1 about its centre); FadeScaleIn
// plays that once over 300 ms when it is created, and never again, whatever
// child it is given later.
//
//   auto* card = new FadeScaleIn(new AppCard(...), this);

#include "widgets/child_box.h"

namespace corvanta::widgets {

class AnimationController;
class TransitionEffect;

class FadeScaleInTransition : public ChildBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FadeScaleInTransition)

public:
    explicit FadeScaleInTransition(QWidget* child = nullptr, QWidget* parent = nullptr);

    void setAnimation(double animation);
    double animation() const { return animation_; }
    // Linear from 0 at 0 to 1 at 0.3, then 1.
    static double opacityAt(double animation);
    // 0.7 + 0.3 * cubic(0, 0, 0.2, 1) of the animation.
    static double scaleAt(double animation);

private:
    TransitionEffect* effect_;
    double animation_ = 1.0;
};

class FadeScaleIn : public FadeScaleInTransition {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FadeScaleIn)

public:
    explicit FadeScaleIn(QWidget* child = nullptr, QWidget* parent = nullptr);

    AnimationController* controller() const { return controller_; }
    // The controller value through cubic(0.42, 0, 0.58, 1).
    double entrance() const;

private:
    AnimationController* controller_;
};

}  // namespace corvanta::widgets
