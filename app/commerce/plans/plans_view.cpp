/*
 * Shows the plans in swipeable category pages, or a loading, error or empty body in their place.
 * The state's changed signal leads to rebuild, which picks the body and refills the pages when the
 * list differs. Taps on the selector go to the state first and come back through showTab, while a
 * swipe moves the pager and then tells the state. The event filter turns sideways wheel movement
 * and mouse drags over the pages into such swipes. Widgets must exist before the first load
 * starts, as that load signals at once.
 */
#include "commerce/plans/plans_view.h"

#include <algorithm>
#include <cmath>

#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "base/coro.h"
#include "commerce/page_look.h"
#include "commerce/plans/plans_page.h"
#include "l10n/localized_messages.h"
#include "widgets/button.h"
#include "widgets/page_scaffold.h"
#include "widgets/page_view.h"
#include "widgets/progress.h"
#include "widgets/text_label.h"
#include "widgets/theme.h"

namespace corvanta::commerce {

using widgets::ColorScheme;

PlansView::PlansView(QWidget* parent) : PlansView(PlansServices::standard(), parent) {}

PlansView::PlansView(PlansServices services, QWidget* parent)
    : QWidget(parent), state_(new PlansViewState(std::move(services), this))
{
    setObjectName(QStringLiteral("plansView"));
    const l10n::LocalizedMessages m;
    refresh_ = new RefreshAction;
    connect(refresh_, &RefreshAction::triggered, this, [this] { base::detach(state_->refreshPlans(), "plans refresh"); });
    connect(state_, &PlansViewState::refreshingChanged, refresh_, &RefreshAction::setRefreshing);

    // rebuild uses the number of body_ as the stack index, so the widgets must be added in the
    // order of Body's values: loading, error, empty, plans.
    stack_ = new QStackedWidget;
    loading_ = centred(new widgets::CircularProgress);
    stack_->addWidget(loading_);

    error_ = buildErrorBody();
    stack_->addWidget(error_);

    auto* none = new widgets::TextLabel(m.noPlanUse(), &widgets::TextTheme::bodyMedium, &ColorScheme::onSurface);
    none->setObjectName(QStringLiteral("noPlanUse"));
    empty_ = centred(none);
    stack_->addWidget(empty_);

    content_ = buildPlansBody();
    stack_->addWidget(content_);
    // Possible only now: buildPlansBody has just created selector_.
    connect(selector_, &PlanCategorySelector::tapped, this, &PlansView::selectTab);
    connect(state_, &PlansViewState::selectedTabChanged, this, &PlansView::showTab);

    buildScaffold();

    connect(state_, &PlansViewState::changed, this, &PlansView::rebuild);
    narrow_ = !narrowNow();  // applyLayout sets everything once
    applyLayout();
    rebuild();
    // Comes last because loadPlans emits changed before its first wait, and rebuild then touches
    // the widgets made above.
    base::detach(state_->loadPlans(), "plans load");
}

QWidget* PlansView::buildErrorBody()
{
    const l10n::LocalizedMessages m;
    auto* error = new QWidget;
    auto* l = new QVBoxLayout(error);
    l->addStretch(1);
    errorText_ = new widgets::TextLabel(QString(), &widgets::TextTheme::bodyMedium, &ColorScheme::error, error);
    errorText_->setObjectName(QStringLiteral("plansError"));
    errorText_->setAlignment(Qt::AlignCenter);
    errorText_->setWordWrap(true);
    l->addWidget(errorText_);
    l->addSpacing(16);
    retry_ = new widgets::Button(m.retry(), widgets::ButtonStyle::elevated(), error);
    retry_->setObjectName(QStringLiteral("retry"));
    // Starting the load switches to the loading body, which takes this button out of sight until
    // the answer arrives.
    connect(retry_, &QAbstractButton::clicked, this, [this] { base::detach(state_->loadPlans(), "plans retry"); });
    l->addWidget(retry_, 0, Qt::AlignHCenter);
    l->addStretch(1);
    return error;
}

QWidget* PlansView::buildPlansBody()
{
    auto* content = new QWidget;
    auto* l = new QVBoxLayout(content);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);  // with the selector's shadow strip: 8
    // The selector is placed by hand: the full width less the padding,
    // at most 400 and centred in the wide layout.
    selectorRow_ = new QWidget(content);
    selectorRow_->setFixedHeight(46);
    selector_ = new PlanCategorySelector(0, selectorRow_);
    // No layout manages the selector, so the row's resize events have to trigger placeSelector.
    selectorRow_->installEventFilter(this);
    l->addWidget(selectorRow_);
    pager_ = new widgets::PageView(content);
    pager_->setObjectName(QStringLiteral("planPager"));
    // i is at once the pager position, the category index and the place in pages_; the three must
    // stay equal.
    for (int i = 0; i < planCategoryCount; ++i) {
        pages_.push_back(new PlanCategoryPage(*state_, i));
        pager_->addPage(pages_.back());
        // Swipes are read where the wheel and the presses land first.
        pages_.back()->scrollArea()->viewport()->installEventFilter(this);
    }
    l->addWidget(pager_, 1);
    return content;
}

void PlansView::buildScaffold()
{
    const l10n::LocalizedMessages m;
    widgets::PageScaffoldOptions options;
    options.title = m.plans();
    options.actions.push_back([action = refresh_](QWidget* parent) -> QWidget* {
        action->setParent(parent);
        return action;
    });
    options.body = stack_;
    scaffold_ = new widgets::PageScaffold(std::move(options), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold_);
}

PlansView::~PlansView() = default;

bool PlansView::narrowNow() const
{
    // The view's own width, not the window's: beside the navigation rail two
    // columns of a 680 window would leave each card too little for its values.
    return width() <= planNarrowLayoutWidth;
}

void PlansView::applyLayout()
{
    const bool narrow = narrowNow();
    // Most of the work is skipped unless the width crosses the limit; resizes within one layout
    // end here.
    if (narrow == narrow_)
        return;
    narrow_ = narrow;
    selector_->setNarrow(narrow);
    // placeSelector reads narrow_, so the new value has to be stored before this call.
    placeSelector();
    for (PlanCategoryPage* page : pages_)
        page->setNarrow(narrow);
}

void PlansView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyLayout();
}

void PlansView::rebuild()
{
    // The order sets the priority: loading hides an earlier list during a refresh, and an error
    // hides the list that the state still keeps.
    if (state_->isLoading()) {
        body_ = Body::loading;
    } else if (state_->errorMessage()) {
        body_ = Body::error;
        errorText_->setText(*state_->errorMessage());
    } else if (state_->plans().empty()) {
        body_ = Body::empty;
    } else {
        body_ = Body::plans;
    }
    if (body_ == Body::plans) {
        // Each page is built again for a new list, when it is next shown.
        if (shownPlans_ != state_->plans()) {
            // A load that brings an equal list skips this and leaves the built pages as they are.
            shownPlans_ = state_->plans();
            for (int i = 0; i < planCategoryCount; ++i)
                pages_[std::size_t(i)]->setPlans(plansOfCategory(shownPlans_, i));
        }
        selector_->setSelected(state_->selectedTabIndex(), false);
        // Jumps instead of animating, since the pager is catching up with the state and not
        // following a user's move.
        if (pager_->currentIndex() != state_->selectedTabIndex())
            pager_->jumpToPage(state_->selectedTabIndex());
    }
    // Switched last, so the plans body appears with its pages and tab already set.
    stack_->setCurrentIndex(int(body_));
}

void PlansView::selectTab(int index)
{
    // The pager isn't moved here; if the state accepts the index, its signal calls showTab.
    state_->onPlanTabChanged(index);
}

void PlansView::showTab(int index)
{
    selector_->setSelected(index);
    // After a swipe the pager may already be at index, and a second animation isn't wanted.
    if (pager_->currentIndex() != index)
        pager_->animateToPage(index, planTabDuration, planTabCurve);
}

void PlansView::swipe(int direction)
{
    const int target = pager_->currentIndex() + direction;
    // The ends don't wrap: on the last page, 2, a direction of 1 gives 3 and nothing moves.
    if (target < 0 || target >= planCategoryCount)
        return;
    pager_->animateToPage(target, planTabDuration, planTabCurve);
    state_->onPlanTabChanged(target);
}

void PlansView::placeSelector()
{
    const int pad = narrow_ ? 12 : 8;
    // In the narrow layout a row of 360 leaves 336, placed at x 12. In the wide one a row of 800
    // leaves 784, is cut to 400 and starts at x 200. The lower bound of 0 covers a row smaller
    // than its padding.
    const int room = std::max(0, selectorRow_->width() - 2 * pad);
    const int width = narrow_ ? room : std::min(room, planSelectorMaxWidth);
    selector_->setGeometry((selectorRow_->width() - width) / 2, 0, width, selectorRow_->height());
}

bool PlansView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == selectorRow_) {
        if (event->type() == QEvent::Resize)
            placeSelector();
        return QWidget::eventFilter(watched, event);
    }
    // The viewport identifies the page, as that is where the filter was installed.
    const bool onPage = std::any_of(pages_.begin(), pages_.end(),
                                    [watched](PlanCategoryPage* p) { return p->scrollArea()->viewport() == watched; });
    if (!onPage)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint pixels = wheel->pixelDelta(), angle = wheel->angleDelta();
        // Pixel deltas are preferred where the device gives them. Otherwise the angle is halved: a
        // usual notch of 120 becomes 60, just enough for the threshold below.
        const double dx = !pixels.isNull() ? pixels.x() : angle.x() / 2.0;
        const double dy = !pixels.isNull() ? pixels.y() : angle.y() / 2.0;
        // Vertical and evenly diagonal movement is left to the page's own scrolling.
        if (std::abs(dx) <= std::abs(dy))
            break;
        // One gesture moves one page; a notch of a wheel is a gesture of its own.
        if (wheel->phase() == Qt::ScrollBegin || wheel->phase() == Qt::NoScrollPhase) {
            // Events without a phase keep the sum, so four sideways steps of angle 30 add 15 each
            // and together reach 60.
            if (wheel->phase() == Qt::ScrollBegin)
                wheelSum_ = 0;
            wheelSwiped_ = false;
        }
        // Momentum and movement during an animation aren't added up, so the run-out of one flick
        // can't turn a second page.
        if (!wheelSwiped_ && !pager_->isAnimating() && wheel->phase() != Qt::ScrollMomentum) {
            wheelSum_ += dx;
            if (std::abs(wheelSum_) >= 60) {
                // A positive sum means the content moves right, which brings in the previous page.
                const int direction = wheelSum_ > 0 ? -1 : 1;
                wheelSum_ = 0;
                wheelSwiped_ = true;
                swipe(direction);
            }
        }
        if (wheel->phase() == Qt::ScrollEnd)
            wheelSwiped_ = false;
        wheel->accept();
        // Consumed even when no page turns, so the scroll area doesn't act on the sideways
        // movement as well.
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            dragFrom_ = mouse->globalPosition().toPoint();
        // The press is only noted and still reaches the page, so ordinary clicks keep working.
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (dragFrom_ && mouse->button() == Qt::LeftButton) {
            const QPoint moved = mouse->globalPosition().toPoint() - *dragFrom_;
            // Cleared before the test, so one press gives at most one swipe.
            dragFrom_.reset();
            // A pager 600 wide needs 100 pixels, one of 240 needs the minimum of 48. The drag must
            // also be more than twice as wide as it is high: 100 across and 50 down is not a
            // swipe.
            const int needed = std::max(48, pager_->width() / 6);
            if (std::abs(moved.x()) >= needed && std::abs(moved.x()) > 2 * std::abs(moved.y()))
                swipe(moved.x() < 0 ? 1 : -1);
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace corvanta::commerce
