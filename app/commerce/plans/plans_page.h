#pragma once
// The plan detail page: a title bar "Plan detail" with a refresh action over
// the plan purchase page of one plan. The refresh action asks the purchase
// page to refresh (it keeps its own throttle) and stays off for 1.5 seconds
// after each press, whatever that refresh does.
//
//   base::detach(openPlanDetailPage(this, plan));                 // from a plan card
//   base::detach(openPlanDetailPage(this, plan, /*resetPackageOffered=*/true));

#include <chrono>
#include <optional>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "account/records/commerce_records.h"
#include "base/scheduler.h"
#include "commerce/plan_purchase_state.h"

namespace corvanta::widgets {
class CircularProgress;
class IconButton;
class PageScaffold;
}  // namespace corvanta::widgets

namespace corvanta::commerce {

class PlanPurchasePage;

inline constexpr std::chrono::milliseconds planDetailRefreshHold{1500};

// A title bar's refresh action: the refresh icon, or while refreshing a
// 20 x 20 ring in its place with the button off.
class RefreshAction : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RefreshAction)

public:
    explicit RefreshAction(QWidget* parent = nullptr);
    void setRefreshing(bool refreshing);
    bool isRefreshing() const { return refreshing_; }
    widgets::IconButton* button() const { return button_; }
    widgets::CircularProgress* ring() const { return ring_; }

signals:
    void triggered();

private:
    widgets::IconButton* button_;
    widgets::CircularProgress* ring_;
    bool refreshing_ = false;
};

class PlansPage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlansPage)

public:
    PlansPage(account::PurchasePlan plan, std::optional<bool> resetPackageOffered = std::nullopt,
              PlanPurchaseServices services = PlanPurchaseServices::standard(), QWidget* parent = nullptr);
    ~PlansPage() override;

    PlanPurchasePage* purchasePage() const { return purchase_; }
    RefreshAction* refreshAction() const { return refresh_; }
    widgets::PageScaffold* scaffold() const { return scaffold_; }
    bool isRefreshing() const { return isRefreshing_; }

    // The refresh action: the purchase page's refresh, not awaited.
    void refreshPlanDetail();

private:
    widgets::PageScaffold* scaffold_;
    PlanPurchasePage* purchase_;
    RefreshAction* refresh_;
    bool isRefreshing_ = false;
    base::TimerHandle release_;
};

// Pushes the detail page for plan over the navigator of context; completes
// when it closes. The dashboard's subscription card says whether the reset
// package is offered; the other callers leave it unset.
QCoro::Task<> openPlanDetailPage(QWidget* context, account::PurchasePlan plan,
                                 std::optional<bool> resetPackageOffered = std::nullopt,
                                 PlanPurchaseServices services = PlanPurchaseServices::standard());

}  // namespace corvanta::commerce
