#pragma once
// How the subscription card opens the plan page for a plan it fetched. The
// plans pages live in another layer, which fills this at start-up; until
// then the card shows the plans entry of the navigation instead.
//
//   views::setPlanPageOpener([](const views::PlanPageRequest& r) { pushPlanPage(r.context, r.plan, r.resetPackage); });
//   views::planPageOpener()(request);

#include <functional>

#include "account/records/commerce_records.h"
#include "base/rx.h"

class QWidget;

namespace corvanta::views {

struct PlanPageRequest {
    QWidget* context = nullptr;  // the card asking
    base::rx::Container* container = nullptr;
    account::PurchasePlan plan;
    // The account has used most of its traffic: the page offers the reset package.
    bool resetPackage = false;
};

using PlanPageOpener = std::function<void(const PlanPageRequest&)>;

// An empty opener puts the fallback back.
void setPlanPageOpener(PlanPageOpener opener);
// The one set, else the fallback: switchToPage with plans.
PlanPageOpener planPageOpener();

}  // namespace corvanta::views
