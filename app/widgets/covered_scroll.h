#pragma once
// Moves a widget's pixels as QWidget::scroll does, also where widgets stacked
// above it (a floating button) cover part of it. Qt repaints the whole widget
// on each scroll step then; this moves the uncovered rectangles and paints
// again only the covered ones and the strips that come into view.
//
//   void MyList::scrollContentsBy(int dx, int dy) { scrollCovered(viewport(), dx, dy); }

#include <QList>
#include <QRect>

class QWidget;

namespace corvanta::widgets {

// The parts of widget (in its coordinates) that visible widgets stacked
// above it or above one of its ancestors lie over.
QList<QRect> coveringRects(const QWidget* widget);

void scrollCovered(QWidget* widget, int dx, int dy);

}  // namespace corvanta::widgets
