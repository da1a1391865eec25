/*
 * Shows commission records as painted cards in a list view. The list hands its records to the
 * model, which resets; the view then asks the delegate for the size and drawing of its rows, and
 * the delegate gets its texts, already formatted, through the model's roles. Colours and fonts
 * come from the theme of the view. The drawing uses fixed pixel offsets inside a card, so a change
 * to one of them has to be checked against the card height.
 */
#include "commerce/invite/commission_record_list.h"

#include <QPainter>
#include <QPainterPath>

#include "commerce/invite/invite_link.h"
#include "commerce/invite/invite_text.h"
#include "commerce/money.h"
#include "commerce/page_look.h"
#include "l10n/localized_messages.h"
#include "widgets/app_scrollbar.h"
#include "widgets/icons.h"
#include "widgets/theme.h"

namespace corvanta::commerce {
namespace {

constexpr core::IconCode timeIcon = 0xE03A;
constexpr int padding = 12;

}  // namespace

CommissionRecordModel::CommissionRecordModel(QObject* parent) : QAbstractListModel(parent) {}

void CommissionRecordModel::setRecords(std::vector<account::CommissionRecord> records)
{
    // A reset makes the view drop its selection and current index and lay out its rows again, so
    // equal records are left alone.
    if (records == records_)
        return;
    beginResetModel();
    records_ = std::move(records);
    endResetModel();
}

int CommissionRecordModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(records_.size());
}

QVariant CommissionRecordModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const account::CommissionRecord& r = records_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case timeRole:
    case Qt::DisplayRole:
        return formatUnixTime(r.createdAt);
    case orderAmountRole:
        return formatMoney(r.orderAmount);
    case commissionRole:
        return formatMoney(r.getAmount);
    case idRole:
        return QVariant::fromValue<qlonglong>(r.id);
    default:
        return {};
    }
}

CommissionRecordDelegate::CommissionRecordDelegate(QWidget* view) : QStyledItemDelegate(view), view_(view) {}

QSize CommissionRecordDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The gap belongs to the row above it, and the last row has none: three records take 96 + 96 +
    // 88 = 280 pixels.
    const bool last = index.row() == index.model()->rowCount() - 1;
    return {option.rect.width(), cardHeight + (last ? 0 : gap)};
}

void CommissionRecordDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    const widgets::Theme& theme = widgets::Theme::of(view_);
    const widgets::ColorScheme& c = theme.colors;
    const l10n::LocalizedMessages m;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Uses cardHeight rather than the row's height, so the gap below stays unpainted; the
    // half-pixel inset puts the 1-pixel outline on pixel centres and keeps it inside the row.
    const QRectF card = QRectF(option.rect.left(), option.rect.top(), option.rect.width(), cardHeight)
                            .adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(card, cardRadius, cardRadius);
    painter->fillPath(path, c.surfaceContainerLow.isValid() ? c.surfaceContainerLow : c.surface);
    painter->setPen(QPen(c.outlineVariant, 1));
    painter->drawPath(path);

    const double scale = theme.textScale;
    // Insets of 12 at the sides and 10 above and below leave 67 of the 88 pixels, 1 having gone to
    // the outline inset. The time takes 0 to 20, the captions 26 to 42 and the amounts 44 to 66.
    const QRectF inner = card.adjusted(padding, padding - 2, -padding, -padding + 2);
    // Top row: the time.
    const QFont timeFont = theme.text.bodySmall.font();
    widgets::paintIcon(*painter, timeIcon, QRectF(inner.left(), inner.top() + 2, 16, 16), c.onSurfaceVariant);
    painter->setFont(timeFont);
    painter->setPen(c.onSurfaceVariant);
    painter->drawText(QRectF(inner.left() + 22, inner.top(), inner.width() - 22, 20), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(CommissionRecordModel::timeRole).toString());

    // Two columns: the order amount and the commission.
    const QFont caption = inviteCaptionStyle.scaled(scale).font();
    const QFont amount = inviteAmountStyle.scaled(scale).font();
    const double columnWidth = inner.width() / 2;
    const double captionTop = inner.top() + 26;
    const struct {
        QString label, value;
        QColor color;
    } columns[] = {{m.orderAmount(), index.data(CommissionRecordModel::orderAmountRole).toString(), c.onSurface},
                   {m.commissionAmount(), index.data(CommissionRecordModel::commissionRole).toString(), c.primary}};
    for (int i = 0; i < 2; ++i) {
        const double x = inner.left() + i * columnWidth;
        painter->setFont(caption);
        painter->setPen(c.onSurfaceVariant);
        // A long translated label is cut with an ellipsis to stay inside its column, less the 8
        // pixels that part it from the next.
        const QFontMetricsF cm(caption);
        painter->drawText(QRectF(x, captionTop, columnWidth - 8, 16), Qt::AlignLeft | Qt::AlignVCenter,
                          cm.elidedText(columns[i].label, Qt::ElideRight, columnWidth - 8));
        painter->setFont(amount);
        painter->setPen(columns[i].color);
        painter->drawText(QRectF(x, captionTop + 18, columnWidth - 8, 22), Qt::AlignLeft | Qt::AlignVCenter,
                          columns[i].value);
    }
    painter->restore();
}

CommissionRecordList::CommissionRecordList(QWidget* parent)
    : QListView(parent), model_(new CommissionRecordModel(this))
{
    setModel(model_);
    setVerticalScrollBar(new widgets::KitScrollBar(Qt::Vertical, this));
    // The view does not own a delegate it is given, so the list is passed as its parent; the same
    // argument is the delegate's theme source.
    setItemDelegate(new CommissionRecordDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The last row is shorter by the gap, so the view must not take one row's size for all.
    setUniformItemSizes(false);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
}

void CommissionRecordList::setRecords(std::vector<account::CommissionRecord> records)
{
    model_->setRecords(std::move(records));
}

}  // namespace corvanta::commerce
