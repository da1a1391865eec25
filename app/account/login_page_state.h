#pragma once
// The login page without its widgets: the fields it shows, the configuration
// load with its automatic retry, the remembered login and the automatic
// sign-in, the manual and offline starts and the customer-service entry.
// Every action is a coroutine that looks at a guard after each wait: a page
// disposed meanwhile changes nothing and shows nothing.
//
//   auto* state = new LoginPageState(LoginEnvironment::standard(), hooks, page);
//   base::detach(state->initLoginPage(), "initLoginPage");
//   state->setEmail(text);  co_await state->submitLogin();

#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include "account/customer_service.h"
#include "base/coro.h"
#include "base/rx.h"
#include "base/scheduler.h"

namespace corvanta::storage {
class Preferences;
}

namespace corvanta::account {

class PanelApiService;
class PanelHostResolver;

// Keys of the remembered login.
inline const QString emailPreferenceKey = QStringLiteral("email");
inline const QString autoLoginPreferenceKey = QStringLiteral("autoLogin");
inline const QString rememberAccountPreferenceKey = QStringLiteral("rememberAccount");
inline const QString hasLoggedInBeforePreferenceKey = QStringLiteral("hasLoggedInBefore");

// Wait before retry n (0-based) of the configuration load: 2 << n seconds,
// within 2 to 32.
int configRetryDelaySeconds(int retryCount);

// What the page talks to. standard() gives the process-wide ones.
struct LoginEnvironment {
    PanelApiService* panel = nullptr;  // its preferences hold the session
    PanelHostResolver* resolver = nullptr;
    std::shared_ptr<base::rx::Container> container;
    QString profilesDirectory;

    static LoginEnvironment standard();
};

// What the page's widget does for the state.
struct LoginPageHooks {
    // Whether the page is still on screen (its route not removed).
    std::function<bool()> isMounted;
    // Replaces the page's route with "/home".
    std::function<void()> replaceWithHome;
    // A transient message over the page.
    std::function<void(const QString&)> showMessage;
    // Opens the chat page for target in the customer-service frame.
    std::function<void(const CustomerServiceTarget&)> openCustomerServicePage;
    // The controller's tray rebuild (none: the shell's updateTray).
    std::function<void()> updateTray;
};

// The fields of the page, as the widget shows them.
struct LoginFields {
    QString email;
    QString password;
    std::optional<QString> emailError;     // under the e-mail field
    std::optional<QString> passwordError;  // under the password field
    bool isSubmitting = false;
    bool isLoadingConfig = false;
    bool showConfigRetry = true;
    bool obscurePassword = true;
    bool autoLoginChecked = false;
    bool rememberAccountChecked = false;
    std::optional<QString> errorMessage;
    bool isAutoLoggingIn = false;
    bool autoLoginSettled = false;
    bool configReady = false;
    bool rememberedLoginLoaded = false;
    bool offlineAvailable = false;
    int retryCount = 0;
    int maxRetries = 5;
    bool isAutoRetrying = false;
    std::optional<int> retryCountdown;
    bool isPageAlive = true;

    bool operator==(const LoginFields&) const = default;
};

class LoginPageState : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginPageState)

public:
    LoginPageState(LoginEnvironment environment, LoginPageHooks hooks, QObject* parent = nullptr);
    ~LoginPageState() override;

    const LoginFields& fields() const { return fields_; }
    const LoginEnvironment& environment() const { return env_; }
    bool hasRetryTimer() const { return retryTimer_.isActive(); }

    // Applies change and tells the widget, only while the page is alive and
    // mounted.
    void updateLoginState(const std::function<void(LoginFields&)>& change);

    // The form as typed (no rebuild: the fields already show it).
    void setEmail(const QString& email);
    void setPassword(const QString& password);
    void toggleObscurePassword();
    // Turning one box on turns the other off.
    void setRememberAccountChecked(bool checked);
    void setAutoLoginChecked(bool checked);

    // Page start: the token read and the remembered login together, then the
    // configuration load.
    QCoro::Task<> initLoginPage();
    QCoro::Task<> loadApiConfigOnLogin(bool resetRetries = false);
    void scheduleConfigRetry();
    void tickConfigRetry();
    void cancelConfigRetry();
    QCoro::Task<> retryConfigNow();
    QCoro::Task<> submitLogin();
    QCoro::Task<> startOfflineMode();
    QCoro::Task<> openCustomerService();

    QCoro::Task<> loadRememberedLogin();
    QCoro::Task<> saveRememberedLogin();
    QCoro::Task<> tryAutoLogin();

    // The message for the resolver's current error code.
    QString describeApiConfigError() const;
    // Whether the profiles directory holds a file ending in ".yaml"; false
    // on any failure.
    QCoro::Task<bool> hasLocalProfileFiles() const;

    // The countdown pill's text ("2秒后重试 (1/5)"), empty without a countdown.
    QString retryCountdownText() const;
    // The configuration's customer-service value when the button may show.
    std::optional<QString> customerServiceValue() const;

    // The page goes away: no state change, no message, no navigation after this.
    void dispose();

signals:
    void changed();

private:
    bool mounted() const;
    void completeSignIn(bool deferred);

    LoginEnvironment env_;
    LoginPageHooks hooks_;
    LoginFields fields_;
    base::TimerHandle retryTimer_;
    // Set once the page start's token read ended.
    std::optional<base::Completion<void>> tokenRead_;
};

}  // namespace corvanta::account
