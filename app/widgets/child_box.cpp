#include "widgets/child_box.h"

#include <QEvent>

namespace corvanta::widgets {

ChildBox::ChildBox(QWidget* child, QWidget* parent) : QWidget(parent)
{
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
    return child_ ? child_->heightForWidth(width) : 0;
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
