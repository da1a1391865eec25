/*
 * Paints texts and rounded boxes in a form that is cheap to repeat. A StaticLine keeps its last
 * layout and makes a new one when the text, width or font differs, so one instance should serve
 * one text in one place. The box functions first cut the radius to fit, then join plain rectangles
 * with small corner shapes. The painter's font, pen or brush is left changed, so callers set their
 * own before they draw on.
 */
#include "commerce/plans/plan_paint.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTransform>

#include "widgets/one_line.h"

namespace corvanta::commerce::plan_paint {

using widgets::ColorScheme;
using widgets::Theme;

QFont styled(const widgets::TextStyle& style, QFont::Weight weight, std::optional<double> size, double textScale)
{
    widgets::TextStyle s = style;
    // textScale acts only on a given size: 20 at scale 1.5 gives 30, while without a size the
    // style's own stands unscaled.
    if (size)
        s.size = *size * textScale;
    s.weight = weight;
    return s.font();
}

QColor raisedSurface(const Theme& t)
{
    return t.dark() ? t.colors.surfaceContainerHighest : t.colors.surfaceContainerLow;
}

QColor containerOrPrimary(const ColorScheme& c)
{
    return c.primaryContainer.isValid() ? c.primaryContainer : c.primary;
}

const QStaticText& StaticLine::prepared(const QFont& f, const QString& s, double w)
{
    // The key is the text before eliding, not what is shown. width starts at -1, so the first call
    // lays out even an empty text.
    if (s != source || w != width || f != font) {
        source = s;
        font = f;
        width = w;
        text.setTextFormat(Qt::PlainText);
        text.setText(QFontMetricsF(f).elidedText(widgets::oneLine(s), Qt::ElideRight, w));
        text.prepare(QTransform(), f);
    }
    return text;
}

void StaticLine::draw(QPainter& p, const QRectF& box, const QFont& f, const QColor& color, const QString& s,
                      Qt::Alignment align)
{
    // Measuring lays the text out under the same key that drawAt uses below, so drawAt finds it
    // ready.
    const QSizeF size = prepared(f, s, box.width()).size();
    const double x = align & Qt::AlignHCenter ? box.center().x() - size.width() / 2 : box.left();
    drawAt(p, QPointF(x, box.center().y() - size.height() / 2), f, color, s, box.width());
}

void StaticLine::drawAt(QPainter& p, QPointF topLeft, const QFont& f, const QColor& color, const QString& s, double w)
{
    p.setFont(f);
    p.setPen(color);
    p.drawStaticText(topLeft, prepared(f, s, w));
}

void fillRoundedBox(QPainter& p, const QRect& r, int radius, const QColor& color, bool topOnly)
{
    if (r.isEmpty())
        return;
    // A 100 x 40 box with radius 30 gets 20, which keeps opposite corners from overlapping.
    radius = std::min({radius, r.width() / 2, r.height() / 2});
    const int bottom = topOnly ? 0 : radius;
    p.fillRect(QRect(r.left() + radius, r.top(), r.width() - 2 * radius, r.height()), color);
    p.fillRect(QRect(r.left(), r.top() + radius, radius, r.height() - radius - bottom), color);
    // QRect::right() is left + width - 1, hence the + 1 to reach the true edge.
    p.fillRect(QRect(r.right() + 1 - radius, r.top() + radius, radius, r.height() - radius - bottom), color);
    const QPointF corners[] = {QPointF(r.left() + radius, r.top() + radius), QPointF(r.right() + 1 - radius, r.top() + radius),
                               QPointF(r.right() + 1 - radius, r.bottom() + 1 - radius),
                               QPointF(r.left() + radius, r.bottom() + 1 - radius)};
    // Qt counts angles anticlockwise from three o'clock, so 90 begins the top left quarter and 0
    // the top right. Both top corners come first, which lets topOnly stop after two.
    const int starts[] = {90, 0, 270, 180};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < (topOnly ? 2 : 4); ++i) {
        QPainterPath pie(corners[i]);
        pie.arcTo(QRectF(corners[i].x() - radius, corners[i].y() - radius, 2.0 * radius, 2.0 * radius), starts[i], 90);
        pie.closeSubpath();
        p.fillPath(pie, color);
    }
}

void strokeRoundedBox(QPainter& p, const QRect& r, int radius, const QColor& color)
{
    radius = std::min({radius, r.width() / 2, r.height() / 2});
    // The straight edges as 1-pixel rectangles: an antialiased line goes to the workers too.
    p.fillRect(QRect(r.left() + radius, r.top(), r.width() - 2 * radius, 1), color);
    p.fillRect(QRect(r.left() + radius, r.bottom(), r.width() - 2 * radius, 1), color);
    p.fillRect(QRect(r.left(), r.top() + radius, 1, r.height() - 2 * radius), color);
    p.fillRect(QRect(r.right(), r.top() + radius, 1, r.height() - 2 * radius), color);
    // A 1-pixel pen is centred on its path; half a pixel inwards puts the arcs on the same pixels
    // as the straight edges.
    const QRectF f = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(color, 1));
    p.setBrush(Qt::NoBrush);
    const double d = 2.0 * radius;
    p.drawArc(QRectF(f.left(), f.top(), d, d), 90 * 16, 90 * 16);
    p.drawArc(QRectF(f.right() - d, f.top(), d, d), 0, 90 * 16);
    p.drawArc(QRectF(f.right() - d, f.bottom() - d, d, d), 270 * 16, 90 * 16);
    p.drawArc(QRectF(f.left(), f.bottom() - d, d, d), 180 * 16, 90 * 16);
}

}  // namespace corvanta::commerce::plan_paint
