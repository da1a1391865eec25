#pragma once
// The order payment page's state and actions: loading the order and the
// payment methods, paying (already paid, a QR code, a payment page), the
// background status polling, the one-shot check and cancel the QR dialog
// calls back into, leaving with cancellation, and the paid hand-over that
// runs once and returns to the dashboard.
//
//   auto* state = new OrderPaymentState(args, OrderPaymentServices::standard(), page);
//   connect(state, &OrderPaymentState::changed, page, &Page::rebuild);
//   state->start();

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include "account/commerce_endpoints.h"
#include "account/records/commerce_records.h"
#include "base/rx.h"
#include "base/scheduler.h"
#include "l10n/text.h"
#include "widgets/theme.h"

namespace corvanta::commerce {

class QrPaymentView;

// What the opener hands over.
struct OrderPaymentArgs {
    QString tradeNo;
    std::optional<QString> couponCode;
    std::int64_t fullPrice = 0;   // cents, before the coupon
    std::int64_t finalPrice = 0;  // cents, after it
};

// The panel calls and the state container the page works with.
struct OrderPaymentServices {
    std::function<QCoro::Task<account::OrderDetail>(QString tradeNo)> fetchOrderDetail;
    std::function<QCoro::Task<std::vector<account::PaymentMethod>>()> fetchPaymentMethods;
    std::function<QCoro::Task<account::CheckoutAnswer>(QString tradeNo, std::int64_t methodId)> checkoutOrder;
    std::function<QCoro::Task<std::int64_t>(QString tradeNo)> checkOrderStatus;
    std::function<QCoro::Task<bool>(QString tradeNo)> cancelOrder;
    base::rx::Container* container = nullptr;  // the signals and the page switch; none: skipped

    // The panel service of the process and the global container.
    static OrderPaymentServices standard();
};

inline constexpr std::chrono::milliseconds firstPollInterval{3000}, maxPollInterval{60000};
inline constexpr std::chrono::minutes pollLimit{15};
inline constexpr int pollFailureLimit = 5;
inline constexpr std::chrono::milliseconds refreshThrottle{1500};

// The amount-to-pay row is shown.
bool showsAmountToPay(const OrderPaymentArgs& args, const std::optional<account::OrderDetail>& detail);
// Cents: base (the order's total, else the final price) plus the method's
// fees; a percent that is not an exact decimal counts 0; at least 0.
std::int64_t computeAmountToPay(const OrderPaymentArgs& args, const std::optional<account::OrderDetail>& detail,
                                const std::optional<account::PaymentMethod>& method);
// "Handling amount:2.5% + ¥0.30", or with noAvailable when no part shows.
QString handlingFeeText(const account::PaymentMethod& method);
bool hasHandlingFee(const account::PaymentMethod& method);
l10n::Text orderStatusName(std::int64_t status);
QColor orderStatusTextColor(std::int64_t status, const widgets::ColorScheme& colors);
// The checkout answered that the order is paid already.
bool isPaidCheckout(const account::CheckoutAnswer& answer);
// The only addresses a payment may open.
bool isPaymentAddress(const QString& url);

class OrderPaymentState : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrderPaymentState)

public:
    // page: where snack bars, dialogs and navigation start; the state lives
    // no longer than it (make it the parent).
    OrderPaymentState(OrderPaymentArgs args, OrderPaymentServices services, QWidget* page);
    ~OrderPaymentState() override;

    const OrderPaymentArgs& args() const { return args_; }

    // Fields the view reads.
    bool isLoading = true;
    std::optional<QString> errorMessage;
    std::vector<account::PaymentMethod> paymentMethods;
    std::optional<account::OrderDetail> orderDetail;
    std::optional<account::PaymentMethod> selectedMethod;
    bool isPaying = false;
    bool isRefreshing = false;
    std::optional<base::TimePoint> lastRefreshTime;
    // Tracking.
    base::TimerHandle pollTimer;
    bool hasPollTimer = false;  // a timer was armed once: polling never starts again
    bool pollingStopped = false;
    bool paidHandled = false;
    QPointer<QrPaymentView> qrDialogContext;
    std::chrono::milliseconds pollInterval = firstPollInterval;
    int pollFailures = 0;
    std::optional<base::TimePoint> pollStartTime;

    // A checkout, one-shot check or cancel in flight (back is refused).
    int actionsInFlight() const { return actions_; }

    // Loads the order and the methods together (page start-up).
    QCoro::Task<> loadOrderPageData();
    // The failure detail, none on success.
    QCoro::Task<std::optional<QString>> loadOrderDetail();
    QCoro::Task<std::optional<QString>> loadPaymentMethods();
    // The retry button of the error view.
    void retry();
    void selectMethod(const account::PaymentMethod& method);
    QCoro::Task<> refreshOrderPage();
    QCoro::Task<> payOrder();
    QCoro::Task<std::optional<bool>> confirmPlanChange();
    QCoro::Task<> openPaymentUrl(QString url);
    void startOrderPolling();
    void scheduleOrderPoll();
    QCoro::Task<> pollOrderStatus();
    QCoro::Task<int> checkOrderStatusOnce(QString tradeNo, bool silent = false);
    QCoro::Task<bool> cancelOrderFromQr();
    void showOrderStatusResult(int status);
    void showQrPayment(QString data);
    void showPaymentConfirmDialog();
    void handleOrderPaid();
    // The back request: answers whether the page may close.
    QCoro::Task<bool> handleOrderPagePop();
    // handleOrderPagePop for a state that may be gone (then: may close).
    static QCoro::Task<bool> popRequest(QPointer<OrderPaymentState> state);
    QCoro::Task<bool> canLeaveOrderPage();
    QCoro::Task<std::optional<bool>> showLeaveConfirmDialog();
    QCoro::Task<bool> cancelOrderOnLeave();
    // Page disposal: the timer stops, an open QR dialog closes.
    void disposeOrderPage();

signals:
    void changed();

private:
    void update() { emit changed(); }
    void snack(const QString& text, std::chrono::milliseconds duration = std::chrono::milliseconds(4000),
               std::optional<QColor> background = std::nullopt);
    QCoro::Task<> showPaymentDialog(bool showQr, std::optional<QString> data);

    OrderPaymentArgs args_;
    OrderPaymentServices services_;
    QPointer<QWidget> page_;
    int actions_ = 0;
    std::uint64_t detailGeneration_ = 0;
    bool disposed_ = false;
};

}  // namespace corvanta::commerce
