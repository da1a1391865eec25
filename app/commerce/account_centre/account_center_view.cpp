/*
 * Shows the account page as one of four bodies: a spinner, an error with a retry button, an empty
 * note, or the account cards. The choice comes from the fields of the state object, and each
 * change it signals makes the view drop its content and build it anew. The state reaches the
 * window (snack bars, dialogs, navigation) through closures that the view hands it at
 * construction. Badge counts take a shorter path: they are bound from the container straight to
 * the order and ticket tiles, without a rebuild. The registration function at the end ties the
 * page to its navigation label.
 */
#include "commerce/account_centre/account_center_view.h"

#include <memory>
#include <utility>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "account/change_password_page.h"
#include "account/panel_api_service.h"
#include "account/panel_host_resolver.h"
#include "base/coro.h"
#include "commerce/account_centre/account_header_card.h"
#include "core/enums.h"
#include "l10n/localized_messages.h"
#include "storage/database_notifiers.h"
#include "storage/global_state.h"
#include "widgets/animation_controller.h"
#include "widgets/app_card.h"
#include "widgets/bottom_sheet.h"
#include "widgets/button.h"
#include "widgets/dialog_frame.h"
#include "widgets/dialog_route.h"
#include "widgets/icon_button.h"
#include "widgets/icons.h"
#include "widgets/locale_texts.h"
#include "widgets/navigator.h"
#include "widgets/page_scaffold.h"
#include "widgets/progress.h"
#include "widgets/refresh_indicator.h"
#include "widgets/route.h"
#include "widgets/sheet_props.h"
#include "widgets/theme.h"
#include "window/app_controller.h"
#include "window/navigation_shell.h"
#include "window/page_registry.h"

namespace corvanta::commerce {

using namespace std::chrono_literals;
using widgets::ColorScheme;
using widgets::Theme;
using widgets::withAlpha;

namespace {

// Duration for press_, which the view passes on to the header card.
constexpr auto pressDuration = 150ms;

// A label in a colour role of the theme it is in, taken again at each
// polish and paint so a theme switch reaches it; the font stays as set. A
// catalogue text follows the language.
class ThemedLabel : public QLabel {
public:
    ThemedLabel(const l10n::Text& text, QColor ColorScheme::*role, QWidget* parent = nullptr)
        : QLabel(parent), role_(role)
    {
        widgets::setText(this, text);
    }

protected:
    bool event(QEvent* event) override
    {
        // A new parent can put the label under another theme, so the colour is fetched then too,
        // without waiting for the first paint.
        if (event->type() == QEvent::Polish || event->type() == QEvent::ParentChange)
            sync();
        return QLabel::event(event);
    }
    void paintEvent(QPaintEvent* event) override
    {
        sync();
        QLabel::paintEvent(event);
    }

private:
    void sync()
    {
        const QColor c = widgets::colorSchemeOf(this).*role_;
        // This return keeps painting from feeding itself: setPalette() during a paint asks for
        // another paint, and that one finds the colour equal and stops here.
        if (palette().color(QPalette::WindowText) == c)
            return;
        QPalette p = palette();
        // The check above compares WindowText alone, so both roles must be written together or
        // Text could keep an old colour.
        p.setColor(QPalette::WindowText, c);
        p.setColor(QPalette::Text, c);
        setPalette(p);
    }

    // Pointer to a member of ColorScheme, not a colour. It names which role to read, and sync()
    // applies it to whichever scheme is in force at that moment.
    QColor ColorScheme::*role_;
};

}  // namespace

// ---- the page ----

AccountCentreHooks AccountCenterView::hooksFor(QWidget* context, base::rx::Container* container)
{
    // The hooks are stored in the state and may be called late, so they hold the widget weakly and
    // test it before use.
    QPointer<QWidget> at(context);
    AccountCentreHooks hooks;
    hooks.showSnackBar = [at](const QString& text, std::chrono::milliseconds duration, bool error) {
        if (!at)
            return;
        // Ordinary messages use the default snack bar options. Errors take the theme's error
        // colour, read when the message is shown, and turn floating off.
        if (!error) {
            widgets::showSnackBar(at, text, duration);
            return;
        }
        widgets::SnackBarOptions options;
        options.backgroundColor = widgets::colorSchemeOf(at).error;
        options.floating = false;
        widgets::showSnackBar(at, text, duration, options);
    };
    hooks.showPlanLoading = [at]() -> std::function<void()> {
        // With the widget gone the caller gets an empty std::function. It has to be tested before
        // use, since calling an empty one throws std::bad_function_call.
        if (!at)
            return {};
        // Slot shared by two closures: the dialog builder writes the frame into it and the
        // returned function reads it. The QPointer inside becomes null by itself when the frame is
        // destroyed.
        auto dialog = std::make_shared<QPointer<QWidget>>();
        // Detached, so the hook returns its closing function at once instead of waiting for the
        // dialog to end.
        base::detach(widgets::showAnimatedDialog<int>(
                         at,
                         [dialog] {
                             auto* content = new QWidget;
                             content->setObjectName(QStringLiteral("planLoading"));
                             auto* column = new QVBoxLayout(content);
                             column->setContentsMargins(24, 24, 24, 24);
                             column->setSpacing(16);
                             column->addWidget(new widgets::CircularProgress, 0, Qt::AlignCenter);
                             auto* label = new ThemedLabel(l10n::LocalizedMessages().gettingPlanInfo(), &ColorScheme::onSurface);
                             QFont f = label->font();
                             f.setWeight(QFont::Medium);
                             label->setFont(f);
                             column->addWidget(label, 0, Qt::AlignCenter);
                             // The frame gets no buttons; the function returned below is the
                             // caller's way to take the dialog down.
                             auto* frame = new widgets::DialogFrame(QString(), content, {});
                             *dialog = frame;
                             return frame;
                         },
                         false),
                     "plan loading");
        // Closes the route the frame sits on. Once the frame is destroyed the slot reads null and
        // a further call does nothing.
        return [dialog] {
            if (*dialog) {
                if (widgets::Route* route = widgets::Route::of(*dialog))
                    route->close();
            }
        };
    };
    hooks.openPlanDetail = [at](const account::PurchasePlan& plan) {
        if (at)
            planDetailOpener()(at, plan);
    };
    // Unlike the widget, the container is held as a plain pointer, so it must outlive these hooks.
    // A null container makes this a no-op and gives an empty list in profileIds.
    hooks.switchToPlans = [container] {
        if (container)
            window::switchToPage(*container, core::PageLabel::plans);
    };
    hooks.profileIds = [container] {
        // The ids are copied out of the provider's list, so the caller can delete profiles while
        // walking the result.
        std::vector<std::int64_t> ids;
        if (container) {
            for (const core::Profile& profile : container->read(storage::profilesProvider))
                ids.push_back(profile.id);
        }
        return ids;
    };
    // What deleteProfile() returns goes back to the caller, whereas updateTray() below is detached
    // and runs on with nobody waiting for it.
    hooks.deleteProfile = [](std::int64_t id) { return window::appController().deleteProfile(id); };
    hooks.updateTray = [] { base::detach(window::appController().updateTray(), "updateTray"); };
    hooks.openLogin = [at] {
        // When the widget has gone, the lookup falls back to the global root navigator, so login
        // can still be opened after this page is destroyed.
        widgets::Navigator* nav = at ? widgets::Navigator::rootOf(at) : widgets::Navigator::root();
        if (!nav)
            return;
        // routeNamed builds a route; the probe is only asked whether one exists.
        const std::unique_ptr<widgets::Route> probe(nav->routeNamed(QStringLiteral("/login")));
        // Without a login route nothing is pushed and the existing pages stay in place.
        if (probe)
            base::detach(nav->pushNamedAndRemoveUntil(QStringLiteral("/login")), "login");
    };
    return hooks;
}

AccountCenterView::AccountCenterView(QWidget* parent) : AccountCenterView(AccountCentreEnvironment::standard(), parent)
{
}

AccountCenterView::AccountCenterView(AccountCentreEnvironment environment, QWidget* parent)
    : QWidget(parent),
      state_(new AccountCenterState(environment, hooksFor(this, environment.container), this)),
      press_(new widgets::AnimationController(pressDuration, this)),
      layout_(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("accountCenter"));
    layout_->setContentsMargins(0, 0, 0, 0);
    // Connected before start(), so a change signalled while loading begins is not missed. The
    // direct rebuild() gives the page its first content without waiting for a signal.
    connect(state_, &AccountCenterState::changed, this, &AccountCenterView::rebuild);
    rebuild();
    state_->start();
}

// Nothing is released by hand: the state, the press controller and the layout were created with
// this view as their parent.
AccountCenterView::~AccountCenterView() = default;

// Lists the tiles of the current card; the result is empty while loading and in the empty state,
// where no card exists. The pointers hold only until the next rebuild(), which discards the card.
std::vector<AccountTileButton*> AccountCenterView::tiles() const
{
    std::vector<AccountTileButton*> out;
    if (tileCard_) {
        for (AccountTileButton* t : tileCard_->findChildren<AccountTileButton*>())
            out.push_back(t);
    }
    return out;
}

AccountTileButton* AccountCenterView::tile(const QString& key) const
{
    // The search goes by Qt object name, so a tile is found only if that name equals the key.
    // Returns null when there is no card or no match.
    return tileCard_ ? tileCard_->findChild<AccountTileButton*>(key) : nullptr;
}

void AccountCenterView::showAccountSnack(const QString& text)
{
    // A message that arrives while the page is hidden is dropped, not kept for later.
    if (isVisible())
        widgets::showSnackBar(this, text, accountSnackTime);
}

void AccountCenterView::rebuild()
{
    const l10n::LocalizedMessages m;
    const AccountCentreFields& f = state_->fields();
    // The rebuild may have been set off by a button inside the old content, so deleting that
    // content at once could destroy a widget still handling its click. Hiding takes it out of view
    // and out of the layout's space now, and deleteLater() frees it from the event loop.
    if (content_) {
        content_->hide();
        content_->deleteLater();
    }
    // These point into the content just scheduled for deletion. They are cleared here and set
    // again only by the build functions of the body chosen below.
    header_ = nullptr;
    retry_ = nullptr;
    logout_ = nullptr;
    tileCard_ = nullptr;
    // Loading wins over an error or account data still in the fields. The spinner stands without a
    // scaffold, so this body has no title and no refresh action.
    if (f.isLoading) {
        body_ = Body::loading;
        auto* box = new QWidget;
        auto* column = new QVBoxLayout(box);
        column->addWidget(new widgets::CircularProgress, 0, Qt::AlignCenter);
        content_ = box;
        layout_->addWidget(box);
        return;
    }
    QWidget* body = nullptr;
    // An error comes before the data: with a message set, the error body shows even if both
    // account records are present.
    if (f.errorMessage) {
        body_ = Body::error;
        body = buildError(*f.errorMessage);
    } else if (!f.userInfo || !f.subscribeInfo) {
        // Both records are required. With userInfo set but subscribeInfo missing, for example, the
        // page still shows the empty note.
        body_ = Body::empty;
        body = new ThemedLabel(m.noMessage(), &ColorScheme::onSurface);
        body->setObjectName(QStringLiteral("noMessage"));
        static_cast<QLabel*>(body)->setAlignment(Qt::AlignCenter);
    } else {
        body_ = Body::account;
        body = buildAccount();
    }
    widgets::PageScaffoldOptions o;
    o.title = m.my();
    o.body = body;
    // A factory rather than a finished button, because the scaffold supplies the parent. The view
    // is the connection's context object, so the handler is dropped when the view is destroyed.
    o.actions = {[this](QWidget* parent) -> QWidget* {
        auto* action = new widgets::IconButton(0xE514, widgets::IconButtonStyle::standard(), parent);
        action->setObjectName(QStringLiteral("refresh"));
        widgets::setToolTip(action, l10n::LocalizedMessages().refresh());
        connect(action, &QAbstractButton::clicked, this,
                [this] { base::detach(state_->loadAccountData(true), "loadAccountData"); });
        return action;
    }};
    auto* scaffold = new widgets::PageScaffold(std::move(o));
    content_ = scaffold;
    layout_->addWidget(scaffold);
}

// A vertical scroll area that shows the page's surface through it.
static QScrollArea* accountCentreScrollArea()
{
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so long text wraps and the horizontal bar can stay
    // off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // The viewport is a widget with a background fill of its own; the style sheet above covers
    // only the scroll area.
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

QWidget* AccountCenterView::buildError(const QString& message)
{
    const l10n::LocalizedMessages m;
    auto* scroll = accountCentreScrollArea();
    auto* list = new QWidget;
    list->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(16, 24, 16, 16);
    column->setSpacing(0);
    auto* text = new ThemedLabel(message, &ColorScheme::error);
    text->setObjectName(QStringLiteral("errorText"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    column->addSpacing(16);
    auto* retry = new widgets::Button(m.retry(), widgets::ButtonStyle::elevated());
    retry->setIconCode(0xE514);
    connect(retry, &QAbstractButton::clicked, this,
            [this] { base::detach(state_->loadAccountData(true), "loadAccountData"); });
    retry_ = retry;
    column->addWidget(retry, 0, Qt::AlignCenter);
    // The pages that need no account record stay one tap away.
    column->addSpacing(24);
    // This call also sets tileCard_, so tile() and tiles() work on the error page too.
    column->addWidget(buildAccountTiles());
    column->addStretch(1);
    scroll->setWidget(list);
    list->setAutoFillBackground(false);  // setWidget turned it on
    return scroll;
}

QWidget* AccountCenterView::buildAccount()
{
    auto* scroll = accountCentreScrollArea();
    auto* list = new QWidget;
    list->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(2);
    // The header is new after each rebuild, but the state and press controller it receives belong
    // to the view and carry over.
    header_ = new AccountHeaderCard(state_, press_, list);
    column->addWidget(header_);
    column->addWidget(buildAccountTiles());
    column->addWidget(buildLogoutCard());
    column->addStretch(1);
    scroll->setWidget(list);
    // Needed again after setWidget(), for the same reason as in buildError().
    list->setAutoFillBackground(false);
    // The indicator gets a coroutine that finishes when the reload does. The view is held weakly
    // and read only before the wait; if it is already gone, the refresh ends at once.
    return new widgets::RefreshIndicator(scroll, [self = QPointer<AccountCenterView>(this)]() -> QCoro::Task<> {
        if (!self)
            co_return;
        // The task is kept in a local so that it lives in the coroutine frame for the whole wait.
        auto task = self->state_->loadAccountData(true);
        co_await task;
    });
}

// A card's title row: icon, 8 and the title in the small title style, bold.
static QWidget* cardTitle(core::IconCode icon, int size, const QColor& color, const l10n::Text& title)
{
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    auto* i = new widgets::MaterialIcon(icon, size);
    i->setColor(color);
    h->addWidget(i);
    auto* label = new ThemedLabel(title, &ColorScheme::onSurface);
    // Set once here; ThemedLabel changes only palette colours afterwards, so the bold weight
    // survives a theme switch.
    label->setFont(widgets::TextTheme().titleSmall.withWeight(QFont::Bold).font());
    // The stretch gives the title the rest of the row and keeps the icon at the leading edge.
    h->addWidget(label, 1);
    return row;
}

QWidget* AccountCenterView::buildAccountTiles()
{
    const l10n::LocalizedMessages m;
    auto* card = new widgets::AppCard(widgets::CommonCardType::plain, nullptr, false,
                                      widgets::AppCardStyle{12, 12, 2, 2});
    card->setObjectName(QStringLiteral("helpAndSupport"));
    card->contentLayout()->setSpacing(0);
    card->contentLayout()->addWidget(cardTitle(0xE621, 20, widgets::colorSchemeOf(this).primary, m.helpAndSupport()));
    card->contentLayout()->addSpacing(12);
    // The tiles get a column of their own so that their gap of 4 is independent of the 12 below
    // the title; the card's own spacing is 0.
    auto* tiles = new QWidget;
    auto* column = new QVBoxLayout(tiles);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    card->contentLayout()->addWidget(tiles);
    // tile() and tiles() search below this card, so a tile placed outside it would not be found.
    tileCard_ = card;
    addTiles(column);
    return card;
}

void AccountCenterView::addTiles(QVBoxLayout* column)
{
    const l10n::LocalizedMessages m;
    // Without a container the default badge values go into the specs.
    storage::AccountBadge badges;
    if (state_->environment().container)
        badges = state_->environment().container->read(storage::accountBadgeState);
    std::vector<AccountTileSpec> specs = buildAccountTileSpecs(state_->fields(), badges, this);
    AccountTileButton* orders = nullptr;
    AccountTileButton* tickets = nullptr;
    for (AccountTileSpec& spec : specs) {
        auto* tile = new AccountTileButton(std::move(spec));
        // The spec has been moved into the tile, so the key must be read back from there. The two
        // tiles with live badges are remembered; if the list lacks one, its pointer stays null and
        // bindBadges() skips it.
        if (tile->spec().key == QLatin1String("orders"))
            orders = tile;
        else if (tile->spec().key == QLatin1String("tickets"))
            tickets = tile;
        column->addWidget(tile);
    }
    bindBadges(orders, tickets);
    const std::shared_ptr<const account::ClientConfig> config = account::currentClientConfig();
    // The gift card section is optional: an empty factory leaves it out altogether.
    if (GiftCardFactory gift = giftCardFactory()) {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("gift_card_manager"));
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 4, 0, 0);
        base::rx::Container* container = state_->environment().container;
        // The flag passed is false when there is no client config, and otherwise tells whether
        // exchange is non-zero. The callback captures the container alone, not the view, and the
        // factory may return null, in which case the box stays empty.
        if (QWidget* section = gift(box, config && config->exchange != 0, [container] {
                if (container)
                    container->notifier(storage::accountRefreshSignalProvider).toggleRefreshSignal();
            }))
            v->addWidget(section);
        column->addWidget(box);
    }
    // The action captures nothing and opens the page from the widget it is passed, so it does not
    // depend on the view.
    column->addWidget(new AccountTileButton(
        {QStringLiteral("changePassword"), 0xF0536, m.changePassword(), 0, false, {}, [](QWidget* from) {
             base::detach(
                 widgets::openAdaptivePage(
                     from, [](widgets::SheetType t) -> QWidget* { return new account::ChangePasswordPage(t); }, 450),
                 "change password");
         }}));
    // Also optional. The factory is copied into the tile's action and again into the page builder,
    // because this local ends with the function while a click comes later.
    if (ToolsPageFactory tools = toolsPageFactory()) {
        column->addWidget(new AccountTileButton(
            {QStringLiteral("tools"), 0xE57F, l10n::Text::composed([m] { return m.tools() + m.settings(); }), 0, false, {},
             [tools](QWidget* from) {
                 // The tools page is a scaffold of its own ("Tools" with its
                 // back action): a sheet frame around it would show two bars.
                 base::detach(widgets::openAdaptivePage(
                                  from, [tools](widgets::SheetType) -> QWidget* { return tools(nullptr); }, 350),
                              "tools");
             }}));
    }
}

void AccountCenterView::bindBadges(AccountTileButton* orders, AccountTileButton* tickets)
{
    base::rx::Container* container = state_->environment().container;
    // Without a container the tiles keep the badges they got from their specs.
    if (!container)
        return;
    if (orders) {
        // The callback holds a bare tile pointer, so the binding must not outlast the tile, which
        // is also passed as its first argument. New tiles are bound afresh on each rebuild. Orders
        // have no reply flag, hence the constant false.
        container->bindSelect(
            orders, storage::accountBadgeState, [](const storage::AccountBadge& b) { return b.orderCount; },
            [orders](std::int64_t count) { orders->setBadge(count, false); });
    }
    if (tickets) {
        // Count and reply flag are selected as a pair, so a change in either one reaches the tile:
        // going from (2, false) to (2, true) counts as a change although the number is the same.
        container->bindSelect(
            tickets, storage::accountBadgeState,
            [](const storage::AccountBadge& b) { return std::pair(b.ticketCount, b.hasTicketReply); },
            [tickets](const std::pair<std::int64_t, bool>& ticket) { tickets->setBadge(ticket.first, ticket.second); });
    }
}

QWidget* AccountCenterView::buildLogoutCard()
{
    const l10n::LocalizedMessages m;
    const ColorScheme& c = widgets::colorSchemeOf(this);
    auto* card = new widgets::AppCard(widgets::CommonCardType::plain, nullptr, false,
                                      widgets::AppCardStyle{12, 12, 2, 2});
    card->setObjectName(QStringLiteral("accountManagement"));
    card->contentLayout()->setSpacing(8);
    card->contentLayout()->addWidget(cardTitle(0xE3B3, 18, c.error, m.accountManagement()));
    widgets::ButtonStyle style = widgets::ButtonStyle::elevated();
    style.background = c.error;
    style.foreground = c.onError;
    style.height = 44;
    style.radius = 12;
    auto* button = new widgets::Button(m.logout(), style);
    button->setIconCode(0xE3B3);
    button->setObjectName(QStringLiteral("logout"));
    // Fills the card's width, while the height is fixed and does not stretch with the layout.
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The click only opens the confirmation; logging out starts from that dialog's confirm button.
    connect(button, &QAbstractButton::clicked, this, &AccountCenterView::showLogoutConfirm);
    logout_ = button;
    card->contentLayout()->addWidget(button);
    return card;
}

void AccountCenterView::showLogoutConfirm()
{
    const l10n::LocalizedMessages m;
    // The dialog's closures can run after this function has returned, and the confirm click may
    // come after the view is destroyed, so the state is held weakly.
    QPointer<AccountCenterState> state(state_);
    // A copy, not a reference as in buildLogoutCard(), because the builder keeps the colours
    // beyond this call.
    const ColorScheme c = widgets::colorSchemeOf(this);
    base::detach(widgets::showAnimatedDialog<int>(this,
                                                  [state, m, c] {
                                                      auto* content = new ThemedLabel(m.logoutConfirm(), &ColorScheme::onSurfaceVariant);
                                                      content->setWordWrap(true);
                                                      auto* cancel = new widgets::Button(
                                                          m.cancel(), widgets::ButtonStyle::text());
                                                      cancel->setObjectName(QStringLiteral("cancel"));
                                                      widgets::ButtonStyle yesStyle;
                                                      yesStyle.background = c.error;
                                                      yesStyle.foreground = c.onError;
                                                      auto* yes = new widgets::Button(m.confirmLogout(), yesStyle);
                                                      yes->setObjectName(QStringLiteral("confirmLogout"));
                                                      auto* frame = new widgets::DialogFrame(m.logout(), content,
                                                                                             {cancel, yes});
                                                      frame->setObjectName(QStringLiteral("logoutDialog"));
                                                      // The frame is the context object here and for the
                                                      // confirm button, so both handlers end with the
                                                      // dialog.
                                                      QObject::connect(cancel, &QAbstractButton::clicked, frame,
                                                                       [frame] {
                                                                           if (auto* r = widgets::Route::of(frame))
                                                                               r->close();
                                                                       });
                                                      QObject::connect(
                                                          yes, &QAbstractButton::clicked, frame, [frame, yes, state] {
                                                              // Disabled before the logout starts, so a second
                                                              // click cannot start another one.
                                                              yes->setEnabled(false);
                                                              // The dialog is not closed here; its frame is handed
                                                              // to logoutAccount() instead.
                                                              if (state)
                                                                  base::detach(state->logoutAccount(frame),
                                                                               "logoutAccount");
                                                          });
                                                      return frame;
                                                  }),
                 "logout confirm");
}

void registerAccountCenterPage()
{
    // Only a factory is stored at this point. Each call to it builds a new view on the standard
    // environment, under the parent it is given.
    window::registerNavigationPage(core::PageLabel::profile,
                                  [](QWidget* parent) -> QWidget* { return new AccountCenterView(parent); });
}

}  // namespace corvanta::commerce
