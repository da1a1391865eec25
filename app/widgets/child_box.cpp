/*
 * Keeps one child filling the wrapper and answers the layout's size questions from it. A new child
 * and a resize both end in the virtual placeChild, while a LayoutRequest makes the wrapper
 * announce its own geometry as changed.
 */
#include "widgets/child_box.h"

#include <algorithm>

#include <QEvent>

namespace corvanta::widgets {

ChildBox::ChildBox(QWidget* child, QWidget* parent) : QWidget(parent)
{
    // During construction this reaches ChildBox::placeChild, not a subclass's override.
    setChild(child);
}

QWidget* ChildBox::setChild(QWidget* child)
{
    QWidget* old = child_;
    if (old == child)
        return nullptr;
    if (old)
        old->setParent(nullptr);
    child_ = child;
    if (child_) {
        child_->setParent(this);
        // Changing the parent hides a widget, so it has to be shown again.
        child_->show();
        placeChild();
    }
    updateGeometry();
    return old;
}

QSize ChildBox::sizeHint() const
{
    return child_ ? child_->sizeHint() : QSize(0, 0);
}

QSize ChildBox::minimumSizeHint() const
{
    return child_ ? child_->minimumSizeHint() : QSize(0, 0);
}

bool ChildBox::hasHeightForWidth() const
{
    return child_ && child_->hasHeightForWidth();
}

int ChildBox::heightForWidth(int width) const
{
    if (!child_)
        return 0;
    // A layout's height for a width leaves the child's own minimum out; a
    // one-line tile would be cut below it.
    const int h = child_->heightForWidth(width);
    // A negative height means the child has no height for width, and is passed on as it is.
    return h < 0 ? h : std::max(h, child_->minimumHeight());
}

void ChildBox::resizeEvent(QResizeEvent*)
{
    placeChild();
}

void ChildBox::placeChild()
{
    if (child_)
        child_->setGeometry(rect());
}

bool ChildBox::event(QEvent* e)
{
    if (e->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::event(e);
}

}  // namespace corvanta::widgets
