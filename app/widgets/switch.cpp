/*
 * A checkable button painted by hand: toggling runs position_ towards 1 or 0, and its value
 * changes repaint the thumb at a new place and size. The colours follow isChecked() and so switch
 * at once, while the thumb glides after them. Checked state, clicks and keys come from
 * QAbstractButton.
 */
#include "widgets/switch.h"

#include <QEvent>
#include <QPainter>

#include "widgets/animation_controller.h"
#include "widgets/curves.h"
#include "widgets/icons.h"
#include "widgets/theme.h"

namespace corvanta::widgets {

Switch::Switch(QWidget* parent, SwitchStyle style)
    : QAbstractButton(parent), style_(style), position_(new AnimationController(durations::short3, this))
{
    setCheckable(true);
    // Qt sends hover events to a widget with this attribute; event() repaints on them for the halo
    // round the thumb.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(style.width, style.height);
    connect(position_, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        if (on)
            position_->forward();
        else
            position_->reverse();
    });
}

bool Switch::event(QEvent* e)
{
    if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave)
        update();
    return QAbstractButton::event(e);
}

void Switch::paintEvent(QPaintEvent*)
{
    const ColorScheme& c = Theme::of(this).colors;
    const double t = curves::standard(position_->value());
    const bool on = isChecked();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double r = track.height() / 2;
    QColor trackColor = on ? c.primary : c.surfaceContainerHighest;
    QColor thumb = on ? c.onPrimary : c.outline;
    if (!isEnabled()) {
        trackColor = withAlpha(on ? c.onSurface : c.surfaceContainerHighest, on ? 0.12 : 0.12);
        thumb = withAlpha(on ? c.surface : c.onSurface, on ? 1.0 : 0.38);
    }
    p.setBrush(trackColor);
    p.setPen(on ? Qt::NoPen : QPen(isEnabled() ? c.outline : withAlpha(c.onSurface, 0.12), 2));
    // The outline is 2 wide and centred on its path, so the off track is drawn 1 smaller on each
    // side to keep within the same bounds.
    p.drawRoundedRect(on ? track : track.adjusted(1, 1, -1, -1), r, r);
    const double d = isDown() ? style_.thumbPressed : style_.thumbOff + (style_.thumbOn - style_.thumbOff) * t;
    // In the default 52 x 32 size the track is 50 x 30 from x = 1, so the centre runs from 16 to
    // 36.
    const double cx = track.left() + r + (track.width() - 2 * r) * t;
    const QPointF centre(cx, track.center().y());
    if (underMouse() && isEnabled()) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(on ? c.primary : c.onSurface, stateLayer::hover));
        p.drawEllipse(centre, 20, 20);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(thumb);
    p.drawEllipse(centre, d / 2, d / 2);
    // From halfway on, the default thumb is at least 20 across and has room for the 16 pixel icon.
    if (on && t > 0.5)
        paintIcon(p, 0xE156, QRectF(cx - 8, centre.y() - 8, 16, 16),
                  isEnabled() ? c.onPrimaryContainer : withAlpha(c.onSurface, 0.38));
}

}  // namespace corvanta::widgets
