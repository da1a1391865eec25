/*
 * Builds the list of navigation entries and the widgets that show them: a painted rail in a side
 * column, and an area that holds the pages. A click on the rail writes a page label to the
 * container and the bindings bring the change back, so the selection and the visible page follow
 * the state rather than the click. The side column also works out the room it takes and writes
 * that to the state a frame later. Labels set the rail's width, so a change of language or theme
 * can shift the whole row.
 */
#include "window/navigation_shell.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

#include "base/enum_traits.h"
#include "l10n/message_lookup.h"
#include "storage/config_providers.h"
#include "storage/state_notifiers.h"
#include "widgets/animation_controller.h"
#include "widgets/icon_button.h"
#include "widgets/icons.h"
#include "widgets/locale_texts.h"
#include "widgets/navigator.h"
#include "widgets/theme.h"
#include "window/page_registry.h"
#include "window/routes.h"

namespace corvanta::window {

using core::NavigationItemMode;
using core::PageLabel;

namespace {

// The enumerator's name doubles as the message key for the entry's text, so renaming one means
// renaming the other.
QString labelKey(PageLabel label)
{
    return base::enumNameText(label);
}

// One builder per label for the life of the process: the registered page
// when there is one at build time, else the placeholder titled with the
// entry's text.
core::PageFactory pageFactory(PageLabel label)
{
    static std::map<PageLabel, core::PageFactory> factories;
    auto it = factories.find(label);
    if (it != factories.end())
        return it->second;
    core::PageFactory factory = [label](QWidget* parent) -> QWidget* {
        // Looked up when the page is built, not when the factory is cached, so a page registered
        // in between is still found.
        if (std::optional<core::WidgetFactory> page = navigationPage(label))
            return (*page)(parent);
        core::NavigationItem item;
        item.label = label;
        if (label == PageLabel::profile)
            item.description = QStringLiteral("profileDesc");
        return placeholderPage([item] { return navigationLabelText(item); }, nullptr, parent);
    };
    return factories.emplace(label, std::move(factory)).first->second;
}

// Takes its builder from pageFactory, so rebuilding the list keeps the same builder for a label.
core::NavigationItem entry(PageLabel label, core::IconCode icon, std::optional<QString> description, bool keep,
                           std::vector<NavigationItemMode> modes)
{
    core::NavigationItem item;
    item.icon = icon;
    item.label = label;
    item.description = std::move(description);
    item.builder = pageFactory(label);
    item.keep = keep;
    item.modes = std::move(modes);
    return item;
}

class ShellNavigation final : public storage::NavigationSource {
public:
    std::vector<core::NavigationItem> buildNavigationItems(bool openLogs, bool hasMore) const override
    {
        // The two flags change places between the interface and the function. Both are bool, so
        // the compiler would not notice a mix-up.
        return window::buildNavigationItems(hasMore, openLogs);
    }
};

}  // namespace

// An entry that is switched off stays in the list with no modes at all, instead of being left out.
// The list thus has the same labels in the same order whatever the flags are.
std::vector<core::NavigationItem> buildNavigationItems(bool moreAvailable, bool logsEnabled)
{
    using M = NavigationItemMode;
    using Modes = std::vector<M>;
    return {
        entry(PageLabel::dashboard, 0xF079C, std::nullopt, false, {M::mobile, M::desktop}),
        entry(PageLabel::resources, 0xE609, QStringLiteral("resourcesDesc"), true, {M::more}),
        entry(PageLabel::logs, 0xE115, QStringLiteral("logsDesc"), true, logsEnabled ? Modes{M::desktop, M::more} : Modes{}),
        entry(PageLabel::plans, 0xE60A, QStringLiteral("plansDesc"), true, {M::desktop, M::mobile}),
        entry(PageLabel::more, 0xE248, QStringLiteral("moreDesc"), true,
              moreAvailable ? Modes{M::desktop, M::mobile} : Modes{}),
        entry(PageLabel::profile, 0xE491, QStringLiteral("profileDesc"), true, {M::desktop, M::mobile}),
    };
}

std::shared_ptr<const storage::NavigationSource> shellNavigation()
{
    static const auto source = std::make_shared<const ShellNavigation>();
    return source;
}

QString navigationLabelText(const core::NavigationItem& item)
{
    // Profile is titled by its description's text; every other entry, and a profile without a
    // description, by its label's name.
    if (item.label == PageLabel::profile && item.description)
        return l10n::localizedText(*item.description);
    return l10n::localizedText(labelKey(item.label));
}

void switchToPage(base::rx::Container& container, PageLabel label)
{
    container.set(storage::currentPageLabelProvider, label);
}

void updateViewSize(base::rx::Container& container, QSizeF size)
{
    // Put off by a frame, so the state does not change in the middle of the layout that reports
    // the size. The container is held by reference and must still exist then.
    widgets::afterNextFrame([&container, size] { container.set(storage::viewSizeProvider, size); });
}

// ---- the rail ----

namespace {
constexpr int pillWidth = 56, pillHeight = 32, iconSize = 24;
constexpr int compactHeight = 56, labelledHeight = 72;
// A label's box leaves this much of the destination's width on its sides.
constexpr int labelInset = 4;
}  // namespace

// The label animation starts at 1.0, labels fully shown. Its value drives both the height of the
// destinations and the strength of the text, so each step asks for a new layout as well as a
// repaint.
NavigationRail::NavigationRail(QWidget* parent)
    : QWidget(parent), labelLook_(new widgets::AnimationController(widgets::durations::short4, this, 1.0))
{
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    connect(labelLook_, &widgets::AnimationController::valueChanged, this, [this] {
        updateGeometry();
        update();
    });
    widgets::onLocaleChange(this, [this] {
        readLabels();
        update();
    });
}

// Refreshes the texts, kept in the order of items_, and fits the rail's width to the longest.
// Needed after anything that alters the entries, the language or the font.
void NavigationRail::readLabels()
{
    labels_.clear();
    for (const core::NavigationItem& item : items_)
        labels_ << navigationLabelText(item);
    // Measured in bold, the selected label's look, so no label elides
    // whichever is selected.
    const widgets::TextStyle style = widgets::Theme::of(this).text.labelMedium;
    const QFontMetrics metrics(style.withWeight(QFont::Bold).font());
    int longest = 0;
    for (const QString& label : std::as_const(labels_))
        longest = std::max(longest, metrics.horizontalAdvance(label));
    // Never narrower than the compact width, so short labels leave the rail as it is.
    const int fitted = std::max(compactWidth, longest + labelInset + 2 * widgets::spacing::xs);
    // The signal goes out on a real change of width only, which spares the owner a needless
    // layout.
    if (fitted == railWidth_)
        return;
    railWidth_ = fitted;
    updateGeometry();
    emit railWidthChanged();
}

void NavigationRail::setItems(std::vector<core::NavigationItem> items, int selected)
{
    // Stored first, because readLabels works from items_.
    items_ = std::move(items);
    readLabels();
    selected_ = selected;
    // The old indexes may mean other entries in the new list.
    hovered_ = pressed_ = -1;
    updateGeometry();
    update();
}

// Sets the flag and moves the look towards it. Without animation the value is set even when the
// flag already matches, so the rail surely stands at the end position and not partway.
void NavigationRail::setShowLabels(bool show, bool animate)
{
    if (!animate)
        labelLook_->setValue(show ? 1.0 : 0.0);
    if (show == showLabels_)
        return;
    showLabels_ = show;
    if (!animate)
        return;
    if (show)
        labelLook_->forward();
    else
        labelLook_->reverse();
}

int NavigationRail::destinationHeight() const
{
    // From 56 without labels to 72 with them; halfway through the animation it is 56 + 16 * 0.5 =
    // 64.
    return qRound(compactHeight + (labelledHeight - compactHeight) * labelLook_->value());
}

QRect NavigationRail::destinationRect(int index) const
{
    const int h = destinationHeight();
    // One gap follows each destination, so at height 56 the third starts at 2 * (56 + gap).
    return {0, index * (h + widgets::spacing::xs), railWidth_, h};
}

QString NavigationRail::labelText(int index) const
{
    return index >= 0 && index < labels_.size() ? labels_.at(index) : QString();
}

// A point in the gap between two destinations belongs to neither and gives -1, as does one below
// the last.
int NavigationRail::indexAt(QPoint pos) const
{
    for (int i = 0; i < count(); ++i) {
        if (destinationRect(i).contains(pos))
            return i;
    }
    return -1;
}

QSize NavigationRail::sizeHint() const
{
    const int n = count();
    // One gap fewer than destinations; without the check for zero an empty rail would get a
    // negative height.
    const int h = n == 0 ? 0 : n * destinationHeight() + (n - 1) * widgets::spacing::xs;
    return {railWidth_, h};
}

QSize NavigationRail::minimumSizeHint() const
{
    // As large as the hint, so a low window makes the surrounding area scroll instead of squeezing
    // the rail.
    return sizeHint();
}

void NavigationRail::paintEvent(QPaintEvent*)
{
    const widgets::Theme& theme = widgets::Theme::of(this);
    const auto& c = theme.colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double labels = labelLook_->value();
    const widgets::TextStyle style = theme.text.labelMedium;
    for (int i = 0; i < count(); ++i) {
        const QRect area = destinationRect(i);
        const bool selected = i == selected_;
        // Icon and label sit together in the middle of the destination.
        const double labelBlock = (style.lineHeight + widgets::spacing::xs) * labels;
        // With labels hidden the pill is centred alone, (56 - 32) / 2 = 12 below the top; as the
        // label block grows, pill and text are centred together.
        const double top = area.top() + (area.height() - pillHeight - labelBlock) / 2.0;
        // QRect::center rounds down on an even width, hence the 1: at width 80 it gives 39, and 40
        // - 28 leaves 12 free on both sides.
        const QRectF pill(area.center().x() + 1 - pillWidth / 2.0, top, pillWidth, pillHeight);
        QPainterPath shape;
        shape.addRoundedRect(pill, pillHeight / 2.0, pillHeight / 2.0);
        if (selected)
            p.fillPath(shape, c.secondaryContainer);
        const QColor content = selected ? c.onSecondaryContainer : c.onSurfaceVariant;
        // Drawn over the selected fill, so a selected destination still answers the pointer.
        // Pressed wins over hover when both apply.
        if (i == pressed_ || i == hovered_)
            p.fillPath(shape, widgets::withAlpha(content, i == pressed_ ? widgets::stateLayer::pressed
                                                                          : widgets::stateLayer::hover));
        const QRectF iconBox(pill.center().x() - iconSize / 2.0, pill.center().y() - iconSize / 2.0, iconSize, iconSize);
        widgets::paintIcon(p, items_[std::size_t(i)].icon, iconBox, content);
        if (labels <= 0)
            continue;
        QFont font = (selected ? style.withWeight(QFont::Bold) : style).font();
        p.setFont(font);
        QColor text = selected ? c.onSurface : c.onSurfaceVariant;
        // Multiplied into the colour's own alpha, so the text fades along with the height.
        text.setAlphaF(text.alphaF() * labels);
        p.setPen(text);
        // Half the inset goes to each side. readLabels added the same inset to the longest label,
        // which is why the elision below normally cuts nothing.
        const QRectF labelBox(area.left() + labelInset / 2, pill.bottom() + widgets::spacing::xs, area.width() - labelInset,
                              style.lineHeight);
        const QString elided = QFontMetrics(font).elidedText(labels_.value(i), Qt::ElideRight, int(labelBox.width()));
        p.drawText(labelBox, Qt::AlignHCenter | Qt::AlignTop, elided);
    }
}

void NavigationRail::mouseMoveEvent(QMouseEvent* event)
{
    const int at = indexAt(event->position().toPoint());
    // Moves within one destination change nothing and cost no repaint.
    if (at != hovered_) {
        hovered_ = at;
        setCursor(at >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
}

void NavigationRail::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    pressed_ = indexAt(event->position().toPoint());
    update();
}

void NavigationRail::mouseReleaseEvent(QMouseEvent* event)
{
    // Cleared whatever the button or place, so no destination stays drawn as pressed.
    const int pressed = std::exchange(pressed_, -1);
    update();
    // Counts as a click when the release is on the destination that was pressed; sliding off
    // before letting go cancels it.
    if (event->button() == Qt::LeftButton && pressed >= 0 && pressed == indexAt(event->position().toPoint()))
        emit destinationSelected(pressed);
}

void NavigationRail::leaveEvent(QEvent*)
{
    hovered_ = -1;
    update();
}

void NavigationRail::changeEvent(QEvent* event)
{
    // A new theme may bring another text scale.
    if (event->type() == QEvent::PaletteChange) {
        readLabels();
        update();
    }
    QWidget::changeEvent(event);
}

// ---- the side navigation ----

namespace {

// The product's mark at the top of the column, clipped to its circle.
class WindowMark final : public QWidget {
public:
    explicit WindowMark(QWidget* parent = nullptr) : QWidget(parent), icon_(QStringLiteral(":/assets/images/icon_white.png"))
    {
        setFixedSize(40, 40);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath circle;
        circle.addEllipse(QRectF(rect()));
        // Keeps the picture's corners inside the circle too.
        p.setClipPath(circle);
        p.fillPath(circle, widgets::Theme::of(this).colors.primary);
        // When the picture does not load, the plain disc remains. The inset of 8 leaves 24 by 24
        // of the 40.
        if (!icon_.isNull())
            p.drawPixmap(rect().adjusted(8, 8, -8, -8), icon_);
    }

private:
    QPixmap icon_;
};

}  // namespace

// Builds the column from mark, scrolling rail and label button, puts the page beside it and then
// binds to the state. The bindings come last, since their callbacks use the rail, the column and
// the layout.
SideNavigation::SideNavigation(base::rx::Container& container, QWidget* child, QWidget* parent)
    : QWidget(parent), container_(container), child_(child), side_(new QWidget), rail_(new NavigationRail),
      labelButton_(new widgets::IconButton(0xE3DC))
{
    side_->setObjectName(QStringLiteral("sideColumn"));
    auto* column = new QVBoxLayout(side_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addSpacing(22);
    column->addSpacing(10);
    column->addWidget(new WindowMark, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    // The rail scrolls when the window is too low for every destination.
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Lets the host widget fill the scroll area, so the stretch below can hold the rail at the top
    // when there is height to spare.
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setAttribute(Qt::WA_TranslucentBackground);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* railHost = new QWidget;
    auto* railColumn = new QVBoxLayout(railHost);
    railColumn->setContentsMargins(0, 0, 0, 0);
    railColumn->addWidget(rail_, 0, Qt::AlignHCenter);
    railColumn->addStretch(1);
    scroll->setWidget(railHost);
    railHost->setAutoFillBackground(false);  // setWidget turned it on
    railScroll_ = scroll;
    column->addWidget(scroll, 1, Qt::AlignHCenter);
    column->addSpacing(16);
    column->addWidget(labelButton_, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    // The rail's signal tells of later changes only, so the first width is set by hand.
    fitRail();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(side_);
    // The page takes all the width the column leaves.
    row->addWidget(child_, 1);

    // A language with longer labels widens the rail; the page beside it
    // narrows, and the state hears of the new side width.
    connect(rail_, &NavigationRail::railWidthChanged, this, [this] {
        fitRail();
        // Applies the new fixed widths now instead of at the next layout event.
        layout()->activate();
        reportSideWidth();
    });
    connect(rail_, &NavigationRail::destinationSelected, this, [this](int index) {
        const core::NavigationState state = container_.read(storage::navigationStateProvider);
        // The index comes from the rail's copy of the entries, so it is checked against the state
        // as it stands at the click.
        if (index >= 0 && index < int(state.navigationItems.size()))
            switchToPage(container_, state.navigationItems[std::size_t(index)].label);
    });
    connect(labelButton_, &widgets::IconButton::clicked, this, [this] {
        // Flips the setting only; the rail follows through the binding to the same provider below.
        container_.notifier(storage::appSettingProvider).updateAppSettingState([](core::AppSettingProps a) {
            a.showLabel = !a.showLabel;
            return a;
        });
    });
    container_.bind(this, storage::navigationStateProvider, [this](const core::NavigationState& s) { apply(s); });
    container_.bind(this, storage::appSettingProvider,
                    [this, first = true](const core::AppSettingProps& a) mutable {
                        // The exchange yields true for the first settings alone, so the rail takes
                        // its starting look at once and later toggles animate.
                        rail_->setShowLabels(a.showLabel, !std::exchange(first, false));
                    });
    // The view size arrives one frame after its layout, maybe after ours.
    container_.bind(this, storage::viewSizeProvider, [this](const QSizeF&) { reportSideWidth(); }, false);
}

void SideNavigation::apply(const core::NavigationState& state)
{
    const bool mobile = state.viewMode == core::ViewMode::mobile;
    // Hidden on mobile, the column takes no room in the row and the page gets the full width.
    side_->setVisible(!mobile);
    rail_->setItems(state.navigationItems, state.currentIndex);
    reportSideWidth();
}

// Both widths hang on the rail's and must change together: the scroll area matches it, and the
// column adds its padding on both sides.
void SideNavigation::fitRail()
{
    railScroll_->setFixedWidth(rail_->railWidth());
    side_->setFixedWidth(rail_->railWidth() + 2 * widgets::spacing::s);
}

void SideNavigation::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    reportSideWidth();
}

// Schedules one write of the side width and folds further requests into it until the frame comes,
// so a burst of resizes costs a single update.
void SideNavigation::reportSideWidth()
{
    if (reportPending_)
        return;
    reportPending_ = true;
    // The widget may be gone by the next frame; the pointer then reads null and the callback ends.
    QPointer<SideNavigation> self(this);
    widgets::afterNextFrame([self] {
        if (!self)
            return;
        // Cleared before the state is written, so a request set off by that write gets a frame of
        // its own.
        self->reportPending_ = false;
        base::rx::Container& c = self->container_;
        const double view = c.read(storage::viewSizeProvider).width();
        // Both widths are read now, not at the request: a view of 1000 with a page of 900 gives
        // 100.
        c.set(storage::sideWidthProvider, view - self->child_->width());
    });
}

// ---- the page area ----

PageArea::PageArea(base::rx::Container& container, QWidget* parent) : QWidget(parent), container_(container)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Bound after the layout is in place, because showLabel adds pages to it.
    container_.bind(this, storage::currentPageLabelProvider, [this](PageLabel label) { showLabel(label); });
}

// Shows the label's page, building it on the first visit. Pages left behind are hidden and not
// destroyed, so they keep their state for the next visit.
void PageArea::showLabel(PageLabel label)
{
    label_ = label;
    QPointer<QWidget>& slot = pages_[label];
    // Null for a page not built yet and also for one destroyed since, which is then built anew.
    if (!slot) {
        // The entries' own builders: the same one per label.
        slot = pageFactory(label)(this);
        layout()->addWidget(slot);
    }
    // The others are hidden before this one is shown, so the layout does not have to share the
    // area between two pages.
    for (auto& [_, page] : pages_) {
        if (page && page != slot)
            page->hide();
    }
    current_ = slot;
    current_->show();
}

}  // namespace corvanta::window
