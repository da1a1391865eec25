#pragma once
// One page of the plans pager: the cards of one category's plans (one column
// in the narrow layout, two in the wide), or its empty state, under pull to
// refresh. The page is built when first shown, the cards that fill the view
// at once and the rest in small batches on later turns of the event loop.
//
//   auto* page = new PlanCategoryPage(state, 1);
//   page->setPlans(plansOfCategory(plans, 1));

#include <cstdint>
#include <vector>

#include <QWidget>

#include "account/records/commerce_records.h"
#include "base/scheduler.h"
#include "commerce/plans/plans_state.h"

class QGridLayout;
class QScrollArea;
class QVBoxLayout;

namespace corvanta::widgets {
class RefreshIndicator;
}  // namespace corvanta::widgets

namespace corvanta::commerce {

class PlanCard;

class PlanCategoryPage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlanCategoryPage)

public:
    PlanCategoryPage(PlansViewState& state, int index, QWidget* parent = nullptr);
    ~PlanCategoryPage() override;

    int index() const { return index_; }
    // A new list: the page is built again when next shown.
    void setPlans(std::vector<account::PlanRef> plans);
    void setNarrow(bool narrow);
    bool isNarrow() const { return narrow_; }
    const std::vector<account::PlanRef>& plans() const { return plans_; }
    // Built since the last change of the list or the layout.
    bool isBuilt() const { return built_; }
    // Every card of the list is there.
    bool isComplete() const { return built_ && cards_.size() == plans_.size(); }
    const std::vector<PlanCard*>& cards() const { return cards_; }
    QWidget* emptyState() const { return empty_; }
    QScrollArea* scrollArea() const { return scroll_; }
    widgets::RefreshIndicator* refreshIndicator() const { return refresh_; }
    // Builds now if not built (the view's first page, tests).
    void ensureBuilt();
    // Cards one turn of the loop builds at most, top first: the first turn
    // stops early once the view is full.
    static constexpr int batchSize = 2;

signals:
    void completed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void addCards(std::size_t count);
    void scheduleRest();
    void placeCard(PlanCard* card, std::size_t at);
    void loadingPlanChanged(std::int64_t planId);

    PlansViewState& state_;
    int index_;
    bool narrow_ = true;
    bool built_ = false;
    std::vector<account::PlanRef> plans_;
    std::vector<PlanCard*> cards_;
    QScrollArea* scroll_;
    widgets::RefreshIndicator* refresh_;
    QWidget* contentHost_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QGridLayout* grid_ = nullptr;
    QWidget* empty_ = nullptr;
    base::TimerHandle batch_;
};

}  // namespace corvanta::commerce
