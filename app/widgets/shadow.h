#pragma once
// Soft shadows under rounded boxes, drawn from pixmaps cached by size,
// radius, depth and colour: never a graphics effect per widget.

#include <QColor>
#include <QRectF>

class QPainter;

namespace corvanta::widgets {

// Paints the shadow of a rounded box of radius at elevation depth (blur in
// logical pixels), offset a little downwards as light from above casts it.
void paintShadow(QPainter& painter, const QRectF& box, double radius, int depth, const QColor& color);

// The number of shadow pixmaps in the cache (for the benchmark and tests).
int shadowCacheSize();

}  // namespace corvanta::widgets
