/*
 * Keeps a scroll area at its end as content grows, until the user scrolls. Model changes reach
 * dataChanged(), which waits a frame and calls follow(); that animates the bar from its current
 * value to its maximum. A wheel event or a scroll bar action ends this through userScrolled(), and
 * enable_ gates every one of these steps.
 */
#include "widgets/scroll_to_end_box.h"

#include <cmath>

#include <QAbstractItemView>
#include <QEvent>
#include <QScrollBar>

#include "widgets/animation_controller.h"
#include "widgets/curves.h"
#include "widgets/navigator.h"

namespace corvanta::widgets {

ScrollToEndBox::ScrollToEndBox(QAbstractScrollArea* area, QObject* parent)
    : QObject(parent ? parent : area), area_(area), animation_(new AnimationController(duration, this))
{
    // Each step moves and paints the view: half of Qt's 60 a second are
    // enough for the eye and cost half.
    animation_->setFrameRate(stepsPerSecond);
    QScrollBar* bar = area->verticalScrollBar();
    connect(animation_, &AnimationController::valueChanged, this, [this](double t) {
        if (!area_)
            return;
        QScrollBar* b = area_->verticalScrollBar();
        // Read anew at each step, so rows added during the run move the goal. From 100 towards
        // 500, an eased value of 0.5 gives 300.
        const int target = b->maximum();
        programmatic_ = true;
        b->setValue(from_ + static_cast<int>(std::lround((target - from_) * curves::easeOut(t))));
        programmatic_ = false;
    });
    connect(bar, &QAbstractSlider::actionTriggered, this, [this](int) {
        if (!programmatic_)
            userScrolled();
    });
    area->viewport()->installEventFilter(this);
    // Only the model set at construction is connected, so the view needs its model before this box
    // is made.
    if (auto* view = qobject_cast<QAbstractItemView*>(area); view && view->model()) {
        QAbstractItemModel* model = view->model();
        connect(model, &QAbstractItemModel::rowsInserted, this, &ScrollToEndBox::dataChanged);
        connect(model, &QAbstractItemModel::modelReset, this, &ScrollToEndBox::dataChanged);
        connect(model, &QAbstractItemModel::layoutChanged, this, &ScrollToEndBox::dataChanged);
    }
}

void ScrollToEndBox::setEnable(bool enable)
{
    enable_ = enable;
    if (!enable)
        animation_->stop();
}

bool ScrollToEndBox::atEnd() const
{
    if (!area_)
        return true;
    const QScrollBar* b = area_->verticalScrollBar();
    return b->value() >= b->maximum();
}

bool ScrollToEndBox::isScrolling() const
{
    return animation_->isAnimating();
}

void ScrollToEndBox::dataChanged()
{
    if (!enable_)
        return;
    QPointer<ScrollToEndBox> self(this);
    afterNextFrame([self] {
        if (self)
            self->follow();
    });
}

void ScrollToEndBox::follow()
{
    if (!enable_ || !area_ || atEnd())
        return;
    // Taken before the restart, so a run cut short by new rows goes on from where the bar stands.
    from_ = area_->verticalScrollBar()->value();
    animation_->reset();
    animation_->forward();
}

void ScrollToEndBox::userScrolled()
{
    if (!enable_)
        return;
    // Following stops here (one call) until the owner enables it again.
    enable_ = false;
    // The callback comes last, when following is already off, so it may call setEnable(true) and
    // have that stand.
    animation_->stop();
    if (onCancelToEnd)
        onCancelToEnd();
}

bool ScrollToEndBox::eventFilter(QObject* watched, QEvent* event)
{
    if (area_ && watched == area_->viewport() && event->type() == QEvent::Wheel)
        userScrolled();
    return QObject::eventFilter(watched, event);
}

}  // namespace corvanta::widgets
