/*
 * Shows the account's subscription as one of four views (offline, loading, error or account) and
 * builds the view anew whenever the state object signals a change. The state object holds the data
 * and runs the actions, while the hooks made here let it show snack bars and the progress dialog
 * and move to other pages. Clicks go to the state, and its change signal leads back to the
 * rebuild. Pointers to a view's parts last until the next rebuild, whereas the state and the press
 * animation live as long as the card.
 */
#include "views/home/subscription_card.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "account/account_texts.h"
#include "account/panel_host_resolver.h"
#include "base/coro.h"
#include "l10n/localized_messages.h"
#include "views/home/subscription_card_parts.h"
#include "views/home/subscription_offline_banner.h"
#include "views/home/subscription_plan_opener.h"
#include "widgets/animation_controller.h"
#include "widgets/bottom_sheet.h"
#include "widgets/dialog_route.h"
#include "widgets/icon_button.h"
#include "widgets/navigator.h"
#include "widgets/progress.h"
#include "window/navigation_shell.h"

namespace corvanta::views {

namespace {

using namespace std::chrono_literals;
using widgets::ColorScheme;
using widgets::Theme;
using widgets::withAlpha;

constexpr int statusHeight = 120;
constexpr auto pressDuration = 150ms;
constexpr double pressedScale = 0.95;

constexpr core::IconCode errorIcon = 0xE238;
constexpr core::IconCode personIcon = 0xE491;
constexpr core::IconCode shownIcon = 0xE6BD;
constexpr core::IconCode maskedIcon = 0xE6BE;
constexpr core::IconCode planIcon = 0xE699;
constexpr core::IconCode dateIcon = 0xE23E;
constexpr core::IconCode trafficIcon = 0xE1B5;
constexpr core::IconCode resetIcon = 0xE556;

// The warning orange of the traffic figures.
const QColor trafficOrange(0xFB, 0x8C, 0x00);

// The card's accents: the error set while expiring or expired, else the primary set.
struct Accent {
    ThemeColor color, container, onContainer;
};

// Yields functions of the theme, not fixed colours, so the choice made here is warning or not and
// the colour itself comes from the theme passed in later. Each container colour falls back by
// itself when the theme leaves it invalid: with no errorContainer set, a warning button is filled
// with the plain error colour.
Accent accentFor(bool warns)
{
    if (warns) {
        return {role(&ColorScheme::error),
                [](const Theme& t) { return t.colors.errorContainer.isValid() ? t.colors.errorContainer : t.colors.error; },
                [](const Theme& t) {
                    return t.colors.onErrorContainer.isValid() ? t.colors.onErrorContainer : t.colors.onError;
                }};
    }
    return {role(&ColorScheme::primary),
            [](const Theme& t) {
                return t.colors.primaryContainer.isValid() ? t.colors.primaryContainer : t.colors.primary;
            },
            [](const Theme& t) {
                return t.colors.onPrimaryContainer.isValid() ? t.colors.onPrimaryContainer : t.colors.onPrimary;
            }};
}

// Captures the colour function by value because the result outlives this call. The opacity is
// picked when the colour is asked for, 0.15 on a dark theme and 0.1 on a light one, so the tint
// suits whichever theme is passed.
ThemeColor tintOf(ThemeColor color)
{
    return [color](const Theme& t) { return withAlpha(color(t), t.dark() ? 0.15 : 0.1); };
}

ThemeColor trafficColor(TrafficLevel level)
{
    // Has no default label, so a compiler with switch warnings on points here when a level is
    // added. The normal level leaves the switch and takes the primary colour.
    switch (level) {
    case TrafficLevel::critical:
        return role(&ColorScheme::error);
    case TrafficLevel::warning:
        return fixedColor(trafficOrange);
    case TrafficLevel::normal:
        break;
    }
    return role(&ColorScheme::primary);
}

core::IconCode actionIcon(SubscriptionAction action)
{
    switch (action) {
    case SubscriptionAction::buyPlan:
        return 0xE59C;  // shopping cart
    case SubscriptionAction::buyResetPackage:
        return 0xE59C;  // shopping cart
    case SubscriptionAction::alreadyExpired:
    case SubscriptionAction::todayExpired:
        return 0xF02A1;  // warning
    // Both leave the switch for the renew icon, as would any value not listed.
    case SubscriptionAction::remainingDays:
    case SubscriptionAction::renewPlan:
        break;
    }
    return 0xE0C1;  // renew
}

// A label on the left, its value on the right.
QHBoxLayout* labelledRow(core::IconCode icon, const l10n::Text& label, CardText* value)
{
    // Made without a parent: the caller's addLayout takes ownership of the row, and its widgets
    // then become children of the frame.
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(new IconBadge(icon, 12, 0, role(&ColorScheme::onSurfaceVariant, 0.7), fixedColor(Qt::transparent)),
                   0, Qt::AlignVCenter);
    // The label takes the spare width and the value gets none, which pushes the value to the right
    // edge.
    row->addWidget(new CardText(label, 12, QFont::Medium, role(&ColorScheme::onSurfaceVariant)), 1);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(value, 0);
    return row;
}

}  // namespace

// The hooks can be called after the card is gone, for instance from an action still running, so
// they hold it through a guarded pointer and test it on each call. The container is a raw pointer
// tested for null only, so it must outlive the hooks.
SubscriptionCardHooks SubscriptionCard::hooksFor(QWidget* context, base::rx::Container* container)
{
    QPointer<QWidget> at(context);
    SubscriptionCardHooks hooks;
    hooks.showSnackBar = [at](const QString& text, std::chrono::milliseconds duration) {
        if (at)
            widgets::showSnackBar(at, text, duration);
    };
    hooks.showPlanInfoProgress = [at]() -> std::function<void()> {
        // With the card gone the result is an empty function, which throws if called, so a caller
        // has to test it first.
        if (!at)
            return {};
        // The dialog's content is made inside the builder, but the closer returned below needs it
        // too; both share this box. The guarded pointer in it turns null once the content is
        // destroyed, so closing after the dialog has gone does nothing.
        auto dialog = std::make_shared<QPointer<QWidget>>();
        base::detach(widgets::showAnimatedDialog<int>(
                         at,
                         [dialog] {
                             auto* content = new PlanInfoProgress;
                             *dialog = content;
                             return content;
                         },
                         false),
                     "plan info progress");
        return [dialog] {
            if (*dialog) {
                // The route is looked up from the dialog's own content rather than taken from the
                // top of a navigator, so the closer aims at this dialog.
                if (widgets::Route* route = widgets::Route::of(*dialog))
                    route->close();
            }
        };
    };
    hooks.openPlanPage = [at, container](const account::PurchasePlan& plan, bool resetPackage) {
        if (at)
            planPageOpener()(PlanPageRequest{at, container, plan, resetPackage});
    };
    hooks.switchToPlans = [container] {
        if (container)
            window::switchToPage(*container, core::PageLabel::plans);
    };
    hooks.openLogin = [at] {
        // Without the card the application's root navigator is used, so the login page can still
        // be reached after the card was destroyed. Nothing is pushed where no "/login" route is
        // known.
        widgets::Navigator* nav = at ? widgets::Navigator::rootOf(at) : widgets::Navigator::root();
        if (nav && nav->routeNamed(QStringLiteral("/login")))
            base::detach(nav->pushNamedAndRemoveUntil(QStringLiteral("/login")), "login");
    };
    return hooks;
}

// The state, the animation and the layout are children of the card and are deleted with it.
// Passing this to hooksFor here is allowed because the QWidget base is already built and the hooks
// merely store the pointer.
SubscriptionCard::SubscriptionCard(SubscriptionCardEnvironment environment, QWidget* parent)
    : QWidget(parent),
      state_(new SubscriptionCardState(environment, hooksFor(this, environment.container), this)),
      press_(new widgets::AnimationController(pressDuration, this)),
      layout_(new QVBoxLayout(this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The order matters: the signal is connected and a first view drawn before start(), so a
    // change signalled during start() is not lost and finds a view to replace.
    connect(state_, &SubscriptionCardState::changed, this, &SubscriptionCard::rebuild);
    rebuild();
    state_->start();
}

SubscriptionCard::~SubscriptionCard() = default;

// Forgets the parts without deleting them; they belong to the old view, which rebuild() deletes.
// Parts the next view lacks stay null, such as action_ while loading.
void SubscriptionCard::clearParts()
{
    banner_ = nullptr;
    retry_ = action_ = nullptr;
    eye_ = nullptr;
    email_ = plan_ = expiry_ = traffic_ = reset_ = nullptr;
    bar_ = nullptr;
}

// The tests run in order of precedence: offline hides everything else, and loading hides an error.
// With both isLoading and error set, the ring is shown, not the retry button.
void SubscriptionCard::rebuild()
{
    // The old view may be the sender of this change (a button's click).
    if (content_) {
        // deleteLater() acts only once control is back in the event loop, so the old view is
        // hidden and taken out of the layout now; otherwise both views would share the card until
        // then.
        content_->hide();
        layout_->removeWidget(content_);
        content_->deleteLater();
    }
    // Must come before the builders below, since they fill these pointers again.
    clearParts();
    const SubscriptionCardFields& f = state_->fields();
    QWidget* next = nullptr;
    if (state_->isOffline()) {
        view_ = View::offline;
        banner_ = new OfflineModeBanner(state_);
        next = banner_;
    } else if (f.isLoading) {
        view_ = View::loading;
        next = buildStatus(false);
    } else if (f.error) {
        view_ = View::error;
        next = buildStatus(true);
    } else {
        view_ = View::account;
        next = buildAccount(state_->values());
    }
    content_ = next;
    layout_->addWidget(next);
    // Qt shows a widget added to a visible parent's layout only through a later event; showing it
    // here leaves no gap after the old view was hidden.
    next->show();
    // The views differ in height and the card's vertical policy is fixed, so the surrounding
    // layout has to ask for the size hint again.
    updateGeometry();
}

// Serves both the loading and the error view. The stretches above and below centre the content,
// and retry_ is set only for a failure.
QWidget* SubscriptionCard::buildStatus(bool failed)
{
    const l10n::LocalizedMessages m;
    auto* frame = new CardFrame(CardFrameStyle::card());
    // Adds the shadow margin for top and bottom, so the 120 pixels are left for the card inside
    // it. Loading and error share this height, so a retry does not make the page jump.
    frame->setFixedHeight(statusHeight + 2 * CardFrame::shadowMargin);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch(1);
    if (!failed) {
        widgets::CircularProgressStyle ring;
        ring.diameter = 36;
        ring.stroke = 3;
        column->addWidget(new widgets::CircularProgress(ring), 0, Qt::AlignHCenter);
        column->addSpacing(16);
        auto* text = new CardText(m.loading(), 14, QFont::Medium, role(&ColorScheme::onSurface));
        text->setAlignment(Qt::AlignCenter);
        column->addWidget(text);
    } else {
        column->addWidget(new IconBadge(errorIcon, 32, 0, role(&ColorScheme::error), fixedColor(Qt::transparent)), 0,
                          Qt::AlignHCenter);
        column->addSpacing(6);
        auto* text = new CardText(m.loadUserInfoFailed(), 14, QFont::DemiBold, role(&ColorScheme::onSurface));
        text->setAlignment(Qt::AlignCenter);
        column->addWidget(text);
        column->addSpacing(8);
        CardButtonStyle style;
        style.background = [](const Theme& t) { return withAlpha(t.colors.primary, t.dark() ? 0.15 : 0.1); };
        style.foreground = role(&ColorScheme::primary);
        style.verticalPadding = 6;
        style.radius = 16;
        retry_ = new CardButton(m.retry(), cardRefreshIcon, style);
        retry_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        column->addWidget(retry_, 0, Qt::AlignHCenter);
        QPointer<SubscriptionCardState> state(state_);
        // Using the card as context ends the connection when the card goes, and the guarded
        // pointer covers a state deleted first. The reload is detached, so the click returns
        // without waiting for its result.
        connect(retry_, &QAbstractButton::clicked, this, [state] {
            if (state)
                base::detach(state->reloadSubscriptionCard(true), "reloadSubscriptionCard");
        });
    }
    column->addStretch(1);
    return frame;
}

QWidget* SubscriptionCard::buildAccount(const SubscriptionCardValues& v)
{
    auto* frame = new CardFrame(CardFrameStyle::card());
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    addAccountHeader(column, v);
    column->addSpacing(14);
    addExpiryAndTraffic(column, v);
    // Each optional row brings its own gap, so a missing row leaves no empty space at the bottom.
    if (v.showsResetRow) {
        column->addSpacing(10);
        addResetRow(column);
    }
    if (v.showsAction) {
        column->addSpacing(14);
        addActionButton(column, v);
    }
    return frame;
}

// The header: the e-mail with its eye, the plan below.
void SubscriptionCard::addAccountHeader(QVBoxLayout* column, const SubscriptionCardValues& v)
{
    const SubscriptionCardFields& f = state_->fields();
    auto* emailRow = new QHBoxLayout;
    emailRow->setSpacing(6);
    emailRow->addWidget(new IconBadge(personIcon, 13, 4, role(&ColorScheme::primary), tintOf(role(&ColorScheme::primary))),
                        0, Qt::AlignVCenter);
    // Masked or full is decided once, while building; a toggle becomes visible through the next
    // rebuild, which also picks the eye's icon.
    email_ = new CardText(f.showEmail ? v.accountEmail : account::maskEmail(v.accountEmail), 14, QFont::DemiBold,
                          role(&ColorScheme::onSurface));
    email_->setLetterSpacing(0.2);
    emailRow->addWidget(email_, 0);
    widgets::IconButtonStyle eyeStyle;
    eyeStyle.size = 24;
    eyeStyle.iconSize = 13;
    auto* eye = new widgets::IconButton(f.showEmail ? shownIcon : maskedIcon, eyeStyle);
    eye_ = eye;
    emailRow->addWidget(eye, 0, Qt::AlignVCenter);
    // Takes the spare width, so the eye stays right beside the address instead of moving to the
    // card's edge.
    emailRow->addStretch(1);
    QPointer<SubscriptionCardState> state(state_);
    connect(eye, &QAbstractButton::clicked, this, [state] {
        if (state)
            state->toggleShowEmail();
    });
    column->addLayout(emailRow);
    column->addSpacing(4);
    auto* planRow = new QHBoxLayout;
    planRow->setSpacing(5);
    planRow->addWidget(new IconBadge(planIcon, 11, 3, role(&ColorScheme::primary), tintOf(role(&ColorScheme::primary))),
                       0, Qt::AlignVCenter);
    plan_ = new CardText(v.planName, 12, QFont::Medium, role(&ColorScheme::primary));
    planRow->addWidget(plan_, 1);
    column->addLayout(planRow);
}

// The expiry date (in the accent while it warns), the traffic used of the
// total and its bar.
void SubscriptionCard::addExpiryAndTraffic(QVBoxLayout* column, const SubscriptionCardValues& v)
{
    const l10n::LocalizedMessages m;
    const Accent accent = accentFor(v.warns());
    const account::SubscribeInfo* sub = state_->fields().subscribeInfo.get();
    // Copied out because the text below is formed again later, when the subscription object may
    // have been replaced. Without a subscription the empty value goes to the formatter.
    const std::optional<std::int64_t> expiredAt = sub ? sub->expiredAt : std::nullopt;
    // "Unlimited" or "Expired" come from the catalogue through a QString: formed again.
    expiry_ = new CardText(l10n::Text::composed([expiredAt] { return account::formatExpiryDate(expiredAt); }), 13,
                           QFont::DemiBold, v.warns() ? accent.color : role(&ColorScheme::onSurface));
    column->addLayout(labelledRow(dateIcon, m.expirationTime(), expiry_));
    column->addSpacing(8);
    // One colour for both the figures and the bar, so they change level together.
    const ThemeColor usage = trafficColor(v.trafficLevel);
    traffic_ = new CardText(account::formatTrafficGb(v.usedBytes) + QStringLiteral(" / ")
                                + account::formatTrafficGb(v.totalBytes),
                            13, QFont::DemiBold, usage);
    column->addLayout(labelledRow(trafficIcon, m.alreadyTraffic(), traffic_));
    column->addSpacing(8);
    bar_ = new CardBar(v.trafficProgress, usage);
    column->addWidget(bar_);
}

// The day of the month the traffic resets.
void SubscriptionCard::addResetRow(QVBoxLayout* column)
{
    // The subscription and its reset day are read below without a test, so this row may be added
    // only when both exist; buildAccount() asks showsResetRow first.
    const account::SubscribeInfo* sub = state_->fields().subscribeInfo.get();
    auto* resetRow = new QHBoxLayout;
    resetRow->setSpacing(6);
    resetRow->addWidget(
        new IconBadge(resetIcon, 12, 3, role(&ColorScheme::primary), tintOf(role(&ColorScheme::primary))), 0,
        Qt::AlignVCenter);
    reset_ = new CardText(l10n::LocalizedMessages().trafficResetDate(QString::number(*sub->resetDay)), 12,
                          QFont::Medium, role(&ColorScheme::onSurfaceVariant));
    resetRow->addWidget(reset_, 1);
    column->addLayout(resetRow);
}

// The one action the account needs next (buy or renew a plan, buy a reset
// package), in the accent.
void SubscriptionCard::addActionButton(QVBoxLayout* column, const SubscriptionCardValues& v)
{
    const Accent accent = accentFor(v.warns());
    CardButtonStyle style;
    style.background = accent.container;
    style.foreground = accent.onContainer;
    action_ = new CardButton(subscriptionActionText(v), actionIcon(v.action), style);
    // The controller belongs to the card, so it outlives each button that a rebuild replaces.
    action_->setScaleController(press_, pressedScale);
    column->addWidget(action_);
    QPointer<SubscriptionCardState> state(state_);
    // Copied because the click comes long after this call, when v may no longer exist. The action
    // therefore gets the figures the button was built from.
    const std::optional<std::int64_t> planId = v.planId;
    const bool soon = v.isExpiringSoon;
    const std::int64_t days = v.daysLeft;
    connect(action_, &QAbstractButton::clicked, this, [state, planId, soon, days] {
        if (state)
            base::detach(state->handleSubscriptionAction(planId, soon, days), "handleSubscriptionAction");
    });
}

// ---- plan info dialog ----

PlanInfoProgress::PlanInfoProgress(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    column->addWidget(new widgets::CircularProgress, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    auto* text = new CardText(l10n::LocalizedMessages().gettingPlanInfo(), 14, QFont::Medium,
                              role(&ColorScheme::onSurface));
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    // Keeps the dialog from being made smaller than its content, so a longer translation widens it
    // instead of being cut off.
    column->setSizeConstraint(QLayout::SetMinimumSize);
}

// Fills its own rounded background; the corners outside the path stay unpainted. The theme is read
// on each paint, so a repaint after a theme change uses the new colour.
void PlanInfoProgress::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& t = Theme::of(this);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 16, 16);
    p.fillPath(path, t.colors.surfaceContainerHigh);
}

}  // namespace corvanta::views
