#pragma once
// The password reset and change pages without their widgets. The reset
// sends a code and the new password and stores nothing; the change ends the
// local session once the panel accepted the new password, also when the
// page was closed meanwhile.
//
//   auto* reset = new ResetPasswordPageState(panel, hooks, page);
//   co_await reset->submitResetPassword();

#include <chrono>
#include <functional>
#include <optional>

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include "account/register_page_state.h"
#include "l10n/text.h"

namespace corvanta::account {

class PanelApiService;

struct ResetPasswordHooks {
    std::function<bool()> isMounted;
    // Shows the snack bar over whatever the window shows next.
    std::function<void(const QString&, std::chrono::milliseconds)> showSnackBar;
    // Pops the page.
    std::function<void()> close;
};

// Catalogue texts: a page shows them in the language of the moment.
struct ResetPasswordErrors {
    std::optional<l10n::Text> email, emailCode, newPassword;
    bool any() const { return email || emailCode || newPassword; }
};

struct ResetPasswordFields {
    QString email, emailCode, newPassword;
    bool isSubmitting = false;
    bool obscurePassword = true;
    std::optional<l10n::Text> errorMessage;  // a catalogue text, or the failure's
    ResetPasswordErrors errors;
    bool isPageAlive = true;
};

class ResetPasswordPageState : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResetPasswordPageState)

public:
    ResetPasswordPageState(PanelApiService* panel, ResetPasswordHooks hooks, QObject* parent = nullptr);
    ~ResetPasswordPageState() override;

    const ResetPasswordFields& fields() const { return fields_; }
    const EmailCodeCountdown& countdown() const { return countdown_; }
    bool isCountingDown() const { return countdown_.isCountingDown(); }

    void setEmail(const QString& text) { fields_.email = text; }
    void setEmailCode(const QString& text) { fields_.emailCode = text; }
    void setNewPassword(const QString& text) { fields_.newPassword = text; }
    void toggleObscurePassword();

    ResetPasswordErrors validate() const;
    QCoro::Task<> sendResetEmailCode();
    QCoro::Task<> submitResetPassword();

    void update(const std::function<void(ResetPasswordFields&)>& change);
    void dispose();

signals:
    void changed();

private:
    bool mounted() const;

    PanelApiService* panel_;
    ResetPasswordHooks hooks_;
    ResetPasswordFields fields_;
    EmailCodeCountdown countdown_;
};

inline constexpr std::int64_t subscriptionProfileId = 999999;
inline constexpr int newPasswordMinLength = 6;

struct ChangePasswordHooks {
    std::function<bool()> isMounted;
    std::function<void(const QString&, std::chrono::milliseconds)> showSnackBar;
    // The profile ids present now.
    std::function<std::vector<std::int64_t>()> profileIds;
    std::function<QCoro::Task<>(std::int64_t)> deleteProfile;
    std::function<void()> updateTray;
    // "/" as the only route of the root navigator.
    std::function<void()> openRoot;
};

// Catalogue texts: a page shows them in the language of the moment.
struct ChangePasswordErrors {
    std::optional<l10n::Text> oldPassword, newPassword, confirmPassword;
    bool any() const { return oldPassword || newPassword || confirmPassword; }
};

struct ChangePasswordFields {
    QString oldPassword, newPassword, confirmPassword;
    bool isSubmitting = false;
    bool obscureOldPassword = true;
    bool obscureNewPassword = true;
    bool obscureConfirmPassword = true;
    ChangePasswordErrors errors;
    bool isPageAlive = true;
};

class ChangePasswordPageState : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChangePasswordPageState)

public:
    ChangePasswordPageState(PanelApiService* panel, ChangePasswordHooks hooks, QObject* parent = nullptr);
    ~ChangePasswordPageState() override;

    const ChangePasswordFields& fields() const { return fields_; }
    void setOldPassword(const QString& text) { fields_.oldPassword = text; }
    void setNewPassword(const QString& text) { fields_.newPassword = text; }
    void setConfirmPassword(const QString& text) { fields_.confirmPassword = text; }
    void toggleObscure(int field);  // 0 current, 1 new, 2 repeated

    ChangePasswordErrors validate() const;
    QCoro::Task<> submitChangePassword();

    void update(const std::function<void(ChangePasswordFields&)>& change);
    void dispose();

signals:
    void changed();

private:
    bool mounted() const;

    PanelApiService* panel_;
    ChangePasswordHooks hooks_;
    ChangePasswordFields fields_;
};

// After the panel accepted a new password: the subscription profile, the
// remembered login and the token go, the tray is rebuilt and "/" shown.
// Runs to its end whether or not the page is still there.
QCoro::Task<> endLocalSession(PanelApiService* panel, ChangePasswordHooks hooks);

}  // namespace corvanta::account
