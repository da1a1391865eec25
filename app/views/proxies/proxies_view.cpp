/*
 * Maps the groups to tab indexes and keeps three things on one index: the tab controller, the tab
 * bar and the pager. A change of names or of the stored name goes to syncProxiesTabController,
 * which replaces or moves the controller, and build() then makes one grid per group once the
 * controller's length matches. A tap, swipe or chip goes the other way: it moves the controller,
 * whose signal updates bar and page and has onTabChanged store the name. Work that must wait for
 * the current turn goes through zero timers kept in afterFrame_. The round trip ends because
 * moving to the index already held does nothing.
 */
#include "views/proxies/proxies_view.h"

#include <algorithm>

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "base/coro.h"
#include "l10n/localized_messages.h"
#include "storage/config_providers.h"
#include "storage/database_notifiers.h"
#include "storage/navigation_state.h"
#include "storage/profile_operations.h"
#include "storage/proxy_state.h"
#include "views/proxies/latency_test.h"
#include "views/proxies/proxy_card.h"
#include "widgets/chips.h"
#include "widgets/empty_state_view.h"
#include "widgets/flow_layout.h"
#include "widgets/icon_button.h"
#include "widgets/locale_texts.h"
#include "widgets/navigator.h"
#include "widgets/one_line.h"
#include "widgets/page_view.h"
#include "widgets/progress.h"
#include "widgets/sheet_props.h"
#include "widgets/theme.h"

namespace corvanta::views {

namespace {

constexpr int tabPadding = 16, tabHeight = 48, tabTextPadding = 16;

// The surface fading in under the trailing group button.
class GradientBox : public QWidget {
public:
    explicit GradientBox(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QColor from = widgets::Theme::of(this).colors.surface;
        QColor to = from;
        // Nearly clear (15 of 255) at the left edge and solid from a tenth of the width on. At a
        // width of 56 the fade takes about 6 pixels, so a tab running under the button fades out
        // instead of being cut.
        from.setAlpha(15);
        QLinearGradient g(0, 0, width(), 0);
        g.setColorAt(0.0, from);
        g.setColorAt(0.1, to);
        g.setColorAt(1.0, to);
        p.fillRect(rect(), g);
    }
};

// The chips of the group picker, following the tab state.
class GroupChips : public QWidget {
public:
    GroupChips(rx::Container& container, ProxiesView* view, QWidget* parent)
        : QWidget(parent), container_(container), view_(view)
    {
        flow_ = new widgets::FlowLayout(this, 8, 8);
        flow_->setContentsMargins(16, 16, 16, 16);
        container_.bind(this, storage::proxiesTabControllerStateProvider,
                        [this](const core::VM2<std::vector<QString>, std::optional<QString>>& s) { rebuild(s.a, s.b); });
    }

private:
    void rebuild(const std::vector<QString>& names, const std::optional<QString>& current)
    {
        // takeAt() hands over the layout item, and deleting a QLayoutItem does not delete its
        // widget, so both have to be deleted here or the old chips would stay on screen.
        while (QLayoutItem* item = flow_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const QString& name : names) {
            auto* chip = new widgets::SelectableChip(name, current && *current == name, this);
            chip->setObjectName(name);
            // The names are captured by value because the reference belongs to the provider's
            // callback. The chip's index is thus looked up in the list it was made from.
            connect(chip, &QAbstractButton::clicked, this, [this, name, names] { choose(name, names); });
            flow_->addWidget(chip);
        }
    }

    void choose(const QString& name, const std::vector<QString>& names)
    {
        // The controller moves before the name is stored, so when the stored name reaches
        // syncProxiesTabController the index already matches and no second move is scheduled. The
        // view is held by a QPointer, and without a view or a controller the name is still stored
        // and the sheet still closes.
        const auto it = std::find(names.begin(), names.end(), name);
        if (it != names.end() && view_ && view_->tabController())
            view_->tabController()->animateTo(static_cast<int>(it - names.begin()));
        storage::replaceCurrentProfile(container_, name);
        if (widgets::Navigator* nav = widgets::Navigator::of(this))
            nav->pop();
    }

    rx::Container& container_;
    QPointer<ProxiesView> view_;
    widgets::FlowLayout* flow_;
};

}  // namespace

// ---- TabController

TabController::TabController(int length, int index, QObject* parent)
    : QObject(parent), length_(length), index_(std::clamp(index, 0, std::max(0, length - 1)))
{
}

// Ignores an index out of range as well as the present one. With three tabs, 3 is dropped, and so
// is a repeat of 2 while on 2. The second rule ends the loop between the controller and the stored
// name.
void TabController::setIndex(int index)
{
    if (index < 0 || index >= length_ || index == index_)
        return;
    index_ = index;
    emit changed();
}

// ---- ProxyTabBar

ProxyTabBar::ProxyTabBar(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(tabHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void ProxyTabBar::setTabs(QStringList tabs, int current)
{
    tabs_ = std::move(tabs);
    // An empty list gives an upper bound of 0, so current_ is then 0 although there is no such
    // tab. Code that uses it checks it against the list first.
    current_ = std::clamp(current, 0, std::max(0, static_cast<int>(tabs_.size()) - 1));
    offset_ = 0;
    // Must run before ensureVisible(), which takes its right edge from rightPadding() and its
    // limit from maxScrollExtent(), both of which depend on overflow_.
    updateOverflow();
    ensureVisible(current_);
    update();
}

void ProxyTabBar::setCurrentIndex(int index)
{
    if (index < 0 || index >= tabs_.size() || index == current_)
        return;
    current_ = index;
    ensureVisible(index);
    update();
}

// Measured anew on each call, so the width follows the theme and the text scale without a cache to
// clear. A label 40 pixels wide gives a tab of 40 + 2 * 16 = 72.
int ProxyTabBar::tabWidth(int index) const
{
    const widgets::Theme& t = widgets::Theme::of(this);
    const QFontMetrics fm(t.text.titleSmall.scaled(t.textScale).font());
    return fm.horizontalAdvance(widgets::oneLine(tabs_[index])) + 2 * tabTextPadding;
}

int ProxyTabBar::contentWidth() const
{
    // The trailing 32 or 16 has to agree with rightPadding() and with the clamp in
    // updateOverflow(), or the last tab would stop at the wrong place.
    int w = tabPadding + (overflow_ ? 32 : 16);
    for (int i = 0; i < tabs_.size(); ++i)
        w += tabWidth(i);
    return w;
}

int ProxyTabBar::maxScrollExtent() const { return std::max(0, contentWidth() - width()); }

// Decides with 16 pixels at both ends, not with the wider trailing padding, so the result does not
// depend on the present flag. Tabs of 330 in a bar of 360 overflow, since 330 + 32 is 362, and the
// offset may then reach 330 + 16 + 32 - 360 = 18.
void ProxyTabBar::updateOverflow()
{
    int tabsWidth = 0;
    for (int i = 0; i < tabs_.size(); ++i)
        tabsWidth += tabWidth(i);
    const bool overflow = tabsWidth + 2 * tabPadding > width();
    // Uses the new flag because overflow_ still holds the old one. The offset is settled before
    // the signal goes out, so a listener reads a valid one.
    offset_ = std::clamp(offset_, 0, std::max(0, tabsWidth + tabPadding + (overflow ? 32 : 16) - width()));
    if (overflow != overflow_) {
        overflow_ = overflow;
        emit overflowChanged(overflow);
    }
}

QRect ProxyTabBar::tabRect(int index) const
{
    // Tabs differ in width, so the position is the sum of those before it. Subtracting the offset
    // gives widget coordinates, which painting and hit testing share.
    int x = tabPadding - offset_;
    for (int i = 0; i < index; ++i)
        x += tabWidth(i);
    return {x, 0, tabWidth(index), height()};
}

// Scrolls by the least amount that brings the tab inside the paddings. A tab starting at -20
// lowers the offset by 36 and lands at 16; in an overflowing bar of 360, one ending at 400 raises
// it by 72, to end at 328. The final clamp keeps both ends of the row in place.
void ProxyTabBar::ensureVisible(int index)
{
    if (index < 0 || index >= tabs_.size())
        return;
    const QRect r = tabRect(index);
    const int right = width() - rightPadding();
    if (r.left() < tabPadding)
        offset_ += r.left() - tabPadding;
    else if (r.right() > right)
        offset_ += r.right() - right;
    offset_ = std::clamp(offset_, 0, maxScrollExtent());
}

QSize ProxyTabBar::sizeHint() const { return {contentWidth(), tabHeight}; }

void ProxyTabBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The overflow flag depends on the width, so it is settled before the current tab is brought
    // back into view.
    updateOverflow();
    ensureVisible(current_);
}

void ProxyTabBar::paintEvent(QPaintEvent*)
{
    const widgets::Theme& t = widgets::Theme::of(this);
    const auto& c = t.colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(0, height() - 1, width(), 1), c.surfaceVariant);
    p.setFont(t.text.titleSmall.scaled(t.textScale).font());
    for (int i = 0; i < tabs_.size(); ++i) {
        const QRect r = tabRect(i);
        if (r.right() < 0 || r.left() > width())
            continue;
        p.setPen(i == current_ ? c.primary : c.onSurfaceVariant);
        p.drawText(r, Qt::AlignCenter, widgets::oneLine(tabs_[i]));
        if (i == current_) {
            QPainterPath bar;
            // The marker is inset by 8 on each side: under a tab 72 wide it is 56 wide.
            bar.addRoundedRect(QRectF(r.left() + tabTextPadding / 2.0, height() - 3, r.width() - tabTextPadding, 3), 1.5,
                               1.5);
            p.fillPath(bar, c.primary);
        }
    }
}

void ProxyTabBar::mouseReleaseEvent(QMouseEvent* event)
{
    for (int i = 0; i < tabs_.size(); ++i) {
        if (tabRect(i).contains(event->position().toPoint())) {
            // Only reports the tap. The highlight moves when the controller's changed signal comes
            // back through setCurrentIndex(), so the bar cannot run ahead of the controller.
            emit tabTapped(i);
            return;
        }
    }
}

void ProxyTabBar::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    // A sideways delta wins, and a plain vertical wheel scrolls the row too. One usual notch of
    // 120 moves it by 60 pixels, with a positive delta going back towards the first tab.
    const int by = delta.x() != 0 ? delta.x() : delta.y();
    offset_ = std::clamp(offset_ - by / 2, 0, maxScrollExtent());
    update();
}

// ---- ProxiesView

ProxiesView::ProxiesView(rx::Container& container, QWidget* parent) : QWidget(parent), container_(container)
{
    stack_ = new QStackedLayout(this);
    const l10n::LocalizedMessages texts;
    // A message with a message inside: formed again after each language change.
    empty_ = new widgets::EmptyStateView(QStringLiteral("assets/images/empty/proxies.svg"), l10n::Text::composed([] {
                                             const l10n::LocalizedMessages m;
                                             return m.nullTip(m.proxies());
                                         }),
                                         this);
    stack_->addWidget(empty_);

    progress_ = new QWidget(this);
    auto* progressLayout = new QVBoxLayout(progress_);
    progressLayout->setContentsMargins(0, 24, 0, 24);
    progressLayout->addWidget(new widgets::CircularProgress(widgets::CircularProgressStyle::standard(), progress_), 0,
                              Qt::AlignHCenter | Qt::AlignTop);
    progressLayout->addStretch();
    stack_->addWidget(progress_);

    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    barRow_ = new QWidget(content_);
    barRow_->setFixedHeight(tabHeight);
    tabBar_ = new ProxyTabBar(barRow_);
    buttonBox_ = new GradientBox(barRow_);
    groupButton_ = new widgets::IconButton(0xE15F, widgets::IconButtonStyle::standard(), buttonBox_);
    widgets::setToolTip(groupButton_, texts.proxyGroup());
    // Hidden to match overflow_ in the bar and the notifier, which both start false. The listener
    // below shows it once the bar reports an overflow.
    buttonBox_->hide();
    column->addWidget(barRow_);
    pages_ = new widgets::PageView(content_);
    pages_->setSwipeEnabled(true);
    column->addWidget(pages_, 1);
    stack_->addWidget(content_);

    // A swipe that settles on a page selects it as a tap on its tab does.
    const auto select = [this](int i) {
        // There is no controller while there are no groups, or before the first sync.
        if (controller_)
            controller_->animateTo(i);
    };
    connect(tabBar_, &ProxyTabBar::tabTapped, this, select);
    connect(pages_, &widgets::PageView::swipedTo, this, select);
    connect(tabBar_, &ProxyTabBar::overflowChanged, this, [this](bool o) { tabBarOverflow_.set(o); });
    tabBarOverflow_.listen(this, [this](const bool& overflow) {
        buttonBox_->setVisible(overflow);
        placeGroupButton();
    });
    connect(groupButton_, &QAbstractButton::clicked, this, [this] { showProxyGroupPicker(); });
    container_.bind(this, storage::isMobileViewProvider,
                    [this](const bool& mobile) { groupButton_->setIconCode(mobile ? 0xE246 : 0xE15F); });

    // Can run while the controller is missing or has the length of an older list; build() then
    // shows the progress page and leaves the grids alone.
    container_.bind(this, storage::proxiesTabStateProvider, [this](const core::ProxiesTabState&) { build(); });
    // Each profile keeps its own grids' offsets.
    container_.bind(this, storage::currentProfileIdProvider, [this](const std::optional<std::int64_t>&) { build(); }, false);
    container_.bindSelect(this, storage::themeSettingProvider, [](const core::ThemeProps& t) { return t.textScale; },
                          [this](const core::TextScale&) {
                              // After the frame: the root's wrapper measures the new scale first.
                              QPointer<ProxiesView> self(this);
                              afterFrame_.push_back(base::scheduler().singleShot(std::chrono::milliseconds(0), [self] {
                                  if (!self)
                                      return;
                                  // The map holds QPointers, so a grid destroyed in the meantime
                                  // reads as null and is passed over.
                                  for (auto& [name, grid] : self->groupGridKeys_)
                                      if (grid)
                                          grid->relayout();
                              }));
                          });
    container_.bind(this, storage::proxiesTabControllerStateProvider,
                    [this](const core::VM2<std::vector<QString>, std::optional<QString>>& s) {
                        syncProxiesTabController(s.a, s.b);
                    });
}

ProxiesView::~ProxiesView()
{
    // Cancelled here because each handle stands for a callback that would work on this view.
    for (auto& h : afterFrame_)
        h.cancel();
    // The controller is a child, so the QObject base deletes it only after this class's own
    // members are gone. Cutting the connection first keeps its handler from reaching them.
    if (controller_)
        controller_->disconnect(this);
}

// Null for an unknown name, and also for a grid that has been destroyed, since the QPointer clears
// itself.
ProxyGroupGrid* ProxiesView::gridFor(const QString& groupName) const
{
    const auto it = groupGridKeys_.find(groupName);
    return it == groupGridKeys_.end() ? nullptr : it->second.data();
}

bool ProxiesView::showsEmptyState() const { return stack_->currentWidget() == empty_; }
bool ProxiesView::showsProgress() const { return stack_->currentWidget() == progress_; }

// Picks the empty, progress or content page from the tab state and makes grids only when their
// inputs changed. It can be called repeatedly; builds_ counts the calls that return early as well.
void ProxiesView::build()
{
    ++builds_;
    const core::ProxiesTabState tab = container_.read(storage::proxiesTabStateProvider);
    if (tab.groups.empty()) {
        stack_->setCurrentWidget(empty_);
        return;
    }
    // Tab, page and group share one index, so the lengths have to agree. With five groups and a
    // controller for four, the progress page stays until syncProxiesTabController has replaced the
    // controller and its timer builds again.
    if (!controller_ || controller_->length() != static_cast<int>(tab.groups.size())) {
        stack_->setCurrentWidget(progress_);
        return;
    }
    // The grids stay while what they show stays (a new profile has its own
    // scroll offsets, so it gets new grids).
    const auto profile = readCurrentProfile(container_);
    Built built{tab.groups, tab.columns, tab.proxyCardType, profile ? std::optional(profile->id) : std::nullopt};
    // With equal inputs only the selection is brought in line, and the grids keep their models and
    // scroll positions. The page count is checked too, since the snapshot alone does not say what
    // the pager holds.
    if (built_ && *built_ == built && pages_->count() == static_cast<int>(tab.groups.size())) {
        tabBar_->setCurrentIndex(controller_->index());
        showPage(controller_->index());
        stack_->setCurrentWidget(content_);
        return;
    }
    // The snapshot is moved from here on, so the rest of the method reads from tab.
    built_ = std::move(built);
    // One grid per group, in the order of the groups.
    for (QWidget* page : pages_->takePages())
        page->deleteLater();
    groupGridKeys_.clear();
    QStringList names;
    for (const core::Group& group : tab.groups) {
        auto* grid = new ProxyGroupGrid(container_, group, tab.columns, tab.proxyCardType, pages_);
        grid->setObjectName(group.name);
        pages_->addPage(grid);
        // Keyed by name: two groups with the same name would get two pages, but the map would keep
        // only the later grid.
        groupGridKeys_[group.name] = grid;
        names << group.name;
    }
    // syncProxiesTabController compares these names with the new list. Until they are set here,
    // each sync sees a difference and replaces the controller.
    tabBar_->setTabs(names, controller_->index());
    pages_->jumpToPage(controller_->index());
    stack_->setCurrentWidget(content_);
    placeGroupButton();
}

void ProxiesView::attachController(TabController* controller)
{
    // The lambda remembers which controller it belongs to, so a signal from one that is no longer
    // current changes nothing.
    connect(controller, &TabController::changed, this, [this, controller] {
        if (controller != controller_)
            return;
        tabBar_->setCurrentIndex(controller->index());
        // The pager can hold fewer pages than the controller has tabs until the next build, which
        // then jumps to the controller's index itself.
        if (controller->index() < pages_->count())
            showPage(controller->index());
        onTabChanged();
    });
}

// A page that a swipe is settling on is already on its way.
void ProxiesView::showPage(int index)
{
    if (pages_->currentIndex() != index && !pages_->isSwiping())
        pages_->jumpToPage(index);
}

void ProxiesView::syncProxiesTabController(const std::vector<QString>& names, const std::optional<QString>& current)
{
    // No stored name, or one that is not in the list, selects the first tab.
    int position = 0;
    if (current) {
        const auto it = std::find(names.begin(), names.end(), *current);
        if (it != names.end())
            position = static_cast<int>(it - names.begin());
    }
    if (names.empty()) {
        // With the controller gone, build() ends on the empty page, or on the progress page if the
        // tab state still lists groups.
        delete controller_;
        controller_ = nullptr;
        build();
        return;
    }
    QStringList shown;
    for (const QString& n : names)
        shown << n;
    // Comparing the names as well as the length catches a reordering: going from A, B, C to A, C,
    // B keeps the length but would leave index 1 on another group.
    if (!controller_ || controller_->length() != static_cast<int>(names.size()) || tabBar_->tabs() != shown) {
        delete controller_;
        controller_ = new TabController(static_cast<int>(names.size()), position, this);
        // Creating a controller emits nothing, so the name at its index is stored by an explicit
        // call. This also replaces a stored name that is no longer in the list by that of the
        // first group.
        onTabChanged(controller_->index());
        attachController(controller_);
        QPointer<ProxiesView> self(this);
        // Waits for the end of the current turn, so that build() reads the tab state as the whole
        // update left it, not midway.
        afterFrame_.push_back(base::scheduler().singleShot(std::chrono::milliseconds(0), [self] {
            if (self)
                self->build();
        }));
        return;
    }
    // Same list, other name: the controller follows. After a tap the index already equals the
    // stored position, so nothing is scheduled. If the list has shrunk by the time the timer
    // fires, setIndex() drops the old position.
    if (controller_->index() != position) {
        QPointer<ProxiesView> self(this);
        afterFrame_.push_back(base::scheduler().singleShot(std::chrono::milliseconds(0), [self, position] {
            if (self && self->controller_)
                self->controller_->animateTo(position);
        }));
    }
}

// Without an index the controller is read when the timer fires, not when it is set: going from tab
// 1 to 2 to 3 in one turn stores the name of 3 both times. An explicit index is kept as given.
void ProxiesView::onTabChanged(std::optional<int> index)
{
    QPointer<ProxiesView> self(this);
    afterFrame_.push_back(base::scheduler().singleShot(std::chrono::milliseconds(0), [self, index] {
        if (!self)
            return;
        if (!index && !self->controller_)
            return;
        const int i = index ? *index : self->controller_->index();
        if (i < 0)
            return;
        // Read only now, since the groups may have changed since the call; an index past the end
        // stores nothing.
        const std::vector<core::Group> groups = readCurrentGroups(self->container_);
        if (i < static_cast<int>(groups.size()))
            storage::replaceCurrentProfile(self->container_, groups[static_cast<std::size_t>(i)].name);
    }));
    // Drops the handles that have fired, including those added by the other methods; otherwise the
    // vector would grow with each tab change.
    std::erase_if(afterFrame_, [](const base::TimerHandle& h) { return !h.isActive(); });
}

void ProxiesView::showProxyGroupPicker()
{
    QPointer<ProxiesView> self(this);
    rx::Container* c = &container_;
    // The builder holds the view weakly and the container by its own pointer, because the chips
    // need the container even when the view is gone.
    auto builder = [self, c](widgets::SheetType type) -> QWidget* {
        auto* scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        auto* chips = new GroupChips(*c, self.data(), scroll);
        chips->setObjectName(QStringLiteral("groupChips"));
        // Has to come before the fill is switched off, since QScrollArea::setWidget() turns it on.
        scroll->setWidget(chips);
        // The sheet's surface shows through (the scroll area fills its widget).
        chips->setAutoFillBackground(false);
        return new widgets::SheetProps(type, scroll, l10n::LocalizedMessages().proxyGroup());
    };
    base::detach(widgets::showAdaptiveSheet(this, builder, {.scrollControlled = false}), "group picker");
}

void ProxiesView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeGroupButton();
}

// The row has no layout, so both children are placed by hand here, after a resize and after each
// overflow change.
void ProxiesView::placeGroupButton()
{
    tabBar_->setGeometry(0, 0, barRow_->width(), tabHeight);
    const int w = 56;
    // One pixel short of the row's height, so the line that the tab bar paints along its bottom
    // stays visible under the button.
    buttonBox_->setGeometry(barRow_->width() - w, 0, w, tabHeight - 1);
    // Leaves 4 pixels on the right and centres vertically. A button of 40 by 40 lands at x = 56 -
    // 40 - 4 = 12 and y = 7 / 2 = 3.
    groupButton_->move(w - groupButton_->sizeHint().width() - 4, (tabHeight - 1 - groupButton_->sizeHint().height()) / 2);
    groupButton_->resize(groupButton_->sizeHint());
    // The tab bar spans the whole row, so the box has to be raised to lie over it and take the
    // clicks.
    buttonBox_->raise();
}

}  // namespace corvanta::views
