#pragma once
// A vertical scroll view over inner that shows the surface under it.

class QScrollArea;
class QWidget;

namespace corvanta::views {

QScrollArea* newHomeScrollArea(QWidget* inner, const char* name);

}  // namespace corvanta::views
