/*
 * Frames a body as a bottom sheet, side sheet or page, and opens such content in the form that
 * suits the view. SheetProps builds the frame for its type and rebuilds it around the same body
 * and actions when the type changes. The open functions at the end choose the type, hand it to the
 * caller's builder, push a route on the nearest Navigator and await its result; without a
 * Navigator they return an empty result at once and the builder is not run.
 */
#include "widgets/sheet_props.h"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "storage/global_state.h"
#include "storage/navigation_state.h"
#include "widgets/bottom_sheet.h"
#include "widgets/icon_button.h"
#include "widgets/kit_texts.h"
#include "widgets/layout_helpers.h"
#include "widgets/navigator.h"
#include "widgets/page_route.h"
#include "widgets/page_scaffold.h"
#include "widgets/theme.h"

namespace corvanta::widgets {

namespace {

// One value for the whole process. SheetProps::build reads it when it makes a bottom sheet's
// frame, so setting it does not by itself resize a frame already built.
int viewPaddingBottom_ = 0;

class Handle : public QWidget {
public:
    explicit Handle(QWidget* parent) : QWidget(parent) { setFixedSize(32, 4); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colorSchemeOf(this).onSurfaceVariant);
        // The radius of 2 is half the fixed height of 4, which makes the ends fully round.
        p.drawRoundedRect(QRectF(rect()), 2, 2);
    }
};

}  // namespace

int viewPaddingBottom()
{
    return viewPaddingBottom_;
}

void setViewPaddingBottom(int inset)
{
    // Negative insets become 0, as the value is used as a fixed widget height.
    viewPaddingBottom_ = std::max(0, inset);
}

// ---- SheetProps

SheetProps::SheetProps(SheetType type, QWidget* body, l10n::Text title, std::vector<QWidget*> actions, QWidget* parent)
    : QWidget(parent), type_(type), body_(body), title_(std::move(title)), actions_(std::move(actions))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The body and actions are adopted before the first build, so they belong to this widget
    // whichever frame holds them later.
    if (body_)
        body_->setParent(this);
    for (QWidget* a : actions_)
        a->setParent(this);
    build();
}

void SheetProps::setType(SheetType type)
{
    if (type == type_)
        return;
    type_ = type;
    build();
}

// Replaces the whole frame: the lasting widgets are taken out, the old frame is deleted, and
// header, body and actions are put into a new one. The constructor and setType both end here, so
// it must work with no frame yet and with a null body.
void SheetProps::build()
{
    // The body and the actions outlive the frame around them.
    if (body_)
        body_->setParent(this);
    for (QWidget* a : actions_) {
        a->setParent(this);
        a->hide();
    }
    // Deleting the frame also deletes its children, so this has to follow the reparenting above.
    // The header, handle, scaffold and inset go with it, which is why their pointers are cleared;
    // on the first build frame_ is null and the delete does nothing.
    delete frame_;
    frame_ = nullptr;
    header_ = nullptr;
    scaffold_ = nullptr;
    handle_ = nullptr;
    inset_ = nullptr;

    const bool isBottom = type_ == SheetType::bottomSheet;
    const bool isSide = type_ == SheetType::sideSheet;
    std::vector<QWidget*> items;
    // A side sheet without actions of its own gets a close button. With actions, the bar's
    // automatic leading widget is asked for instead, further down.
    if (actions_.empty() && isSide) {
        auto* close = new IconButton(0xE16A);
        setKitToolTip(close, KitText::close);
        // The route is looked up at the click, because the sheet may not be inside one yet while
        // it is being built.
        connect(close, &QAbstractButton::clicked, this, [this] {
            if (Route* r = Route::of(this))
                r->close();
        });
        items.push_back(close);
    }
    items.insert(items.end(), actions_.begin(), actions_.end());
    AppBarOptions bar;
    // A frame built again after a language change shows the title in the new one.
    bar.title = title_.current();
    bar.actions = spaceWidgets(items);
    // The actions were hidden explicitly above, and Qt does not show such widgets along with their
    // parent, so they are shown again here.
    for (QWidget* a : bar.actions)
        a->show();
    // The surface colour: left to the bar, so it follows the theme it is shown in.
    bar.automaticLeading = type_ == SheetType::page || (isSide && !actions_.empty());
    bar.centerTitle = isBottom && actions_.empty();
    bar.transparent = isBottom;
    header_ = new AppBar(std::move(bar));

    // From top to bottom: handle, header, the body with all the spare height, and a strip as high
    // as the bottom view padding, which keeps the body above that area.
    if (isBottom) {
        frame_ = new QWidget(this);
        auto* column = new QVBoxLayout(frame_);
        column->setContentsMargins(0, 16, 0, 0);
        column->setSpacing(0);
        handle_ = new Handle(frame_);
        column->addWidget(handle_, 0, Qt::AlignHCenter);
        auto* headerBox = new QWidget(frame_);
        auto* headerRow = new QVBoxLayout(headerBox);
        headerRow->setContentsMargins(8, 0, 8, 0);
        headerRow->addWidget(header_);
        column->addWidget(headerBox);
        if (body_) {
            column->addWidget(body_, 1);
            body_->show();
        }
        inset_ = new QWidget(frame_);
        inset_->setFixedHeight(viewPaddingBottom());
        column->addWidget(inset_);
    } else {
        PageScaffoldOptions o;
        o.appBar = header_;
        o.body = body_;
        o.isLoading = false;
        scaffold_ = new PageScaffold(std::move(o), this);
        frame_ = scaffold_;
        if (body_)
            body_->show();
    }
    // The cast holds because the constructor installs a QVBoxLayout. The explicit show is needed
    // when the type changes on a visible sheet, since a child added to a visible parent stays
    // hidden.
    static_cast<QVBoxLayout*>(layout())->addWidget(frame_);
    frame_->show();
    update();
}

// Only the bottom sheet paints its own background, with the two upper corners rounded; the other
// types leave theirs to the scaffold.
void SheetProps::paintEvent(QPaintEvent*)
{
    if (type_ != SheetType::bottomSheet)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    QPainterPath path;
    path.moveTo(r.bottomLeft());
    path.lineTo(r.left(), r.top() + bottomRadius);
    // Qt counts angles counterclockwise from three o'clock, so starting at 180 and sweeping by -90
    // runs from the left edge up to the top edge. The second arc goes on from 90 to 0 at the right
    // edge.
    path.arcTo(QRectF(r.left(), r.top(), 2 * bottomRadius, 2 * bottomRadius), 180, -90);
    path.lineTo(r.right() - bottomRadius, r.top());
    path.arcTo(QRectF(r.right() - 2 * bottomRadius, r.top(), 2 * bottomRadius, 2 * bottomRadius), 90, -90);
    path.lineTo(r.bottomRight());
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colorSchemeOf(this).surface);
    p.drawPath(path);
}

// ---- SideSheetPanel

SideSheetPanel::SideSheetPanel(Builder builder, QColor backgroundColor, double elevation, BoxConstraints constraints,
                               QWidget* parent)
    : QWidget(parent), background_(std::move(backgroundColor)), elevation_(elevation), constraints_(constraints)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (builder) {
        content_ = builder();
        if (content_)
            layout->addWidget(content_);
    }
    setMinimumWidth(constraints_.minWidth);
    // A maximum above Qt's own limit is cut to it, since setMaximumWidth accepts nothing larger.
    setMaximumWidth(std::min(constraints_.maxWidth, QWIDGETSIZE_MAX));
}

void SideSheetPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), background_);
}

// ---- SideSheetRoute

SideSheetRoute::SideSheetRoute(SideSheetPanel::Builder builder, BoxConstraints constraints)
    : ModalRoute(true), builder_(std::move(builder)), constraints_(constraints)
{
}

QWidget* SideSheetRoute::buildContent(QWidget* barrier)
{
    // The builder runs here, when the route is asked for its content, and the surface colour is
    // taken from the barrier's theme at that moment.
    panel_ = new SideSheetPanel(builder_, colorSchemeOf(barrier).surface, 0, constraints_, barrier);
    return panel_;
}

QRect SideSheetRoute::contentGeometry(const QRect& area, double t) const
{
    // The area's own width is what gets clamped, so the result is the maximum or the area,
    // whichever is smaller. std::clamp needs ordered bounds, so minWidth must not exceed maxWidth;
    // the same goes for the height.
    const int w = std::clamp(area.width(), std::min(constraints_.minWidth, area.width()),
                             std::min(constraints_.maxWidth, area.width()));
    const int h = std::clamp(area.height(), std::min(constraints_.minHeight, area.height()),
                             std::min(constraints_.maxHeight, area.height()));
    // At the end edge, sliding in from beyond it.
    const int x = area.right() + 1 - static_cast<int>(std::lround(w * std::clamp(t, 0.0, 1.0)));
    // In an area 1000 wide starting at 0, a panel of 360 has x at 1000 for t = 0, 820 for 0.5 and
    // 640 for 1. QRect::right() is the last pixel inside, hence the added 1.
    return {x, area.top(), w, h};
}

// Nothing to do here, as contentGeometry already turns the progress into the slide.
void SideSheetRoute::applyAnimation(double, bool) {}

QCoro::Task<std::optional<std::any>> showSideSheet(QWidget* context, SideSheetPanel::Builder builder,
                                                   BoxConstraints constraints)
{
    Navigator* nav = Navigator::of(context);
    if (!nav)
        co_return std::nullopt;
    auto task = nav->push<std::any>(new SideSheetRoute(std::move(builder), constraints));
    auto result = co_await task;
    co_return result;
}

// The stored view state decides when a container exists; otherwise the width of the whole window
// does, not that of the context, so a narrow widget in a wide window does not count as mobile.
bool isMobileViewOf(const QWidget* context)
{
    const auto& container = storage::globalState().container;
    if (container)
        return storage::readMobileView(*container);
    return storage::viewModeOf(context->window()->width()) == core::ViewMode::mobile;
}

QCoro::Task<std::optional<std::any>> openAdaptivePage(QWidget* context, AdaptiveBuilder builder, int maxWidth,
                                                      bool asPage)
{
    Navigator* nav = Navigator::of(context);
    if (!nav)
        co_return std::nullopt;
    const bool mobile = isMobileViewOf(context);
    if (mobile || asPage) {
        // The builder is captured by copy, as the route may call it after this statement. A full
        // page asked for outside the mobile view fades in instead of using the shared axis.
        auto* route = new PageRoute([builder] { return builder(SheetType::page); },
                                    mobile ? PageTransition::sharedAxis : PageTransition::fade);
        auto task = nav->push<std::any>(route);
        auto result = co_await task;
        co_return result;
    }
    BoxConstraints constraints;
    constraints.maxWidth = maxWidth;
    auto task = showSideSheet(nav, [builder] { return builder(SheetType::sideSheet); }, constraints);
    auto result = co_await task;
    co_return result;
}

// Differs from openAdaptivePage in the mobile case, where it shows a modal bottom sheet and not a
// page. scrollControlled matters only there; the side sheet is always at most 360 wide.
QCoro::Task<std::optional<std::any>> showAdaptiveSheet(QWidget* context, AdaptiveBuilder builder,
                                                       AdaptiveSheetOptions options)
{
    Navigator* nav = Navigator::of(context);
    if (!nav)
        co_return std::nullopt;
    if (isMobileViewOf(context)) {
        SheetOptions sheet;
        sheet.scrollControlled = options.scrollControlled;
        auto task = showModalSheet<std::any>(nav, [builder] { return builder(SheetType::bottomSheet); }, sheet);
        auto result = co_await task;
        co_return result;
    }
    BoxConstraints constraints;
    constraints.maxWidth = 360;
    auto task = showSideSheet(nav, [builder] { return builder(SheetType::sideSheet); }, constraints);
    auto result = co_await task;
    co_return result;
}

}  // namespace corvanta::widgets
