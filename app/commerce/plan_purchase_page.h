#pragma once
// The body of the plan detail page: the plan card, the period grid, the
// notice, the coupon block, the payment summary and the fixed buy bar. The
// actions live in PlanPurchasePageState; the page rebuilds on its changes
// and on every change of the held subscription.
//
//   auto* body = new commerce::PlanPurchasePage(plan, /*resetPackageOffered=*/true);
//   base::detach(body->state()->refreshPurchasePage(), "refresh");  // the detail page's refresh

#include <optional>

#include <QPointer>
#include <QWidget>

#include "base/scheduler.h"
#include "commerce/plan_purchase_state.h"

class QGridLayout;
class QVBoxLayout;
class QScrollArea;

namespace corvanta::widgets {
class Button;
class TextField;
}  // namespace corvanta::widgets

namespace corvanta::commerce {

class PlanPurchasePage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlanPurchasePage)

public:
    PlanPurchasePage(account::PurchasePlan plan, std::optional<bool> resetPackageOffered = std::nullopt,
                     PlanPurchaseServices services = PlanPurchaseServices::standard(), QWidget* parent = nullptr);
    ~PlanPurchasePage() override;

    PlanPurchasePageState* state() const { return state_; }
    widgets::TextField* couponField() const { return couponField_; }
    widgets::Button* checkButton() const { return check_; }
    widgets::Button* buyButton() const { return buy_; }
    // The period cards in list order.
    QList<QWidget*> periodTiles() const;
    int gridColumns() const { return columns_; }
    // Null while not shown.
    QWidget* noticeBox() const { return notice_; }
    QWidget* couponBanner() const { return banner_; }
    QWidget* summaryCard() const { return summary_; }

    // 3 columns in a window wider than 600, else 2.
    static int columnsForWidth(int windowWidth) { return windowWidth > 600 ? 3 : 2; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The page's parts, top to bottom: the scrolling column (the plan card,
    // the period section, the coupon section and the summary's place) and
    // the buy bar under it; then the wiring to the state.
    QScrollArea* buildScrollingContent();
    // The heading "Select the price period" over the grid and the notice's place.
    void addPeriodSection(QVBoxLayout* layout, QWidget* column);
    // The heading "Use a coupon" over the field with its check button and the banner's place.
    void addCouponSection(QVBoxLayout* layout, QWidget* column);
    QWidget* buildBuyBar();
    void connectState();
    void rebuild();
    void rebuildGrid(const std::vector<PeriodOption>& options);
    QWidget* buildPeriodOption(const PeriodOption& option, bool selected, QWidget* parent);
    QWidget* buildNotice(const PeriodNotice& notice);
    QWidget* buildCouponBanner(const account::Coupon& coupon);
    QWidget* buildSummary(const PeriodOption& option);
    void replace(QPointer<QWidget>& slot, QWidget* next, QVBoxLayout* host);
    int windowWidth() const;

    PlanPurchasePageState* state_;
    QScrollArea* scroll_ = nullptr;
    QWidget* gridHost_ = nullptr;
    QGridLayout* grid_ = nullptr;
    QVBoxLayout* noticeHost_ = nullptr;
    QVBoxLayout* bannerHost_ = nullptr;
    QVBoxLayout* summaryHost_ = nullptr;
    QPointer<QWidget> notice_, banner_, summary_;
    widgets::TextField* couponField_ = nullptr;
    widgets::Button* check_ = nullptr;
    widgets::Button* buy_ = nullptr;
    int columns_ = 2;
    bool defaultScheduled_ = false;
    base::TimerHandle afterFrame_, firstFrame_;
};

}  // namespace corvanta::commerce
