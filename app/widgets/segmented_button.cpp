/*
 * Draws a row of equal-width segments with one selected, and turns mouse input into a selection. A
 * press goes through segmentAt to setSelected, which filters the index, stores it, repaints and
 * emits the signal; moves and leaves only change the hovered index, which paintEvent reads for the
 * tint. Hit testing and painting both take their geometry from segmentWidth, so the two have to
 * change together.
 */
#include "widgets/segmented_button.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "widgets/icons.h"
#include "widgets/theme.h"

namespace corvanta::widgets {

SegmentedButton::SegmentedButton(std::vector<Segment> segments, int selected, QWidget* parent,
                                 SegmentedButtonStyle style)
    : QWidget(parent), segments_(std::move(segments)), selected_(selected), style_(style)
{
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Out-of-range indexes are dropped here, which is how a press that segmentAt answers with -1 ends
// without effect. A call from code emits selectedChanged just as a click does, and the new index
// is stored before the signal, so a handler that reads selected() sees it.
void SegmentedButton::setSelected(int index)
{
    if (index == selected_ || index < 0 || index >= static_cast<int>(segments_.size()))
        return;
    selected_ = index;
    update();
    emit selectedChanged(index);
}

double SegmentedButton::segmentWidth() const
{
    return segments_.empty() ? 0 : static_cast<double>(width()) / static_cast<double>(segments_.size());
}

QSize SegmentedButton::sizeHint() const
{
    const QFontMetricsF fm(Theme::of(this).text.labelLarge.font());
    double widest = 0;
    for (const Segment& s : segments_)
        widest = std::max(widest, fm.horizontalAdvance(s.label) + (s.icon ? style_.iconSize + 8 : 0));
    // Room for the check mark of the selected segment.
    widest += 2 * style_.padding + style_.iconSize + 8;
    // Each segment gets the width of the widest, so the row keeps its size when the selection
    // moves. Rounding up comes after the multiplication: 3 segments of 70.4 give 211.2, hence 212.
    return {static_cast<int>(std::ceil(widest * static_cast<double>(segments_.size()))), style_.height};
}

int SegmentedButton::segmentAt(QPoint pos) const
{
    if (!rect().contains(pos) || segments_.empty())
        return -1;
    // segmentWidth is fractional, so the clamp keeps a quotient rounded up at the right edge from
    // becoming an index past the last segment.
    return std::min(static_cast<int>(pos.x() / segmentWidth()), static_cast<int>(segments_.size()) - 1);
}

void SegmentedButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        setSelected(segmentAt(e->position().toPoint()));
}

void SegmentedButton::mouseMoveEvent(QMouseEvent* e)
{
    const int h = segmentAt(e->position().toPoint());
    if (h != hovered_)
        hovered_ = h, update();
}

void SegmentedButton::leaveEvent(QEvent*)
{
    hovered_ = -1;
    update();
}

void SegmentedButton::paintEvent(QPaintEvent*)
{
    const Theme& t = Theme::of(this);
    const ColorScheme& c = t.colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1-pixel outline on pixel centres and keeps it inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double r = box.height() / 2;
    QPainterPath outline;
    outline.addRoundedRect(box, r, r);
    const double w = segmentWidth();
    p.setFont(t.text.labelLarge.font());
    for (int i = 0; i < static_cast<int>(segments_.size()); ++i) {
        const QRectF seg(box.left() + i * w, box.top(), w, box.height());
        QPainterPath clip;
        clip.addRect(seg);
        // Cutting the rounded outline by the segment's rectangle gives the first and last fills
        // their round ends and leaves the middle ones square.
        const QPainterPath piece = outline.intersected(clip);
        const bool sel = i == selected_;
        if (sel)
            p.fillPath(piece, c.secondaryContainer);
        if (i == hovered_ && isEnabled())
            p.fillPath(piece, withAlpha(sel ? c.onSecondaryContainer : c.onSurface, stateLayer::hover));
        const QColor fg = isEnabled() ? (sel ? c.onSecondaryContainer : c.onSurface) : withAlpha(c.onSurface, 0.38);
        const Segment& s = segments_[i];
        const QFontMetricsF fm(p.font());
        const double textW = fm.horizontalAdvance(s.label);
        const bool showIcon = sel || s.icon;
        const double iconW = showIcon ? style_.iconSize + 8 : 0;
        // Icon, gap and label are centred as one block: an 18-pixel icon and a 40-pixel label make
        // 66, so x starts 33 left of the centre.
        double x = seg.center().x() - (textW + iconW) / 2;
        if (showIcon) {
            const QRectF iconBox(x, seg.center().y() - style_.iconSize / 2.0, style_.iconSize, style_.iconSize);
            // The check takes the place of the segment's own icon. *s.icon is read only when the
            // segment is not selected, and then showIcon means that it has a value.
            paintIcon(p, sel ? 0xE156 : *s.icon, iconBox, fg);
            x += iconW;
        }
        p.setPen(fg);
        p.drawText(QRectF(x, seg.top(), textW + 1, seg.height()), Qt::AlignVCenter | Qt::AlignLeft, s.label);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c.outline, 1));
    p.drawPath(outline);
    // The separators start at 1, as the outline already closes both ends, and come after the fills
    // so that no fill covers them.
    for (int i = 1; i < static_cast<int>(segments_.size()); ++i)
        p.drawLine(QPointF(box.left() + i * w, box.top()), QPointF(box.left() + i * w, box.bottom()));
}

}  // namespace corvanta::widgets
