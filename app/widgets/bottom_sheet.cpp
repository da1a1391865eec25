#include "widgets/bottom_sheet.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include "base/scheduler.h"
#include "widgets/animation_controller.h"
#include "widgets/text_label.h"
#include "widgets/theme.h"

namespace corvanta::widgets {

// The sheet's surface: rounded top corners, the optional handle, and the
// drag that pulls it down.
class BottomSheetRoute::Frame : public QWidget {
public:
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
        path.addRoundedRect(QRectF(0, 0, width(), height() + r), r, r);
        p.fillPath(path, fill);
        if (route_->options().showDragHandle) {
            const QRectF handle((width() - sheetMetrics::handleWidth) / 2.0, 16, sheetMetrics::handleWidth,
                                sheetMetrics::handleHeight);
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(c.onSurfaceVariant, 0.4));
            p.drawRoundedRect(handle, 2, 2);
        }
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        pressY_ = event->globalPosition().y();
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (pressY_) {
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
    int wanted = c->hasHeightForWidth() ? c->heightForWidth(width) : c->sizeHint().height();
    const int limit = options_.scrollControlled ? area.height() : area.height() * 9 / 16;
    return std::clamp(wanted, 0, limit);
}

QRect BottomSheetRoute::contentGeometry(const QRect& barrierArea, double t) const
{
    const QRect area = widget() ? barrierArea.marginsRemoved(widget()->parentWidget()->contentsMargins()) : barrierArea;
    const int width = std::min(area.width(), sheetMetrics::maxWidth);
    const int height = restHeight(area);
    const double shift = (1.0 - t) * height + drag_;
    return QRect(area.left() + (area.width() - width) / 2, area.bottom() + 1 - height + static_cast<int>(shift), width,
                 height);
}

void BottomSheetRoute::dragBy(double dy)
{
    if (!isActive())
        return;
    drag_ = std::max(0.0, drag_ + dy);
    relayout();
}

void BottomSheetRoute::endDrag()
{
    if (!isActive() || !widget())
        return;
    const int height = restHeight(widget()->rect());
    if (drag_ > height / 2.0) {
        // Leave from where the drag left it.
        const double t = height > 0 ? std::clamp(1.0 - drag_ / height, 0.0, 1.0) : 0.0;
        drag_ = 0;
        animation()->setValue(t);
        close(std::nullopt);
        return;
    }
    drag_ = 0;
    relayout();
}

QWidget* showSnackBar(QWidget* context, const QString& text, std::chrono::milliseconds duration)
{
    Navigator* nav = Navigator::of(context);
    if (!nav)
        return nullptr;
    static const QString current = QStringLiteral("corvantaSnackBar");
    for (QWidget* old : nav->findChildren<QWidget*>(current, Qt::FindDirectChildrenOnly)) {
        old->setObjectName({});
        old->hide();
        old->deleteLater();
    }

    class SnackBar : public QWidget {
    public:
        SnackBar(const QString& text, QWidget* parent) : QWidget(parent)
        {
            auto* row = new QHBoxLayout(this);
            row->setContentsMargins(spacing::l, 14, spacing::l, 14);
            row->addWidget(new TextLabel(text, &TextTheme::bodyMedium, &ColorScheme::onInverseSurface, this));
        }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), radius::extraSmall, radius::extraSmall);
            p.fillPath(path, Theme::of(this).colors.inverseSurface);
        }
    };

    auto* bar = new SnackBar(text, nav);
    bar->setObjectName(current);
    const QRect area = nav->rect().marginsRemoved(nav->contentsMargins());
    const int width = std::min(area.width() - 2 * spacing::l, 600);
    const int height = bar->heightForWidth(width) > 0 ? bar->heightForWidth(width) : bar->sizeHint().height();
    bar->setGeometry(area.left() + (area.width() - width) / 2, area.bottom() + 1 - spacing::l - height, width, height);
    bar->show();
    bar->raise();
    QPointer<QWidget> guard(bar);
    base::scheduler().singleShot(duration, [guard] {
        if (guard)
            guard->deleteLater();
    });
    return bar;
}

}  // namespace corvanta::widgets
