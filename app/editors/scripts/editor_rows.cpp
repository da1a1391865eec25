/*
 * Draws the editor lists' rows straight from model data and keeps a card's single text line elided
 * to its width. The delegate lays a row out from left to right: inset, optional grip, text, then
 * the delete box whose place EditorListView decides. sizeHint and paint share fixed measures and
 * must be changed together.
 */
#include "editors/scripts/editor_rows.h"

#include <QAbstractItemView>
#include <QPainter>

#include "widgets/icons.h"
#include "widgets/list_editor.h"
#include "widgets/theme.h"

namespace corvanta::editors {

EditorRowDelegate::EditorRowDelegate(QAbstractItemView* view, bool grip)
    : QStyledItemDelegate(view), view_(view), grip_(grip)
{
}

// 72 leaves room for the two text lines of paint: 12 above, 24 for the title, 20 for the subtitle
// and 16 below.
QSize EditorRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    return {200, index.data(subtitleRole).toString().isEmpty() ? 56 : 72};
}

void EditorRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    using namespace widgets;
    const Theme& theme = Theme::of(view_);
    const ColorScheme& c = theme.colors;
    const QRect r = option.rect;
    // The view hands the same painter to the next row, so pen, font and hints are restored at the
    // end.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_MouseOver)
        p->fillRect(r, withAlpha(c.onSurface, stateLayer::hover));
    int left = r.left() + spacing::l;
    // Three lines, each 14 wide, centered on the row's height. left then moves on, so the text
    // starts further in only in lists with a grip.
    if (grip_) {
        p->setPen(QPen(c.onSurfaceVariant, 2));
        const int cx = left + 8, cy = r.center().y();
        for (int dy : {-4, 0, 4})
            p->drawLine(cx - 7, cy + dy, cx + 7, cy + dy);
        left += 2 * spacing::l;
    }
    const QRect del = EditorListView::deleteBox(r);
    paintIcon(*p, rowDeleteIcon, QRectF(del).adjusted(8, 8, -8, -8), c.onSurfaceVariant);
    const QString subtitle = index.data(subtitleRole).toString();
    // The text ends a small gap before the delete box, so a long title is elided instead of
    // running under the icon.
    const int textWidth = del.left() - spacing::s - left;
    // The font is set before eliding, because fontMetrics measures with the painter's current
    // font; the subtitle below follows the same order.
    p->setFont(theme.text.bodyLarge.scaled(theme.textScale).font());
    p->setPen(c.onSurface);
    const QString title = p->fontMetrics().elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textWidth);
    if (subtitle.isEmpty()) {
        p->drawText(QRect(left, r.top(), textWidth, r.height()), Qt::AlignVCenter | Qt::AlignLeft, title);
    } else {
        p->drawText(QRect(left, r.top() + 12, textWidth, 24), Qt::AlignVCenter | Qt::AlignLeft, title);
        p->setFont(theme.text.bodyMedium.scaled(theme.textScale).font());
        p->setPen(c.onSurfaceVariant);
        p->drawText(QRect(left, r.top() + 36, textWidth, 20), Qt::AlignVCenter | Qt::AlignLeft,
                    p->fontMetrics().elidedText(subtitle, Qt::ElideRight, textWidth));
    }
    p->restore();
}

// Mouse tracking reports moves with no button held. Edit triggers are off so that a double click
// opens no in-place editor.
void setUpEditorList(QAbstractItemView* view)
{
    view->setFrameShape(QFrame::NoFrame);
    view->setMouseTracking(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
}

CardLine::CardLine(QWidget* parent)
    : widgets::TextLabel({}, &widgets::TextTheme::bodyMedium, &widgets::ColorScheme::onSurfaceVariant, parent)
{
    setObjectName(QStringLiteral("content"));
    // The width hint is ignored, so a long text cannot widen the card; the layout gives the width
    // and resizeEvent fits the text to it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void CardLine::setFullText(const QString& text)
{
    full_ = text;
    setToolTip(text);
    elide();
}

void CardLine::resizeEvent(QResizeEvent* event)
{
    widgets::TextLabel::resizeEvent(event);
    elide();
}

// Cuts from full_ each time, not from the shown text, so a card that grows gets its characters
// back. Before the first layout the width can be 0, and the whole text is set.
void CardLine::elide()
{
    sync();
    setText(width() > 0 ? fontMetrics().elidedText(full_, Qt::ElideRight, width()) : full_);
}

}  // namespace corvanta::editors
