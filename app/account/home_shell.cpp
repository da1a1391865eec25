/*
 * Builds the main screen: a frame around a page view with side navigation, a bottom bar and an
 * overlay while the subscription is checked. Pages are identified by label, since an index shifts
 * when items come or go. The shell listens to the stored page label and moves its view, while the
 * frame listens to the navigation state and updates the bar. The overlay follows the loading flag
 * of the subscription sync. The shell builds its pages and settles the first label before it
 * starts listening, and the frame needs the shell before it can wrap it in the side navigation.
 */
#include "account/home_shell.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "base/coro.h"
#include "base/log.h"
#include "l10n/localized_messages.h"
#include "storage/account_state.h"
#include "storage/config_providers.h"
#include "storage/global_state.h"
#include "storage/navigation_state.h"
#include "storage/state_notifiers.h"
#include "widgets/animation_controller.h"
#include "widgets/back_block.h"
#include "widgets/icons.h"
#include "widgets/navigator.h"
#include "widgets/page_pop_guard.h"
#include "widgets/page_route.h"
#include "widgets/page_view.h"
#include "widgets/progress.h"
#include "widgets/theme.h"
#include "widgets/theme_scope.h"
#include "window/app_state_manager.h"
#include "window/navigation_shell.h"
#include "window/page_registry.h"

namespace corvanta::account {

namespace {

bool isMobile(base::rx::Container& c) { return c.read(storage::isMobileViewProvider); }

}  // namespace

// ---- overlay ----

CheckingSubscriptionOverlay::CheckingSubscriptionOverlay(std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent), onDismiss_(std::move(onDismiss)), card_(new QWidget(this))
{
    card_->setObjectName(QStringLiteral("checkingCard"));
    // The card draws no background itself: the overlay's paintEvent draws shadow and shape at the
    // card's geometry, and Qt paints the ring and text on top afterwards.
    card_->setAttribute(Qt::WA_StyledBackground, false);
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    auto* ring = new widgets::CircularProgress(widgets::CircularProgressStyle::standard(), card_);
    column->addWidget(ring, 0, Qt::AlignHCenter);
    auto* text = new QLabel(l10n::LocalizedMessages().checkingSubscription(), card_);
    text_ = text;
    QFont font = text->font();
    font.setPixelSize(16);
    font.setWeight(QFont::Bold);
    text->setFont(font);
    column->addWidget(text, 0, Qt::AlignHCenter);
    // The card swallows its own taps.
    card_->installEventFilter(this);
    card_->adjustSize();
}

void CheckingSubscriptionOverlay::resizeEvent(QResizeEvent*)
{
    // The size comes first because the centring uses it: a 200 wide card in a 400 wide overlay
    // lands at x = 100.
    card_->adjustSize();
    card_->move((width() - card_->width()) / 2, (height() - card_->height()) / 2);
}

void CheckingSubscriptionOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0, 0, 0, int(0.3 * 255)));
    const QRectF box = card_->geometry();
    // Eight stacked outlines make a soft shadow, largest first. Each has alpha 6 (66 / 10 in
    // integers), and they add up towards the card. The outline for i = 8 reaches 8 out at the
    // sides, 4 above and 12 below, so the shadow sits 4 lower than the card.
    for (int i = 8; i > 0; --i) {
        QPainterPath shadow;
        shadow.addRoundedRect(box.adjusted(-i, -i + 4, i, i + 4), 16 + i, 16 + i);
        p.fillPath(shadow, QColor(0, 0, 0, 66 / 10));
    }
    QPainterPath shape;
    shape.addRoundedRect(box, 16, 16);
    const auto& scheme = widgets::colorSchemeOf(this);
    p.fillPath(shape, scheme.surface);
    // The theme may change while the overlay shows.
    if (text_->palette().color(QPalette::WindowText) != scheme.onSurface) {
        // Changing the palette asks for a repaint, so it happens only when the colour differs;
        // done on each paint, it could keep the overlay repainting without end.
        QPalette palette = text_->palette();
        palette.setColor(QPalette::WindowText, scheme.onSurface);
        text_->setPalette(palette);
    }
}

// Accepting the press keeps it from travelling on to the parent widget, whether or not it
// dismissed the overlay.
void CheckingSubscriptionOverlay::mousePressEvent(QMouseEvent* event)
{
    if (!card_->geometry().contains(event->position().toPoint()) && onDismiss_)
        onDismiss_();
    event->accept();
}

// ---- bottom bar ----

HomeNavigationBarTheme HomeNavigationBarTheme::of(const widgets::Theme& theme)
{
    const auto& c = theme.colors;
    const bool dark = theme.dark();
    HomeNavigationBarTheme t;
    t.selectedIcon = {24, c.primary};
    t.icon = {24, widgets::withAlphaF(c.onSurfaceVariant, 0.75)};
    // The label values are pixel size, weight, letter spacing and colour, in the order paintEvent
    // applies them.
    t.selectedLabel = {12, 700, 0.5, dark ? widgets::withAlphaF(c.primary, 0.95) : c.primary};
    t.label = {11, 400, 0, widgets::withAlphaF(c.onSurfaceVariant, dark ? 0.7 : 0.85)};
    return t;
}

// The selection animation starts at its end value, so the first selected badge shows complete
// without fading in.
HomeNavigationBar::HomeNavigationBar(QWidget* parent)
    : QWidget(parent), selection_(new widgets::AnimationController(HomeNavigationBarTheme{}.animationDuration, this, 1.0))
{
    setFixedHeight(barHeight);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(selection_, &widgets::AnimationController::valueChanged, this, [this] { update(); });
}

void HomeNavigationBar::setItems(std::vector<core::NavigationItem> items, int selected)
{
    // Tested before items_ is replaced: the first fill of an empty bar sets the selection without
    // an animation, as does a call that keeps the index.
    const bool moved = selected != selected_ && !items_.empty();
    items_ = std::move(items);
    if (moved) {
        previous_ = selected_;
        selected_ = selected;
        // Back to 0 before running, so a change during a running animation starts a full fade
        // again. Going from 0 to 2, badge 0 fades out as badge 2 fades in.
        selection_->reset();
        selection_->forward();
    } else {
        selected_ = selected;
    }
    update();
}

double HomeNavigationBar::selectionProgress() const { return selection_->value(); }

QSize HomeNavigationBar::sizeHint() const { return {320, barHeight}; }

QRect HomeNavigationBar::destinationRect(int index) const
{
    // At least 1, so an empty bar does not divide by zero. The width is divided in integers: 320
    // over 3 items gives 106 each, and the last 2 pixels belong to no item. Painting and hit
    // testing share this result.
    const int n = std::max<int>(1, int(items_.size()));
    const int w = width() / n;
    return {index * w, 0, w, height()};
}

namespace {

// The badge behind a destination's icon: present in the share shown (0..1).
void paintBadge(QPainter& p, const QRectF& badge, const widgets::ColorScheme& c, bool dark, double shown)
{
    if (shown <= 0)
        return;
    // Its shadow first: the primary colour, a little below.
    const double shadowAlpha = dark ? 0.12 : 0.2;
    const int blur = dark ? 6 : 8;
    const double dy = dark ? 1 : 2;
    // The alpha is split over the rings so that together they come to about shadowAlpha: in the
    // light theme 4 rings of 0.05 for 0.2, in the dark one 3 rings of 0.04 for 0.12.
    for (int i = blur; i > 0; i -= 2) {
        QPainterPath ring;
        ring.addEllipse(badge.adjusted(-i / 2.0, -i / 2.0 + dy, i / 2.0, i / 2.0 + dy));
        p.fillPath(ring, widgets::withAlphaF(c.primary, shadowAlpha * shown * 2 / blur));
    }
    QPainterPath circle;
    circle.addEllipse(badge);
    p.fillPath(circle, dark ? widgets::withAlphaF(c.primary, 0.15 * shown) : widgets::withAlphaF(c.primaryContainer, 0.6 * shown));
}

}  // namespace

void HomeNavigationBar::paintEvent(QPaintEvent*)
{
    const widgets::Theme& theme = widgets::Theme::of(this);
    const HomeNavigationBarTheme bar = HomeNavigationBarTheme::of(theme);
    const auto& c = theme.colors;
    const bool dark = theme.dark();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The container: surface, top corners rounded, one shadow cast upwards.
    const QRectF box = QRectF(rect()).adjusted(0, 0, 0, 16);
    const int blur = dark ? 8 : 10;
    const double shadowAlpha = dark ? 0.3 : 0.08;
    // The light theme draws 5 outlines of alpha 2, the dark one 4 of alpha 9, each reaching one
    // pixel higher than the one before.
    for (int i = 1; i <= blur / 2; ++i) {
        QPainterPath shadow;
        shadow.addRoundedRect(box.adjusted(0, -2 - i, 0, 0), 16 + i, 16 + i);
        p.fillPath(shadow, QColor(0, 0, 0, int(255 * shadowAlpha / (blur / 2.0) / 2)));
    }
    QPainterPath container;
    // The box extends 16 below the widget, so its lower rounded corners are clipped and the bar
    // meets the bottom edge squarely.
    container.addRoundedRect(box, 16, 16);
    p.fillPath(container, c.surface);
    const double t = selection_->value();
    for (int i = 0; i < int(items_.size()); ++i) {
        const QRect area = destinationRect(i);
        const bool selected = i == selected_;
        const int icon = selected ? 22 : 20;
        // The badge is 16 larger than the icon, 38 or 36 across; the inset of 8 on each side below
        // gives the icon its 22 or 20 back.
        const QRectF badge(area.center().x() - (icon + 16) / 2.0, area.top() + 4, icon + 16, icon + 16);
        // The two badges cross-fade: at t = 0.25 the new one shows a quarter and the previous one
        // three quarters. At t = 1 the previous share is 0, so an old previous_ draws nothing.
        paintBadge(p, badge, c, dark, selected ? t : (i == previous_ ? 1 - t : 0));
        const QColor iconColor = selected ? (dark ? widgets::withAlphaF(c.primary, 0.9) : c.primary)
                                          : widgets::withAlphaF(c.onSurfaceVariant, dark ? 0.65 : 0.75);
        widgets::paintIcon(p, items_[std::size_t(i)].icon, badge.adjusted(8, 8, -8, -8), iconColor);
        const HomeNavigationBarTheme::LabelStyle& style = selected ? bar.selectedLabel : bar.label;
        QFont font = p.font();
        font.setPixelSize(style.size);
        font.setWeight(QFont::Weight(style.weight));
        font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
        p.setFont(font);
        p.setPen(style.color);
        // The label hangs from the badge, so it starts at 43 for the selected item and 41 for the
        // others. Eliding to the strip keeps a long name out of its neighbour's area.
        const QRectF label(area.left() + 2, badge.bottom() + 1, area.width() - 4, 16);
        p.drawText(label, Qt::AlignHCenter | Qt::AlignTop,
                   QFontMetrics(font).elidedText(window::navigationLabelText(items_[std::size_t(i)]),
                                                 Qt::ElideRight, int(label.width())));
    }
}

void HomeNavigationBar::mouseReleaseEvent(QMouseEvent* event)
{
    // The bar reports the index and leaves its own highlight alone; that comes back through
    // setItems. A handler may replace items_ during the emit, which the loop tolerates because it
    // goes by index and reads the size anew.
    for (int i = 0; i < int(items_.size()); ++i)
        if (destinationRect(i).contains(event->position().toPoint()))
            emit destinationSelected(i);
}

// ---- shell ----

HomeShellServices HomeShell::defaultServices()
{
    HomeShellServices s;
    s.sync = SubscriptionSync::defaultServices();
    // The controller is looked up when back is pressed, not when the services are put together.
    s.windowClose = [] { return window::appController().handleWindowClose(); };
    return s;
}

HomeShell::HomeShell(base::rx::Container& container, PageBuilder pageBuilder, HomeShellServices services,
                     QWidget* parent)
    : QWidget(parent),
      container_(container),
      pageBuilder_(std::move(pageBuilder)),
      services_(std::move(services)),
      sync_(std::make_unique<SubscriptionSync>(container, services_.sync)),
      view_(new widgets::PageView(this))
{
    // Wired before any sync can start, so no change of the loading flag is missed.
    sync_->onLoadingChanged = [this] { updateOverlay(); };
    rebuildPages();
    const int initial = initialPageIndex();
    // A stored label without an item gives -1: the first page shows and the label is corrected to
    // match. This precedes the listener below, so the correction does not come back as a jump.
    view_->jumpToPage(std::max(0, initial));
    if (initial < 0 && !items_.empty())
        container_.set(storage::currentPageLabelProvider, items_.front().label);
    // The listeners capture this without a guard, so their subscriptions must not outlive the
    // shell; they are kept in its member.
    subscriptions_.push_back(container_.listen(storage::currentPageLabelProvider,
                                               [this](const core::PageLabel& label) { jumpToPage(label); }));
    subscriptions_.push_back(container_.listen(storage::currentNavigationItemsStateProvider,
                                               [this](const core::NavigationItemsState& state) {
                                                   // Compared before rebuildPages overwrites items_. A
                                                   // new count shifts indexes: with A, B, C and B shown
                                                   // at 1, hiding A leaves C at 1. The jump by label
                                                   // then returns to B at 0, without animation since
                                                   // the user did not change pages.
                                                   const bool countChanged = state.value.size() != items_.size();
                                                   rebuildPages();
                                                   if (countChanged)
                                                       jumpToPage(container_.read(storage::currentPageLabelProvider),
                                                                  true);
                                               }));
    subscriptions_.push_back(container_.listen(storage::loginSuccessSignalProvider,
                                               [this](const bool&) { sync_->forceUpdateAfterLogin(); }));
    // A listener cannot await, so the refresh runs detached.
    subscriptions_.push_back(container_.listen(storage::accountRefreshSignalProvider, [this](const bool&) {
        base::detach(sync_->refreshAfterPayment(), "after-payment refresh");
    }));
    // Covers a sync that is already loading, whose change the callback would not report again.
    updateOverlay();
    if (services_.requestOnFirstFrame) {
        // The shell may be destroyed before the next frame, hence the guarded pointer in place of
        // this.
        QPointer<HomeShell> self(this);
        widgets::afterNextFrame([self] {
            if (self)
                base::detach(self->sync_->refreshSubscription(false), "first subscription sync");
        });
    }
}

HomeShell::~HomeShell() = default;

// Brings the page widgets in line with the current items while reusing those whose label is still
// there, so their state survives. It restores the shown index, not the shown label; the caller has
// to jump by label when positions may have moved.
void HomeShell::rebuildPages()
{
    const std::vector<core::NavigationItem> next = container_.read(storage::currentNavigationItemsStateProvider).value;
    const auto sameLabels = [&] {
        if (next.size() != items_.size())
            return false;
        for (std::size_t i = 0; i < next.size(); ++i)
            if (next[i].label != items_[i].label)
                return false;
        return true;
    };
    // Same labels in the same order: only the item data is refreshed. Existing pages stay as they
    // are, even if an item now carries another builder.
    if (view_->count() == int(items_.size()) && sameLabels()) {
        items_ = next;
        return;
    }
    // Pages stay with their label: a hidden item's neighbours keep theirs.
    const int shown = view_->currentIndex();
    std::map<core::PageLabel, QWidget*> old;
    for (int i = 0; i < int(items_.size()) && i < view_->count(); ++i)
        old[items_[std::size_t(i)].label] = view_->page(i);
    std::vector<QWidget*> pages;
    for (int i = 0; i < int(next.size()); ++i) {
        auto found = old.find(next[std::size_t(i)].label);
        // The index refers to the new list. The frame's builder reads that list from the provider
        // again, whereas items_ still holds the old one at this point.
        QWidget* page = found != old.end() ? found->second : pageBuilder_(i);
        page->setObjectName(QStringLiteral("page-%1").arg(int(next[std::size_t(i)].label)));
        pages.push_back(page);
    }
    // The change may have been started from inside a page being dropped, so deletion waits for the
    // event loop.
    for (QWidget* dropped : view_->setPages(std::move(pages)))
        dropped->deleteLater();
    items_ = next;
    view_->jumpToPage(shown);
}

int HomeShell::initialPageIndex() const
{
    const core::PageLabel label = container_.read(storage::currentPageLabelProvider);
    for (int i = 0; i < int(items_.size()); ++i)
        if (items_[std::size_t(i)].label == label)
            return i;
    return -1;
}

int HomeShell::currentIndex() const { return view_->currentIndex(); }
QWidget* HomeShell::pageAt(int index) const { return view_->page(index); }
int HomeShell::pageCount() const { return view_->count(); }

// Shows the page of a label. A label without an item leaves the view where it is; if a label
// occurs twice, the first item wins.
void HomeShell::jumpToPage(core::PageLabel label, bool jumpOnly)
{
    int index = -1;
    for (int i = 0; i < int(items_.size()); ++i)
        if (items_[std::size_t(i)].label == label) {
            index = i;
            break;
        }
    if (index < 0)
        return;
    // Animation needs all three: a caller that allows it, the mobile view and the user's setting.
    // On the desktop the page switches at once.
    lastAnimated_ = !jumpOnly && isMobile(container_) && container_.read(storage::appSettingProvider).isAnimateToPage;
    if (lastAnimated_)
        view_->animateToPage(index, pageChangeDuration, widgets::curves::easeOutCubic);
    else
        view_->jumpToPage(index);
}

// Back goes one step at a time: first a sub-page of the current page is popped, and only when none
// is left does the window service decide. Without that service, back at the root does nothing.
QCoro::Task<> HomeShell::handleBack()
{
    QPointer<HomeShell> self(this);
    QWidget* page = view_->currentPage();
    // On the desktop the frame puts a Navigator inside each page, and this search finds it at any
    // depth. A page without one goes straight to the window service.
    widgets::Navigator* nested = page ? page->findChild<widgets::Navigator*>() : nullptr;
    if (nested && nested->canPop()) {
        nested->pop();
        co_return;
    }
    if (services_.windowClose) {
        auto task = services_.windowClose();
        co_await std::move(task);
    }
}

void HomeShell::setOverlayHost(QWidget* host)
{
    // The old host must lose the filter, or its resizes would keep arriving here.
    if (overlayHost_)
        overlayHost_->removeEventFilter(this);
    overlayHost_ = host;
    if (host)
        host->installEventFilter(this);
    if (overlay_) {
        // setParent hides a widget, so the overlay has to be shown again after the move, and
        // raised over the new host's other children.
        overlay_->setParent(overlayHost());
        overlay_->setGeometry(overlayHost()->rect());
        overlay_->show();
        overlay_->raise();
    }
}

QWidget* HomeShell::overlayHost() const
{
    // The guarded pointer reads null once the host is destroyed, and the shell itself takes over
    // as host.
    return overlayHost_ ? overlayHost_.data() : const_cast<HomeShell*>(this);
}

void HomeShell::updateOverlay()
{
    // An existing overlay marks the work as done, so repeated calls in the same loading state
    // neither stack a second one nor close twice.
    if (sync_->isLoading() && !overlay_) {
        QPointer<HomeShell> self(this);
        overlay_ = new CheckingSubscriptionOverlay(
            [self] {
                if (self)
                    self->sync_->dismissLoading();
            },
            overlayHost());
        overlay_->setGeometry(overlayHost()->rect());
        overlay_->show();
        overlay_->raise();
    } else if (!sync_->isLoading() && overlay_) {
        // Dismissal can come from the overlay's own mousePressEvent, which still uses the object
        // afterwards, so a direct delete would pull it away under its handler. Hiding takes it off
        // the screen at once, and clearing the pointer lets a new load create a fresh one.
        overlay_->deleteLater();
        overlay_->hide();
        overlay_ = nullptr;
    }
}

bool HomeShell::eventFilter(QObject* watched, QEvent* event)
{
    // No layout manages the overlay, so it follows the host's size by hand. The event itself is
    // not consumed and still reaches the host.
    if (watched == overlayHost_ && overlay_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        overlay_->setGeometry(overlayHost_->rect());
        overlay_->raise();
    }
    return QWidget::eventFilter(watched, event);
}

void HomeShell::resizeEvent(QResizeEvent*)
{
    // The view has no layout either. The overlay is resized here only while the shell is its
    // parent; under another host the event filter does it, with that host's size.
    view_->setGeometry(rect());
    if (overlay_ && overlay_->parentWidget() == this)
        overlay_->setGeometry(rect());
}

// ---- frame ----

HomeFrame::HomeFrame(QWidget* parent)
    : HomeFrame(*storage::globalState().container, HomeShell::defaultServices(), parent)
{
}

// Builds from the inside out: shell, side navigation around it, bar below, then the pop guard
// around the whole. The container is kept by reference and must outlive the frame.
HomeFrame::HomeFrame(base::rx::Container& container, HomeShellServices services, QWidget* parent)
    : QWidget(parent),
      container_(container),
      shell_(nullptr),
      bar_(new HomeNavigationBar),
      side_(nullptr),
      surface_(new widgets::AnimationController(surfaceDuration, this))
{
    connect(surface_, &widgets::AnimationController::valueChanged, this, [this](double t) {
        // Each colour channel moves in a straight line: from 0.2 to 1.0 it stands at 0.6 when t is
        // 0.5.
        const auto mix = [t](double a, double b) { return a + (b - a) * t; };
        shown_ = QColor::fromRgbF(float(mix(from_.redF(), target_.redF())), float(mix(from_.greenF(), target_.greenF())),
                                  float(mix(from_.blueF(), target_.blueF())),
                                  float(mix(from_.alphaF(), target_.alphaF())));
        update();
    });
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    base::rx::Container* c = &container;
    shell_ = new HomeShell(
        container,
        [c](int index) -> QWidget* {
            const auto items = c->read(storage::currentNavigationItemsStateProvider).value;
            const core::NavigationItem item = items.at(std::size_t(index));
            const bool mobile = c->read(storage::isMobileViewProvider);
            // Item and view mode are copied into the page's builder, so later changes of the list
            // do not reach it, and a page already made keeps the wrapping chosen here.
            return new widgets::HomePageWrapper(
                [item, mobile]() -> QWidget* {
                    if (mobile)
                        return item.builder ? item.builder(nullptr) : new QWidget;
                    // Sub-pages open inside the content area.
                    auto* nested = new widgets::Navigator;
                    auto builder = item.builder;
                    // The page itself is the root route; routes pushed above it are what
                    // handleBack pops.
                    nested->pushRoute(new widgets::PageRoute(
                        [builder]() -> QWidget* { return builder ? builder(nullptr) : new QWidget; },
                        widgets::PageTransition::fade));
                    return nested;
                },
                item.keep);
        },
        std::move(services));
    // The side navigation takes the shell as its content, which is why the shell is not added to
    // the column itself.
    side_ = new window::SideNavigation(container, shell_);
    column->addWidget(side_, 1);
    column->addWidget(bar_);
    connect(bar_, &HomeNavigationBar::destinationSelected, this, [this](int i) {
        // The list is read anew and may be shorter than the one the bar showed, hence the range
        // check. The switch goes by label, so the page view and the bar both follow the stored
        // state.
        const auto items = container_.read(storage::currentNavigationItemsStateProvider).value;
        if (i >= 0 && i < int(items.size()))
            window::switchToPage(container_, items[std::size_t(i)].label);
    });
    QPointer<HomeShell> shell = shell_;
    auto* guard = new widgets::PagePopGuard(new window::AppStateWrapper(content), [shell]() -> QCoro::Task<bool> {
        if (shell) {
            auto task = shell->handleBack();
            co_await std::move(task);
        }
        // The answer is false whatever handleBack did: back has been dealt with there, and the
        // guard is not to pop this screen.
        co_return false;
    });
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(guard);
    navigation_ = container_.listen(storage::navigationStateProvider, [this](const core::NavigationState&) { apply(); });
    // Listening covers later changes; this call sets the bar up from the state as it is now.
    apply();
    // Over the rail or the bar too: the whole screen waits for the line.
    shell_->setOverlayHost(this);
}

void HomeFrame::paintEvent(QPaintEvent*)
{
    const QColor now = widgets::colorSchemeOf(this).surface;
    // The first paint takes the theme colour directly, without a fade from an invalid colour.
    if (!target_.isValid()) {
        from_ = target_ = shown_ = now;
    } else if (now != target_) {
        // The fade starts from the colour on screen, not the old target, so a theme change in the
        // middle of a fade does not jump.
        from_ = shown_;
        target_ = now;
        surface_->reset();
        surface_->forward();
    }
    QPainter p(this);
    p.fillRect(rect(), shown_);
}

void HomeFrame::apply()
{
    const core::NavigationState state = container_.read(storage::navigationStateProvider);
    bar_->setVisible(state.viewMode == core::ViewMode::mobile);
    // The bar gets its items even while hidden, so it is up to date when the view turns mobile.
    bar_->setItems(state.navigationItems, state.currentIndex);
}

void registerHomePage()
{
    // Nothing is built yet: the frame is made when the route asks for it, and the global container
    // must exist by then.
    window::registerRoutePage(QStringLiteral("/home"), [](QWidget* parent) -> QWidget* { return new HomeFrame(parent); });
}

}  // namespace corvanta::account
