#pragma once
// A vertical scroll view over inner that shows the surface under it, in the
// kit's thin scroll bar (the box to lay out; the view is its view()).

class QScrollArea;
class QWidget;

namespace corvanta::views {

QScrollArea* newHomeScrollArea(QWidget* inner, const char* name);
QWidget* withKitScrollBar(QScrollArea* area);

}  // namespace corvanta::views
