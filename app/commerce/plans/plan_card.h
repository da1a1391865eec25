#pragma once
// A plan's card on the plans page: the header strip with the name and the
// headline price over the body with the traffic and device allowances, the
// plan's content in its box and the buy button, which turns busy while the
// plan's detail is fetched. The card paints its own soft shadow.
//
//   PlanCard* card = buildPlanCard(state, plan, state.isLoadingPlan(plan->id), narrow, host);

#include <cstdint>
#include <optional>

#include <QWidget>

#include "account/records/commerce_records.h"
#include "commerce/plans/plans_state.h"

namespace corvanta::widgets {
class Button;
}  // namespace corvanta::widgets

namespace corvanta::commerce {

class PlanCard : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlanCard)

public:
    PlanCard(account::PlanRef plan, bool buying, bool narrow, QWidget* parent = nullptr);

    const account::PlanRef& plan() const { return plan_; }
    std::int64_t planId() const { return plan_->id; }
    const std::optional<PlanCardPrice>& price() const { return price_; }
    // The feature list or the rich text; null without content.
    QWidget* content() const { return content_; }
    widgets::Button* buyButton() const { return buy_; }
    void setBuying(bool buying);
    bool isBuying() const { return buying_; }

signals:
    void buyPressed(std::int64_t planId);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    account::PlanRef plan_;
    std::optional<PlanCardPrice> price_;
    QWidget* header_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* content_ = nullptr;
    widgets::Button* buy_ = nullptr;
    bool buying_ = false;
};

// The card of plan; buying while its detail is fetched.
PlanCard* buildPlanCard(PlansViewState& state, const account::PlanRef& plan, bool buying, bool narrow,
                        QWidget* parent = nullptr);

}  // namespace corvanta::commerce
