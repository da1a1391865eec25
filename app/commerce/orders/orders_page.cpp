/*
 * Draws the user's orders as a scrolling list of painted cards and turns clicks on them into copy,
 * cancel and pay actions. The page state loads the orders and announces changes; the page answers
 * by swapping its body between spinner, error, empty text and list, or by refilling the model of a
 * list already shown. The delegate computes one geometry per card and uses it for painting, hit
 * testing and tooltips, so these stay aligned. Its signals carry a row number back to the page,
 * which checks the row and hands the order to the state. The set of orders being cancelled belongs
 * to the state and is read through the model.
 */
#include "commerce/orders/orders_page.h"

#include <cmath>

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

#include "base/coro.h"
#include "commerce/account_centre/account_centre_slots.h"
#include "commerce/knowledge/content_label.h"
#include "commerce/money.h"
#include "commerce/page_look.h"
#include "l10n/localized_messages.h"
#include "widgets/animation_controller.h"
#include "widgets/button.h"
#include "widgets/icons.h"
#include "widgets/one_line.h"
#include "widgets/page_scaffold.h"
#include "widgets/progress.h"
#include "widgets/refresh_indicator.h"

namespace corvanta::commerce {

using widgets::AnimationController;
using widgets::AnimationStatus;
using widgets::Button;
using widgets::ButtonStyle;
using widgets::CircularProgress;
using widgets::ColorScheme;
using widgets::RefreshIndicator;
using widgets::TextStyle;
using widgets::TextTheme;
using widgets::Theme;
using widgets::paintIcon;
using widgets::paintStateLayer;
using widgets::withAlpha;
using account::Order;

namespace {

// Space left and right of every card and above the first one; geometry() and sizeHint() both add
// it.
constexpr int orderListPadding = 16;
// Margin around the card in the cached picture. It must hold the whole shadow, which in
// cardBackground() reaches 3 to the sides and 5 below the card.
constexpr double shadowReach = 6;
// Length of one spinner run; updateSpinner() starts the next run while a cancel is still pending.
constexpr auto spinnerTurn = std::chrono::milliseconds(1400);

// Rounds up so that a row is never lower than its text: a line height of 19.2 gives 20.
int lineOf(const TextStyle& style)
{
    return int(std::ceil(style.lineHeight));
}

// Shared by geometry(), which measures the chip, and paintOrderHeader(), which draws it. With
// different fonts the status text would not fit its chip.
QFont orderChipFont(const Theme& t)
{
    return t.text.bodySmall.withWeight(QFont::DemiBold).font();
}

// What both the measuring and the painting of a button need, so that a changed label or padding
// moves the hit area along with the picture.
struct ButtonLook {
    core::IconCode icon;
    QString label;
    double padding;
};

ButtonLook cancelLook()
{
    return {0xEF28, l10n::LocalizedMessages().cancel(), 16};
}

ButtonLook payLook()
{
    return {0xE481, l10n::LocalizedMessages().pay(), 20};
}

// Padding on both sides, an 18 wide icon, a gap of 8 and the label. A pay label 40 wide gives 20 +
// 20 + 18 + 8 + 40 = 106. paintButtonContent() centres the same 18 + 8 + text, so the numbers must
// agree.
double buttonWidth(const Theme& t, const ButtonLook& look)
{
    return look.padding * 2 + 18 + 8 + QFontMetricsF(t.text.labelLarge.font()).horizontalAdvance(look.label);
}

// The taller of icon and label plus 10 above and below: a label line of 20 gives 40.
int buttonHeight(const Theme& t)
{
    return 10 + std::max(18, lineOf(t.text.labelLarge)) + 10;
}

// The button's icon and label centred in box, the icon replaced by spinner when set.
void paintButtonContent(QPainter& p, const Theme& t, const QRectF& box, const ButtonLook& look, const QColor& fg,
                        std::optional<double> spinner, bool busy)
{
    const QFont font = t.text.labelLarge.font();
    const double text = QFontMetricsF(font).horizontalAdvance(look.label);
    const double left = box.center().x() - (18 + 8 + text) / 2;
    const double mid = box.center().y();
    // The ring takes the place of the icon inside the same 18 wide slot, so the label does not
    // shift when a cancel starts or ends.
    if (busy) {
        const QRectF ring(left + 1, mid - 8, 16, 16);
        p.save();
        p.setPen(QPen(t.colors.primary, 2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Without a running animation the phase is unset, and 0.5 gives the longest arc, a still
        // ring of 270 degrees.
        const double phase = spinner.value_or(0.5);
        // The arc grows from 30 degrees to 270 at half time and shrinks back to 30, while its
        // start turns twice. At phase 0 it starts at 90 degrees and at phase 1 at -630, which is
        // the same angle, so consecutive runs join without a jump.
        const double sweep = 30 + 240 * std::sin(phase * M_PI);
        const double start = 90 - phase * 720;
        // Qt counts arc angles in sixteenths of a degree, anticlockwise when positive; the
        // negative span draws the arc clockwise.
        p.drawArc(ring.adjusted(1, 1, -1, -1), int(start * 16), -int(sweep * 16));
        p.restore();
    } else {
        paintIcon(p, look.icon, QRectF(left, mid - 9, 18, 18), fg);
    }
    p.setFont(font);
    p.setPen(fg);
    // One unit wider than measured, so that rounding cannot clip the last letter.
    p.drawText(QRectF(left + 18 + 8, box.top(), text + 1, box.height()), Qt::AlignVCenter | Qt::AlignLeft,
               look.label);
}

// A card's header: the status icon, the plan's name and the status chip.
void paintOrderHeader(QPainter& p, const Theme& t, const Order& o, const OrderCardGeometry& g, const QColor& accent)
{
    // The icon, the chip's tint and the chip's text share one accent colour, chosen by paint()
    // from the order's status. An order without a plan leaves the name blank, and a long name is
    // cut with an ellipsis before it reaches the chip.
    const ColorScheme& c = t.colors;
    paintIcon(p, orderStatusIcon(o.status), g.statusIcon, accent);
    const QFont nameFont = t.text.titleMedium.withWeight(QFont::Bold).font();
    p.setFont(nameFont);
    p.setPen(c.onSurface);
    p.drawText(g.planName, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(nameFont).elidedText(o.plan ? widgets::oneLine(o.plan->name) : QString(), Qt::ElideRight,
                                                  g.planName.width()));
    QPainterPath chip;
    chip.addRoundedRect(g.chip, 12, 12);
    p.fillPath(chip, withAlpha(accent, 0.15));
    p.setFont(orderChipFont(t));
    p.setPen(accent);
    p.drawText(g.chip, Qt::AlignCenter, orderStatusName(o.status));
}

// The period and the amount.
void paintOrderPeriod(QPainter& p, const Theme& t, const Order& o, const OrderCardGeometry& g)
{
    // The period is elided to the width geometry() left over, while the amount is drawn in full
    // because its box was measured from the same font and text.
    const ColorScheme& c = t.colors;
    const QColor secondary = c.onSurfaceVariant;
    paintIcon(p, 0xEF11, g.periodIcon, secondary);
    const QFont periodFont = t.text.bodyMedium.font();
    p.setFont(periodFont);
    p.setPen(secondary);
    p.drawText(g.periodText, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(periodFont).elidedText(periodDisplayName(o.period), Qt::ElideRight, g.periodText.width()));
    p.setFont(t.text.titleLarge.withWeight(QFont::Bold).font());
    p.setPen(c.primary);
    p.drawText(g.amount, Qt::AlignVCenter | Qt::AlignRight, formatBalance(o.totalAmount));
}

// The creation time and, once paid, the payment time.
void paintOrderTimes(QPainter& p, const Theme& t, const Order& o, const OrderCardGeometry& g)
{
    const l10n::LocalizedMessages m;
    const QColor faint = withAlpha(t.colors.onSurfaceVariant, 0.7);
    const QFont smallFont = t.text.bodySmall.font();
    paintIcon(p, 0xEE2D, g.createdIcon, faint);
    p.setFont(smallFont);
    p.setPen(faint);
    p.drawText(g.createdText, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(smallFont).elidedText(m.createTime() + formatOrderTime(o.createdAt), Qt::ElideRight,
                                                   g.createdText.width()));
    // Must test the same condition as geometry(), which fills paidIcon and paidText only when
    // there is a payment time.
    if (o.paidAt) {
        paintIcon(p, 0xF265, g.paidIcon, faint);
        p.setPen(faint);
        p.drawText(g.paidText, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(smallFont).elidedText(m.paidTime() + formatOrderTime(*o.paidAt), Qt::ElideRight,
                                                       g.paidText.width()));
    }
}

}  // namespace

// ---- model ----

OrdersModel::OrdersModel(QObject* parent) : QAbstractListModel(parent) {}

void OrdersModel::setOrders(std::vector<Order> orders)
{
    // A full reset, so indexes and the view's current row do not survive it. rebuild() therefore
    // saves and restores the scroll position around this call.
    beginResetModel();
    orders_ = std::move(orders);
    endResetModel();
}

bool OrdersModel::isCancelling(int row) const
{
    // Answers false when no set has been given or the row is out of range, so callers may pass a
    // row that has gone. The lookup goes by trade number, not by row, and so still holds after a
    // reload has reordered the list.
    return cancelling_ && row >= 0 && row < int(orders_.size())
           && cancelling_->count(orders_[std::size_t(row)].tradeNo) != 0;
}

void OrdersModel::cancellingChanged(const QString& tradeNo)
{
    // The set itself is changed elsewhere; this only tells the view to repaint. Every row with the
    // trade number is announced, and an unknown number announces nothing.
    for (std::size_t i = 0; i < orders_.size(); ++i) {
        if (orders_[i].tradeNo == tradeNo) {
            const QModelIndex at = index(int(i));
            emit dataChanged(at, at, {CancellingRole});
        }
    }
}

int OrdersModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: items have no children, so a valid parent gets 0.
    return parent.isValid() ? 0 : int(orders_.size());
}

QVariant OrdersModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(orders_.size()))
        return {};
    const Order& o = orders_[std::size_t(index.row())];
    const l10n::LocalizedMessages m;
    // Status 0 is the one state in which an order can be paid or cancelled. The delegate's buttons
    // and the page's checks use the same test.
    const bool waiting = o.status == 0;
    switch (role) {
    case Qt::DisplayRole: return o.plan ? o.plan->name : QString();
    // The cards are painted, not built from widgets, so this joined line is what a screen reader
    // gets for a whole card.
    case Qt::AccessibleTextRole:
        return QStringList{o.plan ? o.plan->name : QString(), orderStatusName(o.status), periodDisplayName(o.period),
                           formatBalance(o.totalAmount), m.tradeNo() + QStringLiteral(": ") + o.tradeNo}
            .join(QStringLiteral(", "));
    case OrderStatusRole: return qlonglong(o.status);
    case TradeNoRole: return o.tradeNo;
    case CancellingRole: return isCancelling(index.row());
    case CopyLabelRole: return m.tradeNo() + QStringLiteral(": ") + o.tradeNo;
    // Empty for an order that is no longer waiting, matching the buttons missing from its card.
    case CancelLabelRole: return waiting ? m.cancel() : QString();
    case PayLabelRole: return waiting ? m.pay() : QString();
    default: return {};
    }
}

// ---- delegate ----

OrderCardDelegate::OrderCardDelegate(const OrdersModel* model, QObject* parent)
    : QStyledItemDelegate(parent)
    , model_(model)
{
}

// Adds up the same rows and gaps that geometry() lays out, so a change in one must be made in the
// other. With line heights of 24 for titleMedium, 16 for bodySmall, 20 for bodyMedium and 28 for
// titleLarge, the header is 44 and the body 16 + 28 + 40 + 24 + 16 = 124, together 168. A payment
// time adds 20, and buttons with a 20 high label add 52.
int OrderCardDelegate::cardHeight(const QStyleOptionViewItem& option, bool paid, bool actions) const
{
    const Theme& t = Theme::of(option.widget);
    auto& cached = heights_[{option.rect.width(), int(std::lround(t.textScale * 100))}];
    // Four card shapes share one cache entry: bit 1 for the payment time, bit 2 for the buttons. A
    // paid order without buttons uses slot 1. Zero marks a slot not computed yet, which works
    // because a real height is at least the fixed paddings.
    const int slot = (paid ? 1 : 0) + (actions ? 2 : 0);
    if (cached[std::size_t(slot)] > 0)
        return cached[std::size_t(slot)];
    const int header = 10 + std::max({20, lineOf(t.text.titleMedium), lineOf(t.text.bodySmall) + 8}) + 10;
    int body = 16;
    body += std::max({16, lineOf(t.text.bodyMedium), lineOf(t.text.titleLarge)});
    body += 12 + 6 + std::max(16, lineOf(t.text.bodySmall)) + 6;
    body += 8 + std::max(14, lineOf(t.text.bodySmall));
    if (paid)
        body += 4 + std::max(14, lineOf(t.text.bodySmall));
    if (actions)
        body += 12 + buttonHeight(t);
    body += 16;
    cached[std::size_t(slot)] = header + body;
    return header + body;
}

// Places every part of the card in the view's coordinates for the row rectangle in option. cancel
// and pay stay empty rectangles unless the status is 0, and the paid pair stays empty without a
// payment time; partAt() and the painters rely on that.
OrderCardGeometry OrderCardDelegate::geometry(const QStyleOptionViewItem& option, int row) const
{
    const Theme& t = Theme::of(option.widget);
    const Order& o = model_->order(row);
    const bool paid = o.paidAt.has_value();
    const bool actions = o.status == 0;
    const bool first = row == 0;
    const bool last = row == model_->rowCount() - 1;
    OrderCardGeometry g;
    const int card = cardHeight(option, paid, actions);
    // The row holds more than the card: the first row adds the list padding above, and the last
    // one swaps the gap below for the bottom padding. With a card of 200, a gap of 12 and a bottom
    // padding of 24, a single order gives 200 + 12 + 16 + 12 = 240. sizeHint() uses the same sum.
    g.height = card + cardGap + (first ? orderListPadding : 0) + (last ? bottomPadding_ - cardGap : 0);
    const QRect r = option.rect;
    const double x = r.left() + orderListPadding;
    const double w = std::max(0, r.width() - 2 * orderListPadding);
    double y = r.top() + (first ? orderListPadding : 0);
    g.card = QRectF(x, y, w, card);

    const int headerRow = std::max({20, lineOf(t.text.titleMedium), lineOf(t.text.bodySmall) + 8});
    g.header = QRectF(x, y, w, 10 + headerRow + 10);
    // Icon and chip are centred on this line, so they stay level with the name when larger text
    // makes the row grow.
    const double hmid = y + 10 + headerRow / 2.0;
    g.statusIcon = QRectF(x + 16, hmid - 10, 20, 20);
    const QFontMetricsF chip(orderChipFont(t));
    // The chip is measured first and set against the right edge; the name then gets what remains.
    const double chipW = chip.horizontalAdvance(orderStatusName(o.status)) + 20;
    const double chipH = lineOf(t.text.bodySmall) + 8;
    g.chip = QRectF(x + w - 16 - chipW, hmid - chipH / 2, chipW, chipH);
    // Runs from 8 after the icon to 8 before the chip. With the icon ending at 52 and the chip
    // starting at 330, the name starts at 60 and is 262 wide. On a narrow card the width stops at
    // 0 instead of turning negative.
    g.planName = QRectF(g.statusIcon.right() + 8, y + 10, std::max(0.0, g.chip.left() - 8 - g.statusIcon.right() - 8),
                        headerRow);
    y = g.header.bottom() + 16;

    const double left = x + 16, right = x + w - 16;
    const int periodRow = std::max({16, lineOf(t.text.bodyMedium), lineOf(t.text.titleLarge)});
    const double pmid = y + periodRow / 2.0;
    g.periodIcon = QRectF(left, pmid - 8, 16, 16);
    const QFont amountFont = t.text.titleLarge.withWeight(QFont::Bold).font();
    // The amount is never shortened, so it takes its full width plus 1 against rounding, and the
    // period text gives way.
    const double amountW = QFontMetricsF(amountFont).horizontalAdvance(formatBalance(o.totalAmount)) + 1;
    g.amount = QRectF(right - amountW, y, amountW, periodRow);
    g.periodText = QRectF(left + 16 + 6, y, std::max(0.0, g.amount.left() - 8 - left - 22), periodRow);
    y += periodRow + 12;

    const int small = std::max(16, lineOf(t.text.bodySmall));
    // The whole strip is the click area for copying, not just the small icon at its end.
    g.tradeNo = QRectF(left, y, right - left, 6 + small + 6);
    const double tmid = g.tradeNo.center().y();
    g.tradeNoIcon = QRectF(left + 8, tmid - 8, 16, 16);
    g.copyIcon = QRectF(right - 8 - 14, tmid - 7, 14, 14);
    g.tradeNoText = QRectF(g.tradeNoIcon.right() + 6, y + 6, std::max(0.0, g.copyIcon.left() - 4 - g.tradeNoIcon.right() - 6),
                           small);
    y = g.tradeNo.bottom() + 8;

    const int timeRow = std::max(14, lineOf(t.text.bodySmall));
    g.createdIcon = QRectF(left, y + (timeRow - 14) / 2.0, 14, 14);
    g.createdText = QRectF(left + 14 + 6, y, right - left - 20, timeRow);
    y += timeRow;
    if (paid) {
        y += 4;
        g.paidIcon = QRectF(left, y + (timeRow - 14) / 2.0, 14, 14);
        g.paidText = QRectF(left + 14 + 6, y, right - left - 20, timeRow);
        y += timeRow;
    }
    if (actions) {
        y += 12;
        const double bh = buttonHeight(t);
        const double payW = buttonWidth(t, payLook());
        // Laid out from the right edge inwards: pay first, then cancel 12 to its left, since
        // cancel's place depends on pay's width.
        g.pay = QRectF(right - payW, y, payW, bh);
        const double cancelW = buttonWidth(t, cancelLook());
        g.cancel = QRectF(g.pay.left() - 12 - cancelW, y, cancelW, bh);
    }
    return g;
}

// Must equal the height in geometry(), or cards would overlap or leave gaps. It repeats only the
// height sum, because the view asks for sizes far more broadly than for visible cards.
QSize OrderCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const Order& o = model_->order(index.row());
    const bool first = index.row() == 0;
    const bool last = index.row() == model_->rowCount() - 1;
    const int card = cardHeight(option, o.paidAt.has_value(), o.status == 0);
    // The list view stretches each row across its viewport.
    return {1, card + cardGap + (first ? orderListPadding : 0) + (last ? bottomPadding_ - cardGap : 0)};
}

OrderCardPart OrderCardDelegate::partAt(const QStyleOptionViewItem& option, int row, QPointF at) const
{
    // Recomputes the geometry for the event's row, so hits follow the current width and text size.
    // Points in the header, in the times or between cards give none.
    const OrderCardGeometry g = geometry(option, row);
    if (g.tradeNo.contains(at))
        return OrderCardPart::tradeNo;
    if (!g.cancel.isEmpty() && g.cancel.contains(at))
        return OrderCardPart::cancel;
    if (!g.pay.isEmpty() && g.pay.contains(at))
        return OrderCardPart::pay;
    return OrderCardPart::none;
}

// Paints from back to front: cached background, focus outline, then texts and buttons. The save
// and restore pair keeps the changed pen, font and render hint from leaking into the next row.
void OrderCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int row = index.row();
    const Order& o = model_->order(row);
    const Theme& t = Theme::of(option.widget);
    const ColorScheme& c = t.colors;
    const OrderCardGeometry g = geometry(option, row);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);

    // Shadow, surface and header strip come from a cached picture: the big
    // antialiased fills cost more than everything else on the card.
    const QColor accent = orderStatusColor(o.status, c);
    const QPixmap& background = cardBackground(p, g, orderStatusBackground(o.status, c), t);
    // The picture includes the shadow margin, so it is drawn that much up and left for its card to
    // land exactly on g.card.
    p->drawPixmap(QPointF(g.card.left() - shadowReach, g.card.top() - shadowReach), background);
    QPainterPath card;
    card.addRoundedRect(g.card, cardRadius, cardRadius);
    // Drawn only while the view itself has the keyboard focus; it marks the order that Enter would
    // act on.
    if ((option.state & QStyle::State_HasFocus) && option.widget && option.widget->hasFocus()) {
        p->setPen(QPen(c.primary, 2));
        p->drawPath(card);
        p->setPen(Qt::NoPen);
    }

    paintOrderHeader(*p, t, o, g, accent);
    paintOrderPeriod(*p, t, o, g);
    paintTradeNumber(*p, t, o, g, row);
    paintOrderTimes(*p, t, o, g);
    if (o.status == 0)
        paintActions(*p, t, g, row);
    p->restore();
}

void OrderCardDelegate::paintTradeNumber(QPainter& p, const Theme& t, const Order& o, const OrderCardGeometry& g,
                                         int row) const
{
    const ColorScheme& c = t.colors;
    const QColor secondary = c.onSurfaceVariant;
    // Hover and press are kept as one row and one part for the whole list, so each painter
    // compares both with its own.
    const bool overTrade = hoverRow_ == row && hoverPart_ == OrderCardPart::tradeNo;
    const bool pressTrade = pressRow_ == row && pressPart_ == OrderCardPart::tradeNo;
    if (overTrade || pressTrade) {
        QPainterPath ink;
        ink.addRoundedRect(g.tradeNo, 8, 8);
        // A press wins over a hover, as the pointer is normally over the part being pressed.
        p.fillPath(ink, withAlpha(c.onSurface, pressTrade ? widgets::stateLayer::pressed : widgets::stateLayer::hover));
    }
    paintIcon(p, 0xF2EF, g.tradeNoIcon, secondary);
    const QFont smallFont = t.text.bodySmall.font();
    p.setFont(smallFont);
    p.setPen(secondary);
    p.drawText(g.tradeNoText, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(smallFont).elidedText(l10n::LocalizedMessages().tradeNo() + QStringLiteral(": ") + o.tradeNo,
                                                   Qt::ElideRight, g.tradeNoText.width()));
    paintIcon(p, 0xEF7F, g.copyIcon, secondary);
}

void OrderCardDelegate::paintActions(QPainter& p, const Theme& t, const OrderCardGeometry& g, int row) const
{
    const ColorScheme& c = t.colors;
    const QColor secondary = c.onSurfaceVariant;
    // While the cancel request runs, the button turns grey, shows the ring and gets no hover or
    // press layer. editorEvent() refuses the press in the same state.
    const bool busy = model_->isCancelling(row);
    QPainterPath cancel;
    // Half a unit inwards, so the 1 wide outline lies inside the button's box.
    cancel.addRoundedRect(g.cancel.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    const QColor cancelFg = busy ? withAlpha(c.onSurface, widgets::stateLayer::disabledContent) : secondary;
    p.setPen(QPen(busy ? withAlpha(c.onSurface, widgets::stateLayer::disabledContainer) : c.outline, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(cancel);
    if (!busy)
        paintStateLayer(p, cancel, secondary, hoverRow_ == row && hoverPart_ == OrderCardPart::cancel,
                        pressRow_ == row && pressPart_ == OrderCardPart::cancel);
    paintButtonContent(p, t, g.cancel, cancelLook(), cancelFg, phase_, busy);
    QPainterPath pay;
    pay.addRoundedRect(g.pay, 8, 8);
    p.fillPath(pay, c.primary);
    paintStateLayer(p, pay, c.onPrimary, hoverRow_ == row && hoverPart_ == OrderCardPart::pay,
                    pressRow_ == row && pressPart_ == OrderCardPart::pay);
    paintButtonContent(p, t, g.pay, payLook(), c.onPrimary, phase_, false);
}

// Returns a picture of shadow, surface and header strip, drawn once and reused for all cards that
// look the same. The key holds what changes the pixels: size, header height, the three colours and
// the screen's pixel ratio. The position is left out, so scrolling reuses pictures. The reference
// points into the cache and holds until the next width change clears it.
const QPixmap& OrderCardDelegate::cardBackground(QPainter* p, const OrderCardGeometry& g, const QColor& header,
                                                 const Theme& t) const
{
    const double ratio = p->device() ? p->device()->devicePixelRatioF() : 1.0;
    const ColorScheme& c = t.colors;
    const QColor surface = t.dark() ? c.surfaceContainer : c.surface;
    const QString key = QStringLiteral("%1x%2/%3/%4/%5/%6/%7")
                            .arg(g.card.width())
                            .arg(g.card.height())
                            .arg(g.header.height())
                            .arg(header.rgba())
                            .arg(surface.rgba())
                            .arg(c.shadow.rgba())
                            .arg(ratio);
    if (backgroundWidth_ != g.card.width()) {
        // A new width makes every picture stale.
        backgrounds_.clear();
        backgroundWidth_ = g.card.width();
    }
    auto found = backgrounds_.find(key);
    if (found != backgrounds_.end())
        return found->second;
    const QSizeF size = g.card.size() + QSizeF(2 * shadowReach, 2 * shadowReach);
    // Sized in device pixels: a 400 by 200 card at ratio 2 needs 412 by 212 times 2, which is 824
    // by 424. Setting the ratio afterwards lets the drawing below use the card's own units.
    QPixmap pixmap((size * ratio).toSize());
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter q(&pixmap);
    q.setRenderHint(QPainter::Antialiasing);
    const QRectF box(shadowReach, shadowReach, g.card.width(), g.card.height());
    // Elevation 2: a soft shadow below, no border line.
    const QColor shadow = c.shadow.isValid() ? c.shadow : QColor(Qt::black);
    // Three faint layers, each 1 larger than the last and all moved down by 2, add up to a soft
    // edge. The largest reaches 3 to each side, 1 above and 5 below.
    for (int i = 1; i <= 3; ++i) {
        QPainterPath s;
        s.addRoundedRect(box.adjusted(-i, -i + 2, i, i + 2), cardRadius + i, cardRadius + i);
        q.fillPath(s, withAlpha(shadow, t.dark() ? 0.06 : 0.035));
    }
    QPainterPath card;
    card.addRoundedRect(box, cardRadius, cardRadius);
    // Source mode replaces the shadow layers under the card instead of blending with them, so the
    // surface keeps its exact colour.
    q.setCompositionMode(QPainter::CompositionMode_Source);
    q.fillPath(card, surface);
    q.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The header strip: only its top corners rounded.
    q.setClipRect(QRectF(box.left(), box.top(), box.width(), g.header.height()));
    q.fillPath(card, header);
    q.end();
    return backgrounds_.emplace(key, std::move(pixmap)).first->second;
}

// Called for every mouse move, so it returns at once when nothing changed. Otherwise it repaints
// at most the row left and the row entered, not the whole list.
void OrderCardDelegate::setHover(int row, OrderCardPart part, QAbstractItemView* view)
{
    if (row == hoverRow_ && part == hoverPart_)
        return;
    const int before = hoverRow_;
    hoverRow_ = row;
    hoverPart_ = part;
    if (!view)
        return;
    view->setCursor(part == OrderCardPart::none ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // The old row may lie past the end after a reload with fewer orders.
    if (before >= 0 && before < model_->rowCount())
        view->viewport()->update(view->visualRect(model_->index(before)));
    if (row >= 0 && row != before)
        view->viewport()->update(view->visualRect(model_->index(row)));
}

// Only forgets the row and part; the caller has to repaint, as leaveEvent() does.
void OrderCardDelegate::clearHover()
{
    hoverRow_ = -1;
    hoverPart_ = OrderCardPart::none;
    pressRow_ = -1;
    pressPart_ = OrderCardPart::none;
}

// Qt passes the view's mouse events here for the row under the pointer. A click counts when press
// and release hit the same part of the same row, so sliding off a button before letting go calls
// it off.
bool OrderCardDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                    const QModelIndex& index)
{
    auto* view = qobject_cast<QAbstractItemView*>(const_cast<QWidget*>(option.widget));
    const int row = index.row();
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto* e = static_cast<QMouseEvent*>(event);
        setHover(row, partAt(option, row, e->position()), view);
        // Not consumed, so the view goes on with its own handling of the move.
        return false;
    }
    case QEvent::MouseButtonPress: {
        const auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton)
            return false;
        pressRow_ = row;
        pressPart_ = partAt(option, row, e->position());
        // A cancel already running takes no second press. The release checks again, because the
        // cancel may have started in between.
        if (pressPart_ == OrderCardPart::cancel && model_->isCancelling(row))
            pressPart_ = OrderCardPart::none;
        if (view)
            view->viewport()->update(view->visualRect(index));
        return pressPart_ != OrderCardPart::none;
    }
    case QEvent::MouseButtonRelease: {
        const auto* e = static_cast<QMouseEvent*>(event);
        // Taken before the fields are cleared, and cleared before any signal goes out, so a slot
        // that rebuilds the list finds no press left over.
        const OrderCardPart pressed = pressRow_ == row ? pressPart_ : OrderCardPart::none;
        pressRow_ = -1;
        pressPart_ = OrderCardPart::none;
        if (view)
            view->viewport()->update(view->visualRect(index));
        if (e->button() != Qt::LeftButton || pressed == OrderCardPart::none
            || partAt(option, row, e->position()) != pressed)
            return false;
        if (pressed == OrderCardPart::tradeNo)
            emit copyRequested(row);
        else if (pressed == OrderCardPart::cancel && !model_->isCancelling(row))
            emit cancelRequested(row);
        else if (pressed == OrderCardPart::pay)
            emit payRequested(row);
        return true;
    }
    default: return false;
    }
}

bool OrderCardDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                  const QModelIndex& index)
{
    // The tooltip depends on the part under the pointer, not on the row, so the default row
    // tooltip is replaced. Elsewhere on the card an open tooltip is hidden, which keeps a button's
    // text from lingering after the pointer has left it.
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    int role = 0;
    switch (partAt(option, index.row(), event->pos())) {
    case OrderCardPart::tradeNo: role = OrdersModel::CopyLabelRole; break;
    case OrderCardPart::cancel: role = OrdersModel::CancelLabelRole; break;
    case OrderCardPart::pay: role = OrdersModel::PayLabelRole; break;
    case OrderCardPart::none: QToolTip::hideText(); return true;
    }
    QToolTip::showText(event->globalPos(), index.data(role).toString(), view);
    return true;
}

// ---- list view ----

OrdersListView::OrdersListView(QWidget* parent) : QListView(parent) {}

void OrdersListView::keyPressEvent(QKeyEvent* event)
{
    // Handled here and not passed on. The signal goes out for any current row; payOrder() decides
    // whether that order can be paid.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        emit enterPressed(currentIndex().row());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void OrdersListView::leaveEvent(QEvent* event)
{
    // Once the pointer is outside, no more moves reach the delegate, so its last hover would stay
    // painted without this reset.
    if (auto* d = qobject_cast<OrderCardDelegate*>(itemDelegate())) {
        d->clearHover();
        setCursor(Qt::ArrowCursor);
        viewport()->update();
    }
    QListView::leaveEvent(event);
}

// ---- page ----

OrdersPage::OrdersPage(OrdersServices services, QWidget* parent)
    : QWidget(parent)
    , state_(new OrdersPageState(std::move(services), this))
    , column_(new QVBoxLayout(this))
    , spinner_(new AnimationController(spinnerTurn, this))
{
    setObjectName(QStringLiteral("ordersPage"));
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    // Connected before the load at the end of the constructor starts, so that no change it
    // announces is missed.
    connect(state_, &OrdersPageState::changed, this, &OrdersPage::rebuild);
    // Repaints the affected row and starts or stops the ring. The model exists only while the list
    // is shown, hence the check.
    connect(state_, &OrdersPageState::cancellingChanged, this, [this](const QString& tradeNo) {
        if (model_)
            model_->cancellingChanged(tradeNo);
        updateSpinner();
    });
    // The spinner repaints only the rows being cancelled.
    connect(spinner_, &AnimationController::statusChanged, this, [this](AnimationStatus s) {
        // One run ends after a single turn; updateSpinner() starts another if a cancel is still
        // pending, which makes the ring go round.
        if (s == AnimationStatus::completed)
            updateSpinner();
    });
    connect(spinner_, &AnimationController::valueChanged, this, [this](double value) {
        if (!delegate_ || !list_)
            return;
        delegate_->setSpinnerPhase(value);
        for (int row = 0; row < model_->rowCount(); ++row) {
            if (model_->isCancelling(row))
                list_->viewport()->update(list_->visualRect(model_->index(row)));
        }
    });
    // Builds a body for the state as it is now; loading then reports through the connections
    // above.
    rebuild();
    base::detach(state_->loadOrders(), "orders");
}

QCoro::Task<> OrdersPage::refreshOrders()
{
    return state_->refreshOrders();
}

void OrdersPage::updateSpinner()
{
    // Safe to call after any change: it compares the pending cancels and the shown list with the
    // animation and corrects it.
    const bool any = !state_->cancellingTradeNos().empty() && list_;
    if (any && !AnimationController::jumpToEnd()) {
        // A second cancel must not restart a turn in progress, or the ring would jump.
        if (!spinner_->isAnimating()) {
            spinner_->reset();
            spinner_->forward();
        }
    } else {
        spinner_->stop();
        // An unset phase makes a button that is still busy show the still ring.
        if (delegate_)
            delegate_->setSpinnerPhase(std::nullopt);
    }
}

// Picks the body by rank: loading hides an old error, an error hides old orders, and the empty
// text needs a finished load without error.
void OrdersPage::rebuild()
{
    BodyKind kind = BodyKind::list;
    if (state_->isLoading())
        kind = BodyKind::loading;
    else if (state_->errorMessage())
        kind = BodyKind::error;
    else if (state_->orders().empty())
        kind = BodyKind::empty;
    // A reload of a shown list replaces the rows and keeps the place.
    if (kind == BodyKind::list && kind_ == BodyKind::list && model_) {
        // Read before setOrders(), because the model reset would lose the position.
        const int at = list_->verticalScrollBar()->value();
        model_->setOrders(state_->orders());
        list_->verticalScrollBar()->setValue(at);
        return;
    }
    // The other bodies look the same each time, but the error view holds its message as text and
    // must be built again to show a new one.
    if (kind == kind_ && kind != BodyKind::error)
        return;
    if (body_) {
        body_->hide();
        // Deleted later, since this can run from a signal of a widget inside the old body, such as
        // a click on retry.
        body_->deleteLater();
    }
    // These point into the old body. Cleared here, they make the signal handlers skip the list
    // until buildOrdersList() sets them again.
    list_ = nullptr;
    model_ = nullptr;
    delegate_ = nullptr;
    refresh_ = nullptr;
    kind_ = kind;
    body_ = buildOrdersBody(kind);
    column_->addWidget(body_, 1);
    // Only after the new body stands, since the ring runs only with a list: a new list picks up
    // pending cancels, any other body stops it.
    updateSpinner();
}

QWidget* OrdersPage::buildOrdersBody(BodyKind kind)
{
    const l10n::LocalizedMessages m;
    switch (kind) {
    case BodyKind::loading: {
        QWidget* view = centred(new CircularProgress);
        view->setObjectName(QStringLiteral("loading"));
        return view;
    }
    case BodyKind::error: {
        auto* view = new QWidget;
        view->setObjectName(QStringLiteral("ordersError"));
        auto* column = new QVBoxLayout(view);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(0);
        column->addStretch(1);
        // The message is read without a check; rebuild() asks for this body only when there is
        // one.
        auto* label = new ContentLabel(*state_->errorMessage(), &TextTheme::bodyMedium, QFont::Normal,
                                       &ColorScheme::error);
        label->setObjectName(QStringLiteral("errorText"));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        column->addWidget(label);
        column->addSpacing(16);
        auto* retry = new Button(m.retry(), ButtonStyle::elevated());
        retry->setObjectName(QStringLiteral("retry"));
        connect(retry, &Button::clicked, this, [this] { base::detach(state_->loadOrders(), "orders retry"); });
        column->addWidget(retry, 0, Qt::AlignHCenter);
        column->addStretch(1);
        return view;
    }
    case BodyKind::empty: {
        auto* text = new ContentLabel(m.noOrderRecord(), &TextTheme::bodyLarge, QFont::Normal, &ColorScheme::onSurface);
        text->setAlignment(Qt::AlignCenter);
        QWidget* view = centred(text);
        view->setObjectName(QStringLiteral("noOrderRecord"));
        return view;
    }
    case BodyKind::list:
    case BodyKind::none: break;
    }
    return buildOrdersList();
}

QWidget* OrdersPage::buildOrdersList()
{
    list_ = new OrdersListView;
    list_->setObjectName(QStringLiteral("ordersList"));
    makeScrollAreaTransparent(list_);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Without tracking, moves arrive only with a button held and the hover would not work.
    list_->setMouseTracking(true);
    // Row heights differ with payment time, buttons and first or last place, so the view must ask
    // for each.
    list_->setUniformItemSizes(false);
    list_->setResizeMode(QListView::Adjust);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows are not selected, but the current row still moves with the arrow keys and serves Enter.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::StrongFocus);
    // Cards are tall, and scrolling a whole card at a time would jump.
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->verticalScrollBar()->setSingleStep(24);
    model_ = new OrdersModel(list_);
    // A pointer to the state's own set, not a copy: the model sees each change at once and needs
    // cancellingChanged() only for the repaint.
    model_->setCancelling(&state_->cancellingTradeNos());
    model_->setOrders(state_->orders());
    list_->setModel(model_);
    delegate_ = new OrderCardDelegate(model_, list_);
    // A desktop window has no bottom safe area.
    delegate_->setBottomPadding(ordersListBottomPadding(0));
    list_->setItemDelegate(delegate_);
    connect(delegate_, &OrderCardDelegate::copyRequested, this, &OrdersPage::copyTradeNumber);
    connect(delegate_, &OrderCardDelegate::cancelRequested, this, &OrdersPage::cancelOrder);
    connect(delegate_, &OrderCardDelegate::payRequested, this, &OrdersPage::payOrder);
    connect(list_, &OrdersListView::enterPressed, this, &OrdersPage::payOrder);
    // The indicator may call this after the page is gone, so it holds a guarded pointer and reads
    // it only before waiting.
    refresh_ = new RefreshIndicator(list_, [self = QPointer<OrdersPage>(this)]() -> QCoro::Task<> {
        if (!self)
            co_return;
        auto task = self->state()->loadOrders();
        co_await task;
    });
    return refresh_;
}

void OrdersPage::copyTradeNumber(int row)
{
    // Row numbers come from signals and are checked against the current model before use. The
    // trade number is taken from the order now, as a later reload may move the rows.
    if (model_ && row >= 0 && row < model_->rowCount())
        base::detach(state_->copyTradeNumber(model_->order(row).tradeNo), "copy trade number");
}

void OrdersPage::cancelOrder(int row)
{
    // Checks the status again, so an order that was settled by a reload since the card was drawn
    // starts no request.
    if (model_ && row >= 0 && row < model_->rowCount() && model_->order(row).status == 0)
        base::detach(state_->cancelOrderFromList(model_->order(row)), "cancel order");
}

void OrdersPage::payOrder(int row)
{
    // Reached from the pay button and from Enter. Enter works on any current row, so this check is
    // what makes it do nothing on an order that is not waiting.
    if (model_ && row >= 0 && row < model_->rowCount() && model_->order(row).status == 0)
        base::detach(state_->payOrder(model_->order(row)), "pay order");
}

// ---- opener ----

namespace {

QCoro::Task<> refreshOrdersPage(QPointer<OrdersPage> page)
{
    // Empty when the page has been closed, or when the frame's widget is not an orders page; then
    // there is nothing to refresh.
    if (!page)
        co_return;
    auto task = page->refreshOrders();
    co_await task;
}

}  // namespace

QCoro::Task<> openOrdersPage(QWidget* context, OrdersServices services)
{
    // The frame calls the first function to create the page and the second to refresh it. services
    // is captured by value, so the factory does not depend on this function's argument.
    auto task = openAccountPageFrame(
        context, l10n::LocalizedMessages().orders(), [services] { return new OrdersPage(services); },
        [](QWidget* page) { return refreshOrdersPage(qobject_cast<OrdersPage*>(page)); });
    co_await task;
}

}  // namespace corvanta::commerce
