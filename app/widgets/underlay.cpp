/*
 * Keeps a pixmap of what lies beneath the owner, so that an animation step need not repaint the
 * page. A paint that finds it stale, or that is not the owner's own change, queues render() for
 * the next loop turn; the owner then turns opaque and repaints over the result. release() drops
 * the pixmap and the opaque attribute together.
 */
#include "widgets/underlay.h"

#include <QWidget>

#include "widgets/page_scaffold.h"

namespace corvanta::widgets {

QWidget* Underlay::base() const
{
    // Overlays lie above the page: stopping at the page keeps them out.
    QWidget* w = owner_->parentWidget();
    while (w && !w->isWindow() && !w->autoFillBackground() && !w->testAttribute(Qt::WA_OpaquePaintEvent)
           && !qobject_cast<PageScaffold*>(w))
        w = w->parentWidget();
    return w;
}

bool Underlay::isCurrent() const
{
    QWidget* from = base();
    const double dpr = owner_->devicePixelRatioF();
    // Without a base the place is not compared. A width of 101 at ratio 1.25 rounds to 126 pixels
    // both here and in render(), so a fractional size still matches.
    return !pixmap_.isNull() && from == base_ && (!from || owner_->mapTo(from, QPoint(0, 0)) == place_)
           && pixmap_.devicePixelRatio() == dpr && pixmap_.size() == owner_->size() * dpr;
}

bool Underlay::beginPaint()
{
    if (rendering_)
        return false;
    if ((!ownChange_ || !isCurrent()) && !renderTimer_.isActive()) {
        QPointer<QWidget> owner(owner_);
        renderTimer_ = base::scheduler().singleShot(std::chrono::milliseconds(0), [this, owner] {
            if (!owner || !owner->isVisible())
                return;
            render();
            owner->setAttribute(Qt::WA_OpaquePaintEvent, true);
            // Without this the repaint requested below would count as a change from outside and
            // queue another render, without end.
            ownChange_ = true;
            owner->update();
        });
    }
    ownChange_ = false;
    return true;
}

void Underlay::release()
{
    renderTimer_.cancel();
    pixmap_ = QPixmap();
    owner_->setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void Underlay::render()
{
    QWidget* from = base();
    const double dpr = owner_->devicePixelRatioF();
    base_ = from;
    place_ = from ? owner_->mapTo(from, QPoint(0, 0)) : QPoint();
    QPixmap pm(owner_->size() * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    if (from) {
        // An opaque owner would be cut out of its parents' painting.
        const bool opaque = owner_->testAttribute(Qt::WA_OpaquePaintEvent);
        owner_->setAttribute(Qt::WA_OpaquePaintEvent, false);
        // Rendering the base can reach the owner's own paint event; the flag makes beginPaint()
        // return false there, which leaves the owner out.
        rendering_ = true;
        from->render(&pm, QPoint(), QRegion(QRect(place_, owner_->size())),
                     QWidget::DrawWindowBackground | QWidget::DrawChildren);
        rendering_ = false;
        owner_->setAttribute(Qt::WA_OpaquePaintEvent, opaque);
    }
    pixmap_ = std::move(pm);
}

}  // namespace corvanta::widgets
