/*
 * Loads the plan list, fetches single plans for the detail page and works out what a card shows
 * from a plan's prices and content. One table of price fields drives the category tests and the
 * headline price, so its order decides both. The loading methods are coroutines that may outlast
 * the object: after a wait they go on through a QPointer, not through this. Results are stored
 * first and then announced by a signal, so a listener reads the settled state.
 */
#include "commerce/plans/plans_state.h"

#include <QWidget>

#include "account/commerce_endpoints.h"
#include "account/panel_api_service.h"
#include "base/coro.h"
#include "base/json.h"
#include "base/scheduler.h"
#include "commerce/account_centre/account_centre_slots.h"
#include "commerce/failure_text.h"
#include "commerce/money.h"
#include "commerce/plans/plans_page.h"
#include "l10n/localized_messages.h"

namespace corvanta::commerce {

using account::Plan;
using account::PlanRef;

namespace {

using PriceField = std::optional<std::int64_t> Plan::*;
using LabelOf = l10n::Text (l10n::LocalizedMessages::*)() const;

// Pairs a price field with its label as member pointers, so loops can treat the prices alike.
struct PricedPeriod {
    PriceField price;
    LabelOf label;
};

// The period order of the card: six periodic prices, then one-time and reset.
const PricedPeriod periods[] = {
    {&Plan::monthPrice, &l10n::LocalizedMessages::month},
    {&Plan::quarterPrice, &l10n::LocalizedMessages::quarter},
    {&Plan::halfYearPrice, &l10n::LocalizedMessages::halfYear},
    {&Plan::yearPrice, &l10n::LocalizedMessages::year},
    {&Plan::twoYearPrice, &l10n::LocalizedMessages::twoYear},
    {&Plan::threeYearPrice, &l10n::LocalizedMessages::threeYear},
    {&Plan::onetimePrice, &l10n::LocalizedMessages::oneTime},
    {&Plan::resetPrice, &l10n::LocalizedMessages::resetPrice},
};
// Counts the leading entries of periods that are periodic; it must change together with the
// table's order.
constexpr int periodicCount = 6;

QString featureText(const base::Json& element)
{
    const auto it = element.find("feature");
    if (it == element.end())
        return {};
    // A string is taken without its JSON quotes; the number 12 or the value true goes through the
    // dump and becomes its text.
    if (it->is_string())
        return QString::fromStdString(it->get_ref<const std::string&>());
    return QString::fromStdString(base::dumpJsonTextForm(*it));
}

}  // namespace

bool isPeriodicPlan(const Plan& plan)
{
    for (int i = 0; i < periodicCount; ++i) {
        // Tests whether a price is set, not its amount, so a price of 0 still counts.
        if (plan.*(periods[i].price))
            return true;
    }
    return false;
}

bool isOneTimePlan(const Plan& plan)
{
    // A plan with both a month and a one-time price counts as periodic, so the two categories
    // never share a plan.
    return (plan.onetimePrice || plan.resetPrice) && !isPeriodicPlan(plan);
}

bool hasPlanPrice(const Plan& plan)
{
    for (const PricedPeriod& p : periods) {
        if (plan.*(p.price))
            return true;
    }
    return false;
}

std::vector<PlanRef> plansOfCategory(const std::vector<PlanRef>& plans, int index)
{
    // Unfiltered: a plan without a price is listed here and in neither of the other categories.
    if (index == int(PlanCategory::all))
        return plans;
    std::vector<PlanRef> out;
    if (index != int(PlanCategory::periodic) && index != int(PlanCategory::oneTime))
        return out;
    const auto test = index == int(PlanCategory::periodic) ? &isPeriodicPlan : &isOneTimePlan;
    for (const PlanRef& plan : plans) {
        if (plan && test(*plan))
            out.push_back(plan);
    }
    return out;
}

std::optional<PlanCardPrice> headlinePrice(const Plan& plan)
{
    const l10n::LocalizedMessages m;
    for (const PricedPeriod& p : periods) {
        // With a quarter and a one-time price set, the quarter price is the headline, as it comes
        // first in the table.
        if (const auto& price = plan.*(p.price))
            return PlanCardPrice{formatMoney(*price), (m.*(p.label))()};
    }
    return std::nullopt;
}

l10n::Text formatPlanTraffic(std::optional<std::int64_t> gigabytes)
{
    if (!gigabytes || *gigabytes == 0)
        return l10n::LocalizedMessages().unlimited();
    return QString::number(*gigabytes) + QStringLiteral(" GB");
}

l10n::Text formatPlanDeviceLimit(std::optional<std::int64_t> limit)
{
    // Unlike the traffic, a limit of 0 is shown as the number 0.
    if (!limit)
        return l10n::LocalizedMessages().subjectToPackageDescription();
    return QString::number(*limit);
}

std::optional<std::vector<PlanFeatureItem>> planFeatureItems(const QString& content)
{
    // Only a list opens like one; anything else skips the parse.
    const QString trimmed = content.trimmed();
    if (!trimmed.startsWith(QLatin1Char('[')))
        return std::nullopt;
    base::Json list;
    try {
        list = base::parseJson(trimmed);  // the nesting cap applies: deep brackets are text
    } catch (const base::JsonError&) {
        // Text that merely begins with a bracket is no failure; the caller falls back to showing
        // it as text.
        return std::nullopt;
    }
    if (!list.is_array())
        return std::nullopt;
    std::vector<PlanFeatureItem> items;
    items.reserve(list.size());
    for (const base::Json& element : list) {
        // One wrong element rejects the whole list: [{"feature":"A"}, 3] gives none, not one row.
        // An empty list gives an empty vector, which differs from none.
        if (!element.is_object())
            return std::nullopt;
        const auto support = element.find("support");
        // The type is tested before the value is read, so 1 or "true" counts as false instead of
        // raising a type error.
        items.push_back({featureText(element), support != element.end() && support->is_boolean() && support->get<bool>()});
    }
    return items;
}

PlansServices PlansServices::standard()
{
    return forPanel(account::initPanelApiService());
}

PlansServices PlansServices::forPanel(account::PanelApiService& panel)
{
    PlansServices s;
    // The lambdas keep this bare pointer, so panel has to outlive the services and the calls they
    // start.
    account::PanelApiService* p = &panel;
    s.getPlans = [p] { return account::getPlans(*p); };
    s.getPlanDetail = [p](std::int64_t id) { return account::getPlanDetail(*p, id); };
    s.openPlanDetailPage = [](QWidget* context, account::PurchasePlan plan) {
        return commerce::openPlanDetailPage(context, std::move(plan));
    };
    return s;
}

PlansViewState::PlansViewState(PlansServices services, QWidget* page)
    : QObject(page), services_(std::move(services)), page_(page)
{
}

PlansViewState::~PlansViewState() = default;

QCoro::Task<> PlansViewState::loadPlans()
{
    QPointer<PlansViewState> self(this);
    // Numbers this load. If load 1 is still waiting when load 2 starts, the late answer of load 1
    // finds 2 in loadSerial_ and is dropped without touching the state.
    const std::uint64_t serial = ++loadSerial_;
    isLoading_ = true;
    errorMessage_.reset();
    emit changed();
    std::optional<account::PlanListResponse> answer;
    std::optional<QString> failure;
    try {
        auto task = services_.getPlans();
        answer = co_await task;
    } catch (...) {
        // Kept in a local, since the object may be gone by now; it is used after the check below.
        failure = failureText(std::current_exception());
    }
    // Gone meanwhile, or a newer load started: that one's answer counts.
    if (!self || serial != self->loadSerial_)
        co_return;
    if (answer) {
        self->plans_ = std::move(answer->data);
    } else {
        self->errorMessage_ = joinFailure(l10n::LocalizedMessages().getPlanDetailFailed(), *failure);
    }
    // A dropped load returns before this line, so isLoading_ stays true until the newest one
    // finishes.
    self->isLoading_ = false;
    emit self->changed();
}

QCoro::Task<> PlansViewState::refreshPlans()
{
    // The flag covers the load and the tail: a load of 200 ms keeps further refreshes out for
    // about 700 ms.
    if (isRefreshing_)
        co_return;
    QPointer<PlansViewState> self(this);
    isRefreshing_ = true;
    emit refreshingChanged(true);
    auto load = loadPlans();
    co_await load;
    if (!self)
        co_return;
    auto tail = base::sleepFor(plansRefreshTail);
    co_await tail;
    if (!self)
        co_return;
    self->isRefreshing_ = false;
    emit self->refreshingChanged(false);
}

QCoro::Task<> PlansViewState::openPlanDetail(std::int64_t planId)
{
    // The guard is per plan, so the details of two different plans may be fetched at the same
    // time.
    if (!page_ || isLoadingPlan(planId))
        co_return;
    QPointer<PlansViewState> self(this);
    setLoadingPlan(planId, true);
    std::optional<account::PurchasePlan> detail;
    QString failure;
    try {
        auto task = services_.getPlanDetail(planId);
        detail = co_await task;
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (!self || !self->page_)
        co_return;
    // Cleared before the outcome is judged, so the buy button returns on failure too, and doesn't
    // wait for the detail page to close.
    self->setLoadingPlan(planId, false);
    if (!detail) {
        showPlanInfoError(self->page_, failure);
        co_return;
    }
    // One detail page at a time: a second answer while one is open goes unseen.
    if (self->detailPageOpen_ || !self->services_.openPlanDetailPage)
        co_return;
    // Set before the wait, so an answer for another plan that arrives meanwhile sees the open
    // page.
    self->detailPageOpen_ = true;
    auto open = self->services_.openPlanDetailPage(self->page_, std::move(*detail));
    co_await open;
    if (self)
        self->detailPageOpen_ = false;
}

void PlansViewState::onPlanTabChanged(int index)
{
    // Ignoring the current index also stops the echo when a view reports a tab that it was just
    // told to show.
    if (index == selectedTabIndex_ || index < 0 || index >= planCategoryCount)
        return;
    selectedTabIndex_ = index;
    emit selectedTabChanged(index);
}

void PlansViewState::setLoadingPlan(std::int64_t planId, bool loading)
{
    if (loading)
        loadingPlanIds_[planId] = true;
    else
        loadingPlanIds_.erase(planId);
    emit loadingPlanChanged(planId);
}

}  // namespace corvanta::commerce
