#pragma once
// The plans page's state: the plans on sale, their loads, the details being
// fetched for a buy and the category shown; and the values a plan card shows
// (category tests, headline price, allowances, the feature list of a
// content). No pixels: the view binds to it, tests drive it with the panel
// stand-in.
//
//   auto* state = new PlansViewState(PlansServices::standard(), view);   // snack bars on view
//   base::detach(state->loadPlans());
//   base::detach(state->openPlanDetail(plan->id));                       // a card's buy button

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include "account/records/commerce_records.h"
#include "l10n/text.h"

class QWidget;

namespace corvanta::account {
class PanelApiService;
}

namespace corvanta::commerce {

// The pages of the selector, in order.
enum class PlanCategory { all = 0, periodic = 1, oneTime = 2 };
inline constexpr int planCategoryCount = 3;

// At least one of the month to three-year prices.
bool isPeriodicPlan(const account::Plan& plan);
// The one-time or the reset price, and no periodic one.
bool isOneTimePlan(const account::Plan& plan);
// Any of the eight prices.
bool hasPlanPrice(const account::Plan& plan);

// Index 0 every plan; 1 the periodic, 2 the one-time ones; each in the
// panel's order. Any other index gives none.
std::vector<account::PlanRef> plansOfCategory(const std::vector<account::PlanRef>& plans, int index);

// The first price in period order (month ... one-time, reset) as money, with
// the label of its period (a catalogue text); none for a plan without any price.
struct PlanCardPrice {
    QString priceText;
    l10n::Text periodLabel;
    bool operator==(const PlanCardPrice&) const = default;
};
std::optional<PlanCardPrice> headlinePrice(const account::Plan& plan);

// Whole gigabytes as "200 GB"; none or 0 is unlimited (a catalogue text).
l10n::Text formatPlanTraffic(std::optional<std::int64_t> gigabytes);
// The device allowance, or "None" (a catalogue text) when the plan sets none.
l10n::Text formatPlanDeviceLimit(std::optional<std::int64_t> limit);

// One row of a content given as a JSON list.
struct PlanFeatureItem {
    QString feature;  // a string as it is, a number or boolean as its text, other values as compact JSON
    bool support = false;  // only the JSON value true
    bool operator==(const PlanFeatureItem&) const = default;
};
// A content that is a JSON list of objects, row by row; anything else (not
// JSON, nested past the cap, not a list, an element that is not an object)
// gives none and is shown as formatted text.
std::optional<std::vector<PlanFeatureItem>> planFeatureItems(const QString& content);

inline constexpr std::chrono::milliseconds plansRefreshTail{500};

// What the plans page reaches outside; standard() gives the process's panel
// and the plan detail page.
struct PlansServices {
    std::function<QCoro::Task<account::PlanListResponse>()> getPlans;
    std::function<QCoro::Task<account::PurchasePlan>(std::int64_t planId)> getPlanDetail;
    // Pushes the plan detail page over context; completes when it closes.
    std::function<QCoro::Task<>(QWidget* context, account::PurchasePlan plan)> openPlanDetailPage;

    static PlansServices standard();
    // The panel calls on panel; the detail page opens as standard() does.
    static PlansServices forPanel(account::PanelApiService& panel);
};

class PlansViewState : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlansViewState)

public:
    // page: where the detail page and the snack bars start (the state's parent).
    PlansViewState(PlansServices services, QWidget* page);
    ~PlansViewState() override;

    const std::vector<account::PlanRef>& plans() const { return plans_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    bool isRefreshing() const { return isRefreshing_; }
    const std::map<std::int64_t, bool>& loadingPlanIds() const { return loadingPlanIds_; }
    bool isLoadingPlan(std::int64_t planId) const { return loadingPlanIds_.count(planId) != 0; }
    int selectedTabIndex() const { return selectedTabIndex_; }
    // A detail page opened from here is still open.
    bool isDetailPageOpen() const { return detailPageOpen_; }
    const PlansServices& services() const { return services_; }

    // Never throws. Shows the loading state; failing, the error (the list of
    // the last success stays). Only the newest load's answer lands.
    QCoro::Task<> loadPlans();
    // The app bar's action: a load and a 500 ms tail; ignored while one runs.
    QCoro::Task<> refreshPlans();
    // The buy button: the plan's detail, then the detail page. Ignored while
    // that plan's detail is being fetched; an answer that comes while a
    // detail page is open is dropped. Failing: the plan-info snack bar.
    QCoro::Task<> openPlanDetail(std::int64_t planId);
    // A tap on the selector or a swipe of the pager chose index; the same
    // index again, or one out of range, does nothing.
    void onPlanTabChanged(int index);

signals:
    // The list, the loading state or the error changed: the body is rebuilt.
    void changed();
    // Only that plan's buy buttons change.
    void loadingPlanChanged(std::int64_t planId);
    void refreshingChanged(bool refreshing);
    void selectedTabChanged(int index);

private:
    void setLoadingPlan(std::int64_t planId, bool loading);

    PlansServices services_;
    QPointer<QWidget> page_;
    std::vector<account::PlanRef> plans_;
    bool isLoading_ = true;
    std::optional<QString> errorMessage_;
    std::map<std::int64_t, bool> loadingPlanIds_;
    bool isRefreshing_ = false;
    int selectedTabIndex_ = 0;
    bool detailPageOpen_ = false;
    std::uint64_t loadSerial_ = 0;
};

}  // namespace corvanta::commerce
