/*
 * Turns wheel and left-drag movement that starts at the top of a scroll area into a pull distance,
 * and runs an action when that distance reaches trigger: at once for the wheel, on release for a
 * drag. The event filter feeds setPull(), which fills and places the ring; refresh() sets running_
 * and awaits the action in a coroutine. While running_ is set, events go to the base filter and
 * setPull() does nothing. The end of the coroutine clears the state and hides the ring.
 */
#include "widgets/refresh_indicator.h"

#include <algorithm>

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "widgets/progress.h"

namespace corvanta::widgets {

RefreshIndicator::RefreshIndicator(QAbstractScrollArea* area, Action action, QWidget* parent)
    : QWidget(parent), area_(area), action_(std::move(action))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area_);
    CircularProgressStyle style;
    style.diameter = 40;
    style.stroke = stroke;
    indicator_ = new CircularProgress(style, this);
    indicator_->hide();
    area_->viewport()->installEventFilter(this);
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, &RefreshIndicator::refresh);
}

bool RefreshIndicator::atTop() const
{
    return area_->verticalScrollBar()->value() <= area_->verticalScrollBar()->minimum();
}

void RefreshIndicator::refresh()
{
    if (running_ || !action_)
        return;
    running_ = true;
    indicator_->setValue(std::nullopt);
    indicator_->show();
    indicator_->raise();
    placeIndicator();
    // The widget and the action come in as parameters because the coroutine frame keeps copies of
    // those, while captures would die with the temporary lambda at the end of this statement. The
    // copied action also keeps its own captures alive if the widget is deleted during the run,
    // which the QPointer check after the await catches.
    [](QPointer<RefreshIndicator> self, Action action) -> QCoro::Task<> {
        auto task = action();
        co_await task;
        if (!self)
            co_return;
        self->running_ = false;
        self->pull_ = 0;
        self->indicator_->hide();
    }(QPointer<RefreshIndicator>(this), action_);
}

void RefreshIndicator::setPull(double pull)
{
    if (running_)
        return;
    pull_ = std::max(0.0, pull);
    if (pull_ <= 0) {
        indicator_->hide();
        return;
    }
    indicator_->setValue(std::min(1.0, pull_ / trigger));
    indicator_->show();
    indicator_->raise();
    placeIndicator();
}

bool RefreshIndicator::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != area_->viewport() || running_)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // A usual wheel notch has an angleDelta of 120 and so counts as 30: the first fills the
        // ring to 0.75, the second brings the pull to 60, past trigger.
        const int dy = !wheel->pixelDelta().isNull() ? wheel->pixelDelta().y() : wheel->angleDelta().y() / 4;
        if (dy > 0 && atTop()) {
            setPull(pull_ + dy);
            if (pull_ >= trigger)
                refresh();
            return true;
        }
        if (dy < 0)
            setPull(0);
        break;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && atTop()) {
            dragging_ = true;
            dragStartY_ = mouse->position().toPoint().y();
        }
        break;
    }
    case QEvent::MouseMove:
        if (dragging_) {
            const int dy = static_cast<QMouseEvent*>(event)->position().toPoint().y() - dragStartY_;
            setPull(dy);
        }
        break;
    case QEvent::MouseButtonRelease:
        if (dragging_) {
            dragging_ = false;
            if (pull_ >= trigger)
                refresh();
            else
                setPull(0);
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void RefreshIndicator::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeIndicator();
}

void RefreshIndicator::placeIndicator()
{
    const QSize s = indicator_->sizeHint();
    const int travel = running_ ? static_cast<int>(trigger) : static_cast<int>(std::min(pull_, trigger));
    // In a widget 300 wide the ring of 40 sits at x 130; a pull of 10 puts it at y -2, a full pull
    // or a run at y 28.
    indicator_->setGeometry((width() - s.width()) / 2, travel - s.height() / 2 + 8, s.width(), s.height());
}

}  // namespace corvanta::widgets
