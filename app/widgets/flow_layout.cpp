/*
 * Places items in wrapping rows. One routine, arrange, serves both questions a layout is asked:
 * heightForWidth runs it without moving anything, setGeometry runs it to apply the positions, so
 * the promised and the real height follow the same rules.
 */
#include "widgets/flow_layout.h"

#include <vector>

#include <QWidget>

namespace corvanta::widgets {

FlowLayout::FlowLayout(QWidget* parent, int horizontalGap, int verticalGap)
    : QLayout(parent), hGap_(horizontalGap), vGap_(verticalGap)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items; takeAt returns null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    items_.append(item);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    // The widest single item sets the minimum width, since the rest can wrap below it.
    for (const QLayoutItem* item : items_)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    // Rows first, then each item centred in its row's height.
    struct Placed {
        QLayoutItem* item;
        QPoint at;
        QSize size;
    };
    std::vector<Placed> row;
    int x = area.x(), y = area.y(), rowHeight = 0;
    // A row is placed only when complete, because centring needs its final height: beside a 32 px
    // item, a 20 px one moves down by 6.
    auto flush = [&] {
        if (apply)
            for (const Placed& p : row)
                p.item->setGeometry(QRect(p.at + QPoint(0, (rowHeight - p.size.height()) / 2), p.size));
        row.clear();
    };
    for (QLayoutItem* item : items_) {
        // Hidden widgets take neither room nor a gap.
        if (item->widget() && item->widget()->isHidden())
            continue;
        const QSize hint = item->sizeHint();
        // The first item of a row stays even if too wide, which avoids an empty row. QRect's
        // right() is x + width - 1, hence the + 1. In 100 px with gaps of 8, items of 40, 40 and
        // 30 start at 0, 48 and 96; the third would end at 126 and wraps.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            flush();
            x = area.x();
            y += rowHeight + vGap_;
            rowHeight = 0;
        }
        row.push_back({item, QPoint(x, y), hint});
        x += hint.width() + hGap_;
        rowHeight = std::max(rowHeight, hint.height());
    }
    flush();
    return y + rowHeight - rect.y() + contentsMargins().bottom();
}

}  // namespace corvanta::widgets
