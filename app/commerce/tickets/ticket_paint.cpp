/*
 * Measures and paints plain text, chips and a busy ring for the ticket views. Measuring and
 * drawing both break lines through layOut, so a box sized with the same font, width and line limit
 * matches what is drawn. Each drawing function saves and restores the painter, leaving the
 * caller's pen, font and hints as they were.
 */
#include "commerce/tickets/ticket_paint.h"

#include <vector>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace corvanta::commerce {
namespace {

struct Laid {
    std::vector<QString> lines;  // the text of each shown line
    double height = 0;
    double width = 0;
};

// Breaks text at width; a line past maxLines ends the previous one elided.
Laid layOut(const QString& source, const QFont& font, double width, int maxLines)
{
    QString text = source;
    // QTextLayout breaks at the line separator, not at a newline. The swap is one character for
    // one, so positions stay valid.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const QFontMetricsF metrics(font);
    Laid out;
    layout.beginLayout();
    std::vector<std::pair<int, int>> spans;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        spans.emplace_back(line.textStart(), line.textLength());
        out.width = std::max(out.width, line.naturalTextWidth());
    }
    layout.endLayout();
    // With maxLines 2 and five laid lines, shown is 2: the first is kept as broken, the second
    // stands for everything from its start on. A limit of 0 never cuts.
    const bool cut = maxLines > 0 && int(spans.size()) > maxLines;
    const std::size_t shown = cut ? std::size_t(maxLines) : spans.size();
    for (std::size_t i = 0; i < shown; ++i) {
        QString part = text.mid(spans[i].first, spans[i].second);
        if (cut && i + 1 == shown) {
            // Takes all the remaining text, not just this line's span, so elidedText has something
            // to shorten; separators become spaces to keep it on one line.
            part = text.mid(spans[i].first);
            part.replace(QChar::LineSeparator, QLatin1Char(' '));
            part = metrics.elidedText(part, Qt::ElideRight, width);
        }
        part.remove(QChar::LineSeparator);
        out.lines.push_back(part);
    }
    // An elided line may use the whole width, so that is what is reported.
    if (cut)
        out.width = width;
    out.height = double(out.lines.size()) * metrics.lineSpacing();
    return out;
}

}  // namespace

QColor withOpacity(QColor color, double opacity)
{
    // Scales the alpha already there: 0.5 at opacity 0.5 gives 0.25.
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

QSizeF measurePlainText(const QString& text, const QFont& font, double width, int maxLines)
{
    const Laid laid = layOut(text, font, width, maxLines);
    return {std::min(laid.width, width), laid.height};
}

void drawPlainText(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, const QColor& color,
                   int maxLines, Qt::Alignment alignment)
{
    const Laid laid = layOut(text, font, box.width(), maxLines);
    const QFontMetricsF metrics(font);
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    // drawText at a point places the baseline, so the first line starts one ascent below the top.
    double y = box.top() + metrics.ascent();
    for (const QString& line : laid.lines) {
        double x = box.left();
        // Only right alignment moves a line; other values draw from the left edge.
        if (alignment & Qt::AlignRight)
            x = box.right() - metrics.horizontalAdvance(line);
        // A single run: the text is never read as markup.
        painter.drawText(QPointF(x, y), line);
        y += metrics.lineSpacing();
    }
    painter.restore();
}

void drawChip(QPainter& painter, const QRectF& box, double radius, const QColor& background, const QColor& foreground,
              const QString& text, const QFont& font)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    painter.fillPath(path, background);
    painter.setFont(font);
    painter.setPen(foreground);
    painter.drawText(box, Qt::AlignCenter, text);
    painter.restore();
}

void drawBusyArc(QPainter& painter, const QRectF& box, const QColor& color, double stroke)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // The pen is centred on its path, so half the stroke is taken off each side: a box of 16 with
    // stroke 2 gives a ring of 14.
    const QRectF ring = box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    // Angles are in sixteenths of a degree. The arc starts at the top and runs clockwise for 270
    // degrees, leaving the upper left quarter open.
    painter.drawArc(ring, 90 * 16, -270 * 16);
    painter.restore();
}

}  // namespace corvanta::commerce
