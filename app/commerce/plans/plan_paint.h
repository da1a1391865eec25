#pragma once
// The painting pieces the widgets of the plans page share: the fonts of the
// text styles at a weight and size, the raised surface and the container
// colour, a line of text laid out once, and the rounded boxes filled and
// outlined without a large antialiased path.
//
//   using plan_paint::StaticLine;
//   name_.draw(p, box, plan_paint::styled(t.text.titleMedium, QFont::Bold), ink, nameText_);

#include <optional>

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QStaticText>
#include <QString>

#include "widgets/theme.h"

class QPainter;
class QRect;
class QRectF;

namespace corvanta::commerce::plan_paint {

// style's font at weight; at size (times textScale) when one is given.
QFont styled(const widgets::TextStyle& style, QFont::Weight weight, std::optional<double> size = std::nullopt,
             double textScale = 1);

// The surface of the card body and of the selector.
QColor raisedSurface(const widgets::Theme& t);

QColor containerOrPrimary(const widgets::ColorScheme& c);

// One line, elided to width, laid out once: a card repaints its texts on
// every scroll step, and shaping them anew each time is most of its cost.
struct StaticLine {
    QStaticText text;
    QString source;
    QFont font;
    double width = -1;

    const QStaticText& prepared(const QFont& f, const QString& s, double w);
    void draw(QPainter& p, const QRectF& box, const QFont& f, const QColor& color, const QString& s,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
    void drawAt(QPainter& p, QPointF topLeft, const QFont& f, const QColor& color, const QString& s, double w = 1e6);
};

// A rounded box filled as rectangles and four small corner pieces: the
// raster engine fills a large antialiased path on worker threads, and the
// hand-over costs more than the fill. The pieces never overlap, so a
// translucent colour stays even. top: only the top corners are round.
void fillRoundedBox(QPainter& p, const QRect& r, int radius, const QColor& color, bool topOnly = false);

// The 1-pixel outline of fillRoundedBox's box: straight edges and four arcs.
void strokeRoundedBox(QPainter& p, const QRect& r, int radius, const QColor& color);

}  // namespace corvanta::commerce::plan_paint
