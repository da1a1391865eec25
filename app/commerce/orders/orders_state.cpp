/*
 * Loads the account's orders, cancels or pays one of them, copies its trade number, and maps an
 * order's status, period and time to what a card shows. The state object holds the list with its
 * loading, error, refreshing and cancelling flags and signals their changes, so a view reads the
 * getters when told to. An accepted cancellation ends in a full load and a closed payment in a
 * silent one; the rows are replaced whole and never edited in place. After an await, a coroutine
 * checks its QPointer to the state before it touches members.
 */
#include "commerce/orders/orders_state.h"

#include <algorithm>

#include <QDateTime>
#include <QWidget>

#include "account/commerce_endpoints.h"
#include "account/panel_api_service.h"
#include "base/coro.h"
#include "base/rx.h"
#include "base/scheduler.h"
#include "commerce/failure_text.h"
#include "commerce/order_payment_page.h"
#include "commerce/panel_time.h"
#include "l10n/localized_messages.h"
#include "platform/clipboard.h"
#include "storage/account_state.h"
#include "storage/global_state.h"
#include "widgets/bottom_sheet.h"

namespace corvanta::commerce {

QColor orderStatusColor(std::int64_t status, const widgets::ColorScheme& c)
{
    switch (status) {
    case 0: return c.tertiary;
    case 1:
    case 3: return c.primary;
    case 2:
    case 4: return c.onSurfaceVariant;
    default: return c.error;
    }
}

// The groups differ from the accent's: 4 shares its strip with 1 here but its accent with 2 in
// orderStatusColor, so a new status needs a look at both switches.
QColor orderStatusBackground(std::int64_t status, const widgets::ColorScheme& c)
{
    switch (status) {
    case 0: return widgets::withAlpha(c.tertiaryContainer, 0.5);
    case 1:
    case 4: return widgets::withAlpha(c.secondaryContainer, 0.5);
    case 2: return c.surfaceContainerHighest;
    case 3: return widgets::withAlpha(c.primaryContainer, 0.5);
    default: return widgets::withAlpha(c.errorContainer, 0.5);
    }
}

core::IconCode orderStatusIcon(std::int64_t status)
{
    switch (status) {
    case 0: return 0xF269;
    case 2: return 0xEF28;
    case 3: return 0xE15A;
    default: return 0xE62F;
    }
}

QString periodDisplayName(const QString& period)
{
    const l10n::LocalizedMessages m;
    const std::pair<const char*, QString> names[] = {
        {"month_price", m.monthPrice()},         {"quarter_price", m.quarterPrice()},
        {"half_year_price", m.halfYearPrice()},  {"year_price", m.yearPrice()},
        {"two_year_price", m.twoYearPrice()},    {"three_year_price", m.threeYearPrice()},
        {"onetime_price", m.oneTimePrice()},     {"reset_price", m.resetPrice()},
    };
    for (const auto& [key, name] : names) {
        if (period == QLatin1String(key))
            return name;
    }
    return m.unknownPeriod();
}

QString formatOrderTime(std::int64_t seconds)
{
    const QDateTime at = panelDateTime(seconds);
    return at.isValid() ? at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

// An inset replaces the default padding rather than adding to it: 34 gives 50, while 0 gives 32.
int ordersListBottomPadding(int bottomInset)
{
    return bottomInset > 0 ? bottomInset + 16 : 32;
}

OrderPaymentArgs orderPaymentArgs(const account::Order& order)
{
    OrderPaymentArgs args;
    args.tradeNo = order.tradeNo;
    // The total already has the discount taken off, so it is added back: a total of 800 with a
    // discount of 200 gives a full price of 1000 and a final price of 800.
    args.fullPrice = order.totalAmount + order.discountAmount.value_or(0);
    args.finalPrice = order.totalAmount;
    return args;
}

OrdersServices OrdersServices::standard()
{
    OrdersServices s;
    s.fetchOrders = [] { return account::fetchOrders(account::initPanelApiService()); };
    s.cancelOrder = [](QString tradeNo) { return account::cancelOrder(account::initPanelApiService(), tradeNo); };
    s.openPayment = [](QWidget* context, OrderPaymentArgs args) { return openOrderPaymentPage(context, std::move(args)); };
    // Borrowed as a raw pointer: the global state's container must outlive each state that uses
    // these services.
    s.container = storage::globalState().container.get();
    return s;
}

namespace {

std::int64_t waitingCount(const std::vector<account::Order>& orders)
{
    return std::count_if(orders.begin(), orders.end(), [](const account::Order& o) { return o.status == 0; });
}

}  // namespace

OrdersPageState::OrdersPageState(OrdersServices services, QWidget* page)
    : QObject(page)
    , services_(std::move(services))
    , page_(page)
{
}

void OrdersPageState::notify(const QString& text, std::chrono::milliseconds duration)
{
    if (page_)
        widgets::showSnackBar(page_, text, duration, widgets::SnackBarOptions{.floating = false});
}

QCoro::Task<> OrdersPageState::loadOrders(bool silent)
{
    QPointer<OrdersPageState> self(this);
    // Serials order loads by their start, not by their answers. If full load 1 is still out when
    // silent load 2 answers, 2 is applied and 1 is dropped later, as 1 <= 2; had 2 failed, 1 would
    // still land.
    const std::uint64_t serial = ++serial_;
    if (!silent) {
        // From here on, loads started earlier are stale, even if they answer first.
        fullSerial_ = serial;
        isLoading_ = true;
        errorMessage_.reset();
        emit changed();
    }
    std::optional<account::OrderResponse> answer;
    std::optional<QString> failure;
    try {
        auto task = services_.fetchOrders();
        answer = co_await task;
    } catch (...) {
        failure = currentFailure();
    }
    // A page closed meanwhile, or a newer answer (or a newer full load) makes this one stale.
    if (!self || serial <= appliedSerial_ || serial < fullSerial_)
        co_return;
    if (answer) {
        appliedSerial_ = serial;
        orders_ = std::move(answer->data);
        isLoading_ = false;
        errorMessage_.reset();
        emit changed();
        // Published only with an applied answer, so a failed or stale load leaves the badge count
        // as it was.
        if (services_.container)
            services_.container->notifier(storage::accountBadgeState).setOrderCount(waitingCount(orders_));
        co_return;
    }
    // A failed silent load leaves the list; a full load still running ends the loading state itself.
    if (silent)
        co_return;
    // orders_ keeps its old rows and appliedSerial_ does not move, so a later silent load that
    // succeeds clears this error.
    errorMessage_ = joinFailure(l10n::LocalizedMessages().failedGetOrderInfo(), *failure);
    isLoading_ = false;
    emit changed();
}

QCoro::Task<> OrdersPageState::refreshOrders()
{
    if (isRefreshing_)
        co_return;
    QPointer<OrdersPageState> self(this);
    isRefreshing_ = true;
    // loadOrders catches fetch failures, so a failed refresh also reaches the matching false
    // below, provided the state lives.
    emit refreshingChanged(true);
    auto load = loadOrders(true);
    co_await load;
    if (!self)
        co_return;
    auto tail = base::sleepFor(refreshTail);
    co_await tail;
    if (!self)
        co_return;
    isRefreshing_ = false;
    emit refreshingChanged(false);
}

QCoro::Task<> OrdersPageState::cancelOrderFromList(account::Order order)
{
    const QString tradeNo = order.tradeNo;
    if (isCancelling(tradeNo) || !page_)
        co_return;
    QPointer<OrdersPageState> self(this);
    // Nothing suspends between the check above and this insert, so a second press on the same
    // order finds the mark and returns.
    cancellingTradeNos_.insert(tradeNo);
    emit cancellingChanged(tradeNo);
    // Three outcomes: empty when the call threw, false when the panel refused, true when it
    // cancelled. Only the first adds the failure's text to the message.
    std::optional<bool> accepted;
    QString failure;
    try {
        auto task = services_.cancelOrder(tradeNo);
        accepted = co_await task;
    } catch (...) {
        failure = currentFailure();
    }
    if (!self)
        co_return;
    // Erased before the signal, so a slot that asks isCancelling gets the new answer.
    cancellingTradeNos_.erase(tradeNo);
    emit cancellingChanged(tradeNo);
    const l10n::LocalizedMessages m;
    if (!accepted) {
        notify(joinFailure(m.orderCancelFailed(), failure), orderSnackDuration);
        co_return;
    }
    if (!*accepted) {
        notify(m.orderCancelFailed(), orderSnackDuration);
        co_return;
    }
    notify(m.orderCancelSuccess(), orderSnackDuration);
    auto load = loadOrders();
    co_await load;
}

QCoro::Task<> OrdersPageState::copyTradeNumber(QString tradeNo)
{
    QPointer<OrdersPageState> self(this);
    try {
        auto task = platform::clipboard().setClipboardText(tradeNo);
        co_await task;
    } catch (...) {
        // The clipboard would not take it: no message that claims it did.
        co_return;
    }
    if (self)
        notify(l10n::LocalizedMessages().copyTradeNo(), copySnackDuration);
}

// The order is taken by value because a load may replace orders_ while the payment page is open.
QCoro::Task<> OrdersPageState::payOrder(account::Order order)
{
    if (order.status != 0 || !page_ || !services_.openPayment)
        co_return;
    QPointer<OrdersPageState> self(this);
    auto task = services_.openPayment(page_, orderPaymentArgs(order));
    co_await task;
    if (!self || !page_)
        co_return;
    auto load = loadOrders(true);
    co_await load;
}

}  // namespace corvanta::commerce
