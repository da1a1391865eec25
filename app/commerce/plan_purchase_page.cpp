/*
 * Draws the purchase page of one plan: a scrolling column with the plan card, period tiles, coupon
 * entry and payment summary, over a fixed buy bar. Taps and typing go to the page state, whose
 * changed signal runs rebuild, and that derives the tiles, notice, banner, summary and button
 * states afresh. The variable parts sit in hosts created once and refilled by each rebuild. Two
 * zero-delay calls do the deferred work: one loads a missing subscription, the other picks a
 * default period once there are options. The destructor cancels both.
 */
#include "commerce/plan_purchase_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "base/coro.h"
#include "commerce/money.h"
#include "commerce/themed_box.h"
#include "commerce/themed_text.h"
#include "l10n/localized_messages.h"
#include "storage/account_state.h"
#include "widgets/app_card.h"
#include "widgets/button.h"
#include "widgets/icons.h"
#include "widgets/progress.h"
#include "widgets/text_field.h"
#include "widgets/theme.h"

namespace corvanta::commerce {

using namespace std::chrono_literals;
using widgets::ColorScheme;
using widgets::TextStyle;
using widgets::TextTheme;
using widgets::Theme;

namespace {

constexpr widgets::IconCode noticeIcon = 0xE33D, couponIcon = 0xE39C;
constexpr int bottomPadding = 16;  // the desktop window has no bottom inset

using ColorFn = std::function<QColor(const Theme&)>;

using Text = ThemedText;
using Box = ThemedBox;

using Icon = ThemedIcon;

// The bar under the scrolling content: the theme's surface with a soft
// shadow cast upwards.
class BuyBar : public QWidget {
public:
    // Counted in the bar's own height, so the layout's top margin has to include it or the button
    // would sit in the shadow.
    static constexpr int shadowHeight = 8;
    explicit BuyBar(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Theme& theme = Theme::of(this);
        QPainter p(this);
        const bool dark = theme.dark();
        // The strip runs from transparent at the top to black at the surface's edge, with an alpha
        // of 0.05, or 0.3 in a dark theme. The surface is filled below it, from y = 8 down.
        QLinearGradient shade(0, 0, 0, shadowHeight);
        shade.setColorAt(0, QColor(0, 0, 0, 0));
        shade.setColorAt(1, widgets::withAlpha(Qt::black, dark ? 0.3 : 0.05));
        p.fillRect(QRectF(0, 0, width(), shadowHeight), shade);
        p.fillRect(QRectF(0, shadowHeight, width(), height() - shadowHeight), theme.colors.surface);
    }
};

// The label takes the spare width, which pushes the value to the right edge. The returned layout
// has no parent yet; the caller must add it to one.
QHBoxLayout* priceRow(QWidget* label, QWidget* value)
{
    auto* r = new QHBoxLayout;
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(widgets::spacing::s);
    r->addWidget(label, 1);
    r->addWidget(value, 0, Qt::AlignRight | Qt::AlignVCenter);
    return r;
}

// One row of the payment summary.
QHBoxLayout* buildPriceRow(QWidget* parent, const l10n::Text& label, const l10n::Text& value, bool valueBold,
                           bool strikethrough = false, bool emphasis = false, ColorFn color = {})
{
    // An emphasised row is bold on both sides and ignores valueBold and strikethrough. Its value
    // gets a fixed object name, so a summary should hold one such row. An empty colour function
    // falls back to onSurface in both branches.
    if (emphasis) {
        auto* l = new Text(label, &TextTheme::titleMedium, roleColor(&ColorScheme::onSurface), true, parent);
        auto* v = new Text(value, &TextTheme::titleMedium, color ? color : roleColor(&ColorScheme::onSurface), true,
                           parent);
        v->setObjectName(QStringLiteral("amountToPay"));
        return priceRow(l, v);
    }
    auto* l = new Text(label, &TextTheme::bodyMedium, roleColor(&ColorScheme::onSurface), false, parent);
    auto* v = new Text(value, &TextTheme::bodyMedium, color ? color : roleColor(&ColorScheme::onSurface), valueBold,
                       parent);
    if (strikethrough)
        v->struck();
    return priceRow(l, v);
}

Text* heading(const l10n::Text& text, QWidget* parent)
{
    return new Text(text, &TextTheme::titleMedium, roleColor(&ColorScheme::onSurface), true, parent);
}

// The plan card: the name over the traffic and device allowances.
QWidget* purchasePlanCard(const account::PurchasePlan& p, QWidget* parent)
{
    const l10n::LocalizedMessages m;
    auto* card = new Box(roleColor(&ColorScheme::primaryContainer), 16, parent);
    card->setObjectName(QStringLiteral("planCard"));
    auto* cl = new QVBoxLayout(card);
    cl->setContentsMargins(20, 16, 20, 16);
    cl->setSpacing(0);
    auto* name = new Text(p.name, &TextTheme::titleLarge, roleColor(&ColorScheme::onPrimaryContainer), true, card);
    name->wrapped();
    cl->addWidget(name);
    cl->addSpacing(8);
    // The lambda captures copies of the limits, not the plan, because the text may be composed
    // again after this function has returned. With a traffic of 100 and a limit of 3 devices the
    // numbers read 100GB and 3; without a limit a phrase from the messages takes the place of the
    // 3.
    const l10n::Text allowanceText = l10n::Text::composed([m, deviceLimit = p.deviceLimit, traffic = p.transferEnable] {
        const QString devices = deviceLimit ? QString::number(*deviceLimit) : m.subjectToPackageDescription();
        return m.traffic() + QLatin1Char(':') + QString::number(traffic) + QStringLiteral("GB  |  ") + m.device()
            + QLatin1Char(':') + devices;
    });
    auto* allowance = new Text(allowanceText, &TextTheme::bodyMedium, roleColor(&ColorScheme::onPrimaryContainer, 0.9),
                               false, card);
    allowance->setObjectName(QStringLiteral("allowance"));
    allowance->wrapped();
    cl->addWidget(allowance);
    return card;
}

}  // namespace

PlanPurchasePage::PlanPurchasePage(account::PurchasePlan plan, std::optional<bool> resetPackageOffered,
                                   PlanPurchaseServices services, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("planPurchasePage"));
    // Must come before the builders: the plan card reads the plan from the state, since the
    // argument has been moved away, and connectState and rebuild use the state as well.
    state_ = new PlanPurchasePageState(std::move(plan), resetPackageOffered, std::move(services), this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildScrollingContent(), 1);
    outer->addWidget(buildBuyBar());
    // The connections need the field and buttons built above, and the first rebuild then fills the
    // still empty hosts.
    connectState();
    rebuild();

    // After the first frame: fetch the subscription when none is held yet.
    QPointer<PlanPurchasePage> self(this);
    // With no delay the call still waits for the event loop, so the constructor has finished by
    // the time loading can change the state.
    firstFrame_ = base::scheduler().singleShot(0ms, [self] {
        if (self)
            base::detach(self->state_->loadSubscribeInfoIfMissing(), "subscription for the purchase page");
    });
}

QScrollArea* PlanPurchasePage::buildScrollingContent()
{
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setAttribute(Qt::WA_TranslucentBackground);
    scroll_->viewport()->setAutoFillBackground(false);
    // Created without a parent; setWidget below hands it to the scroll area, which then owns it.
    auto* column = new QWidget;
    auto* l = new QVBoxLayout(column);
    l->setContentsMargins(16, 16, 16, 0);
    l->setSpacing(0);
    l->addWidget(purchasePlanCard(state_->plan(), column));
    addPeriodSection(l, column);
    addCouponSection(l, column);
    l->addSpacing(12);
    summaryHost_ = new QVBoxLayout;
    summaryHost_->setContentsMargins(0, 0, 0, 0);
    l->addLayout(summaryHost_);
    l->addSpacing(bottomPadding);
    // Takes up the spare height in a tall window, so the sections keep their natural height and
    // stay at the top.
    l->addStretch();
    scroll_->setWidget(column);
    // setWidget fills the column with the window colour: the page's surface shows through instead.
    column->setAutoFillBackground(false);
    return scroll_;
}

void PlanPurchasePage::addPeriodSection(QVBoxLayout* l, QWidget* column)
{
    const l10n::LocalizedMessages m;
    l->addSpacing(12);
    l->addWidget(heading(m.selectPricePeriod(), column));
    l->addSpacing(12);
    // The grid has a widget of its own so that it can be hidden as a whole when there are no
    // options.
    gridHost_ = new QWidget(column);
    grid_ = new QGridLayout(gridHost_);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(6);
    l->addWidget(gridHost_);
    // An empty host takes no height. The gap above a notice therefore belongs to the notice
    // widget, not to this layout, and comes and goes with it; the banner host below works the same
    // way.
    noticeHost_ = new QVBoxLayout;
    noticeHost_->setContentsMargins(0, 0, 0, 0);
    l->addLayout(noticeHost_);
}

void PlanPurchasePage::addCouponSection(QVBoxLayout* l, QWidget* column)
{
    const l10n::LocalizedMessages m;
    l->addSpacing(12);
    l->addWidget(heading(m.useCoupon(), column));
    l->addSpacing(12);
    auto* couponRow = new QHBoxLayout;
    couponRow->setContentsMargins(0, 0, 0, 0);
    couponRow->setSpacing(12);
    widgets::TextFieldStyle fieldStyle;
    fieldStyle.fieldHeight = 52;  // the outline 48 high, under 4 kept for the floating label
    fieldStyle.horizontalPadding = 12;
    fieldStyle.radius = 8;
    couponField_ = new widgets::TextField(column, fieldStyle);
    couponField_->setObjectName(QStringLiteral("couponField"));
    couponField_->setHint(m.couponCodeInput());
    couponRow->addWidget(couponField_, 1, Qt::AlignTop);
    widgets::ButtonStyle checkStyle = widgets::ButtonStyle::filled();
    checkStyle.height = 48;
    checkStyle.radius = 8;
    check_ = new widgets::Button(m.check(), checkStyle, column);
    check_->setObjectName(QStringLiteral("checkCouponButton"));
    // Level with the field's outline.
    auto* checkColumn = new QVBoxLayout;
    // The margin of 4 and the button's 48 add up to the field's height of 52.
    checkColumn->setContentsMargins(0, 4, 0, 0);
    checkColumn->addWidget(check_);
    checkColumn->addStretch();
    couponRow->addLayout(checkColumn);
    l->addLayout(couponRow);
    bannerHost_ = new QVBoxLayout;
    bannerHost_->setContentsMargins(0, 0, 0, 0);
    l->addLayout(bannerHost_);
}

QWidget* PlanPurchasePage::buildBuyBar()
{
    const l10n::LocalizedMessages m;
    auto* bar = new BuyBar(this);
    bar->setObjectName(QStringLiteral("buyBar"));
    auto* bl = new QVBoxLayout(bar);
    // The shadow's 8 and a padding of 8 put the button 16 below the bar's top, which is 8 below
    // the visible surface. With the button's 50 and the bottom padding of 16 the bar comes to 82.
    bl->setContentsMargins(16, BuyBar::shadowHeight + 8, 16, bottomPadding);
    widgets::ButtonStyle buyStyle = widgets::ButtonStyle::filled();
    buyStyle.height = 50;
    buyStyle.radius = 8;
    buyStyle.label = TextStyle{16, 24, QFont::Bold};
    buy_ = new widgets::Button(m.buyNow(), buyStyle, bar);
    buy_->setObjectName(QStringLiteral("buyButton"));
    buy_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bl->addWidget(buy_);
    return bar;
}

void PlanPurchasePage::connectState()
{
    // The handlers keep a guarded copy rather than reading the page's field. Both clicks start
    // detached coroutines and return at once; the busy look of the buttons comes from the state's
    // flags when rebuild reads them.
    QPointer<PlanPurchasePageState> state = state_;
    connect(couponField_, &widgets::TextField::textChanged, state_, &PlanPurchasePageState::setCouponText);
    connect(check_, &QAbstractButton::clicked, state_, [state] {
        if (state)
            base::detach(state->applyCouponCode(), "coupon check");
    });
    connect(buy_, &QAbstractButton::clicked, state_, [state] {
        if (state)
            base::detach(state->createOrder(), "order creation");
    });
    connect(state_, &PlanPurchasePageState::changed, this, &PlanPurchasePage::rebuild);
    // The container is optional: without one the page still works from the state's own signal, but
    // does not follow subscription changes.
    if (base::rx::Container* c = state_->services().container) {
        c->bind(
            this, storage::subscribeInfoProvider,
            [this](const std::shared_ptr<const account::SubscribeInfo>&) {
                // Goes before rebuild, which draws the tiles, notice and summary from the
                // selection.
                state_->syncSelection();
                rebuild();
            },
            false);
    }
}

PlanPurchasePage::~PlanPurchasePage()
{
    afterFrame_.cancel();
    firstFrame_.cancel();
}

// The column count follows the top-level window, not the page, so other content beside the page
// counts as well. Before the page is placed in its final window this may give another width;
// resizeEvent then corrects the count.
int PlanPurchasePage::windowWidth() const
{
    return window() ? window()->width() : width();
}

// The tiles come in the order of the options, because rebuildGrid adds them in that order. The
// grid keeps its items; itemAt only looks at them.
QList<QWidget*> PlanPurchasePage::periodTiles() const
{
    QList<QWidget*> out;
    for (int i = 0; i < grid_->count(); ++i) {
        if (QWidget* w = grid_->itemAt(i)->widget())
            out << w;
    }
    return out;
}

void PlanPurchasePage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // columns_ holds the count used by the last rebuildGrid. Resizes that leave it unchanged are
    // handled by the layouts alone and spare the tiles a rebuild.
    if (columnsForWidth(windowWidth()) != columns_)
        rebuild();
}

// Swaps the single widget of a host. The old one is hidden at once, so it takes no room in the
// layout while it waits for deletion. A null next leaves the slot empty; otherwise the layout
// gives the new widget its parent.
void PlanPurchasePage::replace(QPointer<QWidget>& slot, QWidget* next, QVBoxLayout* host)
{
    if (slot) {
        slot->hide();
        slot->deleteLater();
    }
    slot = next;
    if (next) {
        host->addWidget(next);
        // Shown now, not on the layout's queued show: a layout pass without
        // it would shorten the page and pull the scroll position up.
        next->show();
    }
}

// Runs after each change of the state, so its steps must bear repetition: hosts are emptied before
// they are filled, and the buttons are set from flags rather than toggled.
void PlanPurchasePage::rebuild()
{
    const PlanPurchasePageState& s = *state_;
    const std::vector<PeriodOption> options = s.periodOptions();
    rebuildGrid(options);

    // The notice, with its gap of 16 above.
    std::optional<PeriodNotice> notice;
    if (s.selectedPeriod) {
        // The configuration is null when no service supplies it. It stays in a local because the
        // notice builder gets the bare pointer and needs the object alive for the call.
        const auto config = s.services().clientConfig ? s.services().clientConfig() : nullptr;
        notice = buildPeriodNotice(s.selectedPeriod->type, config.get());
    }
    replace(notice_, notice ? buildNotice(*notice) : nullptr, noticeHost_);

    // Writes only a text that differs, so a rebuild for another reason does not disturb the field
    // while the user types in it.
    if (couponField_->text() != s.couponController)
        couponField_->setText(s.couponController);
    couponField_->setError(s.couponError);
    check_->setBusy(s.isCheckingCoupon);
    check_->setEnabled(!s.isCheckingCoupon);
    replace(banner_, s.coupon ? buildCouponBanner(*s.coupon) : nullptr, bannerHost_);
    replace(summary_, s.selectedPeriod ? buildSummary(*s.selectedPeriod) : nullptr, summaryHost_);
    // The card's own gap of 12 below it.
    summaryHost_->setContentsMargins(0, 0, 0, s.selectedPeriod ? 12 : 0);

    buy_->setBusy(s.isCreatingOrder);
    // Disabled without a selection, and while an order is being created, so that a second click
    // cannot start another one.
    buy_->setEnabled(s.selectedPeriod.has_value() && !s.isCreatingOrder);

    // The default choice, once after this frame.
    if (!s.selectedPeriod && !options.empty() && !defaultScheduled_) {
        // Choosing at once would change the state in the middle of this rebuild, so the choice
        // waits for the event loop. The flag keeps rebuilds that run before then from scheduling
        // it again.
        defaultScheduled_ = true;
        QPointer<PlanPurchasePage> self(this);
        afterFrame_ = base::scheduler().singleShot(0ms, [self] {
            if (!self)
                return;
            // Cleared before the choice, so that a rebuild which later finds no selection can
            // schedule a new one.
            self->defaultScheduled_ = false;
            self->state_->selectDefaultPeriod();
        });
    }
}

void PlanPurchasePage::rebuildGrid(const std::vector<PeriodOption>& options)
{
    // takeAt hands over the layout item but not its widget, so both are disposed of here. The tile
    // goes through deleteLater because its own tap may have led here through the state, with its
    // handler still on the stack.
    while (QLayoutItem* item = grid_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const int width = windowWidth();
    columns_ = columnsForWidth(width);
    const int tileHeight = width > 600 ? 75 : 70;
    // A grid layout remembers the stretch of a column after its tiles are gone. Going from three
    // columns to two without resetting the third would leave an empty strip on the right.
    for (int c = 0; c < 3; ++c)
        grid_->setColumnStretch(c, c < columns_ ? 1 : 0);
    // Options are matched by type. With nothing selected the empty optional equals no type, so no
    // tile is marked.
    const std::optional<QString> selected =
        state_->selectedPeriod ? std::optional<QString>(state_->selectedPeriod->type) : std::nullopt;
    for (int i = 0; i < int(options.size()); ++i) {
        QWidget* tile = buildPeriodOption(options[i], selected == options[i].type, gridHost_);
        tile->setFixedHeight(tileHeight);
        // Fills row by row: with two columns the option at index 3 goes to row 1, column 1.
        grid_->addWidget(tile, i / columns_, i % columns_);
        tile->show();
    }
    gridHost_->setVisible(!options.empty());
}

QWidget* PlanPurchasePage::buildPeriodOption(const PeriodOption& option, bool selected, QWidget* parent)
{
    const l10n::LocalizedMessages m;
    // An unset flag counts as not loading.
    const bool loading = option.isLoading == true;
    auto* tile = new Box(
        selected ? roleColor(&ColorScheme::primaryContainer, 0.6) : roleColor(&ColorScheme::surfaceContainerLow), 12,
        parent, selected ? roleColor(&ColorScheme::primary) : roleColor(&ColorScheme::outline, 0.3), selected ? 2 : 1);
    tile->setObjectName(QStringLiteral("periodTile"));
    tile->setProperty("periodType", option.type);
    tile->setProperty("selected", selected);
    // A tile still being checked gets no tap handler and cannot be selected. The handler keeps its
    // own copy of the option, because the list it came from is local to rebuild.
    if (!loading) {
        QPointer<PlanPurchasePageState> state = state_;
        tile->setOnTap([state, option] {
            if (state)
                state->selectPeriod(option);
        });
    }
    auto* r = new QHBoxLayout(tile);
    r->setContentsMargins(12, 8, 12, 8);
    r->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addStretch();
    // An ordinary option shows its own period name; a reset option shows that eligibility is being
    // checked until the answer is in.
    const l10n::Text title = !option.isReset() ? option.period : loading ? m.checkingEligibility() : m.resetTraffic();
    auto* t = new Text(title, &TextTheme::titleSmall,
                       roleColor(selected ? &ColorScheme::primary : &ColorScheme::onSurface), true, tile);
    t->setObjectName(QStringLiteral("periodTitle"));
    t->elided();
    texts->addWidget(t);
    auto* second = new Text(periodSecondLine(option), &TextTheme::bodySmall, roleColor(&ColorScheme::onSurface, 0.6),
                            false, tile);
    second->setObjectName(QStringLiteral("periodSecondLine"));
    second->elided();
    texts->addWidget(second);
    texts->addStretch();
    r->addLayout(texts, 1);

    auto* prices = new QVBoxLayout;
    prices->setSpacing(0);
    prices->addStretch();
    // The ring and its text take the place of the price, which is not shown before the check ends.
    if (loading) {
        auto* busy = new QHBoxLayout;
        busy->setSpacing(4);
        widgets::CircularProgressStyle ring = widgets::CircularProgressStyle::small();
        ring.diameter = 14;
        busy->addWidget(new widgets::CircularProgress(ring, tile));
        auto* checking = new Text(QStringLiteral("验证中..."), &TextTheme::bodySmall,
                                  roleColor(&ColorScheme::onSurface, 0.6), false, tile);
        checking->setObjectName(QStringLiteral("periodChecking"));
        busy->addWidget(checking);
        prices->addLayout(busy);
    } else {
        // The old price is struck through below the new one only if the coupon changes it: 1000
        // reduced to 800 shows both, while a coupon that leaves 1000 as it is shows a single
        // price.
        const std::int64_t shown = state_->discountedPrice(option.price);
        const bool discounted = state_->coupon && shown != option.price;
        auto* price =
            new Text(formatMoney(shown), &TextTheme::titleMedium, roleColor(&ColorScheme::primary), true, tile);
        price->setObjectName(QStringLiteral("periodPrice"));
        price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        prices->addWidget(price, 0, Qt::AlignRight);
        if (discounted) {
            auto* was = new Text(formatMoney(option.price), &TextTheme::bodySmall,
                                 roleColor(&ColorScheme::onSurface, 0.5), false, tile);
            was->struck();
            was->setObjectName(QStringLiteral("periodOriginalPrice"));
            prices->addWidget(was, 0, Qt::AlignRight);
        }
    }
    prices->addStretch();
    r->addLayout(prices);
    return tile;
}

QWidget* PlanPurchasePage::buildNotice(const PeriodNotice& notice)
{
    // The wrapper carries the gap of 16 above the box. It has no parent here; replace puts it into
    // the host, which gives it one.
    auto* wrap = new QWidget;
    auto* wl = new QVBoxLayout(wrap);
    wl->setContentsMargins(0, 16, 0, 0);
    // A pointer to the colour role, not a colour, so one choice sets the box's fill, its border
    // and the icon together.
    QColor ColorScheme::*colour = notice.secondary ? &ColorScheme::secondary : &ColorScheme::primary;
    auto* box = new Box(roleColor(colour, 0.15, 0.08), 12, wrap, roleColor(colour, 0.3, 0.2));
    box->setObjectName(QStringLiteral("periodNotice"));
    auto* r = new QHBoxLayout(box);
    r->setContentsMargins(12, 12, 12, 12);
    r->setSpacing(8);
    r->addWidget(new Icon(noticeIcon, 20, roleColor(colour), box), 0, Qt::AlignTop);
    auto* text = new Text(notice.text, &TextTheme::bodySmall, roleColor(&ColorScheme::onSurface, 0.85), false, box);
    text->setObjectName(QStringLiteral("noticeText"));
    text->wrapped();
    r->addWidget(text, 1);
    wl->addWidget(box);
    return wrap;
}

QWidget* PlanPurchasePage::buildCouponBanner(const account::Coupon& coupon)
{
    const l10n::LocalizedMessages m;
    auto* wrap = new QWidget;
    auto* wl = new QVBoxLayout(wrap);
    wl->setContentsMargins(0, 16, 0, 0);
    auto* box = new Box(roleColor(&ColorScheme::primaryContainer, 0.3, 0.5), 8, wrap,
                        roleColor(&ColorScheme::primary, 0.3, 0.4));
    box->setObjectName(QStringLiteral("couponBanner"));
    auto* r = new QHBoxLayout(box);
    r->setContentsMargins(12, 12, 12, 12);
    r->setSpacing(12);
    r->addWidget(new Icon(couponIcon, 24, roleColor(&ColorScheme::primary), box), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(
        new Text(coupon.name, &TextTheme::titleSmall, roleColor(&ColorScheme::onSurfaceVariant), true, box));
    // The discount text is worked out once and captured, while the word before it is fetched again
    // whenever the text is composed.
    auto* badge = new Text(l10n::Text::composed([m, discount = couponDiscountText(coupon)] {
                               return m.sale() + QLatin1Char(':') + discount;
                           }),
                           &TextTheme::bodyMedium, roleColor(&ColorScheme::primary), false, box);
    badge->setObjectName(QStringLiteral("couponBadge"));
    texts->addWidget(badge);
    r->addLayout(texts, 1);
    wl->addWidget(box);
    return wrap;
}

QWidget* PlanPurchasePage::buildSummary(const PeriodOption& option)
{
    const l10n::LocalizedMessages m;
    const bool dark = Theme::of(this).dark();
    widgets::AppCardStyle style;
    style.depth = dark ? 1 : 2;
    style.padding = 16;
    auto* card = new widgets::AppCard(widgets::CommonCardType::plain, nullptr, false, style);
    card->setObjectName(QStringLiteral("paymentSummary"));
    // The texts are created as children of the card's surface, the widget its content layout
    // fills, while the rows themselves go into that layout.
    QWidget* surface = card->surface();
    QBoxLayout* l = card->contentLayout();
    l->setSpacing(0);
    l->addWidget(heading(m.paymentTotal(), surface));
    l->addSpacing(12);
    // "Label:" in each new language.
    using Label = l10n::Text (l10n::LocalizedMessages::*)() const;
    // Takes a pointer to a message function instead of its result, so the word can be looked up
    // anew at each composition.
    const auto colon = [m](Label label) {
        return l10n::Text::composed([m, label] { return (m.*label)() + QLatin1Char(':'); });
    };
    // The selection is kept in the state, perhaps since before a language change.
    l->addLayout(
        buildPriceRow(surface, colon(&l10n::LocalizedMessages::packagePeriod), option.period.current(), true));
    l->addSpacing(8);
    const bool withCoupon = state_->coupon.has_value();
    // The same calculation as on the period tiles, so the tile and the summary agree on the price.
    const std::int64_t finalPrice = state_->discountedPrice(option.price);
    // With a coupon the original price is struck through, paler and not bold, and two rows follow.
    // A price of 1000 reduced to 800 gives 1000 struck, the discount, 800, and 800 to pay; without
    // a coupon it gives a bold 1000 and 1000 to pay.
    l->addLayout(buildPriceRow(surface, colon(&l10n::LocalizedMessages::originalPrice), formatPrice(option.price),
                               !withCoupon, withCoupon, false,
                               withCoupon ? roleColor(&ColorScheme::onSurface, 0.7) : ColorFn{}));
    if (withCoupon) {
        l->addSpacing(8);
        l->addLayout(buildPriceRow(surface, colon(&l10n::LocalizedMessages::sale), couponDiscountText(*state_->coupon),
                                   true, false, false, roleColor(&ColorScheme::error)));
        l->addSpacing(8);
        l->addLayout(buildPriceRow(surface, colon(&l10n::LocalizedMessages::saleBack), formatPrice(finalPrice), true,
                                   false, false, roleColor(&ColorScheme::primary)));
    }
    auto* divider = new Box({}, 0, surface);
    divider->setFixedHeight(24);
    auto* line = new Box(roleColor(&ColorScheme::outlineVariant), 0, divider);
    auto* dl = new QVBoxLayout(divider);
    // Margins of 11 and 12 around a line of 1 fill the divider's fixed height of 24 exactly;
    // changing one means changing the others.
    dl->setContentsMargins(0, 11, 0, 12);
    line->setFixedHeight(1);
    dl->addWidget(line);
    l->addWidget(divider);
    // Present with or without a coupon; without one the amount is expected from the same
    // discountedPrice call as above.
    l->addLayout(buildPriceRow(surface, colon(&l10n::LocalizedMessages::amountToPay), formatPrice(finalPrice), true,
                               false, true, roleColor(&ColorScheme::primary)));
    return card;
}

}  // namespace corvanta::commerce
