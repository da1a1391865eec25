/*
 * Shows one ticket as a scrolling thread with a reply bar and keeps it current. The state object
 * fetches, replies and closes through coroutines, changes its fields and emits changed(); the page
 * answers in sync(), which derives the visible page, the buttons and the model from those fields.
 * The model turns a ticket into rows, and the delegate measures and paints them with shared layout
 * functions. Requests outlive user actions, so coroutines recheck that the state still exists
 * after they resume, and numbered fetches keep an older answer from replacing a newer one.
 */
#include "commerce/tickets/ticket_detail_page.h"

#include <cmath>

#include <QCoreApplication>
#include <QLineEdit>
#include <QResizeEvent>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "account/commerce_endpoints.h"
#include "base/coro.h"
#include "commerce/failure_text.h"
#include "commerce/knowledge/content_label.h"
#include "commerce/page_look.h"
#include "commerce/tickets/ticket_body.h"
#include "commerce/tickets/ticket_paint.h"
#include "commerce/tickets/ticket_text.h"
#include "l10n/localized_messages.h"
#include "widgets/animation_controller.h"
#include "widgets/bottom_sheet.h"
#include "widgets/button.h"
#include "widgets/curves.h"
#include "widgets/icon_button.h"
#include "widgets/locale_texts.h"
#include "widgets/page_scaffold.h"
#include "widgets/progress.h"
#include "widgets/refresh_indicator.h"
#include "widgets/route.h"
#include "widgets/text_field.h"
#include "widgets/text_label.h"
#include "widgets/theme.h"

namespace corvanta::commerce {

using account::Ticket;
using widgets::ColorScheme;
using widgets::TextTheme;
using widgets::Theme;

namespace {

constexpr core::IconCode closeActionIcon = 0xE16A;
const QColor failureColor(0xF4, 0x43, 0x36);
const QColor successColor(0x4C, 0xAF, 0x50);

constexpr int outer = 16;
constexpr int cardPadding = 16;
constexpr int messageGap = 8;

QString cleaned(std::exception_ptr error)
{
    return withoutExceptionPrefix(failureText(error));
}

QFont subjectFont(const Theme& t)
{
    QFont f = t.text.titleLarge.font();
    f.setWeight(QFont::Bold);
    return f;
}

QFont detailChipFont(const Theme& t)
{
    return t.text.labelMedium.font();
}

// Adds 8 at each side and 4 above and below: text 40 wide and 14 high gives a chip of 56 by 22.
// Painting must use the same detailChipFont(), or the text no longer fits the measured chip.
QSizeF chipSize(const Theme& t, const QString& text)
{
    const QFontMetricsF m(detailChipFont(t));
    return {m.horizontalAdvance(text) + 16, m.height() + 8};
}

}  // namespace

// ---- state ----

TicketDetailPageState::TicketDetailPageState(std::int64_t ticketId, TicketEnvironment environment, QObject* parent)
    : QObject(parent), ticketId_(ticketId), env_(environment)
{
}

TicketDetailPageState::~TicketDetailPageState()
{
    dispose();
}

void TicketDetailPageState::setReplyField(widgets::TextField* field)
{
    reply_ = field;
}

void TicketDetailPageState::start()
{
    base::detach(loadTicketDetail(), "ticket detail");
    // Cancelled before it is set again, so a second start() does not leave two refresh timers
    // running.
    timer_.cancel();
    timer_ = base::scheduler().periodic(ticketDetailRefreshPeriod, [this] { ticketDetailSilentTick(); });
}

// Runs from the page's destructor and again from the state's own, so it must stay harmless when
// repeated. Coroutines still waiting see the flag through alive() and stop without touching the
// page.
void TicketDetailPageState::dispose()
{
    fields_.isDisposed = true;
    timer_.cancel();
}

bool TicketDetailPageState::alive() const
{
    return !fields_.isDisposed;
}

// The change is applied before changed() goes out, so sync() reads the finished fields. Group
// related changes in one call: each call costs the page one full sync.
void TicketDetailPageState::setStateIfAlive(const std::function<void(TicketDetailFields&)>& change)
{
    if (!alive())
        return;
    change(fields_);
    emit changed();
}

void TicketDetailPageState::snack(const QString& text, const QColor& color) const
{
    if (alive() && context_) {
        widgets::SnackBarOptions options;
        options.backgroundColor = color;
        widgets::showSnackBar(context_, text, snackDuration, options);
    }
}

// Loads with the spinner showing and retries on failure; the error page appears only after the
// last attempt fails. Starting it clears the previous error, which is how the retry button leaves
// the error page.
QCoro::Task<> TicketDetailPageState::loadTicketDetail()
{
    // The state can be destroyed while the coroutine is suspended. After each await self is tested
    // first, because alive() reads a member and would touch freed memory otherwise.
    QPointer<TicketDetailPageState> self(this);
    setStateIfAlive([](TicketDetailFields& f) {
        f.isLoading = true;
        f.errorMessage.reset();
    });
    QString failure;
    for (int attempt = 1; attempt <= ticketLoadAttempts; ++attempt) {
        // Numbers fetches in the order they start. If this load is 5 and the refresh after a reply
        // is 6 and lands first, appliedSerial_ is 6; answer 5 then only ends the spinner and
        // leaves the newer ticket in place.
        const std::uint64_t serial = ++fetchSerial_;
        std::optional<Ticket> result;
        try {
            auto task = account::fetchTicketDetail(*env_.panel, ticketId_);
            result = co_await task;
        } catch (...) {
            // C++ forbids co_await inside a catch block, so the text is saved here and the retry
            // wait happens after it.
            failure = cleaned(std::current_exception());
        }
        if (!self || !alive())
            co_return;
        if (result) {
            // A newer answer (a silent refresh started later) stays.
            const bool newest = serial > appliedSerial_;
            if (newest)
                appliedSerial_ = serial;
            setStateIfAlive([&](TicketDetailFields& f) {
                if (newest) {
                    // The count must be read before the move on the next statement empties result.
                    f.messageCount = result->messages ? result->messages->size() : 0;
                    f.ticket = std::move(result);
                }
                f.isLoading = false;
            });
            emit scrollToEndRequested();
            co_return;
        }
        // Waits only between attempts: with three attempts there would be two waits, and the third
        // failure goes straight to the error below.
        if (attempt < ticketLoadAttempts) {
            auto wait = base::sleepFor(ticketLoadRetryDelay);
            co_await wait;
            if (!self || !alive())
                co_return;
        }
    }
    setStateIfAlive([&failure](TicketDetailFields& f) {
        f.errorMessage = failure;
        f.isLoading = false;
    });
}

// Fetches without touching isLoading or errorMessage, so the visible page does not switch to the
// spinner or to an error. A failed fetch leaves the old ticket standing.
QCoro::Task<> TicketDetailPageState::refreshTicketDetailSilently()
{
    QPointer<TicketDetailPageState> self(this);
    const std::uint64_t serial = ++fetchSerial_;
    std::optional<Ticket> result;
    try {
        auto task = account::fetchTicketDetail(*env_.panel, ticketId_);
        result = co_await task;
    } catch (...) {
        co_return;  // silent by design
    }
    if (!self || !alive() || serial < appliedSerial_)
        co_return;
    appliedSerial_ = serial;
    // Taken before the fields are overwritten, since the scroll decision below compares old and
    // new counts.
    const std::size_t previous = fields_.messageCount;
    const std::size_t count = result->messages ? result->messages->size() : 0;
    setStateIfAlive([&](TicketDetailFields& f) {
        f.ticket = std::move(result);
        f.messageCount = count;
    });
    // Scrolls only when a thread that already had messages grew: 4 to 5 scrolls, while 5 to 5 and
    // 0 to 3 leave the reader where they are.
    if (count > previous && previous > 0)
        emit scrollToEndRequested();
}

// Skips the tick while a load or a reply is running, as both fetch the ticket themselves.
void TicketDetailPageState::ticketDetailSilentTick()
{
    if (!alive() || fields_.isLoading || fields_.isSending)
        return;
    base::detach(refreshTicketDetailSilently(), "ticket detail refresh");
}

// Sends the trimmed text of the reply field; blank text or a send already under way ends it before
// any request. Both the send button and the Return key lead here, so the isSending check is what
// stops a double send.
QCoro::Task<> TicketDetailPageState::sendTicketReply()
{
    if (fields_.isSending || !alive())
        co_return;
    if (!canRunTicketAction(fields_.lastTicketActionTime))
        co_return;
    const QString text = reply_ ? reply_->text().trimmed() : QString();
    if (text.isEmpty())
        co_return;
    QPointer<TicketDetailPageState> self(this);
    const l10n::LocalizedMessages m;
    setStateIfAlive([](TicketDetailFields& f) { f.isSending = true; });
    std::optional<QString> failure;
    bool replied = false;
    try {
        auto task = account::replyTicket(*env_.panel, ticketId_, text);
        replied = co_await task;
    } catch (...) {
        failure = cleaned(std::current_exception());
    }
    if (!self || !alive())
        co_return;
    if (replied) {
        // Cleared only once the panel took it: a refused reply keeps the text.
        if (reply_)
            reply_->setText(QString());
        // Awaited while isSending is still set, so timer ticks stay away and the button stays busy
        // until the refresh has ended. A failed refresh does not undo the reply: the coroutine
        // goes on and clears the flag.
        auto refresh = refreshTicketDetailSilently();
        co_await refresh;
        if (!self || !alive())
            co_return;
        emit scrollToEndRequested();
    } else if (failure) {
        snack(m.replyFailed() + QLatin1Char(':') + *failure, failureColor);
    } else {
        snack(m.replyFailed(), failureColor);
    }
    setStateIfAlive([](TicketDetailFields& f) { f.isSending = false; });
}

// Has three outcomes: an exception shows its text, a refusal shows the plain failure message, and
// success emits closedHere(), on which the page closes its route. It shares lastTicketActionTime
// with sendTicketReply(), so both actions are checked against the same time.
QCoro::Task<> TicketDetailPageState::closeTicketFromDetail()
{
    if (!alive() || !canRunTicketAction(fields_.lastTicketActionTime))
        co_return;
    QPointer<TicketDetailPageState> self(this);
    const l10n::LocalizedMessages m;
    std::optional<QString> failure;
    bool closed = false;
    try {
        auto task = account::postCloseTicket(*env_.panel, ticketId_);
        closed = co_await task;
    } catch (...) {
        failure = cleaned(std::current_exception());
    }
    if (!self || !alive())
        co_return;
    if (failure) {
        snack(m.failedToCloseTicket() + QLatin1Char(':') + *failure, failureColor);
        co_return;
    }
    if (!closed) {
        // The panel refused: the ticket is still open, so is the page.
        snack(m.failedToCloseTicket(), failureColor);
        co_return;
    }
    snack(m.ticketClosed(), successColor);
    emit closedHere();
}

// ---- thread model ----

int TicketThreadModel::rowCount(const QModelIndex& parent) const
{
    // A list has no children, so a valid parent must report zero rows.
    return parent.isValid() ? 0 : int(items_.size());
}

QVariant TicketThreadModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return items_[std::size_t(index.row())].text;
    return {};
}

TicketThreadModel::TicketThreadModel(QObject* parent) : QAbstractListModel(parent)
{
    widgets::onLocaleChange(this, [this] {
        if (items_.empty())
            return;
        // The same rows, other texts: laid out again where the list stands.
        emit layoutAboutToBeChanged();
        // Rebuilds from the stored ticket, which yields the same number of rows in the same order.
        // That is why layout signals are enough here and a model reset, which would lose the
        // scroll position, is not needed.
        fillTexts();
        emit layoutChanged();
    });
}

void TicketThreadModel::setTicket(const Ticket& ticket)
{
    beginResetModel();
    // Keeps its own copy, so a language change can rebuild the texts without a fetch and sync()
    // can compare it with the next ticket.
    ticket_ = ticket;
    fillTexts();
    endResetModel();
}

// Lays out the rows as header, gap, then one row per message, or a single placeholder row when
// there are none. Three messages give 5 rows and an empty thread gives 3. Dates and names are
// formatted here, so painting does no formatting.
void TicketThreadModel::fillTexts()
{
    const Ticket& ticket = ticket_;
    status_ = ticketStatusName(ticket);
    priority_ = commerce::priorityText(ticket);
    items_.clear();
    items_.push_back({Kind::header, ticket.subject, formatTicketTime(ticket.createdAt), false});
    items_.push_back({Kind::gap, {}, {}, false});
    if (!ticket.messages || ticket.messages->empty()) {
        items_.push_back({Kind::empty, l10n::LocalizedMessages().noTicket(), {}, false});
    } else {
        for (const account::TicketMessage& message : *ticket.messages)
            items_.push_back({Kind::message, message.message, formatTicketTime(message.createdAt), message.isMe});
    }
}

// ---- bubbles ----

TicketBubbleDelegate::TicketBubbleDelegate(const TicketThreadModel* model, QListView* view, QObject* parent)
    : QStyledItemDelegate(parent), model_(model), view_(view)
{
}

int TicketBubbleDelegate::width() const
{
    // The floor of 200 keeps the text widths usable while the viewport is still narrow or not laid
    // out.
    return std::max(view_->viewport()->width(), 200);
}

namespace {

struct HeaderLayout {
    QRectF card, subject, status, priority, time;
};

// Uses only the left, top and width of the given card and works out the height itself, so
// sizeHint() may pass a box of height 0. With a subject 28 high and chips 22 high the card is 16 +
// 28 + 8 + 22 + 16 = 90.
HeaderLayout headerLayout(const Theme& t, const TicketThreadModel& model, const QRectF& card)
{
    HeaderLayout h;
    const QRectF inner = card.adjusted(cardPadding, cardPadding, -cardPadding, -cardPadding);
    const QSizeF status = chipSize(t, model.statusText());
    // The subject gets what the status chip leaves: in an inner width of 336 with a chip of 60 it
    // wraps at 268. The clamp keeps a wide chip from making the width negative.
    const double subjectWidth = std::max(0.0, inner.width() - status.width() - 8);
    const QSizeF subject = measurePlainText(model.ticket().subject, subjectFont(t), subjectWidth);
    const double firstRow = std::max({subject.height(), status.height(), 1.0});
    h.subject = QRectF(inner.left(), inner.top(), subjectWidth, subject.height());
    h.status = QRectF(QPointF(inner.right() - status.width(), inner.top()), status);
    const QSizeF priority = chipSize(t, model.priorityText());
    const double second = inner.top() + firstRow + 8;
    h.priority = QRectF(QPointF(inner.left(), second), priority);
    h.time = QRectF(h.priority.right() + 8, second, inner.right() - h.priority.right() - 8, priority.height());
    h.card = QRectF(card.left(), card.top(), card.width(), h.priority.bottom() + cardPadding - card.top());
    return h;
}

struct MessageLayout {
    QRectF card, bubble, text, time;
};

// Like headerLayout(), ignores the height passed in. The bubble hugs its text: in an inner width
// of 336 text wraps at 312, and a text measuring 100 by 20 gets a bubble of 124 by 36.
MessageLayout messageLayout(const Theme& t, const TicketThreadModel::Item& item, const QRectF& card)
{
    MessageLayout l;
    const QRectF inner = card.adjusted(cardPadding, cardPadding, -cardPadding, -cardPadding);
    const QFont font = t.text.bodyMedium.font();
    const QSizeF text = measurePlainText(item.text, font, std::max(1.0, inner.width() - 24));
    // At least one line high, so an empty message still shows a bubble.
    const QSizeF bubble(text.width() + 24, std::max(text.height(), QFontMetricsF(font).lineSpacing()) + 16);
    const double left = item.isMe ? inner.right() - bubble.width() : inner.left();
    l.bubble = QRectF(QPointF(left, inner.top()), bubble);
    l.text = l.bubble.adjusted(12, 8, -12, -8);
    const QFont small = t.text.bodySmall.font();
    const double timeWidth = QFontMetricsF(small).horizontalAdvance(item.time);
    const double timeLeft = item.isMe ? inner.right() - timeWidth : inner.left();
    l.time = QRectF(timeLeft, l.bubble.bottom() + 4, timeWidth, QFontMetricsF(small).lineSpacing());
    l.card = QRectF(card.left(), card.top(), card.width(), l.time.bottom() + cardPadding - card.top());
    return l;
}

// The item's content box: the outer padding at the sides, above the first
// row and below the last.
QRectF contentBox(const QRect& itemRect, int row, int rows)
{
    const double top = itemRect.top() + (row == 0 ? outer : 0);
    // QRect::bottom() is the last pixel row, top + height - 1, so 1 is added to get the true edge.
    const double bottom = itemRect.bottom() + 1 - (row + 1 == rows ? outer : 0);
    return QRectF(itemRect.left() + outer, top, itemRect.width() - 2 * outer, bottom - top);
}

}  // namespace

// Measures with the same layout functions that paint() uses; a change to one layout therefore
// reaches both. For a 36 high bubble and a 16 high time line the card is 16 + 36 + 4 + 16 + 16 =
// 88, the row 96 with its gap, and 112 if it is the last.
QSize TicketBubbleDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const Theme& t = Theme::of(view_);
    const int row = index.row();
    const int rows = model_->rowCount();
    const auto& item = model_->item(row);
    const int w = width();
    const QRectF box(outer, 0, w - 2 * outer, 0);
    double h = 0;
    switch (item.kind) {
    case TicketThreadModel::Kind::header:
        h = headerLayout(t, *model_, box).card.height();
        break;
    case TicketThreadModel::Kind::gap:
        h = 16;
        break;
    case TicketThreadModel::Kind::empty:
        h = QFontMetricsF(t.text.bodyLarge.font()).lineSpacing() + 32;
        break;
    case TicketThreadModel::Kind::message:
        h = messageLayout(t, item, box).card.height() + messageGap;
        break;
    }
    if (row == 0)
        h += outer;
    if (row + 1 == rows)
        h += outer;
    // Rounded up, because a height cut to whole pixels could clip the bottom of the card.
    return {w, int(std::ceil(h))};
}

// Gives the bubble where paint() draws it, in the same coordinates as itemRect. The row must be a
// message row: its kind is not checked.
QRectF TicketBubbleDelegate::bubbleRect(const QRect& itemRect, int row) const
{
    const QRectF box = contentBox(itemRect, row, model_->rowCount());
    return messageLayout(Theme::of(view_), model_->item(row), box).bubble;
}

void TicketBubbleDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const Theme& t = Theme::of(view_);
    const ColorScheme& c = t.colors;
    const int row = index.row();
    const auto& item = model_->item(row);
    const QRectF box = contentBox(option.rect, row, model_->rowCount());
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // Leaves the border pen set on the painter, so code that draws text directly afterwards has to
    // set its own pen.
    const auto fillCard = [&](const QRectF& card) {
        QPainterPath path;
        path.addRoundedRect(card, cardRadius, cardRadius);
        p->fillPath(path, c.surfaceContainerLow);
        p->setPen(QPen(withOpacity(c.outlineVariant, 0.6), 1));
        p->drawPath(path);
    };
    switch (item.kind) {
    case TicketThreadModel::Kind::header: {
        const HeaderLayout h = headerLayout(t, *model_, box);
        fillCard(h.card);
        drawPlainText(*p, h.subject, item.text, subjectFont(t), c.onSurface);
        const bool open = isTicketOpen(model_->ticket());
        drawChip(*p, h.status, 4, open ? c.primaryContainer : c.surfaceContainer,
                 open ? c.onPrimaryContainer : c.onSurfaceVariant, model_->statusText(), detailChipFont(t));
        const std::int64_t level = model_->ticket().level;
        // Level 2 takes the error colours, level 1 the secondary ones, and other values the
        // neutral ones; back and fore must branch alike to stay a matching pair.
        const QColor back = level == 2 ? c.errorContainer : level == 1 ? c.secondaryContainer : c.surfaceContainer;
        const QColor fore = level == 2 ? c.onErrorContainer : level == 1 ? c.onSecondaryContainer : c.onSurfaceVariant;
        drawChip(*p, h.priority, 4, back, fore, model_->priorityText(), detailChipFont(t));
        p->setFont(t.text.bodySmall.font());
        p->setPen(c.onSurfaceVariant);
        p->drawText(h.time, Qt::AlignRight | Qt::AlignVCenter, item.time);
        break;
    }
    case TicketThreadModel::Kind::gap:
        break;
    case TicketThreadModel::Kind::empty:
        p->setFont(t.text.bodyLarge.font());
        p->setPen(c.onSurfaceVariant);
        p->drawText(box, Qt::AlignCenter, item.text);
        break;
    case TicketThreadModel::Kind::message: {
        const MessageLayout l = messageLayout(t, item, box);
        fillCard(l.card);
        QPainterPath bubble;
        bubble.addRoundedRect(l.bubble, 8, 8);
        p->fillPath(bubble, item.isMe ? c.primaryContainer : c.surfaceContainer);
        drawPlainText(*p, l.text, item.text, t.text.bodyMedium.font(),
                      item.isMe ? c.onPrimaryContainer : c.onSurfaceVariant);
        p->setFont(t.text.bodySmall.font());
        p->setPen(c.onSurfaceVariant);
        p->drawText(l.time, Qt::AlignLeft | Qt::AlignVCenter, item.time);
        break;
    }
    }
    p->restore();
}

// ---- reply bar ----

namespace {

class ReplyBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The top 8 pixels are one-pixel strips whose opacity climbs from 0.0125 to 0.1, and the solid
    // bar starts below them. The layout in buildReplyBar() leaves the same 8 pixels free at the
    // top.
    void paintEvent(QPaintEvent*) override
    {
        const Theme& t = Theme::of(this);
        QPainter p(this);
        // The shadow above the bar: the theme's shadow colour at 10 %, fading upwards.
        for (int i = 0; i < 8; ++i)
            p.fillRect(QRect(0, i, width(), 1), withOpacity(t.colors.shadow, 0.1 * (i + 1) / 8.0));
        p.fillRect(rect().adjusted(0, 8, 0, 0), t.colors.surface);
    }
};

}  // namespace

// ---- page ----

TicketDetailPage::TicketDetailPage(std::int64_t ticketId, widgets::SheetType sheetType, TicketEnvironment environment,
                                   QWidget* parent)
    : QWidget(parent), state_(new TicketDetailPageState(ticketId, environment, this)), sheetType_(sheetType)
{
    setObjectName(QStringLiteral("ticketDetailPage"));
    const l10n::LocalizedMessages m;
    state_->setContext(this);
    // The order matters from here on: the frame takes the action buttons and the body, and the
    // scroll setup and sync() use widgets made by the earlier steps.
    buildActions();

    body_ = new QStackedWidget;
    // Must come before addThreadPage(): sync() uses the View value as the stack index, so the
    // pages have to be added in the order loading, error, thread.
    const TicketBodyPages pages = addLoadingAndErrorPages(body_, m.retry());
    error_ = pages.error;
    retry_ = pages.retry;
    connect(retry_, &widgets::Button::clicked, this, [this] { base::detach(state_->loadTicketDetail(), "ticket detail"); });
    addThreadPage();

    frame_ = new widgets::SheetProps(sheetType_, body_, m.ticketDetail(), {closeAction_, refreshAction_});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_);

    setUpThreadScroll();
    connectState();
    sync();
    // Comes last, because loading changes the state at once and the page has to be connected and
    // complete to show it.
    state_->start();
}

void TicketDetailPage::buildActions()
{
    const l10n::LocalizedMessages m;
    closeAction_ = new widgets::IconButton(closeActionIcon);
    closeAction_->setObjectName(QStringLiteral("closeTicket"));
    widgets::setToolTip(closeAction_, m.closeTicket());
    closeAction_->hide();
    connect(closeAction_, &QAbstractButton::clicked, this,
            [this] { base::detach(state_->closeTicketFromDetail(), "close ticket"); });
    refreshAction_ = new widgets::IconButton(refreshIcon);
    refreshAction_->setObjectName(QStringLiteral("refresh"));
    widgets::setToolTip(refreshAction_, m.refresh());
    connect(refreshAction_, &QAbstractButton::clicked, this,
            [this] { base::detach(state_->loadTicketDetail(), "ticket detail"); });
}

void TicketDetailPage::addThreadPage()
{
    auto* threadBox = new QWidget;
    auto* threadColumn = new QVBoxLayout(threadBox);
    threadColumn->setContentsMargins(0, 0, 0, 0);
    threadColumn->setSpacing(0);
    threadColumn->addWidget(buildThread(), 1);
    threadColumn->addWidget(buildReplyBar());
    body_->addWidget(threadBox);
    // buildReplyBar() creates replyField_ and send_, so handing over the field and connecting them
    // must follow it.
    state_->setReplyField(replyField_);
    connect(send_, &QAbstractButton::clicked, this, [this] { base::detach(state_->sendTicketReply(), "ticket reply"); });
    connect(replyField_->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { base::detach(state_->sendTicketReply(), "ticket reply"); });
}

QWidget* TicketDetailPage::buildThread()
{
    model_ = new TicketThreadModel(this);
    thread_ = new QListView;
    thread_->setObjectName(QStringLiteral("ticketThread"));
    delegate_ = new TicketBubbleDelegate(model_, thread_, this);
    thread_->setModel(model_);
    thread_->setItemDelegate(delegate_);
    thread_->setUniformItemSizes(false);
    // Bubble heights depend on the width, so a resize has to lay the rows out again.
    thread_->setResizeMode(QListView::Adjust);
    // The scroll animation and the position restored in sync() treat the bar's value as pixels,
    // not as row numbers.
    thread_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    thread_->setSelectionMode(QAbstractItemView::NoSelection);
    thread_->setFocusPolicy(Qt::NoFocus);
    thread_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    makeScrollAreaTransparent(thread_);
    // The task handed to the indicator finishes when the load does, retries included. The page is
    // held weakly in case it is gone when the pull fires.
    pull_ = new widgets::RefreshIndicator(thread_, [self = QPointer<TicketDetailPage>(this)]() -> QCoro::Task<> {
        if (!self)
            co_return;
        auto task = self->state_->loadTicketDetail();
        co_await task;
    });
    return pull_;
}

QWidget* TicketDetailPage::buildReplyBar()
{
    const l10n::LocalizedMessages m;
    replyBar_ = new ReplyBar;
    replyBar_->setObjectName(QStringLiteral("replyBar"));
    auto* row = new QHBoxLayout(replyBar_);
    // The extra 8 at the top is the shadow strip that ReplyBar paints, which the field must not
    // cover.
    row->setContentsMargins(16, 16 + 8, 16, 16 + widgets::viewPaddingBottom());
    row->setSpacing(16);
    replyField_ = new widgets::TextField;
    replyField_->setObjectName(QStringLiteral("replyField"));
    replyField_->setHint(m.inputReplyContent());
    row->addWidget(replyField_, 1);
    send_ = new widgets::Button(m.send(), widgets::ButtonStyle::filled());
    send_->setObjectName(QStringLiteral("send"));
    row->addWidget(send_, 0, Qt::AlignVCenter);
    return replyBar_;
}

void TicketDetailPage::setUpThreadScroll()
{
    scroll_ = new widgets::AnimationController(threadScrollDuration, this);
    connect(scroll_, &widgets::AnimationController::valueChanged, this, [this](double v) {
        QScrollBar* bar = thread_->verticalScrollBar();
        const double eased = widgets::curves::easeOut(v);
        // Reads the maximum on each step, so the end point follows a thread that grows during the
        // animation. From 200 with a maximum of 600, an eased value of 0.5 gives 400.
        bar->setValue(scrollFrom_ + int(std::lround((bar->maximum() - scrollFrom_) * eased)));
    });
}

void TicketDetailPage::connectState()
{
    connect(state_, &TicketDetailPageState::changed, this, &TicketDetailPage::sync);
    connect(state_, &TicketDetailPageState::scrollToEndRequested, this, &TicketDetailPage::scrollThreadToEnd);
    connect(state_, &TicketDetailPageState::closedHere, this, [this] {
        if (widgets::Route* route = widgets::Route::of(this))
            route->closeWith(true);
    });
}

TicketDetailPage::~TicketDetailPage()
{
    // The state is a child and is deleted only after this body has run. Disposing it now keeps it
    // from signalling a page that is already being torn down.
    state_->dispose();
    scrollDelay_.cancel();
}

// Can run any number of times, as it derives everything from the fields. Loading wins over an
// error, and the thread shows when neither applies.
void TicketDetailPage::sync()
{
    const TicketDetailFields& f = state_->fields();
    if (f.isLoading)
        view_ = View::loading;
    else if (f.errorMessage)
        view_ = View::error;
    else
        view_ = View::thread;
    if (f.errorMessage)
        error_->setText(*f.errorMessage);
    const bool open = f.ticket && isTicketOpen(*f.ticket);
    // Asks whether the button would show if the page did; isVisible() would be false for as long
    // as the page itself is hidden.
    if (closeAction_->isVisibleTo(this) != open) {
        closeAction_->setVisible(open);
        // The bar measures its actions when it is laid out: lay it out again.
        if (widgets::AppBar* bar = frame_->header()) {
            // Pending layout requests are delivered first so that the bar sees the new visibility;
            // the resize event with an unchanged size then makes it measure again.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QResizeEvent resize(bar->size(), bar->size());
            QCoreApplication::sendEvent(bar, &resize);
        }
    }
    // An unchanged ticket skips the reset, so a silent refresh with no news does not disturb the
    // list. The row count covers the first ticket, when there is nothing to compare with yet.
    if (f.ticket && (model_->rowCount() == 0 || !(model_->ticket() == *f.ticket))) {
        // Keep the reader's place: a reset goes back to the top otherwise.
        const int at = thread_->verticalScrollBar()->value();
        model_->setTicket(*f.ticket);
        // Must come before setValue(), which clamps to the bar's range: the range has to match the
        // new rows first.
        thread_->doItemsLayout();
        thread_->verticalScrollBar()->setValue(at);
    }
    replyBar_->setVisible(open);
    send_->setBusy(f.isSending);
    send_->setEnabled(!f.isSending);
    body_->setCurrentIndex(static_cast<int>(view_));
}

QString TicketDetailPage::errorText() const
{
    return view_ == View::error ? error_->text() : QString();
}

// A new request replaces the waiting one, so a burst ends in one scroll. A reply can ask twice,
// once from its refresh and once itself.
void TicketDetailPage::scrollThreadToEnd()
{
    ++scrollRequests_;
    scrollDelay_.cancel();
    QPointer<TicketDetailPage> self(this);
    scrollDelay_ = base::scheduler().singleShot(threadScrollDelay, [self] {
        if (!self || self->state_->fields().isDisposed || self->view_ != View::thread)
            return;
        // Lays out first so that the bar's maximum includes new rows, then records the start
        // position before the animation runs, since its value handler reads scrollFrom_.
        self->thread_->doItemsLayout();
        self->scrollFrom_ = self->thread_->verticalScrollBar()->value();
        self->scroll_->reset();
        self->scroll_->forward();
    });
}

}  // namespace corvanta::commerce
