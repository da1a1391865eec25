#pragma once
// The registration page without its widgets: the guest configuration that
// shapes the form, the invitation code from the clipboard, the e-mail code
// with its countdown, and the registration followed by the sign-in. Every
// action looks at the page after each wait: a page gone changes nothing.
//
//   auto* state = new RegisterPageState(RegisterEnvironment::standard(), hooks, page);
//   state->start();                         // configuration and clipboard
//   state->setTypedEmail(text);  co_await state->submitRegister();

#include <functional>
#include <optional>

#include <QObject>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include "base/json.h"
#include "base/scheduler.h"
#include "l10n/text.h"

namespace corvanta::platform {
class Clipboard;
}

namespace corvanta::account {

class PanelApiService;
class PanelHostResolver;

inline constexpr int emailCodeCountdownSeconds = 60;
inline constexpr int registerPasswordMinLength = 8;

// The text of a caught failure as the banner shows it ("Exception: " removed).
QString bannerText(const std::exception_ptr& failure);
// The failure's whole text.
QString failureMessage(const std::exception_ptr& failure);

// The invitation code in text: the "code" of the query after "#", else of
// the whole text read as a URI; none for anything else (a bare code too).
std::optional<QString> extractInviteCode(const QString& text);

// The countdown shared by the registration and reset pages: 60 after start,
// one step a second, over at the tick that finds 0.
class EmailCodeCountdown {
public:
    // onTick runs after each step while the owner is alive.
    void start(std::function<void()> onTick);
    void stop();
    bool isCountingDown() const { return counting_; }
    int seconds() const { return seconds_; }

private:
    bool counting_ = false;
    int seconds_ = emailCodeCountdownSeconds;
    base::TimerHandle timer_;
};

struct RegisterEnvironment {
    PanelApiService* panel = nullptr;  // its preferences keep the remembered login
    PanelHostResolver* resolver = nullptr;
    platform::Clipboard* clipboard = nullptr;  // none: the system clipboard

    static RegisterEnvironment standard();
};

struct RegisterPageHooks {
    std::function<bool()> isMounted;
    // "/home" as the only route.
    std::function<void()> openHome;
    // A snack bar of duration; on the primary colour when primary.
    std::function<void(const QString&, std::chrono::milliseconds, bool primary)> showSnackBar;
};

// Catalogue texts: the page shows them in the language of the moment.
struct RegisterErrors {
    std::optional<l10n::Text> email, password, inviteCode, emailCode;
    bool any() const { return email || password || inviteCode || emailCode; }
    bool operator==(const RegisterErrors&) const = default;
};

struct RegisterFields {
    QString typedEmail;  // as in the field
    QString email;       // what is sent
    QString emailUserName;
    QString password;
    QString inviteCode;
    QString emailCode;
    bool isSubmitting = false;
    bool obscurePassword = true;
    std::optional<l10n::Text> errorMessage;  // a catalogue text, or the failure's
    bool isLoadingConfig = true;
    bool isEmailVerify = false;
    bool isInviteForce = false;
    QStringList emailWhitelistSuffixes;
    std::optional<QString> selectedEmailSuffix;
    RegisterErrors errors;
    bool isPageAlive = true;
};

class RegisterPageState : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RegisterPageState)

public:
    RegisterPageState(RegisterEnvironment environment, RegisterPageHooks hooks, QObject* parent = nullptr);
    ~RegisterPageState() override;

    const RegisterFields& fields() const { return fields_; }
    const EmailCodeCountdown& countdown() const { return countdown_; }
    bool isCountingDown() const { return countdown_.isCountingDown(); }

    // The configuration load and the clipboard check, neither awaited.
    void start();
    QCoro::Task<> loadRegisterConfig();
    QCoro::Task<> pasteInviteCodeFromClipboard();
    // The three values of the guest configuration by their rules.
    void applyGuestConfig(const base::Json& config);

    // The e-mail field's text: the address sent is composed from it.
    void setTypedEmail(const QString& text);
    void selectEmailSuffix(const QString& suffix);
    void setPassword(const QString& text);
    void setInviteCode(const QString& text);
    void setEmailCode(const QString& text);
    void toggleObscurePassword();

    std::optional<l10n::Text> validateEmail(const QString& typed) const;
    RegisterErrors validate() const;

    QCoro::Task<> sendRegisterEmailCode();
    void startEmailCodeCountdown();
    QCoro::Task<> submitRegister();
    QCoro::Task<> finishRegister();

    void update(const std::function<void(RegisterFields&)>& change);
    void dispose();

signals:
    void changed();

private:
    bool mounted() const;
    void snack(const QString& text, std::chrono::milliseconds duration, bool primary = false);

    RegisterEnvironment env_;
    RegisterPageHooks hooks_;
    RegisterFields fields_;
    EmailCodeCountdown countdown_;
    base::TimerHandle pasteTimer_;
};

}  // namespace corvanta::account
