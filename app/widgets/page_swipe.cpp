#include "widgets/page_swipe.h"

#include <cmath>

#include <QChildEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

namespace corvanta::widgets {

PageSwipe::PageSwipe(QWidget* area) : QObject(area) { watch(area); }

PageSwipe::~PageSwipe() { quiet_.cancel(); }

void PageSwipe::watch(QWidget* w)
{
    w->installEventFilter(this);
    for (QWidget* child : w->findChildren<QWidget*>())
        child->installEventFilter(this);
}

// An event a child ignores travels on to its parent, which is watched too:
// every step reads global positions, so seeing it twice changes nothing.
bool PageSwipe::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
    // Again once built: a filter installed since (a scroll area's on its
    // viewport) would take the events first.
    case QEvent::ChildPolished: {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType())
            watch(static_cast<QWidget*>(child));
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        return onMouse(event->type(), static_cast<QMouseEvent*>(event));
    case QEvent::Wheel:
        return onWheel(static_cast<QWheelEvent*>(event));
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool PageSwipe::onMouse(QEvent::Type type, QMouseEvent* event)
{
    const QPointF at = event->globalPosition();
    if (type == QEvent::MouseButtonPress) {
        if (event->button() != Qt::LeftButton)
            return false;
        if (active_ == Source::wheel)
            end();
        pressAt_ = at;
        return false;
    }
    if (type == QEvent::MouseButtonRelease) {
        if (event->button() != Qt::LeftButton)
            return false;
        pressAt_.reset();
        if (active_ != Source::mouse)
            return false;
        end();
        // Taken: the widget under the pointer sees no tap.
        return true;
    }
    if (!pressAt_ || !(event->buttons() & Qt::LeftButton))
        return false;
    const QPointF moved = at - *pressAt_;
    if (active_ == Source::mouse) {
        move(moved.x());
        return true;
    }
    if (active_ != Source::none)
        return false;
    if (std::abs(moved.x()) > slop && std::abs(moved.x()) > std::abs(moved.y())) {
        begin(Source::mouse, moved.x());
        return true;
    }
    // Up or down: a scroll of the page, not a swipe.
    if (std::abs(moved.y()) > slop)
        pressAt_.reset();
    return false;
}

bool PageSwipe::onWheel(QWheelEvent* event)
{
    const QPoint pixels = event->pixelDelta(), angle = event->angleDelta();
    const double dx = !pixels.isNull() ? pixels.x() : angle.x() / 2.0;
    const double dy = !pixels.isNull() ? pixels.y() : angle.y() / 2.0;
    const Qt::ScrollPhase phase = event->phase();
    if (phase == Qt::ScrollBegin) {
        wheelVertical_ = false;
        wheelDraining_ = false;
    }
    if (wheelDraining_) {
        if (phase == Qt::ScrollEnd)
            wheelDraining_ = false;
        return true;
    }
    if (active_ == Source::wheel) {
        if (phase == Qt::ScrollMomentum || phase == Qt::ScrollEnd) {
            // The fingers left the pad: the swipe settles, the glide is dropped.
            wheelDraining_ = phase == Qt::ScrollMomentum;
            end();
            return true;
        }
        if (phase == Qt::NoScrollPhase)
            armQuiet();
        move(offset_ + dx);
        return true;
    }
    if (phase == Qt::ScrollEnd) {
        wheelVertical_ = false;
        return false;
    }
    if (active_ != Source::none || (phase != Qt::ScrollUpdate && phase != Qt::NoScrollPhase))
        return false;
    const bool sideways = dx != 0 && std::abs(dx) > std::abs(dy);
    if (!sideways || wheelVertical_) {
        // A gesture that went up or down stays a scroll to its end.
        if (!sideways && phase == Qt::ScrollUpdate && dy != 0)
            wheelVertical_ = true;
        return false;
    }
    if (phase == Qt::NoScrollPhase)
        armQuiet();
    begin(Source::wheel, dx);
    return true;
}

void PageSwipe::armQuiet()
{
    quiet_.cancel();
    quiet_ = base::scheduler().singleShot(quietTime, [this] { end(); });
}

void PageSwipe::begin(Source source, double offset)
{
    active_ = source;
    offset_ = 0;
    emit began();
    move(offset);
}

void PageSwipe::move(double offset)
{
    offset_ = offset;
    emit moved(offset_);
}

void PageSwipe::end()
{
    if (active_ == Source::none)
        return;
    quiet_.cancel();
    active_ = Source::none;
    emit ended(offset_);
}

}  // namespace corvanta::widgets
