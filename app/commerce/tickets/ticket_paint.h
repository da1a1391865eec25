#pragma once
// Painting shared by the ticket delegates: plain text laid out with
// QTextLayout (never rich text) up to a number of lines, the last one cut
// with an ellipsis; rounded chips; the small busy arc.
//
//   const QSizeF s = measurePlainText(subject, font, width, 1);
//   drawPlainText(p, box, subject, font, color, 1);

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace corvanta::commerce {

// The size text takes at width, at most maxLines lines (0: no limit).
QSizeF measurePlainText(const QString& text, const QFont& font, double width, int maxLines = 0);
// Draws text from box's top left, wrapping at its width, at most maxLines
// lines, the last shown one elided when more would follow.
void drawPlainText(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, const QColor& color,
                   int maxLines = 0, Qt::Alignment alignment = Qt::AlignLeft);
// A rounded box of background with text centred in it.
void drawChip(QPainter& painter, const QRectF& box, double radius, const QColor& background, const QColor& foreground,
              const QString& text, const QFont& font);
// A three-quarter ring, the still form of a small progress indicator.
void drawBusyArc(QPainter& painter, const QRectF& box, const QColor& color, double stroke);

QColor withOpacity(QColor color, double opacity);

}  // namespace corvanta::commerce
