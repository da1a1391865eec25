#pragma once
// The plan purchase page's state and actions: the purchasable periods of one
// plan, the coupon check, the order creation that hands over to the order
// payment page, the default period and the throttled refresh.
//
//   auto* state = new PlanPurchasePageState(plan, resetPackageOffered, PlanPurchaseServices::standard(), page);
//   connect(state, &PlanPurchasePageState::changed, page, &Page::rebuild);
//   base::detach(state->applyCouponCode(), "coupon");

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include "account/panel_api_service.h"
#include "account/records/account_records.h"
#include "account/records/client_config.h"
#include "account/records/commerce_records.h"
#include "base/json.h"
#include "base/rx.h"
#include "base/scheduler.h"
#include "commerce/order_payment_state.h"
#include "l10n/text.h"

class QWidget;

namespace corvanta::commerce {

// One purchasable period of a plan.
struct PeriodOption {
    l10n::Text period;  // the localised name
    std::int64_t price = 0;  // cents
    int months = 0;  // 0 for one-time and reset
    QString type;  // the plan's price key, sent as the order's period
    std::optional<bool> isLoading;  // reset entry only: the subscription is not known yet

    bool isReset() const { return type == QLatin1String("reset_price"); }
    bool operator==(const PeriodOption&) const = default;
};

// The plan's periods in display order, each only with its price set; the
// reset entry only while no subscription is known (loading) or when
// canOfferTrafficReset holds.
std::vector<PeriodOption> buildPeriodOptions(const account::PurchasePlan& plan, const account::SubscribeInfo* subscription,
                                             base::TimePoint now = base::scheduler().now());

// The card's second line: oneTime, resetPrice, or the monthly price
// (price / months cents, halves away) followed by "/" and the month text;
// in each new language.
l10n::Text periodSecondLine(const PeriodOption& option);

// The notice under the grid for a selected period type, or none.
struct PeriodNotice {
    l10n::Text text;
    bool secondary = false;  // the reset notice: secondary colour, else primary
};
std::optional<PeriodNotice> buildPeriodNotice(const QString& type, const account::ClientConfig* config);

// The panel calls, the state container and the order payment opener.
struct PlanPurchaseServices {
    std::function<QCoro::Task<base::Json>(QString code, std::int64_t planId)> checkCoupon;
    std::function<QCoro::Task<QString>(std::int64_t planId, QString period, std::optional<QString> couponCode)> saveOrder;
    std::function<QCoro::Task<account::SubscribeInfo>()> getSubscribeInfo;
    // Opens the order payment page over context without waiting for it.
    std::function<void(QWidget* context, OrderPaymentArgs args)> openOrderPayment;
    std::function<std::shared_ptr<const account::ClientConfig>()> clientConfig;
    base::rx::Container* container = nullptr;  // holds subscribeInfoProvider

    // The process's panel and global container.
    static PlanPurchaseServices standard();
    // The same calls on panel, with container.
    static PlanPurchaseServices forPanel(account::PanelApiService& panel, base::rx::Container* container);
};

inline constexpr std::chrono::milliseconds purchaseRefreshThrottle{1500};

class PlanPurchasePageState : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlanPurchasePageState)

public:
    // page: where snack bars and the order payment page start; the state
    // lives no longer than it (make it the parent).
    PlanPurchasePageState(account::PurchasePlan plan, std::optional<bool> resetPackageOffered,
                          PlanPurchaseServices services, QWidget* page);

    const account::PurchasePlan& plan() const { return plan_; }
    std::optional<bool> resetPackageOffered() const { return resetPackageOffered_; }
    const PlanPurchaseServices& services() const { return services_; }

    std::optional<PeriodOption> selectedPeriod;
    QString couponController;  // the coupon field's text
    std::optional<account::Coupon> coupon;
    std::optional<l10n::Text> couponError;  // a catalogue text
    bool isCheckingCoupon = false;
    bool isCreatingOrder = false;
    bool isRefreshing = false;
    std::optional<base::TimePoint> lastRefreshTime;

    // The subscription held now, or none.
    std::shared_ptr<const account::SubscribeInfo> subscription() const;
    std::vector<PeriodOption> periodOptions() const;
    // The price after the applied coupon (the price without one).
    std::int64_t discountedPrice(std::int64_t price) const;

    // A tap on a card; the loading reset entry refuses it.
    void selectPeriod(const PeriodOption& option);
    void setCouponText(const QString& text);
    // After the subscription changed: the selection takes the entry as now
    // listed, or is dropped when its entry is gone.
    void syncSelection();
    void selectDefaultPeriod();
    QCoro::Task<> applyCouponCode();
    QCoro::Task<> createOrder();
    QCoro::Task<> refreshPurchasePage();
    QCoro::Task<> loadSubscribeInfoIfMissing();
    // Stores the fetched subscription, none on failure; gives the failure's text.
    QCoro::Task<std::optional<QString>> reloadSubscribeInfo();

signals:
    void changed();

private:
    void update() { emit changed(); }
    void snack(const QString& text, std::chrono::milliseconds duration, std::optional<QColor> background = {});

    account::PurchasePlan plan_;
    std::optional<bool> resetPackageOffered_;
    PlanPurchaseServices services_;
    QPointer<QWidget> page_;
};

}  // namespace corvanta::commerce
