/*
 * Loads the user and subscription records, derives what the card displays from them and runs the
 * card's actions. The fields are changed through update(), which emits changed(), and
 * subscriptionCardValues() computes the rest from them and a given time. start() takes the records
 * held in the container or fetches them from the panel; fetched records are published to the
 * container first and then applied here. Applying a subscription schedules a check after the next
 * frame that writes the account status. Coroutines may outlive this object, so they hold a
 * QPointer to it and a copy of the environment across their requests. Dialogs, pages and snack
 * bars are reached through hooks, which may be unset.
 */
#include "views/home/subscription_card_state.h"

#include <algorithm>

#include "account/account_endpoints.h"
#include "account/account_texts.h"
#include "account/commerce_endpoints.h"
#include "account/panel_api_service.h"
#include "account/panel_host_resolver.h"
#include "base/coro.h"
#include "base/log.h"
#include "l10n/localized_messages.h"
#include "shell/http_client.h"
#include "shell/text_error.h"
#include "storage/account_state.h"
#include "storage/global_state.h"
#include "widgets/navigator.h"

namespace corvanta::views {

namespace {

using namespace std::chrono_literals;
using base::appLog;

constexpr std::int64_t msPerDay = 86'400'000;
constexpr auto failureSnackTime = 4s;

// The error is rethrown to find its type, so it must not be null. The two shell types are tried
// before std::exception to let their own text win over what().
QString failureText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const shell::TextError& e) {
        return e.text();
    } catch (const shell::HttpError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Goes by type, not by message, because the message is localized.
bool isRequestTimeout(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const RequestTimeoutError&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

void throwRequestTimeout()
{
    throw RequestTimeoutError(l10n::LocalizedMessages().requestTimeout());
}

SubscriptionCardEnvironment SubscriptionCardEnvironment::standard()
{
    // Borrowed pointers: the environment owns none of them. Code below checks the container and
    // treats a null one as having no shared records.
    return {&account::initPanelApiService(), &account::initPanelHostResolver(),
            storage::globalState().container.get()};
}

// ---- derived values ----

SubscriptionCardValues subscriptionCardValues(const SubscriptionCardFields& fields, base::TimePoint now)
{
    // One now serves both the day count and the reset package test, so the values of one call
    // agree with each other.
    const l10n::LocalizedMessages m;
    SubscriptionCardValues v;
    const account::SubscribeInfo* sub = fields.subscribeInfo.get();
    v.accountEmail = fields.userInfo ? fields.userInfo->email : QString();
    if (sub) {
        v.totalBytes = sub->transferEnable;
        v.usedBytes = sub->u + sub->d;
        // Plan 0 is the panel's "no plan".
        if (sub->plan.id != 0) {
            // Set together, so an empty planId below means either no subscription record or plan
            // 0.
            v.currentPlan = sub->plan;
            v.planId = sub->plan.id;
        }
    }
    v.planName = v.currentPlan ? v.currentPlan->name : m.noSubscription();
    // Without a quota there is no division and the default progress stays. Use beyond the quota is
    // capped: 120 of 100 gives 1.0.
    if (v.totalBytes > 0)
        v.trafficProgress = std::clamp(double(v.usedBytes) / double(v.totalBytes), 0.0, 1.0);
    // The bounds are exclusive: exactly 0.9 is still warning and exactly 0.7 still normal.
    v.trafficLevel = v.trafficProgress > 0.9   ? TrafficLevel::critical
                     : v.trafficProgress > 0.7 ? TrafficLevel::warning
                                               : TrafficLevel::normal;
    // A plan without an expiry date leaves expiry empty and both expiry flags at their defaults.
    if (sub && sub->expiredAt) {
        v.expiry = account::localExpiryTime(*sub->expiredAt);
        const std::int64_t nowMs
            = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
        // C++ division truncates toward zero, as the day count must.
        v.daysLeft = (v.expiry->toMSecsSinceEpoch() - nowMs) / msPerDay;
        // With truncation, 36 hours left count as 1 day, and 12 hours past the expiry as 0, which
        // is still "soon". isExpired starts once a full day has passed, at -1.
        v.isExpiringSoon = v.daysLeft >= 0 && v.daysLeft <= 5;
        v.isExpired = v.daysLeft < 0;
    }
    v.needsResetPackage = account::isResetPackageOffered(sub, now);
    // Reading sub is covered by the test before it: expiry is set only when there is a
    // subscription.
    v.showsResetRow = v.expiry && sub->resetDay && v.daysLeft > 5;
    // Hidden in one case, a plan that has no expiry; without a plan the button stays, to buy one.
    v.showsAction = !(v.planId && !v.expiry);
    // The order is the priority: with 3 days left and a reset package on offer, the button shows
    // the remaining days, not the package.
    if (!v.planId)
        v.action = SubscriptionAction::buyPlan;
    else if (v.isExpired)
        v.action = SubscriptionAction::alreadyExpired;
    else if (v.isExpiringSoon)
        v.action = v.daysLeft == 0 ? SubscriptionAction::todayExpired : SubscriptionAction::remainingDays;
    else if (v.needsResetPackage)
        v.action = SubscriptionAction::buyResetPackage;
    else
        v.action = SubscriptionAction::renewPlan;
    return v;
}

l10n::Text subscriptionActionText(const SubscriptionCardValues& values)
{
    const l10n::LocalizedMessages m;
    switch (values.action) {
    case SubscriptionAction::buyPlan:
        return m.buyPlan();
    case SubscriptionAction::alreadyExpired:
        return m.alreadyExpired();
    case SubscriptionAction::todayExpired:
        return m.todayExpired();
    case SubscriptionAction::remainingDays:
        return m.remainingDaysPrefix(QString::number(values.daysLeft));
    case SubscriptionAction::buyResetPackage:
        return m.buyResetPackage();
    case SubscriptionAction::renewPlan:
        return m.renewPlan();
    }
    // Reached only by a value outside the enumerators; with no default case, compilers can warn
    // when a new one is not handled.
    return {};
}

// ---- state ----

SubscriptionCardState::SubscriptionCardState(SubscriptionCardEnvironment environment, SubscriptionCardHooks hooks,
                                             QObject* parent)
    : QObject(parent), env_(environment), hooks_(std::move(hooks))
{
}

SubscriptionCardState::~SubscriptionCardState() = default;

bool SubscriptionCardState::isOffline() const
{
    // Without a resolver the card counts as online.
    return env_.resolver && env_.resolver->isOfflineMode();
}

void SubscriptionCardState::update(const std::function<void(SubscriptionCardFields&)>& change)
{
    // The signal comes after the change, so slots read the new fields. Fields that belong together
    // go into one call, or a slot would see them half changed.
    change(fields_);
    emit changed();
}

void SubscriptionCardState::snack(const QString& text, std::chrono::milliseconds duration) const
{
    if (hooks_.showSnackBar)
        hooks_.showSnackBar(text, duration);
}

void SubscriptionCardState::start()
{
    // A QCoro task runs at once up to its first suspension, so with held records changed() is
    // emitted during this call; connect to it before start().
    base::detach(loadSubscriptionCard(), "loadSubscriptionCard");
    if (!env_.container)
        return;
    env_.container->bind(
        this, storage::accountRefreshSignalProvider,
        [this](bool) { base::detach(refreshSubscriptionCard(), "refreshSubscriptionCard"); }, false);
    // Records published elsewhere (the sync after a payment, the account
    // centre) reach a card built before they arrived.
    env_.container->bind(
        this, storage::subscribeInfoProvider,
        [this](const std::shared_ptr<const account::SubscribeInfo>& subscription) {
            // Only the subscription is listened to, and the user is read at that moment, so a
            // publisher has to set the user first.
            const auto user = env_.container->read(storage::userInfoProvider);
            // Skips the records this object is publishing itself, incomplete pairs, anything
            // arriving during a load, which applies its own result, and a pair already shown. The
            // comparison is by pointer, so a new object with equal contents still counts as new.
            if (publishing_ || !subscription || !user || fields_.isLoading ||
                (subscription == fields_.subscribeInfo && user == fields_.userInfo))
                return;
            update([&](SubscriptionCardFields& f) {
                f.userInfo = user;
                f.subscribeInfo = subscription;
                f.error.reset();
            });
            schedulePlanStatusCheck();
        },
        false);
}

void SubscriptionCardState::toggleShowEmail()
{
    update([](SubscriptionCardFields& f) { f.showEmail = !f.showEmail; });
}

QCoro::Task<> SubscriptionCardState::loadSubscriptionCard()
{
    std::shared_ptr<const account::UserInfo> user;
    std::shared_ptr<const account::SubscribeInfo> subscription;
    if (env_.container) {
        user = env_.container->read(storage::userInfoProvider);
        subscription = env_.container->read(storage::subscribeInfoProvider);
    }
    // Both records are needed; with just one held, the pair is fetched anew.
    if (user && subscription) {
        update([&](SubscriptionCardFields& f) {
            f.userInfo = user;
            f.subscribeInfo = subscription;
            f.isLoading = false;
            f.error.reset();
        });
        schedulePlanStatusCheck();
        co_return;
    }
    auto reload = reloadSubscriptionCard();
    co_await reload;
}

QCoro::Task<> SubscriptionCardState::reloadSubscriptionCard(bool showLoading)
{
    // No request is made offline; records from before stay in the fields.
    if (isOffline()) {
        update([](SubscriptionCardFields& f) {
            f.isLoading = false;
            f.error.reset();
        });
        co_return;
    }
    // Without showLoading, the present view stays up while the request runs.
    if (showLoading) {
        update([](SubscriptionCardFields& f) {
            f.isLoading = true;
            f.error.reset();
        });
    }
    // Taken before the first suspension, since the card may be deleted while an answer is awaited.
    // The fetch then still publishes its records and merely skips the steps on this object.
    QPointer<SubscriptionCardState> self(this);
    const SubscriptionCardEnvironment env = env_;
    std::exception_ptr failure;
    std::shared_ptr<const account::UserInfo> user;
    std::shared_ptr<const account::SubscribeInfo> subscription;
    try {
        auto fetchingUser = account::fetchUserInfo(*env.panel);
        const account::UserInfoResponse userAnswer = co_await fetchingUser;
        auto fetchingSubscription = env.panel->getSubscribeInfo();
        const account::SubscribeResponse subscriptionAnswer = co_await fetchingSubscription;
        // Both answers are in before either is published, so a failed second request leaves the
        // held pair untouched.
        user = std::make_shared<const account::UserInfo>(userAnswer.data);
        subscription = std::make_shared<const account::SubscribeInfo>(subscriptionAnswer.data);
        // The held records first: a page opened next shows them without asking.
        if (env.container) {
            // Its own records: applied below, not by the listener.
            if (self)
                self->publishing_ = true;
            // User before subscription: the listener on the subscription reads the user and would
            // otherwise pair it with the old one.
            env.container->notifier(storage::userInfoProvider).setState(user);
            env.container->notifier(storage::subscribeInfoProvider).setState(subscription);
            if (self)
                self->publishing_ = false;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        const QString text = failureText(failure);
        // Only the error and the loading flag change; earlier records are kept.
        update([&](SubscriptionCardFields& f) {
            f.error = text;
            f.isLoading = false;
        });
        co_return;
    }
    update([&](SubscriptionCardFields& f) {
        f.userInfo = user;
        f.subscribeInfo = subscription;
        f.isLoading = false;
    });
    schedulePlanStatusCheck();
}

// Unlike loadSubscriptionCard(), this asks the panel even when records are held.
QCoro::Task<> SubscriptionCardState::refreshSubscriptionCard()
{
    auto reload = reloadSubscriptionCard();
    co_await reload;
}

void SubscriptionCardState::schedulePlanStatusCheck()
{
    if (!fields_.subscribeInfo)
        return;
    // Counts the requests for a check, not the checks that ran.
    ++planChecksScheduled_;
    QPointer<SubscriptionCardState> self(this);
    // The frame may come after this object is deleted, hence the guarded pointer.
    widgets::afterNextFrame([self] {
        if (self)
            self->checkCardPlanStatus();
    });
}

void SubscriptionCardState::checkCardPlanStatus()
{
    // Tested again, since the check judges the fields as they are when it runs, not when it was
    // scheduled.
    if (!fields_.subscribeInfo || !env_.container)
        return;
    const l10n::LocalizedMessages m;
    const account::SubscribeInfo& info = *fields_.subscribeInfo;
    // The good status is written too, which replaces an earlier noPlan or planExpired. Plan 0 is
    // tested first and so wins over an expired date.
    storage::AccountStatus status = storage::AccountStatus::usable();
    if (info.plan.id == 0)
        status = {false, m.noPlan()};
    else if (account::isSubscriptionExpired(info))
        status = {false, m.planExpired()};
    env_.container->notifier(storage::accountStatusProvider).setStatus(status);
}

// ---- offline mode ----

QCoro::Task<> SubscriptionCardState::reconnectFromOffline()
{
    // Ignores a second press while an attempt runs; the flag is cleared at the end, after success
    // and failure alike.
    if (fields_.isReconnecting)
        co_return;
    update([](SubscriptionCardFields& f) { f.isReconnecting = true; });
    appLog(QStringLiteral("🔄 尝试重新连接网络..."));
    QPointer<SubscriptionCardState> self(this);
    const SubscriptionCardEnvironment env = env_;
    try {
        auto reconnecting = env.resolver->reconnectPanel();
        const bool reachable = co_await reconnecting;
        // snack() and the hooks belong to this object, so it is checked after each wait before
        // they are used.
        if (!self)
            co_return;
        if (!reachable) {
            appLog(QStringLiteral("❌ 网络仍不可用"));
            snack(QStringLiteral("网络仍不可用，请稍后再试"), 3s);
        } else {
            appLog(QStringLiteral("✅ 配置和hosts检测成功"));
            auto reading = env.panel->readAuthToken();
            const std::optional<QString> token = co_await reading;
            if (!self)
                co_return;
            // A reachable panel is not enough: only a stored token leads to a reload, otherwise
            // the login page is opened.
            if (token) {
                appLog(QStringLiteral("✅ 已登录，刷新数据"));
                snack(QStringLiteral("网络已恢复，正在刷新数据..."), 2s);
                auto reload = reloadSubscriptionCard();
                co_await reload;
            } else {
                appLog(QStringLiteral("❌ 未登录，返回登录页面"));
                if (env.container)
                    env.container->notifier(storage::accountRefreshSignalProvider).toggleRefreshSignal();
                snack(QStringLiteral("网络已恢复，请重新登录"), 2s);
                co_await base::sleepFor(loginRouteDelay);
                if (self && hooks_.openLogin)
                    hooks_.openLogin();
            }
        }
    } catch (...) {
        // Logged even when the card is gone; only the snack bar needs the object.
        const QString text = failureText(std::current_exception());
        appLog(QStringLiteral("❌ 重新连接失败: ") + text, base::LogLevel::error);
        if (self)
            snack(QStringLiteral("连接失败: ") + text, 3s);
    }
    if (self)
        update([](SubscriptionCardFields& f) { f.isReconnecting = false; });
}

// ---- renew ----

QCoro::Task<> SubscriptionCardState::handleSubscriptionAction(std::optional<std::int64_t> planId,
                                                              bool isExpiringSoon, std::int64_t daysLeft)
{
    // No plan to renew, so the user is sent to choose one.
    if (!planId || *planId == 0) {
        if (hooks_.switchToPlans)
            hooks_.switchToPlans();
        co_return;
    }
    const SubscriptionCardValues v = values();
    const bool expired = v.expiry && daysLeft < 0;
    // Together with 0 to 5 days (soon) and below 0 (expired), this covers each day count of a plan
    // with an expiry. A plan without one gets past the test below only through the caller's flag
    // or an offered reset package.
    const bool farAway = v.expiry && daysLeft > 5;
    // The reset package goes through the same plan page, marked.
    if (isExpiringSoon || expired || v.needsResetPackage || farAway) {
        auto renew = renewSubscriptionPlan(*planId);
        co_await renew;
    }
}

QCoro::Task<> SubscriptionCardState::renewSubscriptionPlan(std::int64_t planId)
{
    QPointer<SubscriptionCardState> self(this);
    const SubscriptionCardEnvironment env = env_;
    // Opened before the request; the returned function closes it. It is kept in a local so that it
    // can be called even if this object is gone.
    std::function<void()> closeProgress
        = hooks_.showPlanInfoProgress ? hooks_.showPlanInfoProgress() : std::function<void()>();
    std::optional<account::PurchasePlan> plan;
    std::exception_ptr failure;
    try {
        auto request = account::getPlanDetail(*env.panel, planId);
        auto limited = base::withTimeout(std::move(request), planRequestLimit);
        plan = co_await limited;
        // An empty result means the limit ran out. Throwing here sends a timeout down the same
        // path as other failures, and guarantees a plan once failure is empty.
        if (!plan)
            throwRequestTimeout();
    } catch (...) {
        failure = std::current_exception();
    }
    // Comes before the check on self, or the dialog would stay open after the card is deleted.
    if (closeProgress)
        closeProgress();
    if (!self)
        co_return;
    if (failure) {
        showPlanFailure(failure);
        co_return;
    }
    // The reset flag is worked out anew from the current fields, which may have changed during the
    // request.
    if (hooks_.openPlanPage)
        hooks_.openPlanPage(*plan, values().needsResetPackage);
}

void SubscriptionCardState::showPlanFailure(std::exception_ptr error)
{
    const QString text = failureText(error);
    appLog(QStringLiteral("获取套餐信息失败: ") + text, base::LogLevel::warning);
    // A timeout gets the network wording; for other errors the reason is derived from the error
    // and its text.
    const QString reason = isRequestTimeout(error) ? l10n::LocalizedMessages().networkConnectionTimeout()
                                                   : account::planFailureReason(error, text);
    const account::PlanFailureSnack notice = account::planFailureSnack(error, reason);
    // A plan that is gone also moves the user to the plan list; the snack bar follows in both
    // cases.
    if (notice.planGone && hooks_.switchToPlans)
        hooks_.switchToPlans();
    snack(notice.text, failureSnackTime);
}

}  // namespace corvanta::views
