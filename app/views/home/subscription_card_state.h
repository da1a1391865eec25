#pragma once
// The dashboard's subscription card without its widgets: the account and
// subscription it shows, where they come from (the held records, else the
// panel), the plan check after each load, the reconnect from offline mode
// and the renew action. Every action looks at a guard after each wait: a card
// gone meanwhile changes nothing.
//
//   auto* state = new SubscriptionCardState(SubscriptionCardEnvironment::standard(), hooks, card);
//   state->start();                         // cached records, else a load
//   co_await state->reloadSubscriptionCard(true);
//   SubscriptionCardValues v = subscriptionCardValues(state->fields());

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include "account/records/account_records.h"
#include "account/records/commerce_records.h"
#include "base/rx.h"
#include "base/scheduler.h"
#include "l10n/text.h"
#include "shell/text_error.h"

class QWidget;

namespace corvanta::account {
class PanelApiService;
class PanelHostResolver;
}  // namespace corvanta::account

namespace corvanta::views {

// The plan request's limit.
inline constexpr std::chrono::seconds planRequestLimit{30};
// Between "please sign in again" and the login page.
inline constexpr std::chrono::milliseconds loginRouteDelay{800};

// What the card talks to. standard() gives the process-wide ones.
struct SubscriptionCardEnvironment {
    account::PanelApiService* panel = nullptr;
    account::PanelHostResolver* resolver = nullptr;
    base::rx::Container* container = nullptr;

    static SubscriptionCardEnvironment standard();
};

// What the card's widget does for the state; each may be left empty.
struct SubscriptionCardHooks {
    // A message at the bottom of the window for a while.
    std::function<void(const QString&, std::chrono::milliseconds)> showSnackBar;
    // The "Getting plan info..." dialog; the function given back closes it.
    std::function<std::function<void()>()> showPlanInfoProgress;
    // The plan page for plan (PlanPageOpener).
    std::function<void(const account::PurchasePlan&, bool resetPackage)> openPlanPage;
    // The plans entry of the navigation.
    std::function<void()> switchToPlans;
    // The route "/login".
    std::function<void()> openLogin;
};

struct SubscriptionCardFields {
    bool showEmail = true;
    bool isLoading = true;
    std::shared_ptr<const account::UserInfo> userInfo;
    std::shared_ptr<const account::SubscribeInfo> subscribeInfo;
    std::optional<QString> error;
    bool isReconnecting = false;
};

// The action button's text, first rule that holds.
enum class SubscriptionAction { buyPlan, alreadyExpired, todayExpired, remainingDays, buyResetPackage, renewPlan };
// Traffic above 90 % is critical, above 70 % a warning.
enum class TrafficLevel { normal, warning, critical };

// What the card shows, computed at each build from the fields and now.
struct SubscriptionCardValues {
    std::int64_t totalBytes = 0;
    std::int64_t usedBytes = 0;
    // None without a subscription or with plan 0.
    std::optional<account::SubscriptionPlan> currentPlan;
    std::optional<std::int64_t> planId;
    l10n::Text planName;  // noSubscription without a plan
    QString accountEmail;
    double trafficProgress = 0.0;
    TrafficLevel trafficLevel = TrafficLevel::normal;
    std::optional<QDateTime> expiry;
    // Whole days until the expiry, toward zero: 10 h ago is still 0.
    std::int64_t daysLeft = 0;
    bool isExpiringSoon = false;
    bool isExpired = false;
    bool needsResetPackage = false;
    bool showsResetRow = false;
    bool showsAction = false;
    SubscriptionAction action = SubscriptionAction::buyPlan;
    // Expiring soon or expired: the error colours.
    bool warns() const { return isExpiringSoon || isExpired; }
};

SubscriptionCardValues subscriptionCardValues(const SubscriptionCardFields& fields,
                                              base::TimePoint now = base::scheduler().now());
// The label of the action button.
l10n::Text subscriptionActionText(const SubscriptionCardValues& values);

class SubscriptionCardState : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SubscriptionCardState)

public:
    SubscriptionCardState(SubscriptionCardEnvironment environment, SubscriptionCardHooks hooks,
                          QObject* parent = nullptr);
    ~SubscriptionCardState() override;

    const SubscriptionCardFields& fields() const { return fields_; }
    const SubscriptionCardEnvironment& environment() const { return env_; }
    SubscriptionCardValues values() const { return subscriptionCardValues(fields_); }
    bool isOffline() const;
    // Plan checks scheduled so far (tests).
    int planChecksScheduled() const { return planChecksScheduled_; }

    // Card start: the held records or a load, and the refresh signal's listener.
    void start();

    // T6.
    void toggleShowEmail();

    QCoro::Task<> loadSubscriptionCard();
    // Offline: nothing requested. Otherwise the user and the subscription,
    // published to the held records, then shown.
    QCoro::Task<> reloadSubscriptionCard(bool showLoading = false);
    QCoro::Task<> refreshSubscriptionCard();
    // After the frame that showed new data, once per load.
    void schedulePlanStatusCheck();
    void checkCardPlanStatus();

    // The offline banner's button; a second press while one runs does nothing.
    QCoro::Task<> reconnectFromOffline();

    // The action button: the plans page without a plan, else the plan's page.
    QCoro::Task<> handleSubscriptionAction(std::optional<std::int64_t> planId, bool isExpiringSoon,
                                           std::int64_t daysLeft);
    QCoro::Task<> renewSubscriptionPlan(std::int64_t planId);

signals:
    // Any field changed: the card rebuilds.
    void changed();

private:
    void update(const std::function<void(SubscriptionCardFields&)>& change);
    void snack(const QString& text, std::chrono::milliseconds duration) const;
    void showPlanFailure(std::exception_ptr error);

    SubscriptionCardEnvironment env_;
    SubscriptionCardHooks hooks_;
    SubscriptionCardFields fields_;
    base::rx::Subscription refreshListener_;
    int planChecksScheduled_ = 0;
    bool publishing_ = false;  // while it hands its own records to the state
};

// The plan request's time-out: fails with requestTimeout.
[[noreturn]] void throwRequestTimeout();

// The time-out of throwRequestTimeout.
class RequestTimeoutError : public shell::TextError {
public:
    using shell::TextError::TextError;
};

}  // namespace corvanta::views
