/*
 * Paints a checkable button whose checked state, clicks and keys come from QAbstractButton; added
 * here are the look, the size and a hover flag. The box sits in the middle of a square target at
 * the left edge, and the label gets the remaining width. sizeHint and paintEvent rely on the same
 * target, gap and font, so these must stay in step.
 */
#include "widgets/check_box.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "widgets/theme.h"

namespace corvanta::widgets {

CheckBox::CheckBox(const QString& label, QWidget* parent, CheckBoxStyle style) : QAbstractButton(parent), style_(style)
{
    setCheckable(true);
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(label);
}

void CheckBox::setCheckBoxStyle(const CheckBoxStyle& style)
{
    style_ = style;
    updateGeometry();
    update();
}

QSize CheckBox::sizeHint() const
{
    int w = style_.target;
    // An empty label adds neither text nor gap, which leaves just the square target.
    if (!text().isEmpty())
        w += style_.labelGap + QFontMetrics(Theme::of(this).text.bodyMedium.font()).horizontalAdvance(text());
    return {w, style_.target};
}

void CheckBox::enterEvent(QEnterEvent* event)
{
    hover_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CheckBox::leaveEvent(QEvent* event)
{
    hover_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CheckBox::paintEvent(QPaintEvent*)
{
    const Theme& t = Theme::of(this);
    const ColorScheme& c = t.colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Centred vertically, so in a widget taller than the target the box stays level with the
    // label.
    const QRectF target(0, (height() - style_.target) / 2.0, style_.target, style_.target);
    if (hover_ || isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(isChecked() ? c.primary : c.onSurface, isDown() ? stateLayer::pressed : stateLayer::hover));
        p.drawEllipse(target);
    }
    const double s = style_.boxSize;
    const QRectF box(target.center().x() - s / 2, target.center().y() - s / 2, s, s);
    QColor accent = isChecked() ? c.primary : c.onSurfaceVariant;
    // Disabled replaces the checked and unchecked accents alike; only the shape then tells the two
    // apart.
    if (!isEnabled())
        accent = withAlpha(c.onSurface, stateLayer::disabledContent);
    if (isChecked()) {
        QPainterPath path;
        path.addRoundedRect(box, style_.radius, style_.radius);
        p.fillPath(path, accent);
        QPen pen(isEnabled() ? c.onPrimary : c.surface, 2);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        const QPointF o = box.topLeft();
        // The points are fractions of the box side: at 18 the mark runs from about (4, 9.4)
        // through (7.6, 13) to (14, 5.4).
        p.drawPolyline(QPolygonF({o + QPointF(s * 0.22, s * 0.52), o + QPointF(s * 0.42, s * 0.72),
                                  o + QPointF(s * 0.78, s * 0.30)}));
    } else {
        p.setPen(QPen(accent, 2));
        p.setBrush(Qt::NoBrush);
        // A pen 2 wide reaches 1 to either side of its line, so the inset keeps the outline within
        // the area that the checked form fills.
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), style_.radius, style_.radius);
    }
    if (!text().isEmpty()) {
        QColor label = style_.labelColor.isValid() ? style_.labelColor : c.onSurface;
        // The disabled grey also overrides a custom label colour.
        if (!isEnabled())
            label = withAlpha(c.onSurface, stateLayer::disabledContent);
        p.setPen(label);
        p.setFont(t.text.bodyMedium.font());
        p.drawText(QRectF(target.right() + style_.labelGap, 0, width() - target.right() - style_.labelGap, height()),
                   Qt::AlignLeft | Qt::AlignVCenter, text());
    }
}

}  // namespace corvanta::widgets
