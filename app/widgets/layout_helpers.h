#pragma once
// Small layout helpers: the size a text takes in one run, and widgets spaced
// apart for a row of actions.

#include <vector>

#include <QSizeF>
#include <QString>

#include "widgets/theme.h"

class QWidget;

namespace corvanta::widgets {

// The size of text laid out in one left-to-right run in style at textScale,
// with unbounded width. The height is the style's line height.
QSizeF measureTextSize(const QString& text, const TextStyle& style, double textScale = 1.0);

// widgets with a box spacing wide between every two neighbours and one box 8
// wide after the last; an empty list gives just that box. The boxes are new
// widgets without a parent, like the ones given.
std::vector<QWidget*> spaceWidgets(const std::vector<QWidget*>& widgets, int spacing = 4);

// An empty widget height tall, without a parent, for a gap in a column.
QWidget* verticalGap(int height);

}  // namespace corvanta::widgets
