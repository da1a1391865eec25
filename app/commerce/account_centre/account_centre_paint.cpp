/*
 * Sets a font's pixel size and weight, shortens text to a box before drawing it, and measures text
 * with the same floating-point metrics that the shortening uses.
 */
#include "commerce/account_centre/account_centre_paint.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>
#include <QWidget>

namespace corvanta::commerce::account_paint {

QFont pixelFont(const QWidget* w, int px, QFont::Weight weight)
{
    QFont f = w->font();
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

void paintText(QPainter& p, const QRectF& box, const QString& text, const QFont& font, const QColor& color,
               Qt::Alignment align)
{
    p.setFont(font);
    p.setPen(color);
    // Only the width is fitted; the box's height plays no part in the shortening.
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width());
    p.drawText(box, int(align), shown);
}

double textWidth(const QFont& font, const QString& text) { return QFontMetricsF(font).horizontalAdvance(text); }

}  // namespace corvanta::commerce::account_paint
