#pragma once
// The account centre without its widgets: the records it shows (the held
// ones, else the panel's), the tiles' badge counts, the plan prompt after
// each load, the renew action and the sign-out. Every step after a wait
// looks at a guard: a page gone meanwhile changes nothing on screen, though
// the held records and badges are still updated.
//
//   auto* state = new AccountCenterState(AccountCentreEnvironment::standard(), hooks, view);
//   state->start();                               // held records or a load, the statistics, the signal
//   co_await state->loadAccountData(true);        // the retry button
//   AccountHeaderValues v = accountHeaderValues(state->fields());

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include "account/records/account_records.h"
#include "account/records/commerce_records.h"
#include "base/rx.h"
#include "base/scheduler.h"
#include "shell/text_error.h"

class QWidget;

namespace corvanta::account {
class PanelApiService;
}  // namespace corvanta::account

namespace corvanta::commerce {

// The plan request's limit when renewing.
inline constexpr std::chrono::seconds planDetailLimit{30};
inline constexpr std::chrono::milliseconds accountSnackTime{4000};

// What the page talks to. standard() gives the process-wide ones.
struct AccountCentreEnvironment {
    account::PanelApiService* panel = nullptr;
    base::rx::Container* container = nullptr;

    static AccountCentreEnvironment standard();
};

// What the page's widget does for the state; each may be left empty.
struct AccountCentreHooks {
    // A message at the bottom for a while; error: the plan-info look.
    std::function<void(const QString&, std::chrono::milliseconds, bool error)> showSnackBar;
    // The "Getting plan info..." dialog; the function given back closes it.
    std::function<std::function<void()>()> showPlanLoading;
    // The plan detail page of a fetched plan.
    std::function<void(const account::PurchasePlan&)> openPlanDetail;
    // The plans entry of the navigation.
    std::function<void()> switchToPlans;
    // The ids of the profiles present now.
    std::function<std::vector<std::int64_t>()> profileIds;
    std::function<QCoro::Task<>(std::int64_t)> deleteProfile;
    std::function<void()> updateTray;
    // "/login" as the only route of the root navigator.
    std::function<void()> openLogin;
};

struct AccountCentreFields {
    std::shared_ptr<const account::UserInfo> userInfo;
    std::shared_ptr<const account::SubscribeInfo> subscribeInfo;
    bool isLoading = true;
    std::optional<QString> errorMessage;
    bool showFullEmail = true;
};

// The header's action button, first rule that holds.
enum class AccountAction { buyPlan, todayExpired, remainingDays, alreadyExpired, buyResetPackage, renewPlan };
enum class TrafficLevel { normal, warning, critical };

// What the header shows, computed at each build from the fields and now.
struct AccountHeaderValues {
    std::int64_t totalTraffic = 0;
    std::int64_t usedTraffic = 0;
    std::optional<std::int64_t> currentPlanId;  // none without a subscription
    QString planName;
    QString email;  // as shown: masked unless showFullEmail
    double trafficProgress = 0.0;
    TrafficLevel trafficLevel = TrafficLevel::normal;
    std::int64_t daysLeft = 0;
    bool nearExpiry = false;
    bool pastExpiry = false;
    bool hasExpiry = false;
    bool afterExpiry = false;  // now is past the expiry instant
    bool nearlyUsedUp = false;
    QString expiryText;
    // The date chip in the error colour (near expiry, or no expiry at all).
    bool chipWarns = false;
    bool showsResetRow = false;
    std::optional<std::int64_t> resetDay;
    bool showsAction = false;
    AccountAction action = AccountAction::buyPlan;

    bool expiryWarning() const { return nearExpiry || pastExpiry; }
};

AccountHeaderValues accountHeaderValues(const AccountCentreFields& fields,
                                        base::TimePoint now = base::scheduler().now());
QString accountActionText(const AccountHeaderValues& values);

// The plan request's time-out.
class PlanDetailTimeoutError : public shell::TextError {
public:
    using shell::TextError::TextError;
};

// The reason the plan-info snack bar gives for a failure: the time-out
// texts, "connection failed", "log in again", else the failure's text.
QString planFailureReason(std::exception_ptr error);

class AccountCenterState : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountCenterState)

public:
    AccountCenterState(AccountCentreEnvironment environment, AccountCentreHooks hooks, QObject* parent = nullptr);
    ~AccountCenterState() override;

    const AccountCentreFields& fields() const { return fields_; }
    const AccountCentreEnvironment& environment() const { return env_; }
    AccountHeaderValues values() const { return accountHeaderValues(fields_); }

    // Page start: the held records or a load, the statistics once, and the
    // refresh signal's listener.
    void start();
    void toggleShowEmail();

    QCoro::Task<> loadInitialAccountData();
    // immediate: the state changes apply at once, else after the frame.
    QCoro::Task<> loadAccountData(bool immediate = false);
    QCoro::Task<> reloadAccountData();
    QCoro::Task<> startUserStatRefresh();
    void promptPlanStatus();

    // The header's button.
    QCoro::Task<> onSubscriptionAction(std::optional<std::int64_t> planId, bool expiringSoon, std::int64_t daysLeft);
    QCoro::Task<> openPlanForRenewal(std::int64_t planId);

    // The confirmed sign-out; dialog: the confirmation, closed at the end.
    QCoro::Task<> logoutAccount(QPointer<QWidget> dialog);

signals:
    // The records or the load state: the page builds its body again.
    void changed();
    // Only the header's e-mail line follows it: a rebuild would drop what
    // the user typed and the scroll position.
    void showFullEmailChanged();

private:
    void update(const std::function<void(AccountCentreFields&)>& change);
    // At once with immediate, else after the frame while this lives.
    void apply(bool immediate, std::function<void(AccountCentreFields&)> change, bool thenPrompt = false);
    void snack(const QString& text, bool error = false) const;

    AccountCentreEnvironment env_;
    AccountCentreHooks hooks_;
    AccountCentreFields fields_;
    // The newest load started; an older one's answer is dropped.
    std::uint64_t loadSerial_ = 0;
};

}  // namespace corvanta::commerce
