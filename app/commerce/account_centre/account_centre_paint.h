#pragma once
// The text painting the account centre's header and tiles share: the
// widget's font at a pixel size and weight, a text elided into its box, and
// a text's width.
//
//   account_paint::paintText(p, box, title, account_paint::pixelFont(this, 14, QFont::DemiBold), c.onSurface);

#include <QColor>
#include <QFont>
#include <QString>

class QPainter;
class QRectF;
class QWidget;

namespace corvanta::commerce::account_paint {

// w's font at px pixels and weight.
QFont pixelFont(const QWidget* w, int px, QFont::Weight weight);

// text in font and color, elided to box's width.
void paintText(QPainter& p, const QRectF& box, const QString& text, const QFont& font, const QColor& color,
               Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);

double textWidth(const QFont& font, const QString& text);

}  // namespace corvanta::commerce::account_paint
