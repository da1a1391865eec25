#pragma once
// An entrance: the child slides in from a start offset (fractions of its own
// size) while it fades in, once, when the widget is created.
//
//   new SlideFadeIn(tile, QPointF(0, 0.25), this);   // rises a quarter of its height

#include <QPointF>

#include "widgets/child_box.h"

namespace corvanta::widgets {

class AnimationController;
class TransitionEffect;

class SlideFadeIn : public ChildBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SlideFadeIn)

public:
    SlideFadeIn(QWidget* child, QPointF startOffset, QWidget* parent = nullptr);

    AnimationController* controller() const { return controller_; }
    double opacity() const;
    // In fractions of the child's size.
    QPointF offset() const;

private:
    void apply();

    QPointF start_;
    TransitionEffect* effect_;
    AnimationController* controller_;
};

}  // namespace corvanta::widgets
