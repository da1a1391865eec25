/*
 * Finds the parts of a widget that lie under others, scrolls the free parts piece by piece and
 * repaints the rest. coveringRects climbs from the widget towards its window and collects overlaps
 * in the widget's own coordinates; scrollCovered then cuts the widget along their edges. Without
 * overlaps a single plain scroll does the work.
 */
#include "widgets/covered_scroll.h"

#include <algorithm>
#include <vector>

#include <QGraphicsEffect>
#include <QRegion>
#include <QWidget>

namespace corvanta::widgets {

namespace {

void sortUnique(std::vector<int>& v)
{
    // std::unique drops only neighbouring duplicates, so the sort must come first. A duplicate
    // left in would make an empty cell.
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

}  // namespace

QList<QRect> coveringRects(const QWidget* widget)
{
    QList<QRect> out;
    const QRect own = widget->rect();
    QPoint origin;  // widget's origin in the coordinates of level's parent
    for (const QWidget* level = widget; !level->isWindow() && level->parentWidget(); level = level->parentWidget()) {
        origin += level->pos();
        bool above = false;
        for (const QObject* o : level->parentWidget()->children()) {
            const auto* sibling = qobject_cast<const QWidget*>(o);
            if (!sibling || sibling->isWindow())
                continue;
            if (!above) {
                // Children are listed from the bottom of the stack to the top, so only siblings
                // after level can cover it.
                above = sibling == level;
                continue;
            }
            if (!sibling->isVisible())
                continue;
            QRect at = sibling->geometry();
            // A running transition draws outside the widget's own rectangle.
            if (const QGraphicsEffect* effect = sibling->graphicsEffect(); effect && effect->isEnabled())
                at = effect->boundingRectFor(QRectF(at)).toAlignedRect();
            // For a widget at (10, 20) in a parent at (0, 50), origin is (10, 70) at the second
            // level, and a button at (200, 300) there maps to (190, 230). Clipping to own keeps
            // later cuts inside the widget.
            const QRect covered = at.translated(-origin) & own;
            if (!covered.isEmpty())
                out << covered;
        }
    }
    return out;
}

void scrollCovered(QWidget* widget, int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return;
    const QList<QRect> covered = coveringRects(widget);
    if (covered.isEmpty()) {
        widget->scroll(dx, dy);
        return;
    }
    // Columns split at the covered rectangles' sides, each column cut at
    // their tops and bottoms: every cell is either wholly covered or free.
    const QRegion coveredRegion = [&covered] {
        QRegion r;
        for (const QRect& c : covered)
            r += c;
        return r;
    }();
    // With a 100 x 100 widget and a covered square of 20 at (60, 60), the columns split at 0, 60,
    // 80 and 100. The outer two stay whole, and the middle one gives three cells, of which the
    // central one is repainted.
    std::vector<int> xs{0, widget->width()};
    // right() is the last pixel inside, so 1 is added to get the edge after it.
    for (const QRect& c : covered)
        xs.insert(xs.end(), {c.left(), c.right() + 1});
    sortUnique(xs);
    QRegion repaint;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        const int left = xs[i], right = xs[i + 1];
        std::vector<int> ys{0, widget->height()};
        for (const QRect& c : covered)
            if (c.left() < right && c.right() >= left)
                ys.insert(ys.end(), {c.top(), c.bottom() + 1});
        sortUnique(ys);
        for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
            const QRect cell(left, ys[j], right - left, ys[j + 1] - ys[j]);
            if (coveredRegion.intersects(cell))
                repaint += cell;
            else
                widget->scroll(dx, dy, cell);
        }
    }
    widget->update(repaint);
}

}  // namespace corvanta::widgets
