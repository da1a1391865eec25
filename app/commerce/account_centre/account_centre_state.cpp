/*
 * Loads the user and the subscription, derives what the header displays, and carries out renewal
 * and sign-out through hooks. A start takes the data already held in the shared providers or
 * fetches it; a load publishes its answers there, then changes the fields and emits changed(). A
 * serial number lets only the newest load touch the fields, while the badge counts are fetched by
 * coroutines that do not need the page. Coroutines copy the environment and hooks before they
 * suspend and check a guarded pointer afterwards, because the page can be destroyed during a wait.
 */
#include "commerce/account_centre/account_centre_state.h"

#include <algorithm>

#include "account/account_endpoints.h"
#include "account/account_texts.h"
#include "account/commerce_endpoints.h"
#include "account/login_page_state.h"
#include "account/password_page_states.h"
#include "account/panel_api_service.h"
#include "account/panel_host_resolver.h"
#include "base/coro.h"
#include "base/log.h"
#include "commerce/failure_text.h"
#include "l10n/localized_messages.h"
#include "shell/http_client.h"
#include "storage/account_state.h"
#include "storage/global_state.h"
#include "storage/preferences.h"
#include "widgets/navigator.h"
#include "widgets/route.h"

namespace corvanta::commerce {

namespace {

using base::appLog;

// Microseconds in a day: 24 x 3600 x 1,000,000.
constexpr std::int64_t usPerDay = 86'400'000'000;

// A load's failure as the page shows it.
QString loadFailureText(std::exception_ptr error)
{
    // An HTTP error shows its own message as it is. Anything else falls through to the general
    // failure text, with a fixed text when that is empty.
    try {
        std::rethrow_exception(error);
    } catch (const shell::HttpError& e) {
        return e.message();
    } catch (...) {
    }
    const QString text = failureText(error);
    return text.isEmpty() ? QStringLiteral("unknown error") : text;
}

bool ticketsOnInConfig()
{
    const std::shared_ptr<const account::ClientConfig> config = account::currentClientConfig();
    // With no configuration loaded, tickets count as switched off.
    return config && config->onlineTicket != 0;
}

// The badge update from a statistics answer: none changes nothing.
void applyUserStatTo(base::rx::Container& container, const std::optional<std::vector<std::int64_t>>& stat,
                     bool ticketsOn)
{
    if (!stat)
        return;
    auto& badges = container.notifier(storage::accountBadgeState);
    // Position 0 holds the orders and position 1 the tickets, and a short answer updates only what
    // it has: {3} sets the orders to 3 and leaves the tickets badge alone, as does {3, 2} while
    // tickets are off.
    if (!stat->empty())
        badges.setOrderCount((*stat)[0]);
    if (ticketsOn && stat->size() >= 2)
        badges.setTicketCount((*stat)[1]);
}

// Detached from its page: the badges are process-wide.
QCoro::Task<> fetchStatsInto(AccountCentreEnvironment env, bool ticketsOn)
{
    if (!env.panel)
        co_return;
    std::optional<std::vector<std::int64_t>> stat;
    try {
        // The token is read before the request so that it can be compared with the one held when
        // the answer arrives.
        auto before = env.panel->readAuthToken();
        const std::optional<QString> token = co_await before;
        auto fetching = account::fetchUserStat(*env.panel);
        stat = co_await fetching;
        // An answer for a session that ended meanwhile (a sign-out, another
        // account) would put its counts back on the reset badges.
        auto after = env.panel->readAuthToken();
        const std::optional<QString> now = co_await after;
        if (now != token)
            co_return;
    } catch (...) {
        // A failed fetch is silent and leaves the badges at their previous counts.
        co_return;
    }
    if (env.container)
        applyUserStatTo(*env.container, stat, ticketsOn);
}

}  // namespace

AccountCentreEnvironment AccountCentreEnvironment::standard()
{
    // The container pointer is borrowed and may be null, so the code below tests it before each
    // use.
    return {&account::initPanelApiService(), storage::globalState().container.get()};
}

// ---- derived values ----

AccountHeaderValues accountHeaderValues(const AccountCentreFields& fields, base::TimePoint now)
{
    const l10n::LocalizedMessages m;
    AccountHeaderValues v;
    const account::SubscribeInfo* sub = fields.subscribeInfo.get();
    const QString email = fields.userInfo ? fields.userInfo->email : QString();
    v.email = fields.showFullEmail ? email : account::maskEmail(email);
    if (sub) {
        v.totalTraffic = sub->transferEnable;
        v.usedTraffic = sub->u + sub->d;
        v.currentPlanId = sub->plan.id;
        // The placeholder name needs both a zero plan id and an empty name; a plan with id 0 that
        // has a name keeps it.
        v.planName = sub->plan.id == 0 && sub->plan.name.isEmpty() ? m.unknownPlanName() : sub->plan.name;
    } else {
        v.planName = m.noSubscription();
    }
    // Exact comparisons in 128 bits: used x 10 > total x 7 and so on.
    const __int128 used = v.usedTraffic, total = v.totalTraffic;
    // A total of zero skips the division, so progress and level keep their initial values.
    if (total > 0) {
        v.trafficProgress = std::clamp(double(v.usedTraffic) / double(v.totalTraffic), 0.0, 1.0);
        // Both limits are strict. With a total of 100, 70 used is still normal, 71 to 90 is a
        // warning and 91 is critical.
        v.trafficLevel = used * 10 > total * 9   ? TrafficLevel::critical
                         : used * 10 > total * 7 ? TrafficLevel::warning
                                                 : TrafficLevel::normal;
    }
    // A missing id and an id of 0 both mean that there is no plan.
    const bool hasPlan = v.currentPlanId && *v.currentPlanId != 0;
    if (sub && sub->expiredAt) {
        v.hasExpiry = true;
        // The expiry is in seconds and is widened before the multiplication, so a very large value
        // cannot overflow 64 bits.
        const __int128 expiryUs = __int128(*sub->expiredAt) * 1'000'000;
        const __int128 nowUs = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
        // Division truncates toward zero: 10 hours ago is still day 0.
        v.daysLeft = std::int64_t((expiryUs - nowUs) / usPerDay);
        // This compares the instants and not the whole days. Ten hours after expiry, daysLeft is
        // 0, so afterExpiry and nearExpiry are both true while pastExpiry is false: the text says
        // expired and the action is todayExpired.
        v.afterExpiry = nowUs > expiryUs;
        v.nearExpiry = v.daysLeft >= 0 && v.daysLeft <= 5;
        v.pastExpiry = v.daysLeft < 0;
        // The 80 percent limit is inclusive: 80 of 100 gives 400 >= 400. It is worked out only for
        // a subscription that has an expiry and has not reached it.
        v.nearlyUsedUp = hasPlan && !v.afterExpiry && total > 0 && used * 5 >= total * 4;
        v.expiryText = v.afterExpiry ? m.expired() : account::expiryDateText(*sub->expiredAt);
    } else {
        v.expiryText = m.noExpired();
    }
    // The chip also warns when there is no expiry at all, which includes having no subscription.
    v.chipWarns = v.nearExpiry || !v.hasExpiry;
    v.resetDay = sub ? sub->resetDay : std::nullopt;
    // Since nearExpiry covers days 0 to 5, the row needs at least 6 days left. resetDay is tested
    // for presence, so a stored 0 still shows the row.
    v.showsResetRow = v.hasExpiry && v.resetDay && !v.nearExpiry && v.daysLeft >= 0;
    v.showsAction = !(hasPlan && !v.hasExpiry);
    // The order decides which action wins. With 90 percent used, 3 days left gives remainingDays,
    // because near expiry is tested first; 8 days left gives buyResetPackage.
    if (!hasPlan)
        v.action = AccountAction::buyPlan;
    else if (v.nearExpiry)
        v.action = v.daysLeft == 0 ? AccountAction::todayExpired : AccountAction::remainingDays;
    else if (v.pastExpiry)
        v.action = AccountAction::alreadyExpired;
    else if (v.nearlyUsedUp)
        v.action = AccountAction::buyResetPackage;
    else
        v.action = AccountAction::renewPlan;
    return v;
}

QString accountActionText(const AccountHeaderValues& values)
{
    const l10n::LocalizedMessages m;
    switch (values.action) {
    case AccountAction::buyPlan:
        return m.buyPlan();
    case AccountAction::todayExpired:
        return m.todayExpired();
    case AccountAction::remainingDays:
        return m.remainingDaysPrefix(QString::number(values.daysLeft));
    case AccountAction::alreadyExpired:
        return m.alreadyExpired();
    case AccountAction::buyResetPackage:
        return m.buyResetPackage();
    case AccountAction::renewPlan:
        return m.renewPlan();
    }
    // Reached only by a value outside the enumeration; the switch has no default.
    return {};
}

QString planFailureReason(std::exception_ptr error)
{
    try {
        // The timeout raised in openPlanForRenewal already carries its text; other failures are
        // worded by the account code, which is given the load failure text as well.
        std::rethrow_exception(error);
    } catch (const PlanDetailTimeoutError& e) {
        return e.text();
    } catch (...) {
    }
    return account::planFailureReason(error, loadFailureText(error));
}

// ---- state ----

AccountCenterState::AccountCenterState(AccountCentreEnvironment environment, AccountCentreHooks hooks,
                                       QObject* parent)
    : QObject(parent), env_(environment), hooks_(std::move(hooks))
{
}

AccountCenterState::~AccountCenterState() = default;

void AccountCenterState::update(const std::function<void(AccountCentreFields&)>& change)
{
    // The change is complete before the signal goes out, so listeners see consistent fields.
    change(fields_);
    emit changed();
}

void AccountCenterState::apply(bool immediate, std::function<void(AccountCentreFields&)> change, bool thenPrompt)
{
    // The immediate path finishes before returning. The prompt follows the update in both paths
    // because it reads the subscription from the fields.
    if (immediate) {
        update(change);
        if (thenPrompt)
            promptPlanStatus();
        return;
    }
    // The object may be destroyed before the next frame, so the callback holds a guarded pointer
    // and owns its copy of the change.
    QPointer<AccountCenterState> self(this);
    widgets::afterNextFrame([self, change = std::move(change), thenPrompt] {
        if (!self)
            return;
        self->update(change);
        if (thenPrompt)
            self->promptPlanStatus();
    });
}

void AccountCenterState::snack(const QString& text, bool error) const
{
    if (hooks_.showSnackBar)
        hooks_.showSnackBar(text, accountSnackTime, error);
}

void AccountCenterState::start()
{
    // Both coroutines are detached, so start() does not wait for their answers. The account load
    // comes first and may fill the fields at once from the providers.
    base::detach(loadInitialAccountData(), "loadInitialAccountData");
    base::detach(startUserStatRefresh(), "startUserStatRefresh");
    if (!env_.container)
        return;
    // The signal's value is ignored: each notification delivered here causes a reload.
    env_.container->bind(
        this, storage::accountRefreshSignalProvider,
        [this](bool) { base::detach(reloadAccountData(), "reloadAccountData"); }, false);
}

void AccountCenterState::toggleShowEmail()
{
    // The flag is changed without update(), so changed() is not emitted for it and listeners can
    // treat it separately from a data change.
    fields_.showFullEmail = !fields_.showFullEmail;
    emit showFullEmailChanged();
}

QCoro::Task<> AccountCenterState::loadInitialAccountData()
{
    std::shared_ptr<const account::UserInfo> user;
    std::shared_ptr<const account::SubscribeInfo> subscription;
    if (env_.container) {
        user = env_.container->read(storage::userInfoProvider);
        subscription = env_.container->read(storage::subscribeInfoProvider);
    }
    // Both values must be held to skip the request; with only one of them, everything is fetched
    // again.
    if (user && subscription) {
        update([&](AccountCentreFields& f) {
            f.userInfo = user;
            f.subscribeInfo = subscription;
            f.isLoading = false;
            f.errorMessage.reset();
        });
        QPointer<AccountCenterState> self(this);
        // The fields are filled at once, but the shared account status is written only after the
        // next frame.
        widgets::afterNextFrame([self] {
            if (self)
                self->promptPlanStatus();
        });
        co_return;
    }
    auto load = loadAccountData(false);
    co_await load;
}

QCoro::Task<> AccountCenterState::loadAccountData(bool immediate)
{
    // Each load takes a new number. If load 1 is waiting when a reload takes number 2, load 1
    // finds 2 on its return and leaves the fields to the newer one.
    const std::uint64_t serial = ++loadSerial_;
    apply(immediate, [](AccountCentreFields& f) {
        f.isLoading = true;
        f.errorMessage.reset();
    });
    QPointer<AccountCenterState> self(this);
    // After a wait the members may be gone, so the code uses this copy until self has been
    // checked.
    const AccountCentreEnvironment env = env_;
    std::exception_ptr failure;
    std::shared_ptr<const account::UserInfo> user;
    std::shared_ptr<const account::SubscribeInfo> subscription;
    try {
        // The two requests run one after the other and nothing is published until both have
        // succeeded, so a failed second request does not leave a new user beside an old
        // subscription.
        auto fetchingUser = account::fetchUserInfo(*env.panel);
        const account::UserInfoResponse userAnswer = co_await fetchingUser;
        auto fetchingSubscription = env.panel->getSubscribeInfo();
        const account::SubscribeResponse subscriptionAnswer = co_await fetchingSubscription;
        user = std::make_shared<const account::UserInfo>(userAnswer.data);
        subscription = std::make_shared<const account::SubscribeInfo>(subscriptionAnswer.data);
        if (env.container) {
            env.container->notifier(storage::userInfoProvider).setState(user);
            env.container->notifier(storage::subscribeInfoProvider).setState(subscription);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        // The badges follow every load, also one whose page is gone.
        const bool ticketsOn = ticketsOnInConfig();
        base::detach(fetchStatsInto(env, ticketsOn), "fetchUserStat");
    }
    if (!self || serial != self->loadSerial_)
        co_return;
    if (failure) {
        const QString text = loadFailureText(failure);
        // The text is captured by value because the deferred path runs after this coroutine has
        // ended. The user and subscription from an earlier load stay in the fields.
        apply(immediate, [text](AccountCentreFields& f) {
            f.errorMessage = text;
            f.isLoading = false;
        });
        co_return;
    }
    apply(
        immediate,
        [user, subscription](AccountCentreFields& f) {
            f.userInfo = user;
            f.subscribeInfo = subscription;
            f.isLoading = false;
        },
        true);
}

QCoro::Task<> AccountCenterState::reloadAccountData()
{
    // A reload applies its changes without waiting for a frame, unlike the first load.
    auto load = loadAccountData(true);
    co_await load;
}

QCoro::Task<> AccountCenterState::startUserStatRefresh()
{
    auto task = fetchStatsInto(env_, ticketsOnInConfig());
    co_await task;
}

void AccountCenterState::promptPlanStatus()
{
    // Without a subscription the shared status is left as it was.
    if (!fields_.subscribeInfo || !env_.container)
        return;
    const l10n::LocalizedMessages m;
    const account::SubscribeInfo& info = *fields_.subscribeInfo;
    const bool expired = account::isSubscriptionExpired(info);
    storage::AccountStatus status = storage::AccountStatus::usable();
    // Expiry takes precedence in the text: an expired subscription with plan id 0 reports
    // planExpired, not noPlan. The usable status is written too, which replaces an earlier
    // warning.
    if (info.plan.id == 0 || expired)
        status = {false, expired ? m.planExpired() : m.noPlan()};
    env_.container->notifier(storage::accountStatusProvider).setStatus(status);
}

// ---- renew ----

QCoro::Task<> AccountCenterState::onSubscriptionAction(std::optional<std::int64_t> planId, bool expiringSoon,
                                                       std::int64_t daysLeft)
{
    // With no plan there is nothing to renew, so the user is sent to the plan list.
    if (!planId || *planId == 0) {
        if (hooks_.switchToPlans)
            hooks_.switchToPlans();
        co_return;
    }
    // The usage and expiry flags are derived afresh, while daysLeft is the caller's figure. For a
    // plan with an expiry, 20 days counts as far away and -1 as expired; 3 days opens the plan
    // only if expiringSoon or nearlyUsedUp is set.
    const AccountHeaderValues v = values();
    const bool expired = v.hasExpiry && daysLeft < 0;
    const bool farAway = v.hasExpiry && daysLeft > 5;
    if (expiringSoon || expired || v.nearlyUsedUp || farAway) {
        auto renew = openPlanForRenewal(*planId);
        co_await renew;
    }
}

QCoro::Task<> AccountCenterState::openPlanForRenewal(std::int64_t planId)
{
    QPointer<AccountCenterState> self(this);
    const AccountCentreEnvironment env = env_;
    const AccountCentreHooks hooks = hooks_;
    // Showing the loading indicator returns the function that closes it; either one may be empty.
    std::function<void()> closeLoading = hooks.showPlanLoading ? hooks.showPlanLoading() : std::function<void()>();
    std::optional<account::PurchasePlan> plan;
    std::exception_ptr failure;
    try {
        auto request = account::getPlanDetail(*env.panel, planId);
        auto limited = base::withTimeout(std::move(request), planDetailLimit);
        plan = co_await limited;
        // An empty result means that the time limit ran out. Throwing here sends it down the same
        // failure path as a failed request.
        if (!plan)
            throw PlanDetailTimeoutError(l10n::LocalizedMessages().requestTimeout());
    } catch (...) {
        failure = std::current_exception();
    }
    // The indicator is closed before the check on self, so it also goes away when the page was
    // destroyed during the request.
    if (closeLoading)
        closeLoading();
    if (!self)
        co_return;
    if (!failure) {
        if (hooks.openPlanDetail)
            hooks.openPlanDetail(*plan);
        co_return;
    }
    appLog(QStringLiteral("获取套餐信息失败: ") + loadFailureText(failure), base::LogLevel::warning);
    const account::PlanFailureSnack notice = account::planFailureSnack(failure, planFailureReason(failure));
    // When the plan no longer exists, the user is moved to the plan list and the notice is not
    // shown as an error; other failures stay on the page with an error notice.
    if (notice.planGone && hooks.switchToPlans)
        hooks.switchToPlans();
    snack(notice.text, !notice.planGone);
}

// ---- sign-out ----

QCoro::Task<> AccountCenterState::logoutAccount(QPointer<QWidget> dialog)
{
    // Sign-out has to continue if the page disappears, so from here it relies on copies, and self
    // is used only for the final notice.
    QPointer<AccountCenterState> self(this);
    const AccountCentreEnvironment env = env_;
    const AccountCentreHooks hooks = hooks_;
    // 1. The profile the subscription made, if there is one.
    try {
        const std::vector<std::int64_t> ids = hooks.profileIds ? hooks.profileIds() : std::vector<std::int64_t>{};
        // The deletion runs only if the subscription's profile is in the list. A failure is logged
        // and does not hold up the later steps.
        if (std::find(ids.begin(), ids.end(), account::subscriptionProfileId) != ids.end() && hooks.deleteProfile) {
            auto deleting = hooks.deleteProfile(account::subscriptionProfileId);
            co_await deleting;
            appLog(QStringLiteral("已清除订阅配置文件"));
        }
    } catch (...) {
        appLog(QStringLiteral("清除订阅配置失败: ") + failureText(std::current_exception()), base::LogLevel::error);
    }
    // 2. and 4. stop the sign-out when they fail: the session would survive.
    std::optional<QString> stopped;
    try {
        auto clearing = env.panel->clearRememberedLogin();
        co_await clearing;
    } catch (...) {
        // The reason is kept instead of returning, so the shared state below is still cleared.
        stopped = failureText(std::current_exception());
    }
    // 3. The session's shared state, also when 2. failed: the account is on
    // its way out either way. Never stops the sign-out.
    try {
        if (env.container) {
            env.container->notifier(storage::accountBadgeState).resetBadges();
            env.container->notifier(storage::userInfoProvider).clearHeldValue();
            env.container->notifier(storage::subscribeInfoProvider).clearHeldValue();
        }
    } catch (...) {
        appLog(QStringLiteral("清除用户数据状态失败: ") + failureText(std::current_exception()), base::LogLevel::error);
    }
    // The preference is written only if the remembered login was cleared, which also keeps the
    // first failure as the reason shown.
    if (!stopped) {
        try {
            // With no preferences store the write is skipped and sign-out goes on. A store that
            // returns false counts as a failure, just like one that throws.
            if (storage::Preferences* prefs = env.panel->preferences()) {
                auto writing = prefs->setBoolValue(account::hasLoggedInBeforePreferenceKey, false);
                const bool written = co_await writing;
                if (!written)
                    stopped = l10n::LocalizedMessages().logoutStateNotStored();
            }
        } catch (...) {
            // The store's reason follows the catalogue text, never replaces it.
            stopped = joinFailure(l10n::LocalizedMessages().logoutStateNotStored(),
                                  failureText(std::current_exception()));
        }
    }
    if (stopped) {
        appLog(QStringLiteral("退出登录失败: ") + *stopped, base::LogLevel::error);
        // The dialog is closed before the notice is shown. Either may be gone by now, so each is
        // checked separately.
        if (dialog) {
            if (widgets::Route* route = widgets::Route::of(dialog))
                route->close();
        }
        if (self)
            snack(*stopped, true);
        co_return;
    }
    // 5. and 6.
    if (hooks.updateTray)
        hooks.updateTray();
    if (!dialog)
        co_return;
    // The confirmation closes before the login opens. If the dialog was already gone, the return
    // above means that no login is opened from here.
    if (widgets::Route* route = widgets::Route::of(dialog))
        route->close();
    if (hooks.openLogin)
        hooks.openLogin();
}

}  // namespace corvanta::commerce
