/*
 * Turns a plan's prices into purchasable periods and runs the coupon check, order creation and
 * subscription refresh behind the purchase page. Actions change the public fields and emit
 * changed(), on which the page redraws. The held subscription lives in the shared container, not
 * here: a reload writes it there and periodOptions() reads it back. The coupon check, the order
 * and the refresh raise a busy flag, wait for the panel, and then reach the object only through a
 * QPointer, since the page may close meanwhile.
 */
#include "commerce/plan_purchase_state.h"

#include <QColor>

#include "account/account_texts.h"
#include "account/commerce_endpoints.h"
#include "account/panel_host_resolver.h"
#include "base/coro.h"
#include "base/exact_number.h"
#include "commerce/failure_text.h"
#include "commerce/money.h"
#include "commerce/order_payment_page.h"
#include "l10n/localized_messages.h"
#include "storage/account_state.h"
#include "storage/global_state.h"
#include "widgets/bottom_sheet.h"

namespace corvanta::commerce {

using namespace std::chrono_literals;
using account::Coupon;
using account::PurchasePlan;
using account::SubscribeInfo;

namespace {

constexpr QRgb successGreen = 0xFF388E3C, failureRed = 0xFFD32F2F;

}  // namespace

// A price that is present is listed even when it is 0; only an unset one is left out. With
// monthPrice 1000, yearPrice 9600 and the rest unset the result is month_price with 1 month, then
// year_price with 12. The list can be empty.
std::vector<PeriodOption> buildPeriodOptions(const PurchasePlan& plan, const SubscribeInfo* subscription,
                                             base::TimePoint now)
{
    const l10n::LocalizedMessages m;
    struct Row {
        l10n::Text period;
        const std::optional<std::int64_t>& price;
        int months;
        const char* type;
    };
    const Row rows[] = {
        {m.month(), plan.monthPrice, 1, "month_price"},
        {m.quarter(), plan.quarterPrice, 3, "quarter_price"},
        {m.halfYear(), plan.halfYearPrice, 6, "half_year_price"},
        {m.year(), plan.yearPrice, 12, "year_price"},
        {m.twoYear(), plan.twoYearPrice, 24, "two_year_price"},
        {m.threeYear(), plan.threeYearPrice, 36, "three_year_price"},
        {m.oneTime(), plan.onetimePrice, 0, "onetime_price"},
    };
    std::vector<PeriodOption> out;
    for (const Row& r : rows) {
        if (r.price)
            out.push_back({r.period, *r.price, r.months, QString::fromLatin1(r.type), std::nullopt});
    }
    // A null subscription counts as still loading: the entry is listed with isLoading true and
    // selectPeriod() refuses it. Once one is known, the entry needs canOfferTrafficReset() and
    // carries isLoading false rather than an empty optional, so the loading and the ready entry
    // compare unequal.
    if (plan.resetPrice && (!subscription || account::canOfferTrafficReset(plan, subscription, now)))
        out.push_back({m.resetPrice(), *plan.resetPrice, 0, QStringLiteral("reset_price"), subscription == nullptr});
    return out;
}

l10n::Text periodSecondLine(const PeriodOption& option)
{
    const l10n::LocalizedMessages m;
    if (option.type == QLatin1String("onetime_price"))
        return m.oneTime();
    if (option.isReset())
        return m.resetPrice();
    // One-time and reset entries also have 0 months, so they must be told apart by type first;
    // this check keeps a zero divisor out of the division below.
    if (option.months <= 0)
        return m.noAvailable();
    // Whole cents, halves away: 2999 over 3 months reads 10.00.
    return l10n::Text::composed([m, perMonth = formatMoney(base::roundHalfAway(option.price, option.months))] {
        return perMonth + QLatin1Char('/') + m.month();
    });
}

// The reset notice needs no config. The recurring periods get theirs only from a non-null config
// with renewalTrafficNotice equal to 1; onetime_price or an unknown type falls through to none.
std::optional<PeriodNotice> buildPeriodNotice(const QString& type, const account::ClientConfig* config)
{
    const l10n::LocalizedMessages m;
    if (type == QLatin1String("reset_price"))
        return PeriodNotice{m.resetPackageNotice(), true};
    static const char* const recurring[] = {"month_price",    "quarter_price",  "half_year_price",
                                            "year_price",     "two_year_price", "three_year_price"};
    for (const char* key : recurring) {
        if (type == QLatin1String(key))
            return config && config->renewalTrafficNotice == 1
                       ? std::optional<PeriodNotice>(PeriodNotice{m.renewalTrafficNotice(), false})
                       : std::nullopt;
    }
    return std::nullopt;
}

// The callables hold a bare pointer to panel, and container is stored unowned too, so both must
// outlive each copy of the returned services.
PlanPurchaseServices PlanPurchaseServices::forPanel(account::PanelApiService& panel, base::rx::Container* container)
{
    PlanPurchaseServices s;
    account::PanelApiService* p = &panel;
    s.checkCoupon = [p](QString code, std::int64_t planId) { return account::checkCoupon(*p, code, planId); };
    s.saveOrder = [p](std::int64_t planId, QString period, std::optional<QString> couponCode) {
        return account::saveOrder(*p, planId, period, couponCode);
    };
    s.getSubscribeInfo = [p]() -> QCoro::Task<SubscribeInfo> {
        auto task = p->getSubscribeInfo();
        const account::SubscribeResponse response = co_await task;
        co_return response.data;
    };
    s.openOrderPayment = [](QWidget* context, OrderPaymentArgs args) {
        base::detach(openOrderPaymentPage(context, std::move(args)), "order payment page");
    };
    s.clientConfig = [] { return account::currentClientConfig(); };
    s.container = container;
    return s;
}

PlanPurchaseServices PlanPurchaseServices::standard()
{
    return forPanel(account::initPanelApiService(), storage::globalState().container.get());
}

PlanPurchasePageState::PlanPurchasePageState(PurchasePlan plan, std::optional<bool> resetPackageOffered,
                                             PlanPurchaseServices services, QWidget* page)
    : QObject(page), plan_(std::move(plan)), resetPackageOffered_(resetPackageOffered), services_(std::move(services)),
      page_(page)
{
}

std::shared_ptr<const SubscribeInfo> PlanPurchasePageState::subscription() const
{
    return services_.container ? services_.container->read(storage::subscribeInfoProvider) : nullptr;
}

std::vector<PeriodOption> PlanPurchasePageState::periodOptions() const
{
    // The local shared_ptr keeps the subscription alive while its raw pointer is in use.
    const auto held = subscription();
    return buildPeriodOptions(plan_, held.get());
}

std::int64_t PlanPurchasePageState::discountedPrice(std::int64_t price) const
{
    return applyCouponToPrice(price, coupon);
}

void PlanPurchasePageState::snack(const QString& text, std::chrono::milliseconds duration,
                                  std::optional<QColor> background)
{
    if (!page_)
        return;
    widgets::SnackBarOptions options;
    options.backgroundColor = background;
    widgets::showSnackBar(page_, text, duration, options);
}

void PlanPurchasePageState::selectPeriod(const PeriodOption& option)
{
    // isLoading is an optional, so == true refuses only the loading reset entry; the unset value
    // of the other periods passes. Choosing the same entry again emits nothing.
    if (option.isLoading == true || selectedPeriod == option)
        return;
    selectedPeriod = option;
    update();
}

// Matches by type and not by whole value, because isLoading changes when the subscription arrives:
// a reset_price selection with isLoading true is replaced by the entry with false. Emits no
// changed(), so the caller has to redraw.
void PlanPurchasePageState::syncSelection()
{
    if (!selectedPeriod)
        return;
    // The reset entry turns ready or goes once the subscription is known: a
    // selection of it follows, and one that went leaves the choice open again.
    for (const PeriodOption& o : periodOptions()) {
        if (o.type == selectedPeriod->type) {
            selectedPeriod = o;
            return;
        }
    }
    selectedPeriod.reset();
}

void PlanPurchasePageState::setCouponText(const QString& text)
{
    // The field's own echo: nothing to rebuild.
    couponController = text;
}

// Fills an open choice and leaves an existing one alone. With month_price and reset_price listed,
// resetPackageOffered true picks the reset entry, while false or unset picks the first,
// month_price.
void PlanPurchasePageState::selectDefaultPeriod()
{
    if (!page_ || selectedPeriod)
        return;
    const std::vector<PeriodOption> options = periodOptions();
    if (options.empty())
        return;
    const PeriodOption* chosen = &options.front();
    if (resetPackageOffered_ == true) {
        for (const PeriodOption& o : options) {
            if (o.isReset()) {
                chosen = &o;
                break;
            }
        }
    }
    selectedPeriod = *chosen;
    update();
}

QCoro::Task<> PlanPurchasePageState::applyCouponCode()
{
    if (isCheckingCoupon)
        co_return;
    const l10n::LocalizedMessages m;
    const QString code = couponController.trimmed();
    if (code.isEmpty()) {
        couponError = m.couponCodeInput();
        update();
        co_return;
    }
    QPointer<PlanPurchasePageState> self(this);
    isCheckingCoupon = true;
    // The earlier result goes before the request starts, so discountedPrice() gives the full price
    // while the check runs and a failed check leaves no old coupon behind.
    couponError.reset();
    coupon.reset();
    update();
    std::optional<Coupon> checked;
    try {
        auto task = services_.checkCoupon(code, plan_.id);
        const base::Json answer = co_await task;
        checked = account::couponFromJson(answer);
    } catch (...) {
        checked.reset();
    }
    // The object may be destroyed during the wait. self has to be tested before page_, which is a
    // member of that same object, and from here on members are reached only through self.
    if (!self || !self->page_)
        co_return;
    self->isCheckingCoupon = false;
    if (checked)
        self->coupon = std::move(checked);
    else
        self->couponError = m.checkCouponFailed();
    self->update();
}

QCoro::Task<> PlanPurchasePageState::createOrder()
{
    if (!selectedPeriod || isCreatingOrder)
        co_return;
    QPointer<PlanPurchasePageState> self(this);
    isCreatingOrder = true;
    update();
    // Period, coupon code and final price are copied before the wait, because the selection or the
    // coupon can change while saveOrder runs; the payment page then gets the values the order was
    // made with.
    const PeriodOption option = *selectedPeriod;
    const std::optional<QString> couponCode = coupon ? std::optional<QString>(coupon->code) : std::nullopt;
    const std::int64_t finalPrice = applyCouponToPrice(option.price, coupon);
    std::optional<QString> tradeNo;
    QString failure;
    try {
        auto task = services_.saveOrder(plan_.id, option.type, couponCode);
        tradeNo = co_await task;
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (!self || !self->page_)
        co_return;
    self->isCreatingOrder = false;
    self->update();
    // tradeNo is empty only when the try block threw, so failure has been filled.
    if (!tradeNo) {
        self->snack(failure, 4s, QColor::fromRgba(failureRed));
        co_return;
    }
    if (self->services_.openOrderPayment)
        self->services_.openOrderPayment(self->page_,
                                         {.tradeNo = *tradeNo, .couponCode = couponCode,
                                          .fullPrice = option.price, .finalPrice = finalPrice});
}

// Stores on failure too: fetched is then still null, which replaces the held subscription and puts
// the reset entry back to its loading form. The result is nullopt on success.
QCoro::Task<std::optional<QString>> PlanPurchasePageState::reloadSubscribeInfo()
{
    QPointer<PlanPurchasePageState> self(this);
    // Copied into the coroutine's frame before the wait, because services_ is gone if the page
    // closes.
    base::rx::Container* container = services_.container;
    std::shared_ptr<const SubscribeInfo> fetched;
    std::optional<QString> failure;
    try {
        auto task = services_.getSubscribeInfo();
        SubscribeInfo info = co_await task;
        fetched = std::make_shared<const SubscribeInfo>(std::move(info));
    } catch (...) {
        failure = withoutExceptionPrefix(failureText(std::current_exception()));
    }
    // The container outlives the page: the answer is kept even after it closed.
    if (container)
        container->notifier(storage::subscribeInfoProvider).setState(std::move(fetched));
    co_return failure;
}

// Does nothing once a subscription is held, and drops the failure text, so a failed load is
// silent.
QCoro::Task<> PlanPurchasePageState::loadSubscribeInfoIfMissing()
{
    if (subscription())
        co_return;
    auto task = reloadSubscribeInfo();
    co_await task;
}

QCoro::Task<> PlanPurchasePageState::refreshPurchasePage()
{
    if (isRefreshing || isCreatingOrder || isCheckingCoupon)
        co_return;
    const l10n::LocalizedMessages m;
    const base::TimePoint now = base::scheduler().now();
    // The time runs from the last success: a call 1499 ms later is turned away, one at exactly
    // 1500 ms goes through. A failed refresh does not set lastRefreshTime, so it can be retried at
    // once.
    if (lastRefreshTime && now - *lastRefreshTime < purchaseRefreshThrottle) {
        const auto left =
            std::chrono::duration_cast<std::chrono::seconds>(purchaseRefreshThrottle - (now - *lastRefreshTime));
        snack(m.pleaseWaitSeconds(left.count()), 1s);
        co_return;
    }
    if (!page_)
        co_return;
    QPointer<PlanPurchasePageState> self(this);
    isRefreshing = true;
    coupon.reset();
    couponError.reset();
    couponController.clear();
    update();
    auto task = reloadSubscribeInfo();
    const std::optional<QString> failure = co_await task;
    if (!self || !self->page_)
        co_return;
    self->isRefreshing = false;
    if (failure) {
        self->snack(m.refreshFailed(*failure), 2s, QColor::fromRgba(failureRed));
    } else {
        self->lastRefreshTime = base::scheduler().now();
        self->snack(m.refreshSuccess(), 1s, QColor::fromRgba(successGreen));
    }
    self->update();
}

}  // namespace corvanta::commerce
