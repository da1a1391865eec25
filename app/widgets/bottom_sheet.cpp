/*
 * Places and drags the modal sheet, and shows timed messages at the bottom of a navigator. The
 * Frame around the sheet's content turns mouse moves into dragBy() and endDrag() calls on its
 * route. These change drag_, which contentGeometry() adds to the offset of the running transition,
 * so one formula serves both opening and dragging. The snack bar is independent of the route: a
 * plain child of the navigator, found again by its object name and removed by a timer, its action
 * or its successor.
 */
#include "widgets/bottom_sheet.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>
#include <QHBoxLayout>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include "base/scheduler.h"
#include "widgets/animation_controller.h"
#include "widgets/button.h"
#include "widgets/text_label.h"
#include "widgets/theme.h"

namespace corvanta::widgets {

// The sheet's surface: rounded top corners, the optional handle, and the
// drag that pulls it down.
class BottomSheetRoute::Frame : public QWidget {
public:
    // The layout makes content a child of the frame, so it is destroyed with it. The top margin
    // keeps the handle's strip free.
    Frame(BottomSheetRoute* route, QWidget* content, QWidget* parent) : QWidget(parent), route_(route)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, route->options().showDragHandle ? sheetMetrics::handleArea : 0, 0, 0);
        layout->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ColorScheme& c = Theme::of(this).colors;
        const QColor fill = route_->options().backgroundColor.value_or(c.surfaceContainerLow);
        const double r = sheetMetrics::radius;
        QPainterPath path;
        // The shape is taller than the widget by one radius, so the lower rounded corners fall
        // outside and the bottom edge stays square.
        path.addRoundedRect(QRectF(0, 0, width(), height() + r), r, r);
        p.fillPath(path, fill);
        if (route_->options().showDragHandle) {
            // 16 down centres the handle, 4 high, in its strip of 36.
            const QRectF handle((width() - sheetMetrics::handleWidth) / 2.0, 16, sheetMetrics::handleWidth,
                                sheetMetrics::handleHeight);
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(c.onSurfaceVariant, 0.4));
            p.drawRoundedRect(handle, 2, 2);
        }
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // Global coordinates, because the frame itself moves during the drag and local ones would
        // shift under the pointer. Accepting the press keeps it from passing up to the barrier,
        // the frame's parent.
        pressY_ = event->globalPosition().y();
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (pressY_) {
            // dragBy() takes the step since the last move, so the start is moved along each time:
            // 100, 130, 150 gives steps of 30 and 20, and drag_ ends at 50.
            route_->dragBy(event->globalPosition().y() - *pressY_);
            pressY_ = event->globalPosition().y();
        }
    }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        if (pressY_)
            route_->endDrag();
        pressY_.reset();
    }

private:
    BottomSheetRoute* route_;
    std::optional<double> pressY_;
};

BottomSheetRoute::BottomSheetRoute(Builder builder, SheetOptions options)
    : ModalRoute(true), builder_(std::move(builder)), options_(options)
{
}

// A caller's controller sets the length in both directions; without one, opening takes slightly
// longer than closing.
std::chrono::milliseconds BottomSheetRoute::forwardDuration() const
{
    return options_.transitionAnimation ? options_.transitionAnimation->duration() : std::chrono::milliseconds(250);
}

std::chrono::milliseconds BottomSheetRoute::reverseDuration() const
{
    return options_.transitionAnimation ? options_.transitionAnimation->duration() : std::chrono::milliseconds(200);
}

QWidget* BottomSheetRoute::buildContent(QWidget* barrier)
{
    auto* frame = new Frame(this, builder_(), barrier);
    // Values go one way, from the sheet's own controller to the caller's; here only its duration
    // is read back. As the receiver of the connection, the caller's controller ends it when
    // destroyed.
    if (AnimationController* external = options_.transitionAnimation) {
        // The caller's controller follows the sheet's own.
        connect(animation(), &AnimationController::valueChanged, external,
                [external](double v) { external->setValue(v); });
    }
    return frame;
}

int BottomSheetRoute::restHeight(const QRect& area) const
{
    QWidget* c = content();
    const int width = std::min(area.width(), sheetMetrics::maxWidth);
    // Wrapped content is measured at the width it will really get, since a narrower sheet needs
    // more height.
    int wanted = c->hasHeightForWidth() ? c->heightForWidth(width) : c->sizeHint().height();
    // An area 800 high allows 450 unless scroll-controlled. The clamp also turns the -1 of an
    // invalid size hint into 0.
    const int limit = options_.scrollControlled ? area.height() : area.height() * 9 / 16;
    return std::clamp(wanted, 0, limit);
}

// At t = 0 the sheet lies just below the area, at 1 it rests on the bottom edge. In an area of
// 1000 by 800, a sheet 400 high at t = 0.25 is shifted by 300: its top is at 700, and at 640 wide
// its left is at 180.
QRect BottomSheetRoute::contentGeometry(const QRect& barrierArea, double t) const
{
    const QRect area = widget() ? barrierArea.marginsRemoved(widget()->parentWidget()->contentsMargins()) : barrierArea;
    const int width = std::min(area.width(), sheetMetrics::maxWidth);
    const int height = restHeight(area);
    const double shift = (1.0 - t) * height + drag_;
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 to reach the edge.
    return QRect(area.left() + (area.width() - width) / 2, area.bottom() + 1 - height + static_cast<int>(shift), width,
                 height);
}

void BottomSheetRoute::dragBy(double dy)
{
    if (!isActive())
        return;
    // Stops at 0, so the sheet cannot be pulled above its rest position. Upward movement beyond
    // that is not remembered: 50 up and then 20 down leaves it 20 down.
    drag_ = std::max(0.0, drag_ + dy);
    relayout();
}

void BottomSheetRoute::endDrag()
{
    // A release after the route has stopped being active must not close it a second time.
    if (!isActive() || !widget())
        return;
    const int height = restHeight(widget()->rect());
    // Exactly half the height still returns to rest.
    if (drag_ > height / 2.0) {
        // Leave from where the drag left it.
        const double t = height > 0 ? std::clamp(1.0 - drag_ / height, 0.0, 1.0) : 0.0;
        // The drag is turned into transition progress so the sheet does not jump: 240 of 400 gives
        // t = 0.4, and contentGeometry() again shifts by 240. drag_ is cleared first, or the
        // geometry for the new value would count the drag twice.
        drag_ = 0;
        animation()->setValue(t);
        close(std::nullopt);
        return;
    }
    // Not far enough: the sheet goes back to rest at once, without a transition.
    drag_ = 0;
    relayout();
}

QWidget* showSnackBar(QWidget* context, const QString& text, std::chrono::milliseconds duration)
{
    return showSnackBar(context, text, duration, SnackBarOptions{});
}

QWidget* showSnackBar(QWidget* context, const QString& text, std::chrono::milliseconds duration,
                      SnackBarOptions options)
{
    Navigator* nav = Navigator::of(context);
    if (!nav)
        return nullptr;
    static const QString current = QStringLiteral("corvantaSnackBar");
    // deleteLater() only takes effect back in the event loop. Until then the old bar is hidden,
    // and losing its name keeps it from being found as the current one.
    for (QWidget* old : nav->findChildren<QWidget*>(current, Qt::FindDirectChildrenOnly)) {
        old->setObjectName({});
        old->hide();
        old->deleteLater();
    }

    class SnackBar : public QWidget {
    public:
        SnackBar(const QString& text, const SnackBarOptions& options, QWidget* parent)
            : QWidget(parent), background_(options.backgroundColor), floating_(options.floating)
        {
            auto* row = new QHBoxLayout(this);
            row->setContentsMargins(spacing::l, options.actionLabel.isEmpty() ? 14 : 4,
                                    options.actionLabel.isEmpty() ? spacing::l : spacing::s,
                                    options.actionLabel.isEmpty() ? 14 : 4);
            auto* label = new TextLabel(text, &TextTheme::bodyMedium, &ColorScheme::onInverseSurface, this);
            label->setWordWrap(true);
            row->addWidget(label, 1);
            if (!options.actionLabel.isEmpty()) {
                ButtonStyle style = ButtonStyle::text();
                style.foreground = Theme::of(parent).colors.inversePrimary;
                action_ = new Button(options.actionLabel, style, this);
                row->addWidget(action_, 0, Qt::AlignVCenter);
                // onAction runs caller code that may destroy the bar, for example along with its
                // navigator, so the bar is checked before it is touched again.
                QPointer<QWidget> self(this);
                auto onAction = options.onAction;
                QObject::connect(action_, &QAbstractButton::clicked, this, [self, onAction] {
                    if (onAction)
                        onAction();
                    if (self) {
                        self->setObjectName({});
                        self->hide();
                        self->deleteLater();
                    }
                });
            }
        }
        Button* action_ = nullptr;

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            // A radius of 0 gives the square corners of the bar that spans the whole edge.
            const double r = floating_ ? radius::extraSmall : 0;
            path.addRoundedRect(QRectF(rect()), r, r);
            p.fillPath(path, background_.value_or(Theme::of(this).colors.inverseSurface));
        }

    private:
        std::optional<QColor> background_;
        bool floating_;
    };

    auto* bar = new SnackBar(text, options, nav);
    bar->setObjectName(current);
    const QRect area = nav->rect().marginsRemoved(nav->contentsMargins());
    // Floating bars keep a margin on both sides and stop growing at 600.
    const int width = options.floating ? std::min(area.width() - 2 * spacing::l, 600) : area.width();
    // heightForWidth() gives -1 when the height does not depend on the width; the size hint is
    // used then.
    const int height = bar->heightForWidth(width) > 0 ? bar->heightForWidth(width) : bar->sizeHint().height();
    const int gap = options.floating ? spacing::l : 0;
    bar->setGeometry(area.left() + (area.width() - width) / 2, area.bottom() + 1 - gap - height, width, height);
    bar->show();
    bar->raise();
    // The bar may be gone before its time is up. Each timer guards its own bar, so that of a
    // replaced bar cannot remove the successor.
    QPointer<QWidget> guard(bar);
    base::scheduler().singleShot(duration, [guard] {
        if (guard)
            guard->deleteLater();
    });
    return bar;
}

}  // namespace corvanta::widgets
