/*
 * Shows log records as rows of equal height and keeps updates cheap while records stream in. A new
 * snapshot is compared with the held one, and where it continues it, the model reports just the
 * rows dropped at the front and added at the end. The delegate asks the model for each payload in
 * masked form, which is computed once and kept beside the record. The view remembers how many rows
 * it last laid out, so that rows added at the end repaint their own area alone. Painting and tap
 * handling share the delegate's geometry for the level mark.
 */
#include "views/logs/log_list.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include "base/enum_traits.h"
#include "shell/log_masking.h"
#include "widgets/covered_scroll.h"
#include "widgets/theme.h"

namespace corvanta::views {

using namespace widgets;

QString logLevelName(core::LogLevel level)
{
    const std::string_view name = base::enumEntry(level).name;
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// ---- LogListModel ----

LogListModel::LogListModel(QObject* parent) : QAbstractListModel(parent) {}

// Tries each place in old where next's first record occurs, earliest first, so the smallest drop
// that fits wins. Repeated records make the loop necessary: for old a, a, b and next a, b, c,
// position 0 fails on the second record, then position 1 matches a, b and the result is 1.
std::optional<std::size_t> logsDroppedBefore(const std::vector<core::Log>& old, const std::vector<core::Log>& next)
{
    if (old.empty() || next.empty())
        return std::nullopt;
    auto start = std::find(old.begin(), old.end(), next.front());
    for (; start != old.end(); start = std::find(start + 1, old.end(), next.front())) {
        const auto kept = static_cast<std::size_t>(old.end() - start);
        if (kept <= next.size() && std::equal(start, old.end(), next.begin()))
            return static_cast<std::size_t>(start - old.begin());
    }
    return std::nullopt;
}

void LogListModel::setLogs(std::vector<core::Log> logs)
{
    // An identical snapshot sends no model signals, so the view does no work.
    if (logs == logs_)
        return;
    const std::optional<std::size_t> dropped = logsDroppedBefore(logs_, logs);
    if (!dropped) {
        beginResetModel();
        logs_ = std::move(logs);
        // A reset forgets the masked texts too, since the slots are matched to records by row
        // number alone.
        masked_.assign(logs_.size(), std::nullopt);
        endResetModel();
        return;
    }
    // The overlap is cut from the new list so that just its tail is inserted. With old a, b, c and
    // next b, c, d, one row is dropped, two are kept, and d remains as the tail.
    const auto kept = logs_.size() - *dropped;
    logs.erase(logs.begin(), logs.begin() + static_cast<std::ptrdiff_t>(kept));
    dropAndAppend(*dropped, std::move(logs));
}

void LogListModel::dropAndAppend(std::size_t front, std::vector<core::Log> tail)
{
    // A count beyond the held rows removes them all instead of running past the end.
    front = std::min(front, logs_.size());
    // Front rows out, new rows in: the view keeps its place.
    if (front > 0) {
        beginRemoveRows({}, 0, static_cast<int>(front) - 1);
        logs_.erase(logs_.begin(), logs_.begin() + static_cast<std::ptrdiff_t>(front));
        // Both vectors must lose the same rows between the begin and end calls, or later rows
        // would show another record's text.
        masked_.erase(masked_.begin(), masked_.begin() + static_cast<std::ptrdiff_t>(front));
        endRemoveRows();
    }
    if (!tail.empty()) {
        // Taken after the removal, as the new rows' numbers count from what is left.
        const int first = static_cast<int>(logs_.size());
        beginInsertRows({}, first, first + static_cast<int>(tail.size()) - 1);
        logs_.insert(logs_.end(), std::make_move_iterator(tail.begin()), std::make_move_iterator(tail.end()));
        // The added slots are empty, so the new payloads are masked when first asked for.
        masked_.resize(logs_.size());
        endInsertRows();
    }
}

// Row must be in range; nothing here checks it. The reference points into the cache, so don't hold
// it across a change of the rows.
const QString& LogListModel::maskedPayloadAt(int row) const
{
    auto& slot = masked_[static_cast<std::size_t>(row)];
    if (!slot) {
        slot = shell::maskCoreLogLine(logs_[static_cast<std::size_t>(row)].payload);
        ++maskedCount_;
    }
    return *slot;
}

int LogListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(logs_.size());
}

QVariant LogListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return maskedPayloadAt(index.row());
    return {};
}

// ---- LogItemDelegate ----

namespace {

QColor levelColor(core::LogLevel level, const ColorScheme& colors)
{
    switch (level) {
    case core::LogLevel::debug:
        return colors.onSurfaceVariant;
    case core::LogLevel::info:
        return colors.primary;
    case core::LogLevel::warning:
        return colors.tertiary;
    case core::LogLevel::error:
        return colors.error;
    case core::LogLevel::silent:
        return colors.outline;
    }
    // Reached only by a value outside the listed levels.
    return colors.onSurface;
}

// The first lines of text at width, the last one elided.
QStringList clampLines(const QString& text, const QFont& font, int width, int lines)
{
    QStringList out;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    const QFontMetrics metrics(font);
    while (out.size() < lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (out.size() == lines - 1) {
            // The last permitted line takes all the remaining text, not just what the layout put
            // on it, so the ellipsis appears when something is really cut off. Simplifying turns
            // line breaks in that rest into spaces.
            const QString rest = text.mid(line.textStart()).simplified();
            out << metrics.elidedText(rest, Qt::ElideRight, width);
        } else {
            out << text.mid(line.textStart(), line.textLength()).trimmed();
        }
    }
    layout.endLayout();
    return out;
}

}  // namespace

LogItemDelegate::LogItemDelegate(QObject* parent, LogItemStyle style) : QStyledItemDelegate(parent), style_(style) {}

// The height depends on style and theme but not on the record, which the view's uniform item sizes
// rely on. With the default style and a line height of 20 it is 20 + 22 + 6 + 40 = 88.
int LogItemDelegate::rowHeight(const QWidget* widget) const
{
    const TextTheme& text = Theme::of(widget).text;
    return static_cast<int>(std::ceil(2 * style_.verticalPadding + style_.markHeight + style_.lineGap
                                      + style_.payloadLines * text.bodyMedium.lineHeight));
}

QSize LogItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return {option.rect.width(), rowHeight(option.widget)};
}

// Used for painting and for hit testing, so the area that reacts is the pill as drawn. A level
// name 40 pixels wide gives a mark of 56 with the default padding.
QRect LogItemDelegate::levelMarkRect(const QRect& rowRect, const QString& levelName, const QWidget* widget) const
{
    const QFontMetrics metrics(Theme::of(widget).text.labelMedium.font());
    const int w = metrics.horizontalAdvance(levelName) + 2 * style_.markPadding;
    return {rowRect.left() + style_.horizontalPadding, rowRect.top() + style_.verticalPadding, w, style_.markHeight};
}

void LogItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The record and its masked payload come from LogListModel's own methods, so rows of another
    // model, such as a proxy, are left unpainted.
    const auto* model = qobject_cast<const LogListModel*>(index.model());
    if (!model)
        return;
    const Theme& theme = Theme::of(option.widget);
    const core::Log& log = model->logAt(index.row());
    const QString level = logLevelName(log.logLevel);
    const QColor color = levelColor(log.logLevel, theme.colors);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(option.rect, withAlpha(theme.colors.onSurface, stateLayer::hover));

    const QRect mark = levelMarkRect(option.rect, level, option.widget);
    QPainterPath pill;
    pill.addRoundedRect(mark, radius::small, radius::small);
    painter->fillPath(pill, withAlpha(color, 0.14));
    painter->setFont(theme.text.labelMedium.font());
    painter->setPen(color);
    painter->drawText(mark, Qt::AlignCenter, level);

    painter->setFont(theme.text.bodySmall.font());
    painter->setPen(theme.colors.onSurfaceVariant);
    const QRect time(mark.right() + spacing::s, mark.top(), option.rect.right() - mark.right() - spacing::s
                                                                 - style_.horizontalPadding,
                     mark.height());
    painter->drawText(time, Qt::AlignLeft | Qt::AlignVCenter, log.dateTime);

    const QFont body = theme.text.bodyMedium.font();
    const int width = option.rect.width() - 2 * style_.horizontalPadding;
    const QStringList lines = clampLines(model->maskedPayloadAt(index.row()), body, width, style_.payloadLines);
    painter->setFont(body);
    painter->setPen(theme.colors.onSurface);
    const double lineHeight = theme.text.bodyMedium.lineHeight;
    // QRect's bottom is the last row of pixels inside it, hence the 1. For a row at 0 with the
    // default style, the mark covers 10 to 31 and the payload starts at 38.
    double y = mark.bottom() + 1 + style_.lineGap;
    for (const QString& line : lines) {
        painter->drawText(QRectF(option.rect.left() + style_.horizontalPadding, y, width, lineHeight),
                          Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineHeight;
    }
    painter->setPen(withAlpha(theme.colors.outlineVariant, 0.6));
    painter->drawLine(option.rect.left() + style_.horizontalPadding, option.rect.bottom(),
                      option.rect.right() - style_.horizontalPadding, option.rect.bottom());
    painter->restore();
}

// ---- LogListView ----

LogListView::LogListView(QWidget* parent)
    : QListView(parent), model_(new LogListModel(this)), delegate_(new LogItemDelegate(this))
{
    setModel(model_);
    setItemDelegate(delegate_);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    // Painted whole below (the page's surface under the rows), so a scroll
    // moves the pixels and paints the rows coming in, not the page beneath.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_Hover);
    // Marks the last layout as unusable after a change that can move or alter existing rows, so
    // the next layout repaints in full.
    const auto relayout = [this] { laidOutRows_ = -1; };
    connect(model_, &QAbstractItemModel::rowsRemoved, this, relayout);
    connect(model_, &QAbstractItemModel::modelReset, this, relayout);
    connect(model_, &QAbstractItemModel::layoutChanged, this, relayout);
    connect(model_, &QAbstractItemModel::dataChanged, this, relayout);
}

void LogListView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    // The model already counts the new rows here. Adding rows 100 to 104 to 100 rows gives 105 for
    // both sides, so the remembered count stays valid; an insertion further up fails the test.
    if (parent.isValid() || end + 1 != model_->rowCount())
        laidOutRows_ = -1;
    QListView::rowsInserted(parent, start, end);
}

void LogListView::doItemsLayout()
{
    const int rows = model_->rowCount();
    // Several appends before one layout are handled together, because the comparison is with the
    // last layout and not with the last insertion.
    const bool appended = laidOutRows_ >= 0 && rows > laidOutRows_;
    if (!appended) {
        QListView::doItemsLayout();
    } else {
        // QAbstractItemView repaints the whole viewport after each layout.
        // Rows of one height added after the last ones move nothing: only
        // their own place is painted (nothing when the view ends above them).
        const QSize size = viewport()->size();
        const QPoint offset(horizontalOffset(), verticalOffset());
        // The attribute is set directly because setUpdatesEnabled(true) would itself request a
        // full repaint. The earlier value is put back so that updates someone else has disabled
        // stay disabled.
        const bool held = viewport()->testAttribute(Qt::WA_UpdatesDisabled);
        viewport()->setAttribute(Qt::WA_UpdatesDisabled, true);
        QListView::doItemsLayout();
        viewport()->setAttribute(Qt::WA_UpdatesDisabled, held);
        // A bar that came or went, or a scroll, moved the rows after all.
        if (viewport()->size() != size || offset != QPoint(horizontalOffset(), verticalOffset())) {
            viewport()->update();
        } else {
            // Spans the first to the last new row: from 100 laid out rows to 105, that is rows 100
            // to 104. Clipped to the viewport, it is empty when they all lie below the visible
            // part.
            const QRect added = visualRect(model_->index(laidOutRows_, 0)) | visualRect(model_->index(rows - 1, 0));
            viewport()->update(added & viewport()->rect());
        }
    }
    laidOutRows_ = rows;
}

void LogListView::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    // The viewport is declared opaque, so Qt doesn't clear it first; without this fill, old pixels
    // would remain behind the rows and below the last one.
    p.fillRect(event->rect(), Theme::of(this).colors.surface);
    // The base class opens its own painter on the viewport, and a widget can have just one active
    // at a time.
    p.end();
    QListView::paintEvent(event);
}

void LogListView::scrollContentsBy(int dx, int dy)
{
    // What QListView does for a plain list scrolled by pixels, save that the
    // pixels also move around the floating button over the rows: Qt would
    // paint every row again at each step of following the end.
    scrollDirtyRegion(isRightToLeft() ? -dx : dx, dy);
    scrollCovered(viewport(), isRightToLeft() ? -dx : dx, dy);
}

void LogListView::changeEvent(QEvent* event)
{
    QListView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // A new font or style can change the row height without any model signal, so the append
        // shortcut must not be used for the next layout.
        laidOutRows_ = -1;
        scheduleDelayedItemsLayout();
    }
}

void LogListView::mousePressEvent(QMouseEvent* event)
{
    pressAt_ = event->position().toPoint();
    QListView::mousePressEvent(event);
}

void LogListView::mouseReleaseEvent(QMouseEvent* event)
{
    QListView::mouseReleaseEvent(event);
    // Taking the position clears it, so one press yields at most one tap.
    const std::optional<QPoint> pressed = std::exchange(pressAt_, std::nullopt);
    const QPoint at = event->position().toPoint();
    // A release further than 8 pixels away, across plus down, counts as a drag: a move of 4 and 3
    // is still a tap, 5 and 4 is not.
    if (event->button() != Qt::LeftButton || !pressed || (at - *pressed).manhattanLength() > 8)
        return;
    const QModelIndex index = indexAt(at);
    if (!index.isValid())
        return;
    const QString level = logLevelName(model_->logAt(index.row()).logLevel);
    // The row's rectangle and the mouse position are both in viewport coordinates, so they compare
    // directly even when the list is scrolled. A tap emits one of the two signals, never both.
    if (delegate_->levelMarkRect(visualRect(index), level, this).contains(at))
        emit levelClicked(level);
    else
        emit rowClicked(index.row());
}

}  // namespace corvanta::views
