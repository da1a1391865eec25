/*
 * Maps pointer positions to colours and back through one polar mapping around the widget's centre,
 * and paints with that same mapping. A press or drag writes a colour into the notifier, whose
 * listener schedules a repaint, so the marker moves only by way of the notifier. The disc is
 * cached at full brightness; dimming and marker are painted over it, so a colour change does not
 * rebuild it. Angle and sign conventions must stay equal in colorAt, positionOf and paintEvent, or
 * the marker leaves the colour it stands for.
 */
#include "widgets/color_wheel.h"

#include <cmath>
#include <numbers>

#include <QMouseEvent>
#include <QPainter>

#include "widgets/theme.h"

namespace corvanta::widgets {

ColorWheel::ColorWheel(ValueNotifier<QColor>& colorNotifier, QWidget* parent, int side)
    : QWidget(parent), color_(colorNotifier), side_(side)
{
    setFixedSize(side, side);
    setCursor(Qt::CrossCursor);
    color_.listen(this, [this](const QColor&) { update(); });
}

double ColorWheel::radius() const
{
    // The margin of 8 leaves space around the disc: a side of 250 gives a radius of 117.
    return std::min(width(), height()) / 2.0 - 8;
}

QColor ColorWheel::colorAt(QPointF pos) const
{
    const QPointF d = pos - QPointF(width() / 2.0, height() / 2.0);
    // Widget y grows downwards, so it is negated to run the hue counter-clockwise: a point
    // straight above the centre gives 90 degrees. atan2 returns negative angles for the lower
    // half, which are shifted by 360.
    double hue = std::atan2(-d.y(), d.x()) * 180.0 / std::numbers::pi;
    if (hue < 0)
        hue += 360.0;
    const double sat = std::clamp(std::hypot(d.x(), d.y()) / radius(), 0.0, 1.0);
    // At brightness 0 every pick would come out black, so a floor of 0.05 keeps hue and saturation
    // selectable. An invalid colour counts as full brightness.
    const double value = color_.value().isValid() ? std::max(static_cast<double>(color_.value().valueF()), 0.05) : 1.0;
    return QColor::fromHsvF(static_cast<float>(std::fmod(hue, 360.0) / 360.0), static_cast<float>(sat),
                            static_cast<float>(value));
}

QPointF ColorWheel::positionOf(const QColor& color) const
{
    // The hue of a grey is -1. It becomes angle 0, which does not matter because saturation 0 puts
    // the marker in the centre.
    const double hue = std::max(0.0, static_cast<double>(color.hsvHueF())) * 2 * std::numbers::pi;
    const double r = color.hsvSaturationF() * radius();
    return {width() / 2.0 + r * std::cos(hue), height() / 2.0 - r * std::sin(hue)};
}

void ColorWheel::pick(QPointF pos)
{
    color_.set(colorAt(pos));
}

void ColorWheel::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        pick(e->position());
}

void ColorWheel::mouseMoveEvent(QMouseEvent* e)
{
    // A move event carries no button of its own, so the held buttons are tested instead.
    if (e->buttons() & Qt::LeftButton)
        pick(e->position());
}

void ColorWheel::resizeEvent(QResizeEvent*)
{
    wheel_ = QPixmap();
}

void ColorWheel::paintEvent(QPaintEvent*)
{
    const double dpr = devicePixelRatioF();
    const double r = radius();
    const QPointF centre(width() / 2.0, height() / 2.0);
    // The pixel ratio is compared as well, since it can change without a resize when the window
    // moves to another screen.
    if (wheel_.isNull() || wheel_.devicePixelRatio() != dpr) {
        // Drawn pixel by pixel once per size: hue by angle, saturation by radius.
        QImage image(size() * dpr, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        const double cr = r * dpr, cx = centre.x() * dpr, cy = centre.y() * dpr;
        for (int y = 0; y < image.height(); ++y) {
            auto* px = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // The half pixel samples each pixel at its centre.
                const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
                const double dist = std::hypot(dx, dy);
                if (dist > cr + 1)
                    continue;
                double hue = std::atan2(-dy, dx) / (2 * std::numbers::pi);
                if (hue < 0)
                    hue += 1;
                const QColor c = QColor::fromHsvF(static_cast<float>(hue), static_cast<float>(std::min(1.0, dist / cr)), 1.0f);
                // Coverage falls from 1 to 0 across one device pixel at the rim and is 0.5 exactly
                // at cr, which smooths the edge.
                const double edge = std::clamp(cr + 0.5 - dist, 0.0, 1.0);
                px[x] = qPremultiply(qRgba(c.red(), c.green(), c.blue(), static_cast<int>(edge * 255)));
            }
        }
        wheel_ = QPixmap::fromImage(image);
        wheel_.setDevicePixelRatio(dpr);
    }
    const ColorScheme& scheme = Theme::of(this).colors;
    const QColor current = color_.value();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawPixmap(0, 0, wheel_);
    // The brightness of the current colour darkens the whole wheel.
    if (current.isValid() && current.valueF() < 1.0) {
        p.setPen(Qt::NoPen);
        // Black at alpha 1 - value scales each channel by value: at 0.75 a channel of 200 shows as
        // 150.
        p.setBrush(QColor::fromRgbF(0, 0, 0, 1.0f - current.valueF()));
        p.drawEllipse(centre, r, r);
    }
    p.setPen(QPen(scheme.outlineVariant, 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, r, r);
    if (current.isValid()) {
        const QPointF at = positionOf(current);
        p.setPen(QPen(Qt::white, 3));
        p.setBrush(current);
        p.drawEllipse(at, 9, 9);
        p.setPen(QPen(QColor(0, 0, 0, 90), 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(at, 10.5, 10.5);
    }
}

}  // namespace corvanta::widgets
