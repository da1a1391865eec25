/*
 * Paints a rounded rectangle with colour functions that are asked for the current theme at each
 * paint, so no resolved colour is stored in the box.
 */
#include "commerce/themed_box.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace corvanta::commerce {

ThemedBox::ThemedBox(ColorFn fill, double radius, QWidget* parent, ColorFn border, double borderWidth)
    : QWidget(parent), fill_(std::move(fill)), border_(std::move(border)), radius_(radius), borderWidth_(borderWidth)
{
}

void ThemedBox::setOnTap(std::function<void()> onTap)
{
    onTap_ = std::move(onTap);
    setCursor(onTap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ThemedBox::paintEvent(QPaintEvent*)
{
    const widgets::Theme& theme = widgets::Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A stroke straddles its path, so half its width comes off each side: a border of 2 insets by
    // 1 and stays inside the widget.
    const double inset = border_ ? borderWidth_ / 2 : 0;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius_, radius_);
    if (fill_)
        p.fillPath(path, fill_(theme));
    if (border_) {
        p.setPen(QPen(border_(theme), borderWidth_));
        p.drawPath(path);
    }
}

void ThemedBox::mouseReleaseEvent(QMouseEvent* e)
{
    if (!onTap_) {
        QWidget::mouseReleaseEvent(e);
        return;
    }
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
        // The queued call owns a copy of the callback, so a later setOnTap() does not affect it,
        // and Qt drops the call if the box is destroyed first.
        auto tap = onTap_;
        QMetaObject::invokeMethod(this, [tap] { tap(); }, Qt::QueuedConnection);
    }
}

}  // namespace corvanta::commerce
