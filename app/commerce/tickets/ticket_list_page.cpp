/*
 * Shows the user's tickets as cards and turns taps on them into work for TicketListPageState,
 * which holds the data and does the loading. Its ticketsChanged signal refills the model with
 * ticket copies and ready-made texts, while changed leads to sync, which updates the marks, the
 * buttons and the visible stack page. The delegate works out one geometry per row and uses it for
 * measuring, painting and hit testing, so the three agree. Taps come back as row numbers, which
 * the page turns into tickets before it starts a detached coroutine on the state.
 */
#include "commerce/tickets/ticket_list_page.h"

#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "base/coro.h"
#include "commerce/knowledge/content_label.h"
#include "commerce/page_look.h"
#include "commerce/tickets/ticket_body.h"
#include "commerce/tickets/ticket_paint.h"
#include "commerce/tickets/ticket_text.h"
#include "l10n/localized_messages.h"
#include "widgets/button.h"
#include "widgets/icon_button.h"
#include "widgets/icons.h"
#include "widgets/locale_texts.h"
#include "widgets/page_scaffold.h"
#include "widgets/progress.h"
#include "widgets/refresh_indicator.h"
#include "widgets/sheet_props.h"
#include "widgets/text_label.h"
#include "widgets/theme.h"

namespace corvanta::commerce {

using account::Ticket;
using widgets::ColorScheme;
using widgets::TextTheme;
using widgets::Theme;

namespace {

constexpr core::IconCode addIcon = 0xE047;
constexpr core::IconCode ticketIcon = 0xE620;
constexpr core::IconCode cardCloseIcon = 0xE15A;

// The margin left and right of a card, above the first one and below the last.
constexpr int side = 16;
constexpr int stripHeight = 36;  // 8 + 20 + 8
constexpr int bodyPadding = 16;
constexpr int rowHeight = 36;
constexpr int previewGap = 8;
constexpr int previewLines = 2;
constexpr int dotSize = 8;
constexpr int fabHeight = 56;
// The button is laid out at full size and shrunk as a whole, in sizeHint and again in paintEvent;
// both must use the same factor.
constexpr double fabScale = 0.95;

QFont closeFont(const Theme& t)
{
    return t.text.labelLarge.font();
}
QFont statusChipFont(const Theme& t)
{
    return t.text.bodySmall.font();
}

// Room for two full lines even when the message fills one, so a card's height depends on whether
// there is a preview, not on its length. With a line spacing of 20 this gives 40.
int previewHeight(const Theme& t)
{
    return int(std::ceil(QFontMetricsF(t.text.bodyMedium.font()).lineSpacing() * previewLines));
}

// The strip's colours follow the level.
std::pair<QColor, QColor> stripColors(const ColorScheme& c, std::int64_t level)
{
    // Level 2 gets the error colours and level 1 the secondary ones; any other value, including
    // one outside 0 to 2, falls through to the primary colours.
    if (level == 2)
        return {withOpacity(c.errorContainer, 0.5), c.onErrorContainer};
    if (level == 1)
        return {withOpacity(c.secondaryContainer, 0.5), c.onSecondaryContainer};
    return {withOpacity(c.primaryContainer, 0.5), c.onPrimaryContainer};
}

// The newest message is taken to be the last in the list. A ticket without a list, or with an
// empty one, gives an empty string, which makes geometry() leave out the preview area; back() must
// not be reached on an empty list.
QString lastMessage(const Ticket& t)
{
    return t.messages && !t.messages->empty() ? t.messages->back().message : QString();
}

}  // namespace

// Finishes when the opened page's task does, so a caller can await the whole visit. The factory
// keeps its own copy of the environment.
QCoro::Task<> openTicketListPage(QWidget* context, TicketEnvironment environment)
{
    auto task = widgets::openAdaptivePage(
        context, [environment](widgets::SheetType) { return new TicketListPage(environment); }, ticketListPageWidth);
    co_await task;
}

// ---- model ----

namespace {

// The row's texts from its ticket, in the current language.
void fillTexts(TicketRow& r)
{
    // These texts are kept in the row because geometry() measures them and paint() draws them; a
    // new language-dependent text belongs here too, or it would stay in the old language after a
    // switch.
    r.priority = priorityText(r.ticket);
    r.status = ticketStatusName(r.ticket);
    r.time = formatTicketListTime(r.ticket.createdAt);
    r.preview = lastMessage(r.ticket);
}

}  // namespace

TicketListModel::TicketListModel(QObject* parent) : QAbstractListModel(parent)
{
    widgets::onLocaleChange(this, [this] {
        if (rows_.empty())
            return;
        // The rows stay; their texts (and so their chips' widths) change.
        emit layoutAboutToBeChanged();
        // The change runs between the two layout signals, so the view measures the cards again
        // without a model reset. The reply and closing marks do not depend on the language and are
        // left alone.
        for (TicketRow& r : rows_)
            fillTexts(r);
        emit layoutChanged();
    });
}

int TicketListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant TicketListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TicketRow& r = rows_[std::size_t(index.row())];
    // Only the subject goes out through roles, for display and screen readers; the delegate reads
    // whole rows through row() instead.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return r.ticket.subject;
    return {};
}

void TicketListModel::setTickets(const std::vector<Ticket>& tickets, const TicketListFields& fields)
{
    // A reset makes the view drop what it knows of the old rows, so this is for a changed list;
    // mere mark changes go through syncMarks, which keeps the rows in place.
    beginResetModel();
    rows_.clear();
    rows_.reserve(tickets.size());
    for (const Ticket& t : tickets) {
        TicketRow r;
        r.ticket = t;
        fillTexts(r);
        // The marks are set in the same pass, so a refilled list does not first appear without its
        // dots or busy arcs.
        r.hasNewReply = fields.newReplyTicketIds.contains(t.id);
        r.closing = fields.isClosing(t.id);
        rows_.push_back(std::move(r));
    }
    endResetModel();
}

// Brings the dots and closing marks in line with the state without touching tickets or texts. It
// runs on each sync, so rows whose marks are unchanged are skipped and cause no repaint. Neither
// mark alters a card's height.
void TicketListModel::syncMarks(const TicketListFields& fields)
{
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        TicketRow& r = rows_[i];
        const bool dot = fields.newReplyTicketIds.contains(r.ticket.id);
        const bool closing = fields.isClosing(r.ticket.id);
        if (dot == r.hasNewReply && closing == r.closing)
            continue;
        r.hasNewReply = dot;
        r.closing = closing;
        emit dataChanged(index(int(i)), index(int(i)));
    }
}

// ---- card ----

TicketCardDelegate::TicketCardDelegate(const TicketListModel* model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model)
{
}

// Places every part of a card inside the row's rectangle. Parts the row doesn't have stay as empty
// rectangles, and the callers test for that with isEmpty(): an open ticket has a close button and
// no chip, any other ticket the reverse.
TicketCardDelegate::Geometry TicketCardDelegate::geometry(const QRect& itemRect, int row) const
{
    const Theme& t = Theme::of(view_);
    const TicketRow& r = model_->row(row);
    Geometry g;
    // The first row carries the list's top margin inside itself, so its card starts 16 pixels
    // lower and sizeHint grows with it.
    const double top = itemRect.top() + (row == 0 ? side : 0);
    const bool preview = !r.preview.isEmpty();
    // Without a preview this is 36 + 16 + 36 + 16 = 104; with one whose two lines take 40, it is
    // 104 + 8 + 40 = 152.
    const double height = stripHeight + bodyPadding + rowHeight + (preview ? previewGap + previewHeight(t) : 0) +
                          bodyPadding;
    g.card = QRectF(itemRect.left() + side, top, itemRect.width() - 2 * side, height);
    g.strip = QRectF(g.card.left(), g.card.top(), g.card.width(), stripHeight);
    const QRectF line(g.card.left() + bodyPadding, g.strip.bottom() + bodyPadding, g.card.width() - 2 * bodyPadding,
                      rowHeight);
    double actionLeft = line.right();
    if (isTicketOpen(r.ticket)) {
        // Padding, icon, gap, label and padding; a label 60 wide gives 112. The sums in paint()
        // rely on the same 12, 20 and 8.
        const double w = 12 + 20 + 8 + QFontMetricsF(closeFont(t)).horizontalAdvance(l10n::LocalizedMessages().closeTicket()) + 12;
        g.closeButton = QRectF(line.right() - w, line.top(), w, rowHeight);
        actionLeft = g.closeButton.left();
    } else {
        // 12 pixels on each side of the text and 6 above and below, centred on the line.
        const double w = QFontMetricsF(statusChipFont(t)).horizontalAdvance(r.status) + 24;
        const double h = QFontMetricsF(statusChipFont(t)).height() + 12;
        g.chip = QRectF(line.right() - w, line.center().y() - h / 2, w, h);
        actionLeft = g.chip.left();
    }
    double subjectRight = actionLeft - 8;
    if (r.hasNewReply) {
        // The dot sits between subject and action and takes its room from the subject. With the
        // action at 300 the dot spans 284 to 292 and the subject ends at 278; without a dot it
        // ends at 292.
        g.dot = QRectF(actionLeft - 8 - dotSize, line.center().y() - dotSize / 2.0, dotSize, dotSize);
        subjectRight = g.dot.left() - 6;
    }
    // On a very narrow card the action may leave no room, and the width then stops at 0 instead of
    // going negative.
    g.subject = QRectF(line.left(), line.top(), std::max(0.0, subjectRight - line.left()), rowHeight);
    if (preview)
        g.preview = QRectF(line.left(), line.bottom() + previewGap, line.width(), previewHeight(t));
    return g;
}

QSize TicketCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The option may come with no width yet, so at least 200 is used to keep the rectangles
    // sensible. The height does not depend on the width, so this does not distort the result.
    const Geometry g = geometry(QRect(0, 0, std::max(option.rect.width(), 200), 0), index.row());
    int h = int(std::ceil(g.card.bottom())) + cardGap;
    // The last row also holds the space below the list. The two cardGap terms cancel out, so it
    // grows by 16 plus the bottom view padding, on top of the usual gap.
    if (index.row() + 1 == model_->rowCount())
        h += side - cardGap + widgets::viewPaddingBottom() + cardGap;
    return {option.rect.width(), h};
}

void TicketCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const Theme& theme = Theme::of(option.widget);
    const ColorScheme& c = theme.colors;
    const TicketRow& r = model_->row(index.row());
    const Geometry g = geometry(option.rect, index.row());
    p->save();
    p->setRenderHint(QPainter::Antialiasing);

    QPainterPath card;
    card.addRoundedRect(g.card, cardRadius, cardRadius);
    p->fillPath(card, c.surfaceContainerLow);
    p->setPen(QPen(withOpacity(c.outlineVariant, 0.6), 1));
    p->drawPath(card);

    // The strip: the card's top corners, square below.
    const auto [stripBack, stripFore] = stripColors(c, r.ticket.level);
    QPainterPath strip;
    strip.addRect(g.strip);
    p->fillPath(strip.intersected(card), stripBack);
    const QRectF icon(g.strip.left() + 16, g.strip.top() + 8, 20, 20);
    widgets::paintIcon(*p, ticketIcon, icon, stripFore);
    const QFont stripFont = theme.text.labelLarge.font();
    const QFont timeFont = theme.text.bodySmall.font();
    // The time is measured first and shown in full; the priority gets what is left and is elided.
    // With the icon ending at 52 and the time starting at 300, the priority runs from 60 to 292, 8
    // pixels clear of both.
    const double timeWidth = QFontMetricsF(timeFont).horizontalAdvance(r.time);
    const QRectF timeBox(g.strip.right() - 16 - timeWidth, g.strip.top(), timeWidth, stripHeight);
    p->setFont(timeFont);
    p->setPen(withOpacity(stripFore, 0.8));
    p->drawText(timeBox, Qt::AlignVCenter | Qt::AlignRight, r.time);
    const QRectF priorityBox(icon.right() + 8, g.strip.top(), timeBox.left() - icon.right() - 16, stripHeight);
    p->setFont(stripFont);
    p->setPen(stripFore);
    p->drawText(priorityBox, Qt::AlignVCenter | Qt::AlignLeft,
                QFontMetricsF(stripFont).elidedText(r.priority, Qt::ElideRight, priorityBox.width()));

    QFont subjectFont = theme.text.titleMedium.font();
    subjectFont.setWeight(QFont::Bold);
    const double subjectHeight = QFontMetricsF(subjectFont).lineSpacing();
    // The box is one line high and centred on the row, which puts the subject level with the
    // button or chip beside it.
    drawPlainText(*p, QRectF(g.subject.left(), g.subject.center().y() - subjectHeight / 2, g.subject.width(), subjectHeight),
                  r.ticket.subject, subjectFont, c.onSurface, 1);
    if (r.hasNewReply) {
        p->setPen(Qt::NoPen);
        p->setBrush(c.error);
        p->drawEllipse(g.dot);
    }
    // An empty button rectangle means the ticket is not open, so the status chip is drawn in its
    // place.
    if (!g.closeButton.isEmpty()) {
        // The arc takes the middle of the button's unchanged rectangle, so nothing else on the
        // card moves while the close is under way.
        if (r.closing) {
            const QRectF spin(g.closeButton.center().x() - 10, g.closeButton.center().y() - 10, 20, 20);
            drawBusyArc(*p, spin, c.primary, 2);
        } else {
            const QRectF iconBox(g.closeButton.left() + 12, g.closeButton.center().y() - 10, 20, 20);
            widgets::paintIcon(*p, cardCloseIcon, iconBox, c.primary);
            p->setFont(closeFont(theme));
            p->setPen(c.primary);
            p->drawText(QRectF(iconBox.right() + 8, g.closeButton.top(), g.closeButton.right() - iconBox.right() - 8,
                               g.closeButton.height()),
                        Qt::AlignVCenter | Qt::AlignLeft, l10n::LocalizedMessages().closeTicket());
        }
    } else {
        drawChip(*p, g.chip, 20, c.surfaceContainer, c.onSurfaceVariant, r.status, statusChipFont(theme));
    }
    if (!g.preview.isEmpty())
        drawPlainText(*p, g.preview, r.preview, theme.text.bodyMedium.font(), c.onSurfaceVariant, previewLines);
    p->restore();
}

bool TicketCardDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                     const QModelIndex& index)
{
    // Acts on the release of the left button; other events are left unhandled.
    if (event->type() != QEvent::MouseButtonRelease || !index.isValid())
        return false;
    auto* e = static_cast<QMouseEvent*>(event);
    if (e->button() != Qt::LeftButton)
        return false;
    const Geometry g = geometry(option.rect, index.row());
    const QPointF at = e->position();
    const TicketRow& r = model_->row(index.row());
    // The button lies inside the card, so it has to be tested first, or a tap on it would open the
    // ticket. While closing, the tap is still consumed here and does not fall through to the card.
    if (!g.closeButton.isEmpty() && g.closeButton.contains(at)) {
        // The indicator in its place takes no tap.
        if (!r.closing)
            emit closeRequested(index.row());
        return true;
    }
    if (g.card.contains(at)) {
        emit openRequested(index.row());
        return true;
    }
    return false;
}

// ---- floating button ----

TicketCreateButton::TicketCreateButton(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("create_ticket_fab"));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(l10n::LocalizedMessages().createTicket());
}

// Full-size width is 16 + 20 + 8 + label + 20, then scaled and rounded up so the edge isn't cut
// off. A label of 80 gives 144, scaled 136.8, so 137; the height 56 becomes 53.2, so 54.
QSize TicketCreateButton::sizeHint() const
{
    const Theme& t = Theme::of(this);
    const double w = 16 + 20 + 8 + QFontMetricsF(t.text.labelLarge.font()).horizontalAdvance(
                                        l10n::LocalizedMessages().createTicket()) + 20;
    return {int(std::ceil(w * fabScale)), int(std::ceil(fabHeight * fabScale))};
}

// Disabling the widget blocks a second create while one is running; the repaint swaps the icon for
// the arc. Repeated calls with the same value do nothing, which matters because sync calls this on
// every change.
void TicketCreateButton::setBusy(bool busy)
{
    if (busy_ == busy)
        return;
    busy_ = busy;
    setEnabled(!busy);
    setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

void TicketCreateButton::paintEvent(QPaintEvent*)
{
    const Theme& t = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(fabScale, fabScale);
    // Dividing by the scale gives the widget's size in the painter's scaled units, so the drawing
    // fills the whole widget.
    const QRectF box(0, 0, width() / fabScale, height() / fabScale);
    // Elevation: a soft rim below.
    for (int i = 1; i <= 3; ++i) {
        // The face ends 3 units above the bottom, and these shapes end 1, 2 and 3 units below it,
        // each narrower than the one before. They overlap, so the rim is darkest next to the face
        // and fades downwards. They must be painted before the face, which covers their upper
        // parts.
        QPainterPath s;
        s.addRoundedRect(box.adjusted(i - 1, i + 1, -(i - 1), 0).adjusted(0, 0, 0, -3 + i), 16, 16);
        p.fillPath(s, withOpacity(t.colors.shadow, 0.08));
    }
    QPainterPath path;
    path.addRoundedRect(box.adjusted(0, 0, 0, -3), 16, 16);
    // White must read on it: the primary colour in light, its container in dark.
    p.fillPath(path, t.dark() ? t.colors.primaryContainer : t.colors.primary);
    // Icon and label are centred on the face without the rim, or they would sit too low.
    const QRectF face = box.adjusted(0, 0, 0, -3);
    const QRectF icon(face.left() + 16, face.center().y() - 10, 20, 20);
    if (busy_)
        drawBusyArc(p, QRectF(icon.center().x() - 9, icon.center().y() - 9, 18, 18), Qt::white, 2);
    else
        widgets::paintIcon(p, addIcon, icon, Qt::white);
    p.setFont(t.text.labelLarge.font());
    p.setPen(Qt::white);
    p.drawText(QRectF(icon.right() + 8, face.top(), face.right() - icon.right() - 8, face.height()),
               Qt::AlignVCenter | Qt::AlignLeft, l10n::LocalizedMessages().createTicket());
}

void TicketCreateButton::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the button cancels the press, as on an ordinary button.
    if (!busy_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

// ---- page ----

TicketListPage::TicketListPage(TicketEnvironment environment, QWidget* parent, bool followApplication)
    : QWidget(parent), state_(new TicketListPageState(environment, this, followApplication))
{
    setObjectName(QStringLiteral("ticketListPage"));
    state_->setContext(this);
    const l10n::LocalizedMessages m;

    // The order in which pages enter this stack is fixed: sync uses the number of view_ as the
    // index, so the loading and error pages, the empty view and the list must follow the order of
    // View.
    body_ = new QStackedWidget;
    const TicketBodyPages pages = addLoadingAndErrorPages(body_, m.retry());
    error_ = pages.error;
    retry_ = pages.retry;
    connect(retry_, &widgets::Button::clicked, this, [this] { base::detach(state_->loadTickets(), "tickets"); });
    body_->addWidget(buildEmptyView());
    body_->addWidget(buildTicketList());

    create_ = new TicketCreateButton;
    connect(create_, &TicketCreateButton::clicked, this,
            [this] { base::detach(state_->createTicketWithDialog(), "create ticket"); });
    // The scaffold takes body_ and create_, and connectState needs the model and delegate, so all
    // of them have to exist by now. The first sync shows the state's initial fields, and start()
    // comes last so that changes it causes find their slots connected.
    buildScaffold();
    connectState();
    sync();
    state_->start();
}

QWidget* TicketListPage::buildEmptyView()
{
    const l10n::LocalizedMessages m;
    auto* empty = new QWidget;
    auto* emptyColumn = new QVBoxLayout(empty);
    auto* noTicket = new widgets::TextLabel(m.noTicket(), &TextTheme::bodyLarge, &ColorScheme::onSurfaceVariant);
    noTicket->setObjectName(QStringLiteral("noTicket"));
    emptyColumn->addWidget(noTicket, 0, Qt::AlignCenter);
    return empty;
}

QWidget* TicketListPage::buildTicketList()
{
    model_ = new TicketListModel(this);
    delegate_ = new TicketCardDelegate(model_, this);
    list_ = new QListView;
    list_->setObjectName(QStringLiteral("ticketList"));
    list_->setModel(model_);
    list_->setItemDelegate(delegate_);
    // geometry() takes its fonts from this view's theme, also when it is called without a style
    // option, as cardRect does.
    delegate_->setView(list_);
    // Rows differ in height: with or without a preview, and the first and last carry extra
    // margins.
    list_->setUniformItemSizes(false);
    list_->setResizeMode(QListView::Adjust);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->viewport()->setCursor(Qt::PointingHandCursor);
    makeScrollAreaTransparent(list_);
    // The pull's task awaits the load itself, so it ends together with it. The page is held weakly
    // because the callback could be called once the page is gone; nothing touches it after the
    // await.
    pull_ = new widgets::RefreshIndicator(list_, [self = QPointer<TicketListPage>(this)]() -> QCoro::Task<> {
        if (!self)
            co_return;
        auto task = self->state_->loadTickets();
        co_await task;
    });
    return pull_;
}

void TicketListPage::buildScaffold()
{
    const l10n::LocalizedMessages m;
    widgets::PageScaffoldOptions o;
    o.title = m.myTickets();
    QPointer<TicketListPage> self(this);
    // The scaffold calls this factory to make the button, which may be before or after a sync. The
    // factory therefore stores the button in refresh_ and copies the current busy state itself,
    // while sync skips a button that isn't there yet.
    o.actions.push_back(core::WidgetFactory([self](QWidget* parent) -> QWidget* {
        auto* button = new widgets::IconButton(refreshIcon, widgets::IconButtonStyle::standard(), parent);
        button->setObjectName(QStringLiteral("refresh"));
        widgets::setToolTip(button, l10n::LocalizedMessages().refresh());
        if (self) {
            self->refresh_ = button;
            connect(button, &QAbstractButton::clicked, self, [self] {
                if (self)
                    base::detach(self->state_->loadTickets(), "tickets");
            });
            button->setBusy(self->state_->fields().isRefreshing);
        }
        return button;
    }));
    o.body = body_;
    o.floatingActionButton = create_;
    scaffold_ = new widgets::PageScaffold(std::move(o));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold_);
}

void TicketListPage::connectState()
{
    connect(state_, &TicketListPageState::changed, this, &TicketListPage::sync);
    // Rows are rebuilt only on this signal; changed alone leaves them in place and updates their
    // marks through sync.
    connect(state_, &TicketListPageState::ticketsChanged, this,
            [this] { model_->setTickets(state_->fields().tickets, state_->fields()); });
    connect(delegate_, &TicketCardDelegate::openRequested, this, [this](int row) {
        const TicketRow& r = model_->row(row);
        // The row's mark is passed along as it stands at the tap, so the state knows whether the
        // ticket was opened with a new reply waiting.
        base::detach(state_->openTicketDetail(r.ticket, r.hasNewReply), "ticket detail");
    });
    connect(delegate_, &TicketCardDelegate::closeRequested, this,
            [this](int row) { base::detach(state_->closeTicketFromList(model_->row(row).ticket), "close ticket"); });
}

TicketListPage::~TicketListPage()
{
    // Stops the automatic refresh while the page is still whole, before QWidget's destructor
    // deletes the children.
    state_->stopTicketAutoRefresh();
}

// Derives everything visible, apart from the rows themselves, from the state's fields. It can run
// at any time and as often as needed, since it reads the fields and sets the widgets without
// changing the state.
void TicketListPage::sync()
{
    const TicketListFields& f = state_->fields();
    if (refresh_) {
        refresh_->setBusy(f.isRefreshing);
        refresh_->setEnabled(!f.isRefreshing);
    }
    create_->setBusy(f.isCreating);
    model_->syncMarks(f);
    // The order decides which view wins: loading hides an error, and an error hides tickets that
    // are already there. With three tickets and an error message set, the error page shows.
    if (f.isLoading)
        view_ = View::loading;
    else if (f.errorMessage)
        view_ = View::error;
    else if (f.tickets.empty())
        view_ = View::empty;
    else
        view_ = View::list;
    // A cleared error leaves its old text in the hidden label, which is why errorText() looks at
    // view_ first.
    if (f.errorMessage)
        error_->setText(*f.errorMessage);
    body_->setCurrentIndex(static_cast<int>(view_));
}

QString TicketListPage::errorText() const
{
    return view_ == View::error ? error_->text() : QString();
}

// In the list's viewport coordinates, rounded to whole pixels. The row must exist, because
// geometry() reads it from the model without a check.
QRect TicketListPage::cardRect(int row) const
{
    const QModelIndex index = model_->index(row);
    return delegate_->geometry(list_->visualRect(index), row).card.toRect();
}

// Gives an empty rectangle for a ticket that is not open, since such a card has a chip and no
// button.
QRect TicketListPage::closeButtonRect(int row) const
{
    const QModelIndex index = model_->index(row);
    return delegate_->geometry(list_->visualRect(index), row).closeButton.toRect();
}

}  // namespace corvanta::commerce
