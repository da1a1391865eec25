/*
 * Draws the log as cards painted from a model that formats lazily. New records reset the model and
 * empty its text cache; when a row is painted, the delegate asks for its roles, and the first
 * request formats all texts of that row and keeps them. A locale change empties the same cache, so
 * visible rows are formatted again on their next paint. The records and the cache must keep the
 * same length, because rows are looked up in both by one index.
 */
#include "commerce/traffic/traffic_log_list.h"

#include <QPainter>
#include <QPainterPath>

#include "commerce/page_look.h"
#include "commerce/traffic/traffic_format.h"
#include "l10n/localized_messages.h"
#include "widgets/app_scrollbar.h"
#include "widgets/icons.h"
#include "widgets/locale_texts.h"
#include "widgets/theme.h"

namespace corvanta::commerce {
namespace {

constexpr core::IconCode dateIcon = 0xEF11;
constexpr core::IconCode uploadIcon = 0xF479;
constexpr core::IconCode downloadIcon = 0xEFF2;
constexpr core::IconCode totalIcon = 0xEFA4;

// px replaces the style's own size before the text scale is applied, so callers give the unscaled
// size.
QFont scaledFont(const widgets::TextStyle& style, double scale, double px, QFont::Weight weight)
{
    widgets::TextStyle s = style;
    s.size = px;
    return s.scaled(scale).withWeight(weight).font();
}

}  // namespace

TrafficLogRow trafficLogRow(const account::TrafficLog& log)
{
    const l10n::LocalizedMessages m;
    // serverRate is inserted as it stands, without parsing or rounding. The total is formed from
    // the raw counts and not from the rounded texts: 1024 and 512 give "1.5 KB".
    return {.date = formatTrafficDate(log.recordAt),
            .magnification = m.magnification() + QLatin1Char(':') + log.serverRate + QLatin1Char('x'),
            .upload = formatTrafficBytes(log.u),
            .download = formatTrafficBytes(log.d),
            // The panel's counts stay far below the limit; saturate rather than wrap.
            .total = formatTrafficBytes(log.u > INT64_MAX - log.d ? INT64_MAX : log.u + log.d)};
}

TrafficLogModel::TrafficLogModel(QObject* parent) : QAbstractListModel(parent)
{
    // The rows' texts hold catalogue words: formatted again, when asked for.
    widgets::onLocaleChange(this, [this] {
        // Without rows the last index would be -1, and dataChanged needs valid ends.
        if (records_.empty())
            return;
        // Only the cached texts are dropped. The rows stay the same, so dataChanged is enough and
        // a full reset is not needed.
        rows_.assign(records_.size(), std::nullopt);
        emit dataChanged(index(0), index(rowCount() - 1));
    });
}

void TrafficLogModel::setRecords(const std::vector<account::TrafficLog>& records)
{
    // Records and cache are replaced together between the two reset calls, so that the view never
    // sees one without the other.
    beginResetModel();
    records_ = records;
    rows_.assign(records_.size(), std::nullopt);
    endResetModel();
}

// Fills the cache from a const method, which is why rows_ is mutable. The index is not checked
// here; data() does that for the view. The reference holds until the next setRecords() or locale
// change.
const TrafficLogRow& TrafficLogModel::row(int row) const
{
    std::optional<TrafficLogRow>& texts = rows_[std::size_t(row)];
    if (!texts)
        texts = trafficLogRow(records_[std::size_t(row)]);
    return *texts;
}

int TrafficLogModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : int(records_.size());
}

QVariant TrafficLogModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TrafficLogRow& r = row(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case dateRole:
        return r.date;
    case magnificationRole:
        return r.magnification;
    case uploadRole:
        return r.upload;
    case downloadRole:
        return r.download;
    case totalRole:
        return r.total;
    default:
        return {};
    }
}

TrafficLogDelegate::TrafficLogDelegate(QWidget* view) : QStyledItemDelegate(view), view_(view) {}

QSize TrafficLogDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // 144 for the card and 12 for the gap make 156 for every row, whatever its texts or the text
    // scale.
    return {option.rect.width(), cardHeight + gap};
}

// Lays the card out from option.rect with fixed heights, so long or enlarged texts are elided in
// width but never make the row taller. The view shares its painter between rows, hence the save
// and restore around the changes.
void TrafficLogDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const widgets::Theme& theme = widgets::Theme::of(view_);
    const widgets::ColorScheme& c = theme.colors;
    const double scale = theme.textScale;
    const l10n::LocalizedMessages m;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF card(option.rect.left() + side, option.rect.top(), option.rect.width() - 2 * side, cardHeight);

    // The card: a soft primary-tinted rim below, the low container fill.
    for (int i = 1; i <= 2; ++i) {
        // Two rounded shapes, first 1 px lower at alpha 0.12, then wider by 1 px a side and
        // reaching 2 px below at 0.06. They come before the card's fill, which covers all but
        // their edges.
        QPainterPath s;
        s.addRoundedRect(card.adjusted(-i + 1, -i + 2, i - 1, i), cardRadius + i, cardRadius + i);
        painter->fillPath(s, widgets::withAlpha(c.primary, 0.12 / i));
    }
    QPainterPath path;
    path.addRoundedRect(card, cardRadius, cardRadius);
    painter->fillPath(path, c.surfaceContainerLow);

    // The header strip: date icon, date, the magnification chip at the end.
    const QRectF header(card.left(), card.top(), card.width(), headerHeight);
    painter->fillPath(topRounded(header, cardRadius), widgets::withAlpha(c.primaryContainer, theme.dark() ? 0.3 : 0.5));
    // The 44 px header less 10 above and below leaves 24, exactly the chip's height.
    const QRectF strip = header.adjusted(16, 10, -16, -10);
    widgets::paintIcon(*painter, dateIcon, QRectF(strip.left(), strip.center().y() - 9, 18, 18), c.primary);

    const QFont chipFont = scaledFont(theme.text.bodySmall, scale, 12, QFont::DemiBold);
    const QFontMetricsF chipMetrics(chipFont);
    const QString chip = index.data(TrafficLogModel::magnificationRole).toString();
    // The chip takes at most half the strip, 20 px of it padding, so the date keeps its room. In a
    // row 450 wide the card is 418, the strip 386 and the chip at most 193, with 173 for its text.
    const double chipMax = strip.width() / 2;
    const QString chipText = chipMetrics.elidedText(chip, Qt::ElideRight, chipMax - 20);
    const double chipWidth = chipMetrics.horizontalAdvance(chipText) + 20;
    const QRectF chipBox(strip.right() - chipWidth, strip.center().y() - 12, chipWidth, 24);
    QPainterPath chipPath;
    chipPath.addRoundedRect(chipBox, 12, 12);
    painter->fillPath(chipPath, widgets::withAlpha(c.primary, 0.15));
    painter->setFont(chipFont);
    painter->setPen(c.primary);
    painter->drawText(chipBox, Qt::AlignCenter, chipText);

    const QFont dateFont = scaledFont(theme.text.bodyMedium, scale, 14, QFont::DemiBold);
    painter->setFont(dateFont);
    painter->setPen(c.onSurface);
    // The date starts 26 px in, past the 18 px icon and an 8 px space, and ends 8 px before the
    // chip; together that is the 34. The chip must be measured first.
    const QRectF dateBox(strip.left() + 26, strip.top(), chipBox.left() - strip.left() - 34, strip.height());
    painter->drawText(dateBox, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetricsF(dateFont).elidedText(index.data(TrafficLogModel::dateRole).toString(),
                                                         Qt::ElideRight, dateBox.width()));

    // TrafficStatCells: three equal columns split by 1 x 50 dividers.
    const QRectF body(card.left() + 16, header.bottom() + 16, card.width() - 32, bodyHeight - 32);
    const struct {
        core::IconCode icon;
        QString label, value;
        QColor accent;
    } cells[] = {{uploadIcon, m.upload(), index.data(TrafficLogModel::uploadRole).toString(), c.primary},
                 {downloadIcon, m.download(), index.data(TrafficLogModel::downloadRole).toString(), c.secondary},
                 {totalIcon, m.total(), index.data(TrafficLogModel::totalRole).toString(), c.tertiary}};
    // Two pixels are set aside for the dividers: a body of 386 gives three columns of 128.
    const double column = (body.width() - 2) / 3;
    const QFont labelFont = scaledFont(theme.text.bodySmall, scale, 12, QFont::Normal);
    const QFont valueFont = scaledFont(theme.text.bodyMedium, scale, 15, QFont::DemiBold);
    const QFontMetricsF valueMetrics(valueFont);
    for (int i = 0; i < 3; ++i) {
        // Each step is a column plus one pixel, and the divider is drawn in that spare pixel just
        // left of x.
        const double x = body.left() + i * (column + 1);
        if (i > 0)
            painter->fillRect(QRectF(x - 1, body.center().y() - 25, 1, 50), c.surfaceContainerHighest);
        // Icon 0 to 18, label 24 to 40 and value 48 to 68 fill the 68 px left of the body after
        // its padding.
        widgets::paintIcon(*painter, cells[i].icon, QRectF(x + column / 2 - 9, body.top(), 18, 18), cells[i].accent);
        painter->setFont(labelFont);
        painter->setPen(c.onSurfaceVariant);
        painter->drawText(QRectF(x, body.top() + 24, column, 16), Qt::AlignCenter,
                          QFontMetricsF(labelFont).elidedText(cells[i].label, Qt::ElideRight, column - 4));
        painter->setFont(valueFont);
        painter->setPen(cells[i].accent);
        painter->drawText(QRectF(x, body.top() + 48, column, 20), Qt::AlignCenter,
                          valueMetrics.elidedText(cells[i].value, Qt::ElideRight, column - 4));
    }
    painter->restore();
}

TrafficLogList::TrafficLogList(QWidget* parent) : QListView(parent), model_(new TrafficLogModel(this))
{
    setObjectName(QStringLiteral("trafficLogList"));
    setModel(model_);
    setVerticalScrollBar(new widgets::KitScrollBar(Qt::Vertical, this));
    setItemDelegate(new TrafficLogDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the view measure one row and reuse the height for a long log. It holds only while
    // sizeHint() gives every row the same height.
    setUniformItemSizes(true);
    // The list's top padding; each card carries its gap below.
    setViewportMargins(0, 16, 0, 4);
    // The viewport, the list and the style sheet all leave the background unpainted, so the page's
    // own surface shows between the cards.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
}

}  // namespace corvanta::commerce
