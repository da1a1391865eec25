/*
 * Builds the home page as one scrolling column inside a page scaffold and keeps its measures in
 * step with the window. The view owns the page state, which the top area, the status section, the
 * title widget and the action buttons all refer to, so it is created first and has to be destroyed
 * last. A change of the stored content width, or the page being shown, runs through applyWidth,
 * which derives the spacing unit and the width class and passes them down to the parts.
 */
#include "views/home/dashboard_view.h"

#include <cmath>

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "l10n/localized_messages.h"
#include "storage/navigation_state.h"
#include "views/home/core_status_card.h"
#include "views/home/dashboard_notices.h"
#include "views/home/dashboard_sizes.h"
#include "views/home/dashboard_slots.h"
#include "views/home/home_scroll.h"
#include "views/home/home_status_section.h"
#include "widgets/fade_scale_switcher.h"
#include "widgets/icon_button.h"
#include "widgets/layout_helpers.h"
#include "widgets/locale_texts.h"
#include "widgets/notice_banner.h"
#include "widgets/page_scaffold.h"
#include "widgets/shadow.h"
#include "widgets/theme.h"

namespace corvanta::views {

using widgets::withAlpha;

namespace {

constexpr core::IconCode noticeCenterIcon = 0xE138;
constexpr core::IconCode editIcon = 0xE21A;

// The page's column: paints the top area's shadow under it.
class DashboardColumn : public QWidget {
public:
    explicit DashboardColumn(QWidget* parent = nullptr) : QWidget(parent) {}
    DashboardTopArea* topArea = nullptr;

protected:
    // A child widget cannot paint outside its own rectangle, so the shadow around the top area has
    // to come from its parent. It is drawn before the children, which then cover its inner part.
    // An area without height is skipped, since it has no surface to cast one.
    void paintEvent(QPaintEvent*) override
    {
        if (!topArea || topArea->height() == 0)
            return;
        QPainter p(this);
        widgets::paintShadow(p, QRectF(topArea->geometry()), DashboardTopArea::radius, 8, topArea->shadow());
    }
};

}  // namespace

// ---- DashboardTopArea

DashboardTopArea::DashboardTopArea(DashboardPageState& state, QWidget* parent)
    : QWidget(parent), column_(new QVBoxLayout(this))
{
    column_->setSpacing(0);
    // Created without a parent; adding it to the layout of this widget hands over ownership.
    banner_ = new widgets::NoticeBanner(dashboardNoticeMemory().notices);
    column_->addWidget(banner_);
    // Two checks guard a slot: the factory may be empty, and a factory that was set may still
    // return null. In both cases the pointer stays null, the accessor returns null and nothing is
    // added to the layout.
    if (CardFactory factory = topAreaCard(TopAreaCard::subscription))
        subscription_ = factory(this);
    if (subscription_)
        column_->addWidget(subscription_);
    column_->addSpacing(1);
    if (CardFactory factory = topAreaCard(TopAreaCard::node))
        node_ = factory(this);
    if (node_)
        column_->addWidget(node_);
    // The signal carries no list here: the banner reads the shared notice memory again, the same
    // source it was filled from at construction. With the banner as context object, the connection
    // ends when the banner is deleted.
    connect(&state, &DashboardPageState::noticesChanged, banner_,
            [this] { banner_->setNotices(dashboardNoticeMemory().notices); });
}

// Keeps the exact value for padding() but lays out in whole pixels. At a spacing of 8 the wide
// factor 1.2 gives 9.6, so the margins become 10, while the narrow factor 0.75 gives 6.
void DashboardTopArea::setPadding(double padding)
{
    padding_ = padding;
    const int px = static_cast<int>(std::lround(padding));
    column_->setContentsMargins(px, px, px, px);
}

// In the dark theme the container tone is laid on at half opacity, so what lies under the area
// shows through. A scheme that leaves the container colour unset falls back to its opaque surface
// colour.
QColor DashboardTopArea::background() const
{
    const widgets::ColorScheme& c = widgets::Theme::of(this).colors;
    if (widgets::Theme::of(this).dark())
        return c.surfaceContainerHigh.isValid() ? withAlpha(c.surfaceContainerHigh, 0.5) : c.surface;
    return c.surfaceContainerLowest.isValid() ? c.surfaceContainerLowest : c.surface;
}

QColor DashboardTopArea::border() const
{
    const widgets::Theme& t = widgets::Theme::of(this);
    return withAlpha(t.colors.outlineVariant, t.dark() ? 0.2 : 0.15);
}

QColor DashboardTopArea::shadow() const
{
    const widgets::Theme& t = widgets::Theme::of(this);
    const QColor base = t.colors.shadow.isValid() ? t.colors.shadow : QColor(Qt::black);
    return withAlpha(base, t.dark() ? 0.15 : 0.08);
}

void DashboardTopArea::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset puts the centre of the one-pixel border on pixel centres, so the line
    // stays crisp and is not cut off at the widget's edge.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.fillPath(shape, background());
    p.setPen(QPen(border(), 1));
    p.drawPath(shape);
}

DashboardTopArea* buildDashboardTopArea(DashboardPageState& state, bool wide, double spacing)
{
    auto* area = new DashboardTopArea(state);
    area->setPadding(spacing * (wide ? 1.2 : 0.75));
    return area;
}

// The order of the result matters: DashboardView takes element 0 as the notice button and casts
// element 1 to the switcher to reach the button inside it. The click handlers use the state as
// context, so they are dropped if the state goes first.
std::vector<QWidget*> buildDashboardActions(DashboardPageState& state)
{
    const l10n::LocalizedMessages m;
    auto* notices = new widgets::IconButton(noticeCenterIcon);
    notices->setObjectName(QStringLiteral("noticeCenter"));
    widgets::setToolTip(notices, m.noticeCenter());
    DashboardPageState* s = &state;
    QObject::connect(notices, &QAbstractButton::clicked, s, [s] { s->openNoticeCenter(); });

    auto* feature = new widgets::IconButton(editIcon);
    feature->setObjectName(QStringLiteral("feature"));
    widgets::setToolTip(feature, m.feature());
    QObject::connect(feature, &QAbstractButton::clicked, s, [s] { s->openFeatureSheet(); });
    auto* switcher = new widgets::FadeScaleSwitcher;
    switcher->setChild(QStringLiteral("edit-icon"), feature);
    return {notices, switcher};
}

// ---- DashboardView

DashboardView::DashboardView(rx::Container& c, DashboardServices services, QWidget* parent)
    : QWidget(parent), c_(c), state_(new DashboardPageState(c, std::move(services), this))
{
    // A first estimate, since the view may not be in its window yet; showEvent computes it again.
    spacing_ = scaleByTextScale(8, textScaleOf(this));
    auto* column = new DashboardColumn;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 4, 16, 88);
    layout->setSpacing(0);
    topArea_ = buildDashboardTopArea(*state_, false, spacing_);
    column->topArea = topArea_;
    layout->addWidget(topArea_);
    // An empty widget instead of layout spacing, because applyWidth changes its height later and
    // statusGap() reads it back.
    gap_ = new QWidget;
    layout->addWidget(gap_);
    status_ = new HomeStatusSection(*state_);
    layout->addWidget(status_);
    layout->addStretch(1);
    scroll_ = newHomeScrollArea(column, "dashboardColumn");

    coreStatus_ = new CoreStatusCard(*state_);
    widgets::AppBarOptions bar;
    bar.titleWidget = coreStatus_;
    bar.automaticLeading = false;
    std::vector<QWidget*> actions = buildDashboardActions(*state_);
    noticeAction_ = qobject_cast<QAbstractButton*>(actions[0]);
    // The static cast is unchecked and relies on the switcher being the second action. The lookup
    // runs before the actions are moved into the app bar options.
    featureAction_ = qobject_cast<QAbstractButton*>(static_cast<widgets::FadeScaleSwitcher*>(actions[1])->child());
    bar.actions = widgets::spaceWidgets(actions);
    widgets::PageScaffoldOptions options;
    options.appBar = new widgets::AppBar(std::move(bar));
    options.body = withKitScrollBar(scroll_);
    scaffold_ = new widgets::PageScaffold(std::move(options), this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scaffold_);

    // Bound last, because applyWidth uses the top area, the gap and the status section. Only the
    // content width is picked from the dashboard state.
    c.bindSelect(this, storage::dashboardStateProvider, [](const core::DashboardState& s) { return s.contentWidth; },
                 [this](const double& width) { applyWidth(width); });
}

// Both the state and the scaffold are children of this view, and the state was added first, so
// leaving them to Qt's child cleanup would delete the state while widgets still hold references to
// it.
DashboardView::~DashboardView()
{
    // The widgets go before the state they refer to.
    delete scaffold_;
}

int DashboardView::statusGap() const
{
    return gap_->height();
}

// Remembers the width so that showEvent can repeat the calculation with a new text scale. At a
// spacing unit of 8 the gap above the status section is 2.5 * 8 = 20 pixels and the narrow
// top-area padding is 6.
void DashboardView::applyWidth(double contentWidth)
{
    contentWidth_ = contentWidth;
    spacing_ = scaleByTextScale(8, textScaleOf(this));
    wide_ = state_->isWide(contentWidth);
    topArea_->setPadding(spacing_ * (wide_ ? 1.2 : 0.75));
    gap_->setFixedHeight(static_cast<int>(std::lround(2.5 * spacing_)));
    status_->setWide(wide_);
    status_->setSpacing(spacing_);
}

void DashboardView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The text scale is the window's: known once the page is in it.
    applyWidth(contentWidth_);
}

}  // namespace corvanta::views
