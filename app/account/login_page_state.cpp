/*
 * Runs the login page's logic apart from its widgets: configuration with timed retries, the
 * remembered login, automatic and manual sign-in, and offline mode. initLoginPage() reads the
 * stored token and login, then loads the configuration; both loaders may start tryAutoLogin(),
 * whose flags let one attempt through. State lives in fields_, and updateLoginState() changes it
 * and emits changed(). Work resumes after waits, when the page may be gone, so a QPointer and
 * isPageAlive are checked before going on. Leaving the page and showing messages go through the
 * hooks.
 */
#include "account/login_page_state.h"

#include <QDir>
#include <QFileInfo>

#include "account/panel_api_service.h"
#include "account/account_endpoints.h"
#include "account/panel_host_resolver.h"
#include "base/coro.h"
#include "base/log.h"
#include "base/worker.h"
#include "core/profile_files.h"
#include "l10n/localized_messages.h"
#include "shell/http_client.h"
#include "shell/profile_download.h"
#include "shell/tray_service.h"
#include "storage/account_state.h"
#include "storage/global_state.h"
#include "storage/navigation_state.h"
#include "storage/preferences.h"
#include "storage/state_notifiers.h"
#include "widgets/navigator.h"

namespace corvanta::account {

namespace {

// For use after a wait: unlike mounted(), it can be asked when the object itself is already
// destroyed, and it does not consult the isMounted hook.
bool isAlive(const QPointer<LoginPageState>& self)
{
    return self && self->fields().isPageAlive;
}

// The stored exception has to be thrown again to learn its type. The pointer must not be null,
// which callers ensure by testing it first; anything not derived from std::exception gets a fixed
// text.
QString failureText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

bool baseUrlKnown()
{
    const std::optional<QString> base = shell::currentApiBaseUrl();
    return base && !base->isEmpty();
}

// The token check: true when the panel accepts the token, false when it
// answered and refused it (any status but 200, or an answer fetchUserInfo
// would refuse). Throws when no answer arrived (time-out, no connection,
// TLS): that says nothing about the token.
QCoro::Task<bool> panelAcceptsToken(PanelApiService& panel)
{
    shell::HttpRequest request;
    request.method = "GET";
    request.url = QStringLiteral("/user/info");
    // Accepting each status lets a refusal such as 401 come back as a response. As an exception it
    // would look like a missing answer, and tryAutoLogin() would keep the refused token.
    request.validateStatus = [](int) { return true; };
    auto sending = panel.send(std::move(request));
    const shell::HttpResponse response = co_await sending;
    if (response.statusCode != 200 || !response.data || !response.data->is_object()
        || !response.data->contains("data"))
        co_return false;
    bool readable = true;
    try {
        // The parsed result is dropped; what counts is whether parsing throws. An answer that
        // cannot be read is treated as a refusal, not as a network failure.
        userInfoResponseFromJson(*response.data);
    } catch (const std::exception&) {
        readable = false;
    }
    co_return readable;
}

}  // namespace

// The wait doubles with each retry: counts 0, 1, 2 and 3 give 2, 4, 8 and 16 seconds, and from 4
// on it stays at 32. The upper bound also keeps the shift from overflowing for large counts.
int configRetryDelaySeconds(int retryCount)
{
    if (retryCount <= 0)
        return 2;
    if (retryCount >= 4)
        return 32;
    return 2 << retryCount;
}

LoginEnvironment LoginEnvironment::standard()
{
    LoginEnvironment env;
    // panel and resolver are plain pointers, so both services must outlive each page state that
    // uses this environment.
    env.panel = &initPanelApiService();
    env.resolver = &initPanelHostResolver();
    env.container = storage::globalState().container;
    env.profilesDirectory = core::profilesDirectory();
    return env;
}

LoginPageState::LoginPageState(LoginEnvironment environment, LoginPageHooks hooks, QObject* parent)
    : QObject(parent), env_(std::move(environment)), hooks_(std::move(hooks))
{
}

LoginPageState::~LoginPageState()
{
    dispose();
}

void LoginPageState::dispose()
{
    if (!fields_.isPageAlive)
        return;
    // The flag is cleared before the retry is cancelled, so cancelConfigRetry() does not emit
    // changed() from a page that is going away, or from the destructor. It also makes a second
    // call return at once.
    fields_.isPageAlive = false;
    cancelConfigRetry();
}

bool LoginPageState::mounted() const
{
    // Without an isMounted hook, the page counts as mounted for as long as it is alive.
    return fields_.isPageAlive && (!hooks_.isMounted || hooks_.isMounted());
}

// A change is dropped, not kept for later, when the page is not mounted. Otherwise it is applied
// as a whole before changed() is emitted, so listeners do not see half of it.
void LoginPageState::updateLoginState(const std::function<void(LoginFields&)>& change)
{
    if (!mounted())
        return;
    change(fields_);
    emit changed();
}

void LoginPageState::setEmail(const QString& email)
{
    // Written directly, without changed(), so storing typed text does not make the listeners run.
    // The password below is handled alike.
    fields_.email = email;
}

void LoginPageState::setPassword(const QString& password)
{
    fields_.password = password;
}

void LoginPageState::toggleObscurePassword()
{
    updateLoginState([](LoginFields& f) { f.obscurePassword = !f.obscurePassword; });
}

void LoginPageState::setRememberAccountChecked(bool checked)
{
    // At most one of the two boxes is ticked: ticking this one clears the other, while clearing it
    // leaves the other alone. setAutoLoginChecked() mirrors this, and saveRememberedLogin() relies
    // on the same rule.
    updateLoginState([checked](LoginFields& f) {
        f.rememberAccountChecked = checked;
        if (checked)
            f.autoLoginChecked = false;
    });
}

void LoginPageState::setAutoLoginChecked(bool checked)
{
    updateLoginState([checked](LoginFields& f) {
        f.autoLoginChecked = checked;
        if (checked)
            f.rememberAccountChecked = false;
    });
}

// ---- page start and configuration ----

QCoro::Task<> LoginPageState::initLoginPage()
{
    QPointer<LoginPageState> self(this);
    std::exception_ptr failure;
    try {
        // Both start at once; the automatic sign-in waits for the token read
        // itself (tokenRead_), not on the order the reads finish in.
        tokenRead_.emplace();
        // The service and the completion are passed as parameters so that they live in the
        // coroutine's own frame. The completion is set after the read has finished, which is what
        // tryAutoLogin() waits for.
        auto reading = [](PanelApiService* panel, base::Completion<void> done) -> QCoro::Task<> {
            auto task = panel->readStoredAuthToken();
            co_await task;
            done.set({});
        }(env_.panel, *tokenRead_);
        auto remembering = loadRememberedLogin();
        co_await remembering;
        co_await reading;
        if (!isAlive(self))
            co_return;
        auto loading = loadApiConfigOnLogin();
        co_await loading;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && isAlive(self)) {
        const QString text = QStringLiteral("初始化失败: ") + failureText(failure);
        updateLoginState([text](LoginFields& f) {
            // Marking the automatic sign-in as settled makes a later tryAutoLogin() return at
            // once, so a failed start does not sign in behind the error message.
            f.errorMessage = text;
            f.autoLoginSettled = true;
        });
    }
}

QCoro::Task<> LoginPageState::loadApiConfigOnLogin(bool resetRetries)
{
    // isLoadingConfig keeps a timed retry and one asked for by the user from running side by side;
    // the later call returns without doing anything.
    if (fields_.isLoadingConfig || !fields_.isPageAlive)
        co_return;
    QPointer<LoginPageState> self(this);
    // A timed retry keeps retryCount, so the waits go on growing. A retry by the user passes true
    // and starts again from the shortest wait.
    updateLoginState([resetRetries](LoginFields& f) {
        if (resetRetries) {
            f.retryCount = 0;
            f.isAutoRetrying = false;
            f.retryCountdown.reset();
        }
        f.isLoadingConfig = true;
        f.configReady = false;
        f.errorMessage.reset();
    });
    std::exception_ptr failure;
    try {
        auto ensuring = env_.resolver->ensureApiConfigured();
        const bool configured = co_await ensuring;
        if (!isAlive(self))
            co_return;
        if (configured) {
            updateLoginState([](LoginFields& f) {
                f.showConfigRetry = false;
                f.configReady = true;
                f.retryCount = 0;
                f.isAutoRetrying = false;
                f.retryCountdown.reset();
            });
            // Detached so that this load can finish and clear isLoadingConfig without waiting for
            // the sign-in to end.
            base::detach(tryAutoLogin(), "tryAutoLogin");
        } else {
            // The text is taken before the wait below, so it describes this attempt even if the
            // resolver's error code changes meanwhile.
            const QString text = describeApiConfigError();
            auto looking = hasLocalProfileFiles();
            const bool offline = co_await looking;
            if (!isAlive(self))
                co_return;
            updateLoginState([text, offline](LoginFields& f) {
                f.errorMessage = text;
                f.showConfigRetry = true;
                f.configReady = false;
                f.offlineAvailable = offline;
            });
            // Comes after errorMessage is set, because once the retries are used up
            // scheduleConfigRetry() adds its note to that message.
            scheduleConfigRetry();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && isAlive(self)) {
        const QString text = failureText(failure);
        updateLoginState([text](LoginFields& f) {
            f.errorMessage = text;
            f.showConfigRetry = true;
            f.configReady = false;
        });
        scheduleConfigRetry();
    }
    // Cleared last, with no wait after the retry was scheduled. The countdown needs at least two
    // ticks, so the flag is down by the time the retry calls this method again.
    if (isAlive(self))
        updateLoginState([](LoginFields& f) { f.isLoadingConfig = false; });
}

QString LoginPageState::describeApiConfigError() const
{
    const l10n::LocalizedMessages m;
    const std::optional<QString>& code = env_.resolver->errorCode();
    // An absent code compares unequal to both strings, so it ends in the general message, as an
    // unknown code does.
    if (code == QStringLiteral("CONFIG_ERROR"))
        return m.cannotGetConfig();
    if (code == QStringLiteral("API_HOST_ERROR"))
        return m.cannotConnectApiHost();
    return m.cannotGetConfigError();
}

// Tells whether offline mode has anything to work with. The listing runs on a worker with a copied
// path, so it does not touch this object, and a failure counts as no files.
QCoro::Task<bool> LoginPageState::hasLocalProfileFiles() const
{
    const QString directory = env_.profilesDirectory;
    try {
        auto listing = base::runOnWorker([directory] {
            const QDir dir(directory);
            // The empty path is tested by itself because QDir takes it as the current directory,
            // which exists and could hold unrelated files.
            if (directory.isEmpty() || !dir.exists())
                return false;
            const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            for (const QFileInfo& entry : entries) {
                // Only files directly in the directory count, and the suffix is case-sensitive:
                // a.yaml is found, while a.YAML or sub/a.yaml is not.
                if (entry.isFile() && entry.filePath().endsWith(QStringLiteral(".yaml"), Qt::CaseSensitive))
                    return true;
            }
            return false;
        });
        const bool found = co_await listing;
        co_return found;
    } catch (...) {
        co_return false;
    }
}

// ---- automatic retry ----

void LoginPageState::scheduleConfigRetry()
{
    if (!fields_.isPageAlive || fields_.isAutoRetrying)
        return;
    // retryCount goes up when a retry is scheduled. With maxRetries at 3, the failures wait 2, 4
    // and 8 seconds, and the fourth failure finds the count at 3 and stops here with the extra
    // line in the message.
    if (fields_.retryCount >= fields_.maxRetries) {
        const l10n::LocalizedMessages m;
        const QString text = fields_.errorMessage.value_or(m.loadingFailed()) + QLatin1Char('\n') + m.maxRetriesReached();
        updateLoginState([text](LoginFields& f) {
            f.isAutoRetrying = false;
            f.retryCountdown.reset();
            f.errorMessage = text;
        });
        return;
    }
    // Worked out before the count goes up, so the first retry uses count 0 and waits 2 seconds.
    const int wait = configRetryDelaySeconds(fields_.retryCount);
    updateLoginState([wait](LoginFields& f) {
        ++f.retryCount;
        f.isAutoRetrying = true;
        f.retryCountdown = wait;
    });
    retryTimer_.cancel();
    QPointer<LoginPageState> self(this);
    // The timer holds a QPointer, so a tick that comes after the object is destroyed does nothing.
    retryTimer_ = base::scheduler().periodic(std::chrono::seconds(1), [self] {
        if (self)
            self->tickConfigRetry();
    });
}

void LoginPageState::tickConfigRetry()
{
    if (!fields_.isPageAlive || !fields_.isAutoRetrying) {
        retryTimer_.cancel();
        retryTimer_ = {};
        return;
    }
    // Each tick takes off one second. A countdown of 2 shows 1 after the first tick and starts the
    // load at the second, without showing 0.
    const int remaining = fields_.retryCountdown.value_or(0) - 1;
    if (remaining > 0) {
        updateLoginState([remaining](LoginFields& f) { f.retryCountdown = remaining; });
        return;
    }
    retryTimer_.cancel();
    retryTimer_ = {};
    // isAutoRetrying must be off before the load starts. If it were still on, a load that fails
    // would find scheduleConfigRetry() returning early, and no further countdown would begin.
    updateLoginState([](LoginFields& f) {
        f.retryCountdown.reset();
        f.isAutoRetrying = false;
    });
    base::detach(loadApiConfigOnLogin(), "loadApiConfigOnLogin");
}

void LoginPageState::cancelConfigRetry()
{
    retryTimer_.cancel();
    retryTimer_ = {};
    // These fields are written directly because dispose() also comes through here after
    // isPageAlive is cleared, when updateLoginState() would drop the change. The empty change
    // below only serves to emit changed() for a living page.
    fields_.isAutoRetrying = false;
    fields_.retryCountdown.reset();
    if (fields_.isPageAlive)
        updateLoginState([](LoginFields&) {});
}

QCoro::Task<> LoginPageState::retryConfigNow()
{
    // The countdown is stopped first, so its timer cannot start another load on top of the one
    // asked for here.
    if (fields_.isAutoRetrying)
        cancelConfigRetry();
    auto loading = loadApiConfigOnLogin(true);
    co_await loading;
}

QString LoginPageState::retryCountdownText() const
{
    // Empty when no countdown runs. With 4 seconds left on the second of 5 retries, the text ends
    // in (2/5).
    if (!fields_.isAutoRetrying || !fields_.retryCountdown)
        return {};
    return QStringLiteral("%1秒后重试 (%2/%3)")
        .arg(*fields_.retryCountdown)
        .arg(fields_.retryCount)
        .arg(fields_.maxRetries);
}

// ---- sign-in ----

QCoro::Task<> LoginPageState::submitLogin()
{
    // Also refuses while the automatic sign-in runs, so two sign-ins do not compete over the token
    // and the page change.
    if (fields_.isAutoLoggingIn || fields_.isSubmitting || !fields_.isPageAlive)
        co_return;
    const l10n::LocalizedMessages m;
    // The page's validators: presence only; the request checks the rest.
    const std::optional<QString> emailError =
        fields_.email.isEmpty() ? std::optional<QString>(m.pleaseInputEmail()) : std::nullopt;
    const std::optional<QString> passwordError =
        fields_.password.isEmpty() ? std::optional<QString>(m.pleaseInputPassword()) : std::nullopt;
    // Both errors are assigned each time, so a field that has been filled in since loses its old
    // message.
    updateLoginState([&](LoginFields& f) {
        f.emailError = emailError;
        f.passwordError = passwordError;
    });
    if (emailError || passwordError)
        co_return;
    QPointer<LoginPageState> self(this);
    updateLoginState([](LoginFields& f) {
        f.isSubmitting = true;
        f.errorMessage.reset();
    });
    std::exception_ptr failure;
    try {
        // Usually the address is known from the page's own load. If not, it is fetched here, and a
        // failure is thrown to the catch below so that it is shown like any other sign-in error.
        if (!baseUrlKnown()) {
            auto ensuring = env_.resolver->ensureApiConfigured();
            const bool configured = co_await ensuring;
            if (!configured)
                throw std::runtime_error(m.cannotConnectApiHost().toStdString());
        }
        auto signingIn = postLogin(*env_.panel, fields_.email, fields_.password);
        co_await signingIn;
        if (!isAlive(self))
            co_return;
        // Reached only after postLogin() finished without throwing, so a refused password does not
        // replace the stored one.
        auto saving = saveRememberedLogin();
        co_await saving;
        if (self && self->mounted())
            completeSignIn(false);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // The text goes straight to the user, so the marker is taken out wherever it occurs, not
        // just at the start.
        const QString text = failureText(failure).remove(QStringLiteral("Exception: "));
        updateLoginState([text](LoginFields& f) { f.errorMessage = text; });
    }
    // Runs after success and failure alike, as a flag left on would block the next attempt. If the
    // page is gone by now, updateLoginState() does nothing.
    updateLoginState([](LoginFields& f) { f.isSubmitting = false; });
}

// The shared end of both sign-ins: submitLogin() passes false and moves to the home page at once,
// tryAutoLogin() passes true and moves one frame later.
void LoginPageState::completeSignIn(bool deferred)
{
    env_.resolver->leaveOfflineMode();
    // A given hook takes the place of the real tray update, which needs a container.
    if (hooks_.updateTray) {
        hooks_.updateTray();
    } else if (env_.container) {
        base::detach(shell::updateTray(*env_.container), "updateTray");
    }
    std::shared_ptr<base::rx::Container> container = env_.container;
    if (container) {
        const core::NavigationItemsState items = container->read(storage::currentNavigationItemsStateProvider);
        const bool hasDashboard = std::any_of(items.value.begin(), items.value.end(), [](const core::NavigationItem& i) {
            return i.label == core::PageLabel::dashboard;
        });
        // The dashboard is selected only if the navigation has one; otherwise the current page
        // label stays as it was.
        if (hasDashboard)
            container->set(storage::currentPageLabelProvider, core::PageLabel::dashboard);
    }
    // The signal flips one turn after "/home" replaced the page, so the
    // home screen is listening by then.
    auto flip = [container] {
        if (container)
            container->notifier(storage::loginSuccessSignalProvider).toggleRefreshSignal();
    };
    if (!deferred) {
        if (hooks_.replaceWithHome)
            hooks_.replaceWithHome();
        widgets::afterNextFrame(flip);
        return;
    }
    QPointer<LoginPageState> self(this);
    // The page is checked again after the frame, as it may have closed meanwhile; then neither the
    // page change nor the signal happens. Otherwise the signal follows one more frame after the
    // change.
    widgets::afterNextFrame([self, flip] {
        if (!self || !self->mounted())
            return;
        if (self->hooks_.replaceWithHome)
            self->hooks_.replaceWithHome();
        widgets::afterNextFrame(flip);
    });
}

// Enters the app without a sign-in. It shares isSubmitting with submitLogin(), so neither starts
// while the other runs, and unlike completeSignIn() it does not flip the login signal.
QCoro::Task<> LoginPageState::startOfflineMode()
{
    if (fields_.isSubmitting || !fields_.isPageAlive)
        co_return;
    QPointer<LoginPageState> self(this);
    updateLoginState([](LoginFields& f) {
        f.isSubmitting = true;
        f.errorMessage.reset();
    });
    std::exception_ptr failure;
    try {
        auto entering = env_.resolver->enterOfflineMode();
        co_await entering;
        if (self && self->mounted()) {
            if (hooks_.updateTray) {
                hooks_.updateTray();
            } else if (env_.container) {
                base::detach(shell::updateTray(*env_.container), "updateTray");
            }
            if (env_.container) {
                const core::NavigationItemsState items =
                    env_.container->read(storage::currentNavigationItemsStateProvider);
                for (const core::NavigationItem& item : items.value) {
                    if (item.label == core::PageLabel::dashboard) {
                        env_.container->set(storage::currentPageLabelProvider, core::PageLabel::dashboard);
                        break;
                    }
                }
            }
            // Home has replaced the page by then: the message goes through
            // the hook captured now, which reaches the window's host.
            auto show = hooks_.showMessage;
            base::scheduler().singleShot(std::chrono::milliseconds(500), [show] {
                if (show)
                    show(QStringLiteral("离线模式已启用，将使用本地配置"));
            });
            if (hooks_.replaceWithHome)
                hooks_.replaceWithHome();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        const QString text = QStringLiteral("离线模式启动失败: ") + failureText(failure);
        updateLoginState([text](LoginFields& f) { f.errorMessage = text; });
    }
    updateLoginState([](LoginFields& f) { f.isSubmitting = false; });
}

std::optional<QString> LoginPageState::customerServiceValue() const
{
    // Until the configuration is ready no value is given, even if currentClientConfig() already
    // holds one.
    if (!fields_.configReady)
        return std::nullopt;
    const std::shared_ptr<const ClientConfig> config = currentClientConfig();
    if (!config || !config->crisp || config->crisp->isEmpty())
        return std::nullopt;
    return *config->crisp;
}

// Nothing in here waits, so the method runs to its end in one go. That is why the lambda can use
// this directly, without the QPointer the other coroutines hold.
QCoro::Task<> LoginPageState::openCustomerService()
{
    const l10n::LocalizedMessages m;
    auto show = [this](const QString& text) {
        if (mounted() && hooks_.showMessage)
            hooks_.showMessage(text);
    };
    if (!fields_.configReady) {
        show(m.configLoading());
        co_return;
    }
    const std::shared_ptr<const ClientConfig> config = currentClientConfig();
    // A missing configuration, a missing setting and an empty one all become the empty string and
    // lead to the same message.
    const QString value = config && config->crisp ? *config->crisp : QString();
    if (value.isEmpty()) {
        show(m.noFoundSubscription());
        co_return;
    }
    CustomerServiceTarget target = parseCustomerServiceSetting(value);
    // The opener makes the same checks: what it could not open is told here.
    if (const auto checked = checkCustomerServiceTarget(target); std::holds_alternative<CustomerServiceFormatError>(checked))
        target = checked;
    if (const auto* error = std::get_if<CustomerServiceFormatError>(&target)) {
        show(error->message);
        co_return;
    }
    // The login page opens the Crisp page without a setting of its own.
    if (std::holds_alternative<CrispTarget>(target))
        target = CrispTarget{};
    if (mounted() && hooks_.openCustomerServicePage)
        hooks_.openCustomerServicePage(target);
}

// ---- remembered login ----

QCoro::Task<> LoginPageState::loadRememberedLogin()
{
    if (!fields_.isPageAlive)
        co_return;
    QPointer<LoginPageState> self(this);
    storage::Preferences* prefs = env_.panel->preferences();
    try {
        std::optional<bool> autoLogin, remember, before;
        std::optional<QString> email, password;
        // Without a preferences store the optionals stay empty and count as false or empty text.
        // The code below still marks the login as loaded and settles the automatic sign-in.
        if (prefs) {
            auto a = prefs->getBoolValue(autoLoginPreferenceKey);
            autoLogin = co_await a;
            auto r = prefs->getBoolValue(rememberAccountPreferenceKey);
            remember = co_await r;
            auto e = prefs->getStrictStringValue(emailPreferenceKey);
            email = co_await e;
            auto p = prefs->getStrictStringValue(storage::rememberedPasswordKey);
            password = co_await p;
            auto b = prefs->getBoolValue(hasLoggedInBeforePreferenceKey);
            before = co_await b;
        }
        if (!isAlive(self))
            co_return;
        const bool storedAuto = autoLogin.value_or(false), storedRemember = remember.value_or(false),
                   loggedInBefore = before.value_or(false);
        const QString storedEmail = email.value_or(QString()), storedPassword = password.value_or(QString());
        // Automatic sign-in wins: if both flags are stored as true, only its box is ticked. An
        // empty stored email leaves the email field untouched.
        updateLoginState([&](LoginFields& f) {
            if (!storedEmail.isEmpty()) {
                f.email = storedEmail;
                if (storedAuto) {
                    f.autoLoginChecked = true;
                    f.rememberAccountChecked = false;
                } else if (storedRemember || loggedInBefore) {
                    f.rememberAccountChecked = true;
                    f.autoLoginChecked = false;
                }
            } else if (loggedInBefore) {
                f.rememberAccountChecked = true;
                f.autoLoginChecked = false;
            }
            // An earlier sign-in alone ticks the remember box but does not bring back a password;
            // that takes one of the two stored flags.
            if (!storedPassword.isEmpty() && (storedAuto || storedRemember))
                f.password = storedPassword;
        });
        // All three must be there, or the attempt is settled at once. The password only decides
        // whether to try: tryAutoLogin() itself signs in with the stored token.
        const bool attempt = storedAuto && !storedEmail.isEmpty() && !storedPassword.isEmpty();
        updateLoginState([attempt](LoginFields& f) {
            f.rememberedLoginLoaded = true;
            if (!attempt)
                f.autoLoginSettled = true;
        });
        // With the address already known, the sign-in need not wait for the configuration.
        // Otherwise loadApiConfigOnLogin() starts it later; if both do, the flags in
        // tryAutoLogin() turn the second call away.
        if (baseUrlKnown())
            base::detach(tryAutoLogin(), "tryAutoLogin");
    } catch (const std::exception& e) {
        base::appLog(QStringLiteral("cannot read the remembered login: %1").arg(QString::fromUtf8(e.what())),
                     base::LogLevel::warning);
        if (isAlive(self))
            updateLoginState([](LoginFields& f) { f.autoLoginSettled = true; });
    }
}

QCoro::Task<> LoginPageState::saveRememberedLogin()
{
    storage::Preferences* prefs = env_.panel->preferences();
    if (!prefs)
        co_return;
    // The boxes and texts are copied before the first wait, so edits made during the writes cannot
    // mix old and new values in the store.
    const bool autoOn = fields_.autoLoginChecked, rememberOn = fields_.rememberAccountChecked;
    const bool keep = autoOn || rememberOn;
    // With neither box ticked, empty strings are written, which wipes an email and password
    // remembered earlier.
    const QString email = keep ? fields_.email : QString();
    const QString password = keep ? fields_.password : QString();
    try {
        auto before = prefs->setBoolValue(hasLoggedInBeforePreferenceKey, true);
        co_await before;
        auto e = prefs->setStringValue(emailPreferenceKey, email);
        co_await e;
        auto p = prefs->setStringValue(storage::rememberedPasswordKey, password);
        co_await p;
        auto a = prefs->setBoolValue(autoLoginPreferenceKey, autoOn);
        co_await a;
        auto r = prefs->setBoolValue(rememberAccountPreferenceKey, !autoOn && rememberOn);
        co_await r;
    } catch (const std::exception&) {
        // Only logged, so submitLogin() still completes a sign-in whose details could not be
        // stored. Writes done before the failure remain.
        base::appLog(QStringLiteral("cannot store the remembered login"), base::LogLevel::warning);
    }
}

QCoro::Task<> LoginPageState::tryAutoLogin()
{
    // Needs the remembered login and runs once: autoLoginSettled stays set after an attempt, so a
    // later reload of the configuration does not sign in again.
    if (!fields_.rememberedLoginLoaded || fields_.isAutoLoggingIn || fields_.autoLoginSettled || !fields_.isPageAlive)
        co_return;
    QPointer<LoginPageState> self(this);
    updateLoginState([](LoginFields& f) { f.isAutoLoggingIn = true; });
    try {
        if (tokenRead_) {
            auto waiting = tokenRead_->wait();
            co_await waiting;
            if (!isAlive(self))
                co_return;
        }
        storage::Preferences* prefs = env_.panel->preferences();
        std::optional<bool> autoLogin;
        if (prefs) {
            // Read from the store, not from the box on the page, which the user may have changed
            // since it was filled in.
            auto reading = prefs->getBoolValue(autoLoginPreferenceKey);
            autoLogin = co_await reading;
        }
        auto tokenReading = env_.panel->readAuthToken();
        const std::optional<QString> token = co_await tokenReading;
        if (!isAlive(self))
            co_return;
        // Compared with true because the optional may be empty: a flag that was never stored
        // counts as off.
        if (autoLogin == true && token && baseUrlKnown()) {
            bool accepted = false;
            bool answered = true;
            try {
                auto checking = panelAcceptsToken(*env_.panel);
                accepted = co_await checking;
            } catch (const std::exception&) {
                // No answer: a flaky network must not sign the user out.
                answered = false;
            }
            // Three outcomes: a refused token is cleared, an accepted one signs in, and with no
            // answer the token is kept and the login page stays.
            if (answered && !accepted) {
                auto clearing = env_.panel->clearAuthToken();
                co_await clearing;
            } else if (accepted && isAlive(self)) {
                updateLoginState([](LoginFields& f) { f.autoLoginSettled = true; });
                completeSignIn(true);
            }
        }
    } catch (const std::exception& e) {
        base::appLog(QStringLiteral("automatic sign-in failed: %1").arg(QString::fromUtf8(e.what())),
                     base::LogLevel::warning);
    }
    // Reached after success, refusal and logged errors. Clearing isAutoLoggingIn matters most,
    // since submitLogin() returns at once while it is set.
    if (isAlive(self)) {
        updateLoginState([](LoginFields& f) {
            f.isAutoLoggingIn = false;
            f.autoLoginSettled = true;
        });
    }
}

}  // namespace corvanta::account
