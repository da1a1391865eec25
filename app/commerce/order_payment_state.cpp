/*
 * Drives the payment of one order: it loads the order and its payment methods, checks out with the
 * chosen method, then shows a QR dialog or opens a payment address while a timer polls the order
 * status. The checkout answer, a poll, a manual check and the dialog can each find the order paid,
 * and they all end in handleOrderPaid, which acts once. Coroutines that touch the state after a
 * wait hold a QPointer to it and test it first, because the page can close meanwhile. actions_
 * counts checkouts, checks and cancels in flight and holds back both a new payment and leaving the
 * page.
 */
#include "commerce/order_payment_state.h"

#include <algorithm>

#include <QUrl>

#include "account/panel_api_service.h"
#include "base/coro.h"
#include "base/log.h"
#include "commerce/failure_text.h"
#include "commerce/money.h"
#include "commerce/payment_web_view_opener.h"
#include "commerce/qr_payment_view.h"
#include "l10n/localized_messages.h"
#include "platform/url_opener.h"
#include "platform/web_view_availability.h"
#include "storage/account_state.h"
#include "storage/global_state.h"
#include "widgets/bottom_sheet.h"
#include "widgets/navigator.h"
#include "widgets/route.h"
#include "window/navigation_shell.h"

namespace corvanta::commerce {

using namespace std::chrono_literals;
using account::CheckoutAnswer;
using base::appLog;
using account::OrderDetail;
using account::PaymentMethod;

namespace {

// The first byte is alpha, and QColor::fromRgba keeps it, so each value needs its leading 0xFF to
// be opaque.
constexpr QRgb paidGreen = 0xFF4CAF50, refreshGreen = 0xFF388E3C, refreshRed = 0xFFD32F2F;

QString detailOf(std::exception_ptr failure)
{
    return withoutExceptionPrefix(failureText(failure));
}

// Treats a missing, empty or exactly "0" text as no fee. The match is on the text, so "0.00" still
// counts as present.
bool present(const std::optional<QString>& text)
{
    return text && !text->isEmpty() && *text != QLatin1String("0");
}

// The whole text must be a decimal integer that fits 64 bits once trimmed: " 150 " gives 150,
// while "1.5", an empty text or a too large number gives none.
std::optional<std::int64_t> parseInteger(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qlonglong value = text->trimmed().toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(value) : std::nullopt;
}

}  // namespace

// The calls fetch the panel service when they run, not when this set is built. The container is a
// borrowed raw pointer, read once here.
OrderPaymentServices OrderPaymentServices::standard()
{
    OrderPaymentServices s;
    s.fetchOrderDetail = [](QString tradeNo) { return account::fetchOrderDetail(account::initPanelApiService(), tradeNo); };
    s.fetchPaymentMethods = [] { return account::fetchPaymentMethods(account::initPanelApiService()); };
    s.checkoutOrder = [](QString tradeNo, std::int64_t method) {
        return account::checkoutOrder(account::initPanelApiService(), tradeNo, method);
    };
    s.checkOrderStatus = [](QString tradeNo) { return account::checkOrderStatus(account::initPanelApiService(), tradeNo); };
    s.cancelOrder = [](QString tradeNo) { return account::cancelOrder(account::initPanelApiService(), tradeNo); };
    s.container = storage::globalState().container.get();
    return s;
}

// Until the order has loaded, only the two prices passed to the page can decide; afterwards one
// deduction on the order is enough.
bool showsAmountToPay(const OrderPaymentArgs& args, const std::optional<OrderDetail>& detail)
{
    if (args.fullPrice != args.finalPrice)
        return true;
    if (!detail)
        return false;
    return detail->surplusAmount || detail->discountAmount || detail->balanceAmount || detail->handlingAmount;
}

// The loaded order's total replaces the final price passed to the page, and without a method no
// fee is added. With a base of 3000, a percentage of "2.5" and a fixed fee of "30", the fees are
// 75 and 30 and the result is 3105.
std::int64_t computeAmountToPay(const OrderPaymentArgs& args, const std::optional<OrderDetail>& detail,
                                const std::optional<PaymentMethod>& method)
{
    const std::int64_t base = detail ? detail->totalAmount : args.finalPrice;
    if (!method)
        return std::max<std::int64_t>(0, base);
    std::int64_t percentFee = 0;
    if (method->handlingFeePercent) {
        // The percentage stays an exact fraction, so there is one rounding, at the end: "2.5" as
        // 25 over 10 makes 3000 * 25 / (100 * 10) = 75. A text that does not parse leaves this fee
        // at 0.
        if (const auto percent = parseExactDecimal(*method->handlingFeePercent))
            percentFee = roundHalfAway(base::Wide(base) * percent->units, base::Wide(100) * percent->denominator());
    }
    const std::int64_t fixed = parseInteger(method->handlingFeeFixed).value_or(0);
    // Summed in the wide type, then clamped to 64 bits and to zero, so large fees cannot wrap
    // around and a negative sum becomes 0.
    const base::Wide total = base::Wide(base) + percentFee + fixed;
    return std::max<std::int64_t>(0, base::clampToInt64(total));
}

// Tests only that a field exists, so a fee of "0" counts here too; handlingFeeText then prints its
// "not available" wording for it.
bool hasHandlingFee(const PaymentMethod& method)
{
    return method.handlingFeePercent || method.handlingFeeFixed;
}

// The percentage is printed as received, while the fixed fee must parse to more than zero. "2.5"
// and "30" give "2.5% + " followed by the formatted 30.
QString handlingFeeText(const PaymentMethod& method)
{
    const l10n::LocalizedMessages m;
    QStringList parts;
    if (present(method.handlingFeePercent))
        parts << *method.handlingFeePercent + QLatin1Char('%');
    if (present(method.handlingFeeFixed)) {
        if (const auto fixed = parseInteger(method.handlingFeeFixed); fixed && *fixed > 0)
            parts << formatAmount(*fixed);
    }
    return m.handlingAmount() + QLatin1Char(':') + (parts.isEmpty() ? m.noAvailable() : parts.join(QStringLiteral(" + ")));
}

// The same codes steer the flow below: 1 and 3 count as paid, 2 ends the polling, and 0 brings up
// the cancel question when leaving.
l10n::Text orderStatusName(std::int64_t status)
{
    const l10n::LocalizedMessages m;
    switch (status) {
    case 0: return m.waitingPayment();
    case 1: return m.openingService();
    case 2: return m.canceled();
    case 3: return m.completed();
    case 4: return m.deduction();
    default: return m.unknownStatus();
    }
}

// Codes 1 and 4 share the default colour with unknown ones.
QColor orderStatusTextColor(std::int64_t status, const widgets::ColorScheme& colors)
{
    switch (status) {
    case 0: return colors.primary;
    case 2: return QColor::fromRgba(0xFFF44336);
    case 3: return QColor::fromRgba(0xFF4CAF50);
    default: return colors.onPrimaryContainer;
    }
}

// The comparison is exact and case-sensitive; other texts go on to be handled as QR data or an
// address.
bool isPaidCheckout(const CheckoutAnswer& answer)
{
    const QString data = answer.dataText();
    return data == QLatin1String("true") || data == QLatin1String("1") || data == QLatin1String("success");
}

// Strict parsing, an http or https scheme and a host are all required, so a text without a scheme
// or a link for another kind of app is refused before anything opens.
bool isPaymentAddress(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !parsed.host().isEmpty();
}

// The page is also the QObject parent, so this state is deleted along with it.
OrderPaymentState::OrderPaymentState(OrderPaymentArgs args, OrderPaymentServices services, QWidget* page)
    : QObject(page), args_(std::move(args)), services_(std::move(services)), page_(page)
{
}

// Disposal returns early when repeated, so the page may already have called it.
OrderPaymentState::~OrderPaymentState()
{
    disposeOrderPage();
}

// Does nothing once the page is gone or disposed, which lets callers report late results without
// testing again.
void OrderPaymentState::snack(const QString& text, std::chrono::milliseconds duration, std::optional<QColor> background)
{
    if (!page_ || disposed_)
        return;
    widgets::SnackBarOptions options;
    options.backgroundColor = background;
    widgets::showSnackBar(page_, text, duration, options);
}

// The results are dropped because each load has already stored or shown its own failure.
QCoro::Task<> OrderPaymentState::loadOrderPageData()
{
    QPointer<OrderPaymentState> self(this);
    auto detail = loadOrderDetail();
    auto methods = loadPaymentMethods();
    auto both = base::whenAll(std::move(detail), std::move(methods));
    co_await both;
}

// Returns the failure text, or none on success. A failed load keeps the order shown before, and
// isLoading is left to the other operations.
QCoro::Task<std::optional<QString>> OrderPaymentState::loadOrderDetail()
{
    QPointer<OrderPaymentState> self(this);
    // Taken before the request goes out. If load 1 answers after load 2 has begun, 1 no longer
    // equals the counter and its answer is dropped.
    const std::uint64_t generation = ++detailGeneration_;
    std::optional<OrderDetail> detail;
    std::optional<QString> failure;
    try {
        auto task = services_.fetchOrderDetail(args_.tradeNo);
        detail = co_await task;
    } catch (...) {
        failure = detailOf(std::current_exception());
    }
    // Only the newest load speaks: an older answer never overwrites a newer one.
    if (!self || self->disposed_ || generation != self->detailGeneration_)
        co_return failure;
    const l10n::LocalizedMessages m;
    if (detail)
        self->orderDetail = std::move(detail);
    else
        self->errorMessage = joinFailure(m.failedGetOrderInfo(), *failure);
    self->update();
    co_return failure;
}

QCoro::Task<std::optional<QString>> OrderPaymentState::loadPaymentMethods()
{
    QPointer<OrderPaymentState> self(this);
    std::optional<std::vector<PaymentMethod>> methods;
    std::optional<QString> failure;
    try {
        auto task = services_.fetchPaymentMethods();
        methods = co_await task;
    } catch (...) {
        failure = detailOf(std::current_exception());
    }
    if (!self || self->disposed_)
        co_return failure;
    const l10n::LocalizedMessages m;
    // Cleared on success and failure alike; after retry() this is the load that ends the loading
    // view, as the order load does not touch the flag.
    self->isLoading = false;
    if (failure) {
        self->errorMessage = joinFailure(m.failedGetPaymentMethod(), *failure);
    } else if (methods->empty()) {
        // An empty list is a message, not a failure: the earlier methods stay and a refresh still
        // counts as successful.
        self->snack(m.noPaymentMethod(), 2s);
    } else {
        self->paymentMethods = std::move(*methods);
    }
    self->update();
    co_return failure;
}

// Both loads run detached and report on their own, so neither waits for the other.
void OrderPaymentState::retry()
{
    isLoading = true;
    errorMessage.reset();
    update();
    base::detach(loadOrderDetail(), "order detail");
    base::detach(loadPaymentMethods(), "payment methods");
}

void OrderPaymentState::selectMethod(const PaymentMethod& method)
{
    selectedMethod = method;
    update();
    // A missing order gets another chance here; until it arrives, the amount is computed from the
    // price passed to the page.
    if (!orderDetail)
        base::detach(loadOrderDetail(), "order detail");
}

QCoro::Task<> OrderPaymentState::refreshOrderPage()
{
    if (isRefreshing || isPaying || disposed_)
        co_return;
    const l10n::LocalizedMessages m;
    const base::TimePoint now = base::scheduler().now();
    // lastRefreshTime is set only by a successful refresh, so a failed one can be repeated at
    // once.
    if (lastRefreshTime && now - *lastRefreshTime < refreshThrottle) {
        // The cast drops fractions: 4.2 seconds left is shown as 4, and less than one second as 0.
        const auto left = std::chrono::duration_cast<std::chrono::seconds>(refreshThrottle - (now - *lastRefreshTime));
        snack(m.pleaseWaitSeconds(left.count()), 1s);
        co_return;
    }
    QPointer<OrderPaymentState> self(this);
    // Set before the first wait, so a second tap returns at the top.
    isRefreshing = true;
    errorMessage.reset();
    update();
    auto detail = loadOrderDetail();
    auto methods = loadPaymentMethods();
    auto both = base::whenAll(std::move(detail), std::move(methods));
    const auto [detailFailure, methodsFailure] = co_await both;
    if (!self || self->disposed_)
        co_return;
    self->isRefreshing = false;
    // When both loads fail, the order's failure is the one shown.
    const std::optional<QString> failure = detailFailure ? detailFailure : methodsFailure;
    if (failure) {
        self->snack(m.refreshFailed(*failure), 2s, QColor::fromRgba(refreshRed));
    } else {
        self->lastRefreshTime = base::scheduler().now();
        self->snack(m.refreshSuccess(), 1s, QColor::fromRgba(refreshGreen));
    }
    self->update();
}

QCoro::Task<> OrderPaymentState::payOrder()
{
    if (isPaying || isLoading || actions_ > 0 || disposed_)
        co_return;
    const l10n::LocalizedMessages m;
    if (!selectedMethod) {
        snack(m.selectPaymentMethod());
        co_return;
    }
    QPointer<OrderPaymentState> self(this);
    // Counted from here: a second tap during the plan-change question sends nothing either.
    ++actions_;
    // Order type 3 asks about the plan change first. Only an explicit true goes on; cancelling or
    // tapping outside gives back the count and sends nothing.
    if (orderDetail && orderDetail->type == 3) {
        auto asking = confirmPlanChange();
        const std::optional<bool> confirmed = co_await asking;
        if (!self)
            co_return;
        if (confirmed != true) {
            --self->actions_;
            co_return;
        }
    }
    self->isLoading = true;
    self->isPaying = true;
    self->update();
    std::optional<CheckoutAnswer> answer;
    std::exception_ptr failure;
    try {
        auto task = self->services_.checkoutOrder(self->args_.tradeNo, self->selectedMethod->id);
        answer = co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || self->disposed_)
        co_return;
    // Released before the answer is read, because the dialogs opened below call
    // checkOrderStatusOnce, which refuses to run while isPaying is set.
    --self->actions_;
    self->isLoading = false;
    self->isPaying = false;
    self->update();
    if (failure) {
        self->snack(joinFailure(m.paymentFailed(), detailOf(failure)));
        co_return;
    }
    // Must come before the string test: a plain JSON true is not a string and would be reported as
    // a failed payment there.
    if (isPaidCheckout(*answer)) {
        self->handleOrderPaid();
        co_return;
    }
    if (!answer->data.is_string() || answer->dataText().isEmpty()) {
        self->snack(joinFailure(m.paymentFailed(), m.submitPaymentFailedServerError()));
        co_return;
    }
    // Type 0 carries the content of a QR code; the text of other types is taken as an address to
    // open.
    if (answer->type == 0) {
        self->showQrPayment(answer->dataText());
        co_return;
    }
    auto opening = self->openPaymentUrl(answer->dataText());
    co_await opening;
}

QCoro::Task<> OrderPaymentState::openPaymentUrl(QString url)
{
    if (!page_ || disposed_)
        co_return;
    const l10n::LocalizedMessages m;
    if (!isPaymentAddress(url)) {
        appLog(QStringLiteral("[Order] refused payment address ") + maskedPaymentAddress(QUrl(url)),
               base::LogLevel::warning);
        snack(m.openPaymentPageFailed() + QLatin1Char(' ') + url);
        co_return;
    }
    QPointer<OrderPaymentState> self(this);
    // Started before the page opens, so a payment made inside the web view is noticed while it is
    // still showing.
    startOrderPolling();
    const PaymentWebViewOpener& open = paymentWebViewOpener();
    if (platform::isWebViewAvailable() && open) {
        bool shown = true;
        try {
            auto task = open(page_, url);
            co_await task;
        } catch (...) {
            // A web view that fails to open is not reported; control falls through to the system's
            // URL opener.
            shown = false;
        }
        if (!self || self->disposed_)
            co_return;
        if (shown) {
            // Polling may have ended during the visit, by payment, cancellation or its limits, and
            // then there is nothing left to confirm.
            if (!self->pollingStopped)
                self->showPaymentConfirmDialog();
            co_return;
        }
    }
    if (!platform::urlOpener().openUrl(QUrl(url))) {
        self->snack(m.openPaymentPageFailed() + QLatin1Char(' ') + url);
        co_return;
    }
    if (!self->pollingStopped)
        self->showPaymentConfirmDialog();
}

void OrderPaymentState::startOrderPolling()
{
    // hasPollTimer stays set after the first schedule, so a later checkout joins the polling under
    // way and does not restart its time limit.
    if (hasPollTimer || pollingStopped || disposed_)
        return;
    pollStartTime = base::scheduler().now();
    pollInterval = firstPollInterval;
    pollFailures = 0;
    appLog(QStringLiteral("启动订单后台轮询 tradeNo=") + args_.tradeNo);
    scheduleOrderPoll();
}

// Sets one single shot at a time. The next is scheduled only after the previous answer, so polls
// do not overlap.
void OrderPaymentState::scheduleOrderPoll()
{
    if (!page_ || disposed_ || pollingStopped)
        return;
    // Checked when scheduling, so a poll already set can still run slightly past the limit.
    if (pollStartTime && base::scheduler().now() - *pollStartTime > pollLimit) {
        appLog(QStringLiteral("订单轮询已超过 15 分钟，停止"));
        pollingStopped = true;
        return;
    }
    pollTimer.cancel();
    hasPollTimer = true;
    QPointer<OrderPaymentState> self(this);
    pollTimer = base::scheduler().singleShot(pollInterval, [self] {
        if (self)
            base::detach(self->pollOrderStatus(), "order poll");
    });
}

QCoro::Task<> OrderPaymentState::pollOrderStatus()
{
    if (!page_ || disposed_ || pollingStopped)
        co_return;
    QPointer<OrderPaymentState> self(this);
    std::int64_t status = -1;
    bool failed = false;
    try {
        auto task = services_.checkOrderStatus(args_.tradeNo);
        status = co_await task;
    } catch (...) {
        failed = true;
    }
    if (!self || self->disposed_)
        co_return;
    // Only consecutive failures count: an answer sets the counter back to zero, and reaching the
    // limit stops polling for good.
    if (failed) {
        ++self->pollFailures;
        if (self->pollFailures >= pollFailureLimit) {
            appLog(QStringLiteral("订单轮询连续 %1 次失败，停止").arg(self->pollFailures));
            self->pollingStopped = true;
            co_return;
        }
        // -1 matches none of the final codes, so a tolerated failure simply leads to the next,
        // later poll.
        status = -1;
    } else {
        self->pollFailures = 0;
    }
    // Another path may have found the order paid during the wait, and its stop must hold.
    if (self->pollingStopped || !self->page_)
        co_return;
    if (status == 1 || status == 3) {
        self->handleOrderPaid();
        co_return;
    }
    if (status == 2) {
        self->pollingStopped = true;
        co_return;
    }
    // Each interval is one and a half times the last, up to the maximum: 3000 ms becomes 4500,
    // then 6750.
    const std::int64_t next = roundHalfAway(base::Wide(self->pollInterval.count()) * 3, 2);
    self->pollInterval = std::chrono::milliseconds(std::clamp<std::int64_t>(next, 0, maxPollInterval.count()));
    self->scheduleOrderPoll();
}

// Returns the status, or -1 when the check was not made or failed. A silent check skips the reload
// and the result message and leaves a paid status to the caller, but a failure is still shown.
QCoro::Task<int> OrderPaymentState::checkOrderStatusOnce(QString tradeNo, bool silent)
{
    if (isPaying || !page_ || disposed_ || paidHandled)
        co_return -1;
    QPointer<OrderPaymentState> self(this);
    const l10n::LocalizedMessages m;
    ++actions_;
    isLoading = true;
    update();
    std::int64_t status = -1;
    std::exception_ptr failure;
    try {
        auto task = services_.checkOrderStatus(tradeNo);
        status = co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || self->disposed_)
        co_return -1;
    --self->actions_;
    self->isLoading = false;
    self->update();
    if (failure) {
        self->snack(joinFailure(m.checkOrderStatusFailed(), detailOf(failure)));
        co_return -1;
    }
    if (!silent) {
        // Reloaded before the result is shown, since a paid status closes the page.
        auto reload = self->loadOrderDetail();
        co_await reload;
        if (!self || self->disposed_)
            co_return static_cast<int>(status);
        self->showOrderStatusResult(static_cast<int>(status));
    }
    co_return static_cast<int>(status);
}

QCoro::Task<bool> OrderPaymentState::cancelOrderFromQr()
{
    if (!page_ || disposed_)
        co_return false;
    QPointer<OrderPaymentState> self(this);
    const l10n::LocalizedMessages m;
    ++actions_;
    isLoading = true;
    update();
    std::optional<bool> answer;
    std::exception_ptr failure;
    try {
        auto task = services_.cancelOrder(args_.tradeNo);
        answer = co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || self->disposed_)
        co_return false;
    --self->actions_;
    self->isLoading = false;
    self->update();
    if (failure) {
        self->snack(joinFailure(m.cancelOrderFailed(), detailOf(failure)));
        co_return false;
    }
    // Only an explicit true counts as cancelled; the page stays open otherwise.
    if (answer != true) {
        self->snack(m.orderCancelFailed());
        co_return false;
    }
    self->snack(m.orderCanceled());
    // The dialog closed before this ran: the route on top is the page itself.
    QPointer<QWidget> page = self->page_;
    // The short delay leaves the message visible before the page closes. State and page can both
    // vanish in that time, hence the two weak pointers.
    base::scheduler().singleShot(300ms, [self, page] {
        if (!self || self->disposed_ || !page)
            return;
        if (widgets::Route* route = widgets::Route::of(page))
            route->closeWith(false);
    });
    co_return true;
}

void OrderPaymentState::showOrderStatusResult(int status)
{
    if (!page_ || disposed_)
        return;
    const l10n::LocalizedMessages m;
    switch (status) {
    case 0: snack(m.orderPaidWaiting()); break;
    case 1: snack(m.orderPaidSuccess()); break;
    case 2: snack(m.orderCanceled()); break;
    case 3: snack(m.orderCompleted()); break;
    case 4: snack(m.orderDeduction()); break;
    default: snack(m.orderStatusUpdated()); break;
    }
    // The paid codes show their message first, then take the common paid path.
    if (status == 1 || status == 3)
        handleOrderPaid();
}

namespace {

// A free coroutine keeps its own copy of the pointer in its frame, where a coroutine lambda would
// read a capture that may be gone.
QCoro::Task<> cancelFromDialog(QPointer<OrderPaymentState> self)
{
    if (!self)
        co_return;
    auto task = self->cancelOrderFromQr();
    co_await task;
}

QCoro::Task<int> checkFromDialog(QPointer<OrderPaymentState> self, QString tradeNo, bool silent)
{
    if (!self)
        co_return -1;
    auto task = self->checkOrderStatusOnce(tradeNo, silent);
    const int status = co_await task;
    co_return status;
}

}  // namespace

// Serves both the QR code and the plain confirmation and ends when the dialog closes.
QCoro::Task<> OrderPaymentState::showPaymentDialog(bool showQr, std::optional<QString> data)
{
    QPointer<OrderPaymentState> self(this);
    QrPaymentFields fields;
    fields.tradeNo = args_.tradeNo;
    fields.showQrCode = showQr;
    fields.qrData = std::move(data);
    fields.onPaid = [self] {
        if (self)
            self->handleOrderPaid();
    };
    // Plain lambdas handing over to coroutines that own their arguments:
    // the dialog may drop its copies while a call is under way.
    fields.onCancel = [self] { return cancelFromDialog(self); };
    fields.onCheckStatus = [self](QString tradeNo, bool silent) { return checkFromDialog(self, std::move(tradeNo), silent); };
    // The callback records the open view so that handleOrderPaid and disposeOrderPage can close it
    // from outside.
    auto shown = showQrPaymentView(page_, std::move(fields), [self](QrPaymentView* view) {
        if (self)
            self->qrDialogContext = view;
    });
    co_await shown;
    if (self)
        self->qrDialogContext = nullptr;
}

void OrderPaymentState::showQrPayment(QString data)
{
    if (!page_ || disposed_)
        return;
    startOrderPolling();
    base::detach(showPaymentDialog(true, std::move(data)), "QR payment");
}

void OrderPaymentState::showPaymentConfirmDialog()
{
    if (!page_ || disposed_)
        return;
    // No polling is started here, since openPaymentUrl has done so before asking.
    base::detach(showPaymentDialog(false, std::nullopt), "payment confirmation");
}

namespace {

// Closes every route above the first of nav, the top one first.
void popToFirstRoute(widgets::Navigator* nav)
{
    if (!nav)
        return;
    // Weak pointers are collected first because removing a route changes the list and may delete
    // others. Index 0 is skipped to keep the first route.
    std::vector<QPointer<widgets::Route>> above;
    const auto& routes = nav->routes();
    for (std::size_t i = 1; i < routes.size(); ++i)
        above.emplace_back(routes[i]);
    // Removing a route can take the navigator itself away, so it is tested on each round.
    QPointer<widgets::Navigator> guard(nav);
    for (auto it = above.rbegin(); it != above.rend(); ++it) {
        if (guard && *it)
            guard->removeRoute(*it, std::nullopt);
    }
}

}  // namespace

void OrderPaymentState::handleOrderPaid()
{
    if (paidHandled)
        return;
    // Set before anything closes, so a late poll or a dialog callback arriving during the teardown
    // does nothing.
    paidHandled = true;
    pollingStopped = true;
    pollTimer.cancel();
    const l10n::LocalizedMessages m;
    if (services_.container) {
        services_.container->notifier(storage::accountRefreshSignalProvider).toggleRefreshSignal();
        window::switchToPage(*services_.container, core::PageLabel::dashboard);
    }
    // The dialog closes before the routes below are collected, and the pointer is cleared for
    // disposal.
    if (qrDialogContext) {
        if (widgets::Route* route = widgets::Route::of(qrDialogContext))
            route->close();
        qrDialogContext = nullptr;
    }
    // Taken now: the page is gone by the time the message shows.
    const QString text = m.buySuccessDesc();
    // Both navigators are looked up while the page still exists; a page already gone leaves only
    // the root.
    QPointer<widgets::Navigator> nested = page_ ? widgets::Navigator::of(page_) : nullptr;
    QPointer<widgets::Navigator> root = page_ ? widgets::Navigator::rootOf(page_) : widgets::Navigator::root();
    // Closing the routes can delete this state with its page: nothing of it is used after.
    popToFirstRoute(nested);
    // The page may sit directly in the root navigator, which must not be emptied twice.
    if (root != nested)
        popToFirstRoute(root);
    // Captures the text alone and finds the root navigator when it fires, as the state may no
    // longer exist by then.
    base::scheduler().singleShot(500ms, [text] {
        widgets::Navigator* nav = widgets::Navigator::root();
        if (!nav)
            return;
        widgets::SnackBarOptions options;
        options.backgroundColor = QColor::fromRgba(paidGreen);
        widgets::showSnackBar(nav, text, 4s, options);
    });
}

// Answers whether the page may close. The actions_ test has to come first: a checkout also sets
// isLoading, which would otherwise let the page go.
QCoro::Task<bool> OrderPaymentState::handleOrderPagePop()
{
    // In flight: a checkout, check or cancel must end first.
    if (actions_ > 0 || disposed_)
        co_return false;
    // The loading and error views close at once.
    if (isLoading || errorMessage)
        co_return true;
    auto task = canLeaveOrderPage();
    const bool may = co_await task;
    co_return may;
}

// With the state already gone nothing holds the page, so it may close.
QCoro::Task<bool> OrderPaymentState::popRequest(QPointer<OrderPaymentState> state)
{
    if (!state)
        co_return true;
    auto task = state->handleOrderPagePop();
    const bool may = co_await task;
    co_return may;
}

// An order that is not loaded or not waiting for payment lets the page go without a question. A
// waiting one needs a yes in the dialog and then a successful cancel; a failed cancel keeps the
// page open.
QCoro::Task<bool> OrderPaymentState::canLeaveOrderPage()
{
    if (actions_ > 0 || isPaying)
        co_return false;
    if (!orderDetail || orderDetail->status != 0)
        co_return true;
    QPointer<OrderPaymentState> self(this);
    auto asking = showLeaveConfirmDialog();
    const std::optional<bool> answer = co_await asking;
    if (!self || self->disposed_ || answer != true)
        co_return false;
    auto cancel = self->cancelOrderOnLeave();
    const bool cancelled = co_await cancel;
    co_return cancelled;
}

QCoro::Task<std::optional<bool>> OrderPaymentState::showLeaveConfirmDialog()
{
    const l10n::LocalizedMessages m;
    auto task = showCancelOrderDialog(page_, {m.cancelOrderConfirm(), m.cancelOrderDesc(), m.confirmReturn(),
                                              m.continueCancel()});
    const std::optional<bool> answer = co_await task;
    co_return answer;
}

// Does not close the page itself, unlike cancelOrderFromQr: its true result lets the pending pop
// go through. The raised actions_ refuses a second pop meanwhile.
QCoro::Task<bool> OrderPaymentState::cancelOrderOnLeave()
{
    if (!page_ || disposed_)
        co_return false;
    QPointer<OrderPaymentState> self(this);
    const l10n::LocalizedMessages m;
    ++actions_;
    std::optional<bool> answer;
    std::exception_ptr failure;
    try {
        auto task = services_.cancelOrder(args_.tradeNo);
        answer = co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || self->disposed_)
        co_return false;
    --self->actions_;
    if (failure) {
        self->snack(joinFailure(m.cancelOrderFailed(), detailOf(failure)));
        co_return false;
    }
    if (answer != true) {
        self->snack(m.orderCancelFailed());
        co_return false;
    }
    self->snack(m.orderCanceled());
    co_return true;
}

void OrderPaymentState::disposeOrderPage()
{
    if (disposed_)
        return;
    // Set first, so coroutines resuming later see it and stop.
    disposed_ = true;
    pollTimer.cancel();
    if (qrDialogContext) {
        QPointer<QrPaymentView> dialog = qrDialogContext;
        qrDialogContext = nullptr;
        // The dialog closes in a later turn of the event loop, not in the middle of this teardown.
        // Only the dialog is captured, because this state may be deleted before then.
        base::scheduler().singleShot(0ms, [dialog] {
            if (!dialog)
                return;
            if (widgets::Route* route = widgets::Route::of(dialog))
                route->close();
        });
    }
}

}  // namespace corvanta::commerce
