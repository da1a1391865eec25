/*
 * Runs registration from loading the panel's guest config to the first sign-in, and keeps the
 * form's values and rules apart from the widgets. The state lives in fields_; most changes go
 * through update(), which emits changed() so that a page can redraw. start() fetches the config
 * and looks for an invite code in the clipboard; the config then decides which fields validate()
 * requires and whether the e-mail is built from a suffix. submitRegister() registers, stores the
 * account and hands over to finishRegister(). Coroutines hold a QPointer where they go on after an
 * await, since the page may be gone by then.
 */
#include "account/register_page_state.h"

#include <QPointer>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include "account/account_endpoints.h"
#include "account/email_code_request.h"
#include "account/panel_api_service.h"
#include "account/panel_host_resolver.h"
#include "account/login_page_state.h"
#include "base/coro.h"
#include "base/log.h"
#include "base/stack_trace.h"
#include "l10n/localized_messages.h"
#include "platform/clipboard.h"
#include "storage/preferences.h"

namespace corvanta::account {

using namespace std::chrono_literals;

QString failureMessage(const std::exception_ptr& failure)
{
    return base::whatOf(failure);
}

// Every "Exception: " in the text is removed, not just a leading one: "Exception: wrong code" is
// shown as "wrong code".
QString bannerText(const std::exception_ptr& failure)
{
    return failureMessage(failure).remove(QStringLiteral("Exception: "));
}

namespace {
// A missing "code" and an empty one both give nullopt, so callers can go on looking elsewhere.
std::optional<QString> codeOfQuery(const QString& query)
{
    const QString code = QUrlQuery(query).queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (code.isEmpty())
        return std::nullopt;
    return code;
}
}  // namespace

// The part after '#' is tried first, because QUrl counts a '?' behind '#' as fragment and not as
// query. For "#/register?code=AB12" the piece is "/register?code=AB12" and its query "code=AB12",
// giving AB12. If that yields no code, the URL's ordinary query is read; text without either gives
// nullopt.
std::optional<QString> extractInviteCode(const QString& text)
{
    if (text.contains(QLatin1Char('#'))) {
        const QStringList pieces = text.split(QLatin1Char('#'));
        if (pieces.size() >= 2 && pieces[1].contains(QLatin1Char('?'))) {
            if (auto code = codeOfQuery(pieces[1].split(QLatin1Char('?')).value(1)))
                return code;
        }
    }
    const QUrl url(text, QUrl::TolerantMode);
    if (url.isValid() && url.hasQuery())
        return codeOfQuery(url.query(QUrl::FullyEncoded));
    return std::nullopt;
}

// ---- countdown ----

void EmailCodeCountdown::start(std::function<void()> onTick)
{
    // A restart drops the running timer first, so two timers never count the same seconds down.
    timer_.cancel();
    counting_ = true;
    seconds_ = emailCodeCountdownSeconds;
    timer_ = base::scheduler().periodic(1s, [this, onTick] {
        // Reaching zero and ending are separate ticks: from 2 the ticks give 1, then 0, and the
        // third clears counting_. onTick runs after each of them, the last included, so the
        // listener also sees the end.
        if (seconds_ > 0) {
            --seconds_;
        } else {
            counting_ = false;
            timer_.cancel();
        }
        if (onTick)
            onTick();
    });
}

// seconds_ keeps its last value; only counting_ tells that the countdown is over.
void EmailCodeCountdown::stop()
{
    timer_.cancel();
    timer_ = {};
    counting_ = false;
}

// ---- page state ----

RegisterEnvironment RegisterEnvironment::standard()
{
    RegisterEnvironment env;
    env.panel = &initPanelApiService();
    env.resolver = &initPanelHostResolver();
    return env;
}

RegisterPageState::RegisterPageState(RegisterEnvironment environment, RegisterPageHooks hooks, QObject* parent)
    : QObject(parent), env_(std::move(environment)), hooks_(std::move(hooks))
{
}

RegisterPageState::~RegisterPageState()
{
    dispose();
}

// The alive flag drops first, so mounted() is false from here on and update() and snack() do
// nothing. The countdown's tick captures a raw pointer to the countdown, so it must be stopped
// before the members are destroyed.
void RegisterPageState::dispose()
{
    fields_.isPageAlive = false;
    countdown_.stop();
    pasteTimer_.cancel();
}

// A missing isMounted hook counts as mounted, which leaves the alive flag to decide alone.
bool RegisterPageState::mounted() const
{
    return fields_.isPageAlive && (!hooks_.isMounted || hooks_.isMounted());
}

// The change is dropped, not postponed, when the page is no longer mounted. changed() is emitted
// even if the values stay the same.
void RegisterPageState::update(const std::function<void(RegisterFields&)>& change)
{
    if (!mounted())
        return;
    change(fields_);
    emit changed();
}

void RegisterPageState::snack(const QString& text, std::chrono::milliseconds duration, bool primary)
{
    if (mounted() && hooks_.showSnackBar)
        hooks_.showSnackBar(text, duration, primary);
}

// The two tasks run independently, and neither waits for the other or stops it by failing.
void RegisterPageState::start()
{
    base::detach(loadRegisterConfig(), "loadRegisterConfig");
    base::detach(pasteInviteCodeFromClipboard(), "pasteInviteCodeFromClipboard");
}

void RegisterPageState::applyGuestConfig(const base::Json& config)
{
    // Only the number 1 (1 or 1.0) switches a flag on.
    auto isOne = [&config](const char* key) {
        const auto it = config.find(key);
        return it != config.end() && it->is_number() && it->get<double>() == 1.0;
    };
    // Entries that are not strings are kept as their JSON text, so 5 becomes "5"; null and empty
    // entries are skipped. Anything but an array leaves the list empty, which means a full address
    // is typed.
    QStringList suffixes;
    const auto list = config.find("email_whitelist_suffix");
    if (list != config.end() && list->is_array()) {
        for (const base::Json& item : *list) {
            QString text;
            if (item.is_string())
                text = QString::fromStdString(item.get<std::string>());
            else if (!item.is_null())
                text = QString::fromStdString(item.dump());
            if (!text.isEmpty())
                suffixes << text;
        }
    }
    const bool verify = isOne("is_email_verify"), invite = isOne("is_invite_force");
    update([&](RegisterFields& f) {
        f.isEmailVerify = verify;
        f.isInviteForce = invite;
        f.emailWhitelistSuffixes = suffixes;
        f.selectedEmailSuffix = suffixes.isEmpty() ? std::nullopt : std::optional<QString>(suffixes.front());
    });
    // The user may have typed before the config arrived, so the address is worked out again under
    // the new suffix rule.
    setTypedEmail(fields_.typedEmail);
}

QCoro::Task<> RegisterPageState::loadRegisterConfig()
{
    QPointer<RegisterPageState> self(this);
    std::optional<base::Json> config;
    try {
        auto fetching = fetchGuestConfig(*env_.panel);
        config = co_await fetching;
    } catch (...) {
    }
    // The wait may outlast this object, so no member is touched before this check. An empty config
    // here means that the fetch failed.
    if (!self)
        co_return;
    if (config)
        applyGuestConfig(*config);
    else
        update([](RegisterFields& f) { f.errorMessage = QStringLiteral("获取配置失败，请稍后重试"); });
    // Cleared after success and failure alike, so a failed fetch doesn't leave the page loading.
    update([](RegisterFields& f) { f.isLoadingConfig = false; });
}

QCoro::Task<> RegisterPageState::pasteInviteCodeFromClipboard()
{
    try {
        platform::Clipboard& board = env_.clipboard ? *env_.clipboard : platform::clipboard();
        const QString text = board.clipboardText().trimmed();
        if (text.isEmpty())
            co_return;
        const std::optional<QString> code = extractInviteCode(text);
        if (!code || code->isEmpty())
            co_return;
        QPointer<RegisterPageState> self(this);
        const QString value = *code;
        // Kept in a member so that dispose() can cancel it. The callback still checks the page,
        // and carries its own copy of the code because this coroutine has ended by then.
        pasteTimer_ = base::scheduler().singleShot(500ms, [self, value] {
            if (!self || !self->mounted())
                return;
            self->update([&](RegisterFields& f) { f.inviteCode = value; });
            self->snack(l10n::LocalizedMessages().inviteCodeAutoFilled() + QStringLiteral(": ") + value, 2s, true);
        });
    } catch (const std::exception& e) {
        // The clipboard's text is never written to the log.
        base::appLog(QStringLiteral("检查剪贴板失败: ") + QString::fromUtf8(e.what()));
    }
    co_return;
}

// Writes the fields directly, without changed(), as do the plain setters below.
void RegisterPageState::setTypedEmail(const QString& text)
{
    fields_.typedEmail = text;
    if (!fields_.emailWhitelistSuffixes.isEmpty() && fields_.selectedEmailSuffix) {
        const QString name = text.section(QLatin1Char('@'), 0, 0).trimmed();
        fields_.emailUserName = name;
        fields_.email = name + *fields_.selectedEmailSuffix;
    } else {
        fields_.emailUserName = text.trimmed();
        fields_.email = text.trimmed();
    }
}

// Builds on the user name saved by setTypedEmail(), so the typed text itself stays unchanged.
void RegisterPageState::selectEmailSuffix(const QString& suffix)
{
    update([&](RegisterFields& f) {
        f.selectedEmailSuffix = suffix;
        f.email = f.emailUserName + suffix;
    });
}

void RegisterPageState::setPassword(const QString& text)
{
    fields_.password = text;
}

void RegisterPageState::setInviteCode(const QString& text)
{
    fields_.inviteCode = text;
}

void RegisterPageState::setEmailCode(const QString& text)
{
    fields_.emailCode = text;
}

void RegisterPageState::toggleObscurePassword()
{
    update([](RegisterFields& f) { f.obscurePassword = !f.obscurePassword; });
}

std::optional<l10n::Text> RegisterPageState::validateEmail(const QString& typed) const
{
    const l10n::LocalizedMessages m;
    if (typed.isEmpty())
        return m.emailInput();
    // With a suffix list the field holds a name only: "ann" passes, "@x" counts as no input, and
    // "ann@x" is an error because the suffix supplies the rest.
    if (!fields_.emailWhitelistSuffixes.isEmpty()) {
        if (typed.section(QLatin1Char('@'), 0, 0).isEmpty())
            return m.emailInput();
        if (typed.contains(QLatin1Char('@')))
            return m.emailInputError();
        return std::nullopt;
    }
    static const QRegularExpression pattern(
        QStringLiteral("^[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}$"));
    if (!pattern.match(typed).hasMatch())
        return m.pleaseInputEmail();
    return std::nullopt;
}

// The invite and e-mail codes are required only while the config's flags ask for them. A password
// of exactly the minimum length passes; the length counts UTF-16 units.
RegisterErrors RegisterPageState::validate() const
{
    const l10n::LocalizedMessages m;
    RegisterErrors e;
    e.email = validateEmail(fields_.typedEmail);
    if (fields_.password.isEmpty())
        e.password = m.pleaseInputPassword();
    else if (fields_.password.size() < registerPasswordMinLength)
        e.password = m.passwordInputMustBeAtLeast8Characters();
    if (fields_.isInviteForce && fields_.inviteCode.isEmpty())
        e.inviteCode = m.inviteCodeInputRequiredDesc();
    if (fields_.isEmailVerify && fields_.emailCode.isEmpty())
        e.emailCode = m.pleaseInputEmailCode();
    return e;
}

void RegisterPageState::startEmailCodeCountdown()
{
    QPointer<RegisterPageState> self(this);
    countdown_.start([self] {
        if (!self)
            return;
        if (!self->mounted()) {
            self->countdown_.stop();
            return;
        }
        emit self->changed();
    });
    // Shows the countdown at once instead of at the first tick.
    emit changed();
}

QCoro::Task<> RegisterPageState::sendRegisterEmailCode()
{
    // No new code is requested during a countdown or a submit.
    if (isCountingDown() || fields_.isSubmitting || !mounted())
        co_return;
    const l10n::LocalizedMessages m;
    if (fields_.email.isEmpty()) {
        update([&](RegisterFields& f) { f.errorMessage = m.emailInput(); });
        co_return;
    }
    auto sending = requestEmailCode(this, *env_.panel, [this] {
        if (!mounted())
            return;
        startEmailCodeCountdown();
        snack(l10n::LocalizedMessages().emailCodeSendSuccess(), 4s);
    });
    // Nothing follows this wait, so no check of the page is needed after it.
    co_await sending;
}

QCoro::Task<> RegisterPageState::submitRegister()
{
    if (fields_.isSubmitting || !mounted())
        co_return;
    const l10n::LocalizedMessages m;
    const RegisterErrors errors = validate();
    // Stored even when there are no errors, which clears the marks of an earlier attempt.
    update([&](RegisterFields& f) { f.errors = errors; });
    if (errors.any())
        co_return;
    if (fields_.isEmailVerify && fields_.emailCode.isEmpty()) {
        update([&](RegisterFields& f) { f.errorMessage = m.pleaseInputEmailCode(); });
        co_return;
    }
    if (fields_.isInviteForce && fields_.inviteCode.isEmpty()) {
        update([&](RegisterFields& f) { f.errorMessage = m.inviteCodeInputRequiredDesc(); });
        co_return;
    }
    QPointer<RegisterPageState> self(this);
    // Set before the first wait, so a second press returns at the guard above.
    update([](RegisterFields& f) {
        f.isSubmitting = true;
        f.errorMessage.reset();
    });
    // Copies, so that the preferences get the same address and password that were registered even
    // if the fields are edited during the waits.
    const QString email = fields_.email, password = fields_.password;
    // With verification off no code is sent, whatever the field holds.
    const std::optional<QString> code =
        fields_.isEmailVerify ? std::optional<QString>(fields_.emailCode) : std::nullopt;
    // Held locally because the code after the first wait runs before the check that this object
    // still exists.
    PanelApiService* panel = env_.panel;
    std::exception_ptr failure;
    bool stored = false;
    try {
        auto registering = postRegister(*panel, email, code, fields_.inviteCode, password);
        co_await registering;
        // The password goes to the secret store through its key, never
        // into the preferences file.
        if (storage::Preferences* prefs = panel->preferences()) {
            auto e = prefs->setStringValue(emailPreferenceKey, email);
            co_await e;
            auto p = prefs->setStringValue(storage::rememberedPasswordKey, password);
            co_await p;
            auto a = prefs->setBoolValue(autoLoginPreferenceKey, false);
            co_await a;
            auto r = prefs->setBoolValue(rememberAccountPreferenceKey, true);
            co_await r;
        }
        // Reached only when the registration and every preference write went through; a throw from
        // any of them leads to the banner and skips the sign-in. Without preferences the writes
        // are skipped and this still counts as success.
        stored = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (stored) {
        // isSubmitting stays set during the sign-in, so the form can't be sent again meanwhile.
        auto finishing = finishRegister();
        co_await finishing;
        if (!self)
            co_return;
    } else {
        const QString text = bannerText(failure);
        update([&](RegisterFields& f) { f.errorMessage = text; });
    }
    update([](RegisterFields& f) { f.isSubmitting = false; });
}

// A failed sign-in only shows the banner: the account is registered by then and the user stays on
// the page.
QCoro::Task<> RegisterPageState::finishRegister()
{
    QPointer<RegisterPageState> self(this);
    std::exception_ptr failure;
    try {
        auto signingIn = postLogin(*env_.panel, fields_.email, fields_.password);
        co_await signingIn;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        const QString text = bannerText(failure);
        update([&](RegisterFields& f) { f.errorMessage = text; });
        co_return;
    }
    // Like every sign-in: a user who started offline gets a subscription sync.
    if (env_.resolver)
        env_.resolver->leaveOfflineMode();
    // Comes last, since opening the home page may take this page away; the caller checks its
    // pointer again for the same reason.
    if (mounted() && hooks_.openHome)
        hooks_.openHome();
}

}  // namespace corvanta::account
