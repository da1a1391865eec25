/*
 * Draws a snapshot of the source widget faded, scaled and shifted: set() stores the state and
 * switches the effect on or off, and draw() reads it at each repaint while on.
 */
#include "widgets/transition_effect.h"

#include <QPainter>

namespace corvanta::widgets {

TransitionEffect::TransitionEffect(QObject* parent) : QGraphicsEffect(parent)
{
    // The default values are the resting state, so the widget paints directly until set() leaves
    // them.
    setEnabled(false);
}

void TransitionEffect::set(double opacity, double scale, QPointF offset)
{
    if (opacity == opacity_ && scale == scale_ && offset == offset_)
        return;
    opacity_ = opacity;
    scale_ = scale;
    offset_ = offset;
    setEnabled(!(opacity_ >= 1.0 && scale_ == 1.0 && offset_.isNull()));
    updateBoundingRect();
    update();
}

QRectF TransitionEffect::boundingRectFor(const QRectF& rect) const
{
    return rect.translated(offset_);
}

void TransitionEffect::draw(QPainter* painter)
{
    if (opacity_ <= 0.0)
        return;
    QPoint origin;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &origin, QGraphicsEffect::NoPad);
    if (pixmap.isNull())
        return;
    const QRectF source = sourceBoundingRect(Qt::LogicalCoordinates);
    painter->save();
    painter->setOpacity(painter->opacity() * opacity_);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF centre = source.center() + offset_;
    // Applied to a point from the last call up: centre to the origin, scale, then out to the
    // shifted centre. At scale 0.9 and no offset, a width of 100 from x 0 spans 5 to 95.
    painter->translate(centre);
    painter->scale(scale_, scale_);
    painter->translate(-source.center());
    painter->drawPixmap(origin, pixmap);
    painter->restore();
}

}  // namespace corvanta::widgets
