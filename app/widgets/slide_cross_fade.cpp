/*
 * One animation value t drives two stacked children, from 0 with the first shown to 1 with the
 * second. setCrossFadeState() starts the controller; a value change runs place(), which moves,
 * sizes and fades both children, while a status change runs rebuild(), which restacks them and
 * hands focus and mouse input to the top one. Opacities, offsets and the height are computed from
 * the controller when asked for, so no copy of them can go stale.
 */
#include "widgets/slide_cross_fade.h"

#include <QEvent>

#include "widgets/animation_controller.h"
#include "widgets/curves.h"
#include "widgets/input_blocker.h"
#include "widgets/transition_effect.h"

namespace corvanta::widgets {


SlideCrossFade::SlideCrossFade(QWidget* firstChild, QWidget* secondChild, CrossFadeSide state,
                               std::chrono::milliseconds duration, QWidget* parent)
    : QWidget(parent), first_(firstChild), second_(secondChild), blocker_(new InputBlocker(this)),
      firstEffect_(new TransitionEffect(this)), secondEffect_(new TransitionEffect(this)),
      controller_(new AnimationController(duration, this, state == CrossFadeSide::showSecond ? 1.0 : 0.0)),
      state_(state)
{
    first_->setParent(this);
    second_->setParent(this);
    first_->setGraphicsEffect(firstEffect_);
    second_->setGraphicsEffect(secondEffect_);
    // setParent() hides a widget, so both children have to be shown again.
    first_->show();
    second_->show();
    // A FocusIn goes to the widget that gains focus and does not travel up to its ancestors, so
    // the filter sits on the descendants as well.
    for (QWidget* child : {first_.data(), second_.data()}) {
        child->installEventFilter(this);
        for (QWidget* w : child->findChildren<QWidget*>())
            w->installEventFilter(this);
    }
    connect(controller_, &AnimationController::valueChanged, this, [this] {
        place();
        updateGeometry();
    });
    connect(controller_, &AnimationController::statusChanged, this, [this] { rebuild(); });
    rebuild();
}

void SlideCrossFade::setCrossFadeState(CrossFadeSide state)
{
    if (state == state_)
        return;
    state_ = state;
    if (state == CrossFadeSide::showSecond)
        controller_->forward();
    else
        controller_->reverse();
}

void SlideCrossFade::setDuration(std::chrono::milliseconds duration)
{
    controller_->setDuration(duration);
}

// Follows the controller rather than state_, so the incoming child is on top from the start of a
// switch, not from its midpoint.
QWidget* SlideCrossFade::topChild() const
{
    return controller_->isForwardOrCompleted() ? second_.data() : first_.data();
}

double SlideCrossFade::firstOpacity() const
{
    return 1.0 - controller_->value();
}

double SlideCrossFade::secondOpacity() const
{
    return curves::easeOut(controller_->value());
}

QPointF SlideCrossFade::firstOffset() const
{
    // The tween (-1, 0) -> (0, 0) at the first child's opacity.
    return {-1.0 + firstOpacity(), 0.0};
}

QPointF SlideCrossFade::secondOffset() const
{
    return {1.0 - secondOpacity(), 0.0};
}

int SlideCrossFade::childHeight(QWidget* child, int width) const
{
    if (!child)
        return 0;
    return child->hasHeightForWidth() ? child->heightForWidth(width) : child->sizeHint().height();
}

int SlideCrossFade::heightForWidth(int width) const
{
    // The top child alone gives the size; the size follows a switch linearly
    // over the duration.
    const double t = controller_->value();
    const int h1 = childHeight(first_, width), h2 = childHeight(second_, width);
    if (!controller_->isAnimating())
        return topChild() == first_ ? h1 : h2;
    // Heights of 100 and 200 at t = 0.25 give 125.
    return static_cast<int>(std::lround(h1 + (h2 - h1) * t));
}

QSize SlideCrossFade::sizeHint() const
{
    QWidget* top = topChild();
    const int w = top ? top->sizeHint().width() : 0;
    // Before the first layout the width is 0, so the height is worked out at the top child's
    // preferred width.
    return {w, heightForWidth(width() > 0 ? width() : w)};
}

void SlideCrossFade::rebuild()
{
    QWidget* top = topChild();
    QWidget* bottom = top == first_ ? second_.data() : first_.data();
    if (!top || !bottom)
        return;
    // Stacking from the back: the bottom child, the blocker over it, the top child.
    bottom->lower();
    // raise() puts a widget above all its siblings, so the blocker has to go before the top child
    // or it would cover it.
    blocker_->raise();
    top->raise();
    if (bottom->isAncestorOf(focusWidget()) || bottom->hasFocus())
        top->setFocus();
    // Both flags are written because the two children swap roles from one switch to the next.
    bottom->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    top->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    place();
    updateGeometry();
}

void SlideCrossFade::place()
{
    if (!first_ || !second_)
        return;
    const int w = width();
    QWidget* top = topChild();
    QWidget* bottom = top == first_ ? second_.data() : first_.data();
    // The top child takes the stack's height, the bottom one its own; both
    // the stack's width. Hit testing follows the moved child, so the
    // geometry moves, not only the paint.
    auto x = [w](const QPointF& offset) { return static_cast<int>(std::lround(offset.x() * w)); };
    // At width 300 and t = 0.25 the first child stands at x = -75.
    const int topX = x(top == first_ ? firstOffset() : secondOffset());
    const int bottomX = x(bottom == first_ ? firstOffset() : secondOffset());
    top->setGeometry(topX, 0, w, height());
    bottom->setGeometry(bottomX, 0, w, childHeight(bottom, w));
    blocker_->setGeometry(bottom->geometry());
    firstEffect_->set(firstOpacity(), 1.0);
    secondEffect_->set(secondOpacity(), 1.0);
}

void SlideCrossFade::resizeEvent(QResizeEvent*)
{
    place();
}

bool SlideCrossFade::eventFilter(QObject* watched, QEvent* e)
{
    // The bottom child is never focusable: focus that lands in it (by Tab)
    // moves on to the top child.
    if (e->type() == QEvent::FocusIn && watched->isWidgetType()) {
        QWidget* top = topChild();
        QWidget* bottom = top == first_ ? second_.data() : first_.data();
        auto* w = static_cast<QWidget*>(watched);
        // Queued because the focus change is still in progress here; with top as the context, the
        // call is dropped if top is destroyed first.
        if (bottom && top && (w == bottom || bottom->isAncestorOf(w)))
            QMetaObject::invokeMethod(top, [top] { top->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, e);
}

bool SlideCrossFade::event(QEvent* e)
{
    // Qt posts this when a child's size hint changes; passing it on makes the outer layout ask for
    // the height again.
    if (e->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::event(e);
}

}  // namespace corvanta::widgets
