/*
 * Builds the invitation page once and then keeps it in step with an InvitePageState, which holds
 * the data and runs the actions. Clicks and pull-to-refresh start coroutines on the state; its
 * changed signal and two busy flags lead back to refresh(), which copies the fields into the
 * existing widgets and picks the visible view. Stacked widgets are indexed by enum values or fixed
 * numbers, so the order in which their pages are added matters. The constructor creates every
 * widget before the first refresh(), and starts the state last.
 */
#include "commerce/invite/invite_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "base/coro.h"
#include "commerce/invite/commission_record_list.h"
#include "commerce/invite/invite_link.h"
#include "commerce/invite/invite_text.h"
#include "commerce/money.h"
#include "l10n/localized_messages.h"
#include "widgets/app_card.h"
#include "widgets/app_scrollbar.h"
#include "widgets/button.h"
#include "widgets/icon_button.h"
#include "widgets/icons.h"
#include "widgets/locale_texts.h"
#include "widgets/progress.h"
#include "widgets/refresh_indicator.h"
#include "widgets/shadow.h"
#include "widgets/tab_bar.h"

namespace corvanta::commerce {
namespace {

using widgets::Button;
using widgets::ButtonStyle;
using widgets::ColorScheme;
using widgets::IconButton;
using widgets::IconButtonStyle;
using widgets::TextTheme;

namespace inviteIcon {
constexpr core::IconCode wallet = 0xE041, bank = 0xE040, chart = 0xE0CC, add = 0xE047, time = 0xE03A,
                         error = 0xE238, people = 0xE486, pending = 0xE31C, money = 0xE3F8, qr = 0xE4F6,
                         receipt = 0xE50D, swap = 0xE646, rate = 0xE67F, copy = 0xE190, gift = 0xEF2D;
}

// The three cards' look: radius 14, a thin border, a soft shadow of blur 10.
namespace inviteCard {
constexpr double radius = 14;
constexpr int shadow = 10;
// Room around a card for its shadow; the page's paddings count it in.
constexpr int inset = 4;
constexpr int padding = 14;
}  // namespace inviteCard
constexpr double moneyButtonRadius = 8;

// The shared frame of the account, statistics and tab cards. It paints its own background and
// shadow inside its rectangle, so callers only add content to column().
class InviteCard : public QWidget {
public:
    explicit InviteCard(QWidget* parent = nullptr) : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        // 4 of shadow room plus 14 of padding puts the content 18 from the widget's edge.
        const int margin = inviteCard::inset + inviteCard::padding;
        layout->setContentsMargins(margin, margin, margin, margin);
        layout->setSpacing(widgets::spacing::m);
    }
    // The cast relies on the constructor's layout staying in place; replacing it with another
    // layout type would break every caller.
    QVBoxLayout* column() const { return static_cast<QVBoxLayout*>(layout()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const widgets::Theme& theme = widgets::Theme::of(this);
        const ColorScheme& c = theme.colors;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int inset = inviteCard::inset;
        // A widget cannot paint outside its own rectangle, so the visible box is 4 smaller on each
        // side and the shadow falls in the strip left over.
        const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        // The shadow goes first so that the fill covers its inner part. A dark theme gets about
        // twice the opacity, 31 of 255 against 15.
        widgets::paintShadow(p, box, inviteCard::radius, inviteCard::shadow, QColor(0, 0, 0, theme.dark() ? 31 : 15));
        QPainterPath path;
        // The half-pixel inset centres the 1 pixel pen on whole pixels, which keeps the straight
        // edges sharp.
        path.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), inviteCard::radius, inviteCard::radius);
        p.fillPath(path, theme.dark() ? c.surfaceContainer : QColor(Qt::white));
        p.setPen(QPen(widgets::withAlpha(c.outlineVariant, 0.6), 1));
        p.drawPath(path);
    }
};

// A statistic: a tinted circle with the icon in the accent colour, the
// label beside it and the value below.
class StatTile : public QWidget {
public:
    StatTile(core::IconCode code, const l10n::Text& label, InviteText::ColorRole accent, QWidget* parent)
        : QWidget(parent), code_(code), accent_(accent)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(widgets::spacing::xs);
        auto* top = new QHBoxLayout;
        // The circle is painted, not a child widget, so the layout knows nothing of it; this left
        // margin keeps the label clear of its 26 pixels.
        top->setContentsMargins(circle + widgets::spacing::s, 0, 0, 0);
        label_ = new InviteText(label, inviteCaptionStyle, &ColorScheme::onSurfaceVariant, this);
        label_->setElided(true);
        top->addWidget(label_, 1);
        layout->addLayout(top);
        // Starts empty. The page keeps the pointer from value() and writes the number on each
        // refresh.
        value_ = new InviteText(QString(), inviteAmountStyle, accent, this);
        layout->addWidget(value_);
        setMinimumHeight(circle + 24);
    }
    InviteText* value() const { return value_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The accent is stored as a pointer to a ColorScheme member and looked up at paint time,
        // so a repaint after a theme change uses the new colour.
        const QColor color = widgets::Theme::of(this).colors.*accent_;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(widgets::withAlpha(color, 0.12));
        const QRectF dot(0, 0, circle, circle);
        p.drawEllipse(dot);
        // 5 off each side of the 26 circle leaves a 16 x 16 area for the icon.
        widgets::paintIcon(p, code_, dot.adjusted(5, 5, -5, -5), color);
    }

private:
    static constexpr int circle = 26;
    core::IconCode code_;
    InviteText::ColorRole accent_;
    InviteText* label_;
    InviteText* value_;
};

// A code: its text in a monospace font over its creation time, QR and copy
// buttons at the end; a tap elsewhere copies.
class CodeCard : public QWidget {
public:
    CodeCard(const account::InviteCode& code, InvitePageState* state, QWidget* parent)
        : QWidget(parent), code_(code.code), state_(state)
    {
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the card when the pointer enters or leaves; the hover tint in
        // paintEvent() depends on it.
        setAttribute(Qt::WA_Hover);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(widgets::spacing::m, widgets::spacing::s, widgets::spacing::xs, widgets::spacing::s);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(widgets::spacing::xxs);
        auto* text = new InviteText(code.code, TextTheme().titleMedium, &ColorScheme::onSurface, this);
        text->setMonospace(true);
        text->setElided(true);
        texts->addWidget(text);
        texts->addWidget(
            new InviteText(formatUnixTime(code.createdAt), TextTheme().bodySmall, &ColorScheme::onSurfaceVariant, this));
        row->addLayout(texts, 1);
        auto* qr = new IconButton(inviteIcon::qr, IconButtonStyle::standard().withIconSize(20), this);
        auto* copy = new IconButton(inviteIcon::copy, IconButtonStyle::standard().withIconSize(20), this);
        const l10n::LocalizedMessages m;
        widgets::setToolTip(qr, m.qrcode());
        row->addWidget(qr);
        row->addWidget(copy);
        qr_ = qr;
        copy_ = copy;
        // The pointer turns null once the state is destroyed, so a late click does nothing.
        QPointer<InvitePageState> owner(state);
        const QString value = code_;
        QObject::connect(qr, &QAbstractButton::clicked, this, [owner, value] {
            if (owner)
                owner->showInviteQrDialog(value);
        });
        QObject::connect(copy, &QAbstractButton::clicked, this, [this] { copyCode(); });
    }
    IconButton* qrButton() const { return qr_; }
    IconButton* copyButton() const { return copy_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme& c = widgets::Theme::of(this).colors;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        // A scheme may leave surfaceContainerLow unset, which shows as an invalid colour; the
        // plain surface then takes its place.
        QColor fill = c.surfaceContainerLow.isValid() ? c.surfaceContainerLow : c.surface;
        if (underMouse())
            fill = widgets::blend(fill, c.onSurface, widgets::stateLayer::hover);
        p.fillPath(path, fill);
        p.setPen(QPen(c.outlineVariant, 1));
        p.drawPath(path);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // The position is checked on release, so dragging off the card before letting go cancels
        // the copy.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            copyCode();
    }

private:
    void copyCode()
    {
        // The copy runs as a coroutine that nobody here waits for; the string only labels it.
        if (state_)
            base::detach(state_->copyInviteLink(code_), "copy invite link");
    }

    QString code_;
    // The card does not own the state, and copyCode() checks this before each use.
    QPointer<InvitePageState> state_;
    IconButton* qr_ = nullptr;
    IconButton* copy_ = nullptr;
};

// An icon in a colour role of the current theme.
class RoleIcon : public QWidget {
public:
    RoleIcon(core::IconCode code, int size, InviteText::ColorRole role, QWidget* parent)
        : QWidget(parent), code_(code), role_(role)
    {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        widgets::paintIcon(p, code_, QRectF(rect()), widgets::Theme::of(this).colors.*role_);
    }

private:
    core::IconCode code_;
    InviteText::ColorRole role_;
};

// A transparent scroll area without a frame.
QScrollArea* plainScrollArea(QWidget* content, QWidget* parent)
{
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width. With the horizontal bar switched off, content
    // wider than the viewport could not be scrolled to.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    // The area takes ownership of the new bar and deletes the one it had.
    area->setVerticalScrollBar(new widgets::KitScrollBar(Qt::Vertical, area));
    area->setWidget(content);
    // setWidget turns the fill on.
    content->setAutoFillBackground(false);
    area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    return area;
}

// A centred column: optional icon, a text, an optional button.
QWidget* centredMessage(std::optional<core::IconCode> code, InviteText* text, Button* button, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    // This stretch and the equal one at the end share the spare height, which centres the column
    // vertically.
    column->addStretch(1);
    if (code) {
        column->addWidget(new RoleIcon(*code, 48, &ColorScheme::onSurfaceVariant, box), 0, Qt::AlignHCenter);
        column->addSpacing(widgets::spacing::s);
    }
    text->setAlignment(Qt::AlignHCenter);
    text->setWordWrap(true);
    // Adding to the layout also makes box the parent, so callers may pass a text or button created
    // without one.
    column->addWidget(text);
    if (button) {
        column->addSpacing(widgets::spacing::l);
        column->addWidget(button, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    return box;
}

QWidget* centredProgress(QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->addStretch(1);
    column->addWidget(new widgets::CircularProgress(widgets::CircularProgressStyle::standard(), box), 0,
                      Qt::AlignHCenter);
    column->addStretch(1);
    return box;
}

// A tab's header: its icon and title (elided); the row takes actions at its end.
QHBoxLayout* tabHeader(core::IconCode code, InviteText*& title, QWidget* parent)
{
    // The row has no parent yet and the caller must add it to a layout. The icon and title belong
    // to parent from the start.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, widgets::spacing::s, 0, 0);
    row->setSpacing(widgets::spacing::s);
    row->addWidget(new RoleIcon(code, 20, &ColorScheme::primary, parent));
    // Handed back through the reference so that the page can set the text later; it is empty until
    // the first refresh.
    title = new InviteText(QString(), TextTheme().titleSmall, &ColorScheme::onSurface, parent);
    title->setElided(true);
    row->addWidget(title, 1);
    return row;
}

// "Invite Code List (3)", in each new language.
l10n::Text countTitle(l10n::Text (l10n::LocalizedMessages::*title)() const, std::size_t count)
{
    // The lambda runs again for each language and asks for the title anew, but the count is fixed
    // at capture. A changed count therefore needs a new Text, which refreshCodes() and
    // refreshRecords() make every time.
    return l10n::Text::composed([title, count] {
        return (l10n::LocalizedMessages().*title)() + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')');
    });
}

}  // namespace

QCoro::Task<> openInvitePage(QWidget* context, InvitePageEnvironment environment)
{
    // The builder holds its own copy of the environment and receives the sheet type from
    // openAdaptivePage(), since the page lays itself out for that type.
    auto task = widgets::openAdaptivePage(
        context, [environment](widgets::SheetType type) { return new InvitePage(type, environment); },
        invitePageWidth);
    co_await task;
}

// The state is the page's first child, so Qt deletes it before the widgets added later. The code
// cards and refresh callbacks therefore reach it through a QPointer instead of a plain pointer.
InvitePage::InvitePage(widgets::SheetType type, InvitePageEnvironment environment, QWidget* parent)
    : QWidget(parent), state_(new InvitePageState(environment, this))
{
    const l10n::LocalizedMessages m;
    state_->setContext(this);
    refresh_ = new IconButton(0xE514);
    widgets::setToolTip(refresh_, m.refresh());
    connect(refresh_, &QAbstractButton::clicked, state_, &InvitePageState::refreshAll);

    // refresh() uses the View value as the page index, so the pages must be added in this order:
    // loading 0, error 1, empty 2, content 3. A new view needs its enum value and its page at the
    // same position.
    body_ = new QStackedWidget;
    body_->addWidget(centredProgress(body_));
    error_ = new InviteText(QString(), TextTheme().bodyMedium, &ColorScheme::error, body_);
    retry_ = new Button(m.retry(), ButtonStyle::filled());
    connect(retry_, &QAbstractButton::clicked, state_,
            [this] { base::detach(state_->loadInviteData(), "invite data"); });
    body_->addWidget(centredMessage(std::nullopt, error_, retry_, body_));
    body_->addWidget(
        centredMessage(std::nullopt, new InviteText(m.noMessage(), TextTheme().bodyMedium, &ColorScheme::onSurfaceVariant),
                       nullptr, body_));
    // Must come before the connections below and the first refresh(), because it creates the tabs,
    // the money buttons and the other widgets they use.
    body_->addWidget(buildContent());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new widgets::SheetProps(type, body_, m.inviteCodeManagement(), {refresh_}, this));

    connect(state_, &InvitePageState::changed, this, &InvitePage::refresh);
    // The view switches at once and the state is told afterwards. When the state reports back,
    // refresh() finds the tab bar already at that index and leaves it alone, so the two do not
    // call each other in a loop.
    connect(tabs_, &widgets::TabBar::currentChanged, this, [this](int index) {
        tabViews_->setCurrentIndex(index);
        state_->onInviteTabChanged(index);
    });
    // Busy changes arrive separately from changed. The button's busy look is set first, then
    // refresh() works out again whether it may be pressed.
    state_->transferBusy().listen(this, [this](bool busy) {
        transfer_->setBusy(busy);
        refresh();
    });
    state_->withdrawBusy().listen(this, [this](bool busy) {
        withdraw_->setBusy(busy);
        refresh();
    });
    // Shows the initial fields before any loading begins, so no widget is left without a text or
    // view when start() runs.
    refresh();
    state_->start();
}

InvitePage::~InvitePage() = default;

QWidget* InvitePage::buildContent()
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    // 12 at the sides and the top, 24 (or the inset + 12) at the bottom;
    // the cards' shadow room counts in.
    const int inset = widgets::viewPaddingBottom();
    // With no system inset the layout margin becomes 24 - 4 = 20; with an inset of 34 it is 34 +
    // 12 - 4 = 42.
    const int bottom = inset > 0 ? inset + widgets::spacing::m : widgets::spacing::xl;
    column->setContentsMargins(widgets::spacing::m - inviteCard::inset, widgets::spacing::m - inviteCard::inset,
                               widgets::spacing::m - inviteCard::inset, bottom - inviteCard::inset);
    // Neighbouring cards each bring 4 of shadow room, so 8 comes off for the visible gap to equal
    // spacing::s. The result must not fall below zero, as Qt reads a negative spacing as the
    // style's default.
    column->setSpacing(widgets::spacing::s - 2 * inviteCard::inset);
    accountCard_ = buildAccountCard();
    column->addWidget(accountCard_);
    column->addWidget(buildStatisticsCard());
    column->addWidget(buildTabCard());
    column->addStretch(1);
    auto* area = plainScrollArea(content, nullptr);
    // This lambda is not a coroutine itself: it reads its capture and returns a task before it
    // ends. If the state is gone, the inner lambda gives a task that finishes at once; it captures
    // nothing, so nothing dangles when the temporary lambda is destroyed.
    bodyRefresh_ = new widgets::RefreshIndicator(area, [state = QPointer<InvitePageState>(state_)]() -> QCoro::Task<> {
        if (state)
            return state->refreshBody();
        return [] () -> QCoro::Task<> { co_return; }();
    });
    return bodyRefresh_;
}

QWidget* InvitePage::buildAccountCard()
{
    const l10n::LocalizedMessages m;
    auto* card = new InviteCard;
    card->column()->addWidget(new widgets::AppCardHeader(inviteIcon::wallet, m.accountInfo(), card));
    auto* figures = new QHBoxLayout;
    figures->setSpacing(widgets::spacing::s);
    // Adds one column with the label over an empty value and returns the value, which refresh()
    // fills. Equal stretch gives both figures the same width.
    const auto figure = [card, figures](const l10n::Text& label, InviteText::ColorRole color) {
        auto* box = new QVBoxLayout;
        box->setSpacing(widgets::spacing::xxs);
        box->addWidget(new InviteText(label, inviteCaptionStyle, &ColorScheme::onSurfaceVariant, card));
        auto* value = new InviteText(QString(), inviteAmountStyle, color, card);
        box->addWidget(value);
        figures->addLayout(box, 1);
        return value;
    };
    balance_ = figure(m.balance(), &ColorScheme::primary);
    commissionBalance_ = figure(m.commissionBalance(), &ColorScheme::secondary);
    card->column()->addLayout(figures);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(widgets::spacing::s);
    ButtonStyle outlined = ButtonStyle::outlined();
    outlined.radius = moneyButtonRadius;
    outlined.horizontalPadding = widgets::spacing::l;
    ButtonStyle filled = ButtonStyle::filled();
    filled.radius = moneyButtonRadius;
    filled.horizontalPadding = widgets::spacing::l;
    transfer_ = new Button(m.transfer(), outlined, card);
    transfer_->setIconCode(inviteIcon::swap);
    withdraw_ = new Button(m.withdraw(), filled, card);
    withdraw_->setIconCode(inviteIcon::bank);
    for (Button* b : {transfer_, withdraw_}) {
        // Ignoring the text's width, together with equal stretch, gives both buttons half the row
        // however long their translated labels are.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        buttons->addWidget(b, 1);
    }
    connect(transfer_, &QAbstractButton::clicked, state_,
            [this] { base::detach(state_->openTransferDialog(), "transfer flow"); });
    connect(withdraw_, &QAbstractButton::clicked, state_,
            [this] { base::detach(state_->openWithdrawDialog(), "withdrawal flow"); });
    card->column()->addLayout(buttons);
    return card;
}

QWidget* InvitePage::buildStatisticsCard()
{
    const l10n::LocalizedMessages m;
    auto* card = new InviteCard;
    card->column()->addWidget(new widgets::AppCardHeader(inviteIcon::chart, m.inviteStatistics(), card));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(widgets::spacing::s);
    grid->setVerticalSpacing(widgets::spacing::s);
    // The order here fixes the meaning of stats_: 0 is the invite count, 1 the rate, 2 the total
    // commission and 3 the pending commission. refresh() writes by these positions, so reordering
    // the tiles means changing it too.
    const struct {
        core::IconCode code;
        l10n::Text label;
        InviteText::ColorRole accent;
    } tiles[] = {{inviteIcon::people, m.inviteCount(), &ColorScheme::primary},
                 {inviteIcon::rate, m.commissionRate(), &ColorScheme::secondary},
                 // The scheme always has a tertiary role.
                 {inviteIcon::money, m.totalCommission(), &ColorScheme::tertiary},
                 {inviteIcon::pending, m.pendingCommission(), &ColorScheme::error}};
    int i = 0;
    for (const auto& t : tiles) {
        auto* tile = new StatTile(t.code, t.label, t.accent, card);
        stats_.push_back(tile->value());
        // Fills two columns row by row: tile 2 goes to row 1, column 0, and tile 3 to row 1,
        // column 1.
        grid->addWidget(tile, i / 2, i % 2);
        ++i;
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    card->column()->addLayout(grid);
    return card;
}

QWidget* InvitePage::buildTabCard()
{
    const l10n::LocalizedMessages m;
    auto* card = new InviteCard;
    // The sides are narrower than in the other cards, to give the tab bar more width. Each tab
    // adds padding - 4 = 10 itself, so its content still starts at 4 + 4 + 10 = 18, in line with
    // the cards above.
    card->column()->setContentsMargins(inviteCard::inset + 4, inviteCard::inset + 4, inviteCard::inset + 4,
                                       inviteCard::inset + inviteCard::padding);
    tabs_ = new widgets::TabBar({m.inviteCodeList(), m.commissionRecords()}, card);
    // The same icons as the headers inside the two tabs.
    tabs_->setIcons({inviteIcon::gift, inviteIcon::receipt});
    card->column()->addWidget(tabs_);
    tabViews_ = new QStackedWidget(card);
    // A fixed height keeps the card from growing with the number of codes or records; each list
    // scrolls inside its tab.
    tabViews_->setFixedHeight(inviteTabHeight);
    // The views must be added in the order of the tab titles, because the tab index is used
    // directly as the view index.
    tabViews_->addWidget(buildCodesTab());
    tabViews_->addWidget(buildRecordsTab());
    card->column()->addWidget(tabViews_);
    return card;
}

QWidget* InvitePage::buildCodesTab()
{
    const l10n::LocalizedMessages m;
    auto* tab = new QWidget;
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(inviteCard::padding - 4, 0, inviteCard::padding - 4, 0);
    column->setSpacing(widgets::spacing::s);
    // The row is kept in a member because refreshCodes() appends the create button to it while
    // there is room for more codes.
    codesHeaderRow_ = tabHeader(inviteIcon::gift, codesTitle_, tab);
    column->addLayout(codesHeaderRow_);

    // Page 0 is the message for no codes and page 1 the list; refreshCodes() picks between them by
    // these numbers.
    codesBody_ = new QStackedWidget(tab);
    codesBody_->addWidget(centredMessage(
        inviteIcon::gift, new InviteText(m.noInviteCode(), TextTheme().bodyMedium, &ColorScheme::onSurfaceVariant),
        nullptr, codesBody_));
    codesList_ = new QWidget;
    codesLayout_ = new QVBoxLayout(codesList_);
    codesLayout_->setContentsMargins(0, 0, 0, 0);
    codesLayout_->setSpacing(widgets::spacing::s);
    // This stretch stays the last item and pushes the cards to the top. refreshCodes() inserts the
    // cards in front of it.
    codesLayout_->addStretch(1);
    auto* area = plainScrollArea(codesList_, nullptr);
    // Pulling here reloads the invite data, whereas pulling the whole page calls refreshBody().
    codesRefresh_ = new widgets::RefreshIndicator(area, [state = QPointer<InvitePageState>(state_)]() -> QCoro::Task<> {
        if (state)
            return state->loadInviteData();
        return []() -> QCoro::Task<> { co_return; }();
    });
    codesBody_->addWidget(codesRefresh_);
    column->addWidget(codesBody_, 1);
    return tab;
}

QWidget* InvitePage::buildRecordsTab()
{
    const l10n::LocalizedMessages m;
    // The stack is the tab itself, indexed by RecordsView: loading 0, error 1, empty 2, list 3.
    // The header sits inside the list page, so the other three views appear without a title.
    recordsBody_ = new QStackedWidget;
    recordsBody_->addWidget(centredProgress(recordsBody_));
    recordsError_ = new InviteText(QString(), TextTheme().bodyMedium, &ColorScheme::error);
    recordsRetry_ = new Button(m.retry(), ButtonStyle::filled());
    connect(recordsRetry_, &QAbstractButton::clicked, state_,
            [this] { base::detach(state_->loadCommissionRecords(), "commission records"); });
    recordsBody_->addWidget(centredMessage(std::nullopt, recordsError_, recordsRetry_, recordsBody_));
    recordsBody_->addWidget(
        centredMessage(inviteIcon::receipt,
                       new InviteText(m.noCommissionRecords(), TextTheme().bodyMedium, &ColorScheme::onSurfaceVariant),
                       nullptr, recordsBody_));

    auto* listTab = new QWidget;
    auto* column = new QVBoxLayout(listTab);
    column->setContentsMargins(inviteCard::padding - 4, 0, inviteCard::padding - 4, 0);
    column->setSpacing(widgets::spacing::s);
    column->addLayout(tabHeader(inviteIcon::receipt, recordsTitle_, listTab));
    records_ = new CommissionRecordList;
    // Guards against a destroyed state in the same way as the other two refresh callbacks, here
    // for the commission records.
    recordsRefresh_ = new widgets::RefreshIndicator(
        records_, [state = QPointer<InvitePageState>(state_)]() -> QCoro::Task<> {
            if (state)
                return state->loadCommissionRecords();
            return []() -> QCoro::Task<> { co_return; }();
        });
    column->addWidget(recordsRefresh_, 1);
    recordsBody_->addWidget(listTab);
    return recordsBody_;
}

// Safe to call repeatedly: it reads the state and sets widgets, and code cards are rebuilt only
// when the codes differ. It handles missing data throughout, as it also runs before anything is
// loaded.
void InvitePage::refresh()
{
    const InvitePageFields& f = state_->fields();
    refresh_->setEnabled(state_->canRefresh());
    // The order decides which view wins. Loading comes before an error and an error before data,
    // so a reload hides content that is still held, and a failed one shows its message instead of
    // the older data.
    if (f.isLoadingInvite)
        view_ = View::loading;
    else if (f.inviteError)
        view_ = View::error;
    else if (!f.inviteData)
        view_ = View::empty;
    else
        view_ = View::content;
    body_->setCurrentIndex(static_cast<int>(view_));
    error_->setFullText(f.inviteError.value_or(QString()));

    // Without user information the whole card is hidden; the balance is then set to the text for 0
    // rather than left at an old amount.
    accountCard_->setVisible(f.userInfo.has_value());
    balance_->setFullText(formatMoney(f.userInfo ? f.userInfo->balance : 0));
    commissionBalance_->setFullText(formatMoney(state_->commissionBalance()));
    // Both conditions are needed: the action must be available and no earlier run of it may be in
    // progress. Each button checks its own busy flag, so a running transfer does not by itself
    // disable withdrawal.
    transfer_->setEnabled(state_->moneyActionsAvailable() && !state_->transferBusy().value());
    withdraw_->setEnabled(state_->moneyActionsAvailable() && !state_->withdrawBusy().value());

    // An empty response takes the place of missing data, so the four figures below are rewritten
    // in every case.
    const account::InviteCodeResponse none;
    const account::InviteCodeResponse& data = f.inviteData ? *f.inviteData : none;
    stats_[0]->setFullText(QString::number(statAt(data, 0)));
    // The response's order differs from the tiles': its entry 3 is the rate in tile 1, entry 1 the
    // total in tile 2 and entry 2 the pending amount in tile 3.
    stats_[1]->setFullText(QString::number(statAt(data, 3)) + QLatin1Char('%'));
    stats_[2]->setFullText(formatMoney(statAt(data, 1)));
    stats_[3]->setFullText(formatMoney(statAt(data, 2)));
    // Moves the tab bar only when the state's index differs, which avoids needless change signals.
    // The view is set regardless.
    if (tabs_->currentIndex() != f.tabIndex)
        tabs_->setCurrentIndex(f.tabIndex);
    tabViews_->setCurrentIndex(f.tabIndex);
    refreshCodes();
    refreshRecords();
}

void InvitePage::refreshCodes()
{
    const l10n::LocalizedMessages m;
    const InvitePageFields& f = state_->fields();
    const std::vector<account::InviteCode> codes = f.inviteData ? f.inviteData->codes : std::vector<account::InviteCode>{};
    codesTitle_->setFullText(countTitle(&l10n::LocalizedMessages::inviteCodeList, codes.size()));
    // The create button exists only while the count is below maxInviteCodes. It is built on first
    // need and then reused, so repeated refreshes do not add a second one.
    if (codes.size() < maxInviteCodes) {
        if (!create_) {
            ButtonStyle small = ButtonStyle::filled().compact();
            small.height = 30;
            small.horizontalPadding = widgets::spacing::m;
            small.iconSize = 16;
            create_ = new Button(m.createInviteCode(), small);
            create_->setIconCode(inviteIcon::add);
            connect(create_, &QAbstractButton::clicked, state_,
                    [this] { base::detach(state_->addInviteCode(), "create invite code"); });
            codesHeaderRow_->addWidget(create_);
        }
        create_->setEnabled(!f.isLoadingInvite);
    } else if (create_) {
        delete create_;
        // Cleared so that a later drop below the limit builds a new button, and so that
        // createButton() returns null meanwhile.
        create_ = nullptr;
    }
    codesBody_->setCurrentIndex(codes.empty() ? 0 : 1);
    // Equal codes keep their cards, so a refresh for some other field does not rebuild the list.
    // The title, button and page were already updated above.
    if (codes == shownCodes_)
        return;
    shownCodes_ = codes;
    // Deleting a widget also takes it out of its layout, so only the stretch remains and the new
    // cards can be inserted from position 0.
    for (QWidget* card : codeCards_)
        delete card;
    codeCards_.clear();
    int at = 0;
    for (const account::InviteCode& code : codes) {
        auto* card = new CodeCard(code, state_, codesList_);
        card->setObjectName(QStringLiteral("inviteCode%1").arg(code.id));
        codesLayout_->insertWidget(at++, card);
        codeCards_.push_back(card);
    }
}

void InvitePage::refreshRecords()
{
    const InvitePageFields& f = state_->fields();
    // Uses the same precedence as the page: loading, then error, then data. A response that
    // arrived with no records counts as empty, just like no response.
    if (f.isLoadingCommission)
        recordsView_ = RecordsView::loading;
    else if (f.commissionError)
        recordsView_ = RecordsView::error;
    else if (!f.commissionData || f.commissionData->data.empty())
        recordsView_ = RecordsView::empty;
    else
        recordsView_ = RecordsView::list;
    recordsBody_->setCurrentIndex(static_cast<int>(recordsView_));
    recordsError_->setFullText(f.commissionError.value_or(QString()));
    const std::vector<account::CommissionRecord> records
        = f.commissionData ? f.commissionData->data : std::vector<account::CommissionRecord>{};
    recordsTitle_->setFullText(countTitle(&l10n::LocalizedMessages::commissionRecords, records.size()));
    // Runs in every view, so the list is emptied when there is no data instead of keeping old rows
    // behind another page.
    records_->setRecords(records);
}

widgets::Button* InvitePage::createButton() const
{
    return create_;
}

QString InvitePage::balanceText() const
{
    // The full text is returned, not what is drawn, so shortening on screen does not affect it;
    // the other text getters do the same.
    return balance_->fullText();
}

QString InvitePage::commissionBalanceText() const
{
    return commissionBalance_->fullText();
}

QStringList InvitePage::statTexts() const
{
    QStringList texts;
    for (InviteText* t : stats_)
        texts << t->fullText();
    return texts;
}

QString InvitePage::errorText() const
{
    return error_->fullText();
}

std::vector<QWidget*> InvitePage::codeCards() const
{
    // The vector is a copy but the cards are not: the pointers hold only until refreshCodes() next
    // rebuilds the list.
    return codeCards_;
}

}  // namespace corvanta::commerce
