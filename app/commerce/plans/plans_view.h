#pragma once
// The plans page, the navigation page of the plans entry: a title bar with
// the refresh action over the loading, error or empty state, or the
// category selector above a pager of three category pages (all, periodic,
// one-time) that a tap on the selector or a swipe moves. Each page lists its
// plans as cards (one column up to a window of 600, two above) and is built
// when first shown: the cards that fill the view at once, the rest in small
// batches on later turns of the event loop, so a long catalogue never holds
// the loop up. A card keeps its content (one document per card) for as long
// as the list and the layout stay.
//
//   window::registerNavigationPage(core::PageLabel::plans, [](QWidget* p) { return new PlansView(p); });

#include <optional>
#include <vector>

#include <QWidget>

#include "account/records/commerce_records.h"
#include "commerce/plans/plan_card.h"
#include "commerce/plans/plan_category_page.h"
#include "commerce/plans/plan_category_selector.h"
#include "commerce/plans/plan_feature_list.h"
#include "commerce/plans/plans_state.h"

class QLabel;
class QStackedWidget;

namespace corvanta::widgets {
class Button;
class PageScaffold;
class PageView;
}  // namespace corvanta::widgets

namespace corvanta::commerce {

class RefreshAction;

// The view's width up to which the plans show in one column.
inline constexpr int planNarrowLayoutWidth = 600;

class PlansView : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlansView)

public:
    enum class Body { loading, error, empty, plans };

    explicit PlansView(QWidget* parent = nullptr);
    PlansView(PlansServices services, QWidget* parent = nullptr);
    ~PlansView() override;

    PlansViewState* state() const { return state_; }
    Body body() const { return body_; }
    bool isNarrow() const { return narrow_; }
    widgets::PageScaffold* scaffold() const { return scaffold_; }
    RefreshAction* refreshAction() const { return refresh_; }
    PlanCategorySelector* selector() const { return selector_; }
    widgets::PageView* pager() const { return pager_; }
    PlanCategoryPage* categoryPage(int index) const { return pages_[std::size_t(index)]; }
    QLabel* errorLabel() const { return errorText_; }
    widgets::Button* retryButton() const { return retry_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The body's error state: the text over the retry button.
    QWidget* buildErrorBody();
    // The body with plans: the selector row over the pager of the category pages.
    QWidget* buildPlansBody();
    // The title bar with the refresh action over the body.
    void buildScaffold();
    void rebuild();
    void applyLayout();
    void placeSelector();
    void selectTab(int index);
    void showTab(int index);
    void swipe(int direction);
    bool narrowNow() const;

    PlansViewState* state_;
    widgets::PageScaffold* scaffold_ = nullptr;
    RefreshAction* refresh_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QWidget* loading_ = nullptr;
    QWidget* error_ = nullptr;
    QLabel* errorText_ = nullptr;
    widgets::Button* retry_ = nullptr;
    QWidget* empty_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* selectorRow_ = nullptr;
    PlanCategorySelector* selector_ = nullptr;
    widgets::PageView* pager_ = nullptr;
    std::vector<PlanCategoryPage*> pages_;
    Body body_ = Body::loading;
    bool narrow_ = true;
    std::vector<account::PlanRef> shownPlans_;
    // The swipe in progress: a drag from here, or the wheel's sum.
    std::optional<QPoint> dragFrom_;
    double wheelSum_ = 0;
    bool wheelSwiped_ = false;
};

}  // namespace corvanta::commerce
