#pragma once
// The orders page's state: the list of the account's orders, its loads, the
// cancellations in flight and the count of waiting orders it publishes for
// the account centre's badge. No pixels: the page binds to it, tests drive
// it with the panel stand-in.
//
//   auto* state = new OrdersPageState(OrdersServices::standard(), page);   // snack bars on page
//   base::detach(state->loadOrders());

#include <chrono>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include "account/records/commerce_records.h"
#include "commerce/order_payment_state.h"
#include "core/widget_factory.h"
#include "widgets/theme.h"

class QWidget;

namespace corvanta::base::rx {
class Container;
}

namespace corvanta::commerce {

// The accent of a status (icon, chip), its header strip and header icon.
QColor orderStatusColor(std::int64_t status, const widgets::ColorScheme& colors);
QColor orderStatusBackground(std::int64_t status, const widgets::ColorScheme& colors);
core::IconCode orderStatusIcon(std::int64_t status);
// The text of a plan price key, "Unknown period" for any other.
QString periodDisplayName(const QString& period);
// Unix seconds as local "yyyy-MM-dd HH:mm:ss".
QString formatOrderTime(std::int64_t seconds);
// The list's bottom padding over a bottom safe-area inset.
int ordersListBottomPadding(int bottomInset);
// What the payment page gets for a listed order: no coupon, the amount
// before the discount (an absent one counts 0) and the total.
OrderPaymentArgs orderPaymentArgs(const account::Order& order);

inline constexpr std::chrono::milliseconds orderSnackDuration{4000}, copySnackDuration{1000},
    refreshTail{300};

// What the orders page reaches outside; standard() gives the panel's, the
// global container and the order payment page.
struct OrdersServices {
    std::function<QCoro::Task<account::OrderResponse>()> fetchOrders;
    std::function<QCoro::Task<bool>(QString tradeNo)> cancelOrder;
    // Completes when the payment page closes.
    std::function<QCoro::Task<>(QWidget* context, OrderPaymentArgs args)> openPayment;
    base::rx::Container* container = nullptr;  // the badge; none: not published

    static OrdersServices standard();
};

class OrdersPageState : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrdersPageState)

public:
    // page: where the snack bars show (the state's parent).
    OrdersPageState(OrdersServices services, QWidget* page);

    const std::vector<account::Order>& orders() const { return orders_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    bool isRefreshing() const { return isRefreshing_; }
    bool isCancelling(const QString& tradeNo) const { return cancellingTradeNos_.count(tradeNo) != 0; }
    const std::set<QString>& cancellingTradeNos() const { return cancellingTradeNos_; }
    const OrdersServices& services() const { return services_; }

    // Never throws. A full load shows the loading state and, failing, the
    // error; a silent one keeps the list whatever happens. Only the newest
    // load's answer lands; nothing lands once the state is gone.
    QCoro::Task<> loadOrders(bool silent = false);
    // The frame's refresh: a silent load and a 300 ms tail; a second call
    // while one runs is ignored.
    QCoro::Task<> refreshOrders();
    // Once per trade number at a time; the outcome in a snack bar.
    QCoro::Task<> cancelOrderFromList(account::Order order);
    QCoro::Task<> copyTradeNumber(QString tradeNo);
    // The payment page for a waiting order; when it closes and the page is
    // still there, the list reloads silently.
    QCoro::Task<> payOrder(account::Order order);

signals:
    // The list, the loading state or the error changed: the body is rebuilt.
    void changed();
    // Only that order's row repaints.
    void cancellingChanged(const QString& tradeNo);
    void refreshingChanged(bool refreshing);

private:
    void notify(const QString& text, std::chrono::milliseconds duration);

    OrdersServices services_;
    QPointer<QWidget> page_;
    std::vector<account::Order> orders_;
    bool isLoading_ = true;
    std::optional<QString> errorMessage_;
    std::set<QString> cancellingTradeNos_;
    bool isRefreshing_ = false;
    std::uint64_t serial_ = 0;         // every load
    std::uint64_t fullSerial_ = 0;     // the newest full load
    std::uint64_t appliedSerial_ = 0;  // the load whose answer is shown
};

}  // namespace corvanta::commerce
