/*
 * Gives a scroll area bars that are 10 pixels across and draw just a rounded thumb, thicker while
 * hovered or dragged. The style still computes where the thumb lies, so scrolling itself stays
 * with QScrollBar. An optional backdrop colour is filled in first and makes the bar opaque to Qt.
 */
#include "widgets/app_scrollbar.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QStyleOptionSlider>

#include "widgets/theme.h"

namespace corvanta::widgets {

KitScrollBar::KitScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent)
{
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

QSize KitScrollBar::sizeHint() const
{
    const QSize base = QScrollBar::sizeHint();
    return orientation() == Qt::Vertical ? QSize(10, base.height()) : QSize(base.width(), 10);
}

void KitScrollBar::setBackdrop(QColor storage::ColorScheme::*role)
{
    backdrop_ = role;
    // Opaque promises Qt that paintEvent covers the whole rect, which is true only with a role
    // set; without one, stale pixels would remain.
    setAttribute(Qt::WA_OpaquePaintEvent, role != nullptr);
    update();
}

bool KitScrollBar::event(QEvent* e)
{
    if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave)
        update();
    const bool handled = QScrollBar::event(e);
    // The style's polish makes scroll bars see-through again.
    if (e->type() == QEvent::Polish || e->type() == QEvent::StyleChange)
        setAttribute(Qt::WA_OpaquePaintEvent, backdrop_ != nullptr);
    return handled;
}

void KitScrollBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (backdrop_)
        p.fillRect(rect(), Theme::of(this).colors.*backdrop_);
    // Checked after the fill, as an opaque bar must be painted even when it has no thumb.
    if (maximum() <= minimum())
        return;
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    const ColorScheme& c = Theme::of(this).colors;
    const bool wide = underMouse() || isSliderDown();
    const double thickness = wide ? 8 : 4;
    // In a bar 10 wide the thumb spans x 5 to 9 at rest and 1 to 9 when wide, so it grows inwards
    // from a fixed outer edge.
    QRectF thumb = handle;
    if (orientation() == Qt::Vertical)
        thumb = QRectF(width() - thickness - 1, handle.top() + 1, thickness, handle.height() - 2);
    else
        thumb = QRectF(handle.left() + 1, height() - thickness - 1, handle.width() - 2, thickness);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(c.onSurfaceVariant, wide ? 0.7 : 0.45));
    p.drawRoundedRect(thumb, thickness / 2, thickness / 2);
}

AppScrollbar::AppScrollbar(QAbstractScrollArea* view, QWidget* parent) : ChildBox(view, parent), view_(view)
{
    // Qt deletes the bar being replaced, so pointers and connections to the old one do not survive
    // this.
    view->setVerticalScrollBar(new KitScrollBar(Qt::Vertical, view));
    view->setHorizontalScrollBar(new KitScrollBar(Qt::Horizontal, view));
    view->setFrameShape(QFrame::NoFrame);
}

}  // namespace corvanta::widgets
