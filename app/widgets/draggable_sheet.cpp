/*
 * Keeps the sheet's height as a fraction of the navigator's height and changes it by dragging.
 * Mouse moves go through dragBy to setSize, which stores the fraction and has the route lay itself
 * out again; the layout then reads the new height from heightForWidth. Release calls endDrag,
 * which either snaps the fraction or pops the route.
 */
#include "widgets/draggable_sheet.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>

#include "widgets/modal_route.h"
#include "widgets/navigator.h"

namespace corvanta::widgets {

// options_ is declared before size_, so it is already filled when the clamp reads it. The clamp
// needs min to be no greater than max.
DraggableSheet::DraggableSheet(Builder builder, DraggableSheetOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), size_(std::clamp(options_.initial, options_.min, options_.max))
{
    // No layout of its own: the frame around it then asks this widget, not
    // the content, for its height.
    content_ = builder(this);
    content_->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts ask heightForWidth only when the policy says so.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void DraggableSheet::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Measured before it was inside its navigator: the route lays it out again.
    setSize(size_);
}

int DraggableSheet::availableHeight() const
{
    const Navigator* nav = Navigator::of(this);
    if (!nav)
        return parentWidget() ? parentWidget()->height() : height();
    return nav->contentsRect().height();
}

QSize DraggableSheet::sizeHint() const
{
    return {content_ ? content_->sizeHint().width() : 0, heightForWidth(width())};
}

void DraggableSheet::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (content_)
        content_->setGeometry(rect());
}

int DraggableSheet::heightForWidth(int) const
{
    // The width plays no part: at size 0.85 in a height of 800 the sheet is 680 high.
    return static_cast<int>(std::round(availableHeight() * size_));
}

double DraggableSheet::snapped(double size, const std::vector<double>& snapSizes)
{
    if (snapSizes.empty())
        return size;
    double best = snapSizes.front();
    for (double s : snapSizes) {
        // The strict comparison keeps the earlier entry on a tie: 0.75 between 0.5 and 1.0 gives
        // 0.5 if that is listed first.
        if (std::abs(s - size) < std::abs(best - size))
            best = s;
    }
    return best;
}

void DraggableSheet::setSize(double size)
{
    size_ = size;
    updateGeometry();
    if (Navigator* nav = Navigator::of(this)) {
        // The top route is laid out only if it holds this sheet, so a dialog opened above it is
        // left alone.
        if (auto* route = qobject_cast<ModalRoute*>(nav->top()))
            if (route->content() && route->content()->isAncestorOf(this))
                route->relayout();
    }
}

void DraggableSheet::dragBy(double dy)
{
    // At least 1, to avoid dividing by zero before there is any height. With a height of 800,
    // dragging 80 down takes 0.1 off the size.
    const int h = std::max(1, availableHeight());
    // Below the minimum is allowed while dragging: letting go there closes.
    setSize(std::clamp(size_ - dy / h, 0.0, options_.max));
}

void DraggableSheet::endDrag()
{
    if (size_ < options_.min) {
        if (Navigator* nav = Navigator::of(this))
            nav->pop();
        return;
    }
    // Clamped after snapping because a snap size may lie outside the limits. Without snap sizes
    // the sheet stays where it was let go.
    setSize(std::clamp(snapped(size_, options_.snapSizes), options_.min, options_.max));
}

void DraggableSheet::mousePressEvent(QMouseEvent* event)
{
    // Global coordinates are used because the sheet moves under the pointer as it resizes, which
    // would distort local ones.
    pressY_ = event->globalPosition().y();
    event->accept();
}

void DraggableSheet::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressY_)
        return;
    // dragBy expects a step, not the total distance, so the reference point moves along with each
    // event.
    dragBy(event->globalPosition().y() - *pressY_);
    pressY_ = event->globalPosition().y();
}

void DraggableSheet::mouseReleaseEvent(QMouseEvent*)
{
    // A press without movement also ends here, so a plain click can snap the sheet.
    if (pressY_)
        endDrag();
    pressY_.reset();
}

}  // namespace corvanta::widgets
