/*
 * Drives two password forms as coroutines on QObjects, with a page's values held in one struct
 * that setters write directly and update() changes before emitting changed(). A submit validates,
 * marks the form busy, awaits the panel call and then checks that the object and page still exist
 * before touching them. Snack bars and navigation go through optional hooks. The reset form also
 * owns a countdown that blocks repeated code requests, while the change form goes on to
 * endLocalSession, which works on copies so that it can outlive the page.
 */
#include "account/password_page_states.h"

#include <QPointer>

#include "account/account_endpoints.h"
#include "account/email_code_request.h"
#include "account/panel_api_service.h"
#include "base/coro.h"
#include "base/log.h"
#include "l10n/localized_messages.h"

namespace corvanta::account {

using namespace std::chrono_literals;

// ---- reset ----

ResetPasswordPageState::ResetPasswordPageState(PanelApiService* panel, ResetPasswordHooks hooks, QObject* parent)
    : QObject(parent), panel_(panel), hooks_(std::move(hooks))
{
}

ResetPasswordPageState::~ResetPasswordPageState()
{
    dispose();
}

// Turns later update() calls into no-ops, so a coroutine still waiting on the panel cannot change
// a closed page. The destructor calls this again, so it has to tolerate a second run.
void ResetPasswordPageState::dispose()
{
    fields_.isPageAlive = false;
    countdown_.stop();
}

bool ResetPasswordPageState::mounted() const
{
    // Without an isMounted hook the flag alone decides. Nothing sets the flag back to true after
    // dispose().
    return fields_.isPageAlive && (!hooks_.isMounted || hooks_.isMounted());
}

// Callers coming back from a wait must know that the object is alive, but need no mounted check of
// their own. The setters bypass this and emit nothing.
void ResetPasswordPageState::update(const std::function<void(ResetPasswordFields&)>& change)
{
    if (!mounted())
        return;
    change(fields_);
    emit changed();
}

void ResetPasswordPageState::toggleObscurePassword()
{
    update([](ResetPasswordFields& f) { f.obscurePassword = !f.obscurePassword; });
}

ResetPasswordErrors ResetPasswordPageState::validate() const
{
    const l10n::LocalizedMessages m;
    ResetPasswordErrors e;
    if (fields_.email.isEmpty())
        e.email = m.pleaseInputEmail();
    if (fields_.emailCode.isEmpty())
        e.emailCode = m.pleaseInputEmailCode();
    if (fields_.newPassword.isEmpty())
        e.newPassword = m.newPassword();
    return e;
}

QCoro::Task<> ResetPasswordPageState::sendResetEmailCode()
{
    // A running countdown refuses another code, and a reset in flight keeps the form as it is.
    if (isCountingDown() || fields_.isSubmitting || !mounted())
        co_return;
    const l10n::LocalizedMessages m;
    // Checks the email alone instead of calling validate(), since the code and new password may
    // not be filled in yet. The text goes to errorMessage, not to the per-field errors.
    if (fields_.email.isEmpty()) {
        update([&](ResetPasswordFields& f) { f.errorMessage = m.pleaseInputEmail(); });
        co_return;
    }
    QPointer<ResetPasswordPageState> self(this);
    auto sending = requestEmailCode(this, *panel_, [this, self] {
        if (!mounted())
            return;
        // The countdown callback holds the QPointer, which turns null once the page object is
        // destroyed. An unmounted page stops its countdown here; otherwise changed() lets the view
        // redraw the remaining time.
        countdown_.start([self] {
            if (!self)
                return;
            if (!self->mounted()) {
                self->countdown_.stop();
                return;
            }
            emit self->changed();
        });
        if (hooks_.showSnackBar)
            hooks_.showSnackBar(l10n::LocalizedMessages().emailCodeSendSuccess(), 4s);
    });
    co_await sending;
}

QCoro::Task<> ResetPasswordPageState::submitResetPassword()
{
    if (fields_.isSubmitting || !mounted())
        co_return;
    const ResetPasswordErrors errors = validate();
    // Stored even when nothing is wrong, which clears the messages of an earlier attempt.
    update([&](ResetPasswordFields& f) { f.errors = errors; });
    if (errors.any())
        co_return;
    QPointer<ResetPasswordPageState> self(this);
    update([](ResetPasswordFields& f) {
        f.isSubmitting = true;
        f.errorMessage.reset();
    });
    // Kept outside the handler so that the self check below comes before any use of a member.
    std::exception_ptr failure;
    try {
        auto resetting = postForgetPassword(*panel_, fields_.email, fields_.emailCode, fields_.newPassword);
        co_await resetting;
    } catch (...) {
        failure = std::current_exception();
    }
    // The object may have been destroyed during the wait, so this must stay the first step after
    // it.
    if (!self)
        co_return;
    if (failure) {
        const QString text = bannerText(failure);
        update([&](ResetPasswordFields& f) { f.errorMessage = text; });
    } else if (mounted()) {
        if (hooks_.showSnackBar)
            hooks_.showSnackBar(l10n::LocalizedMessages().resetPasswordSuccess(), 4s);
        // The busy flag is cleared before close(), because the hook may take the page away. The
        // co_return after it keeps members from being touched again.
        update([](ResetPasswordFields& f) { f.isSubmitting = false; });
        if (hooks_.close)
            hooks_.close();
        co_return;
    }
    // Reached after a failure, so the form can be sent again with the banner still showing; on an
    // unmounted page it does nothing.
    update([](ResetPasswordFields& f) { f.isSubmitting = false; });
}

// ---- change ----

ChangePasswordPageState::ChangePasswordPageState(PanelApiService* panel, ChangePasswordHooks hooks, QObject* parent)
    : QObject(parent), panel_(panel), hooks_(std::move(hooks))
{
}

ChangePasswordPageState::~ChangePasswordPageState()
{
    dispose();
}

void ChangePasswordPageState::dispose()
{
    fields_.isPageAlive = false;
}

bool ChangePasswordPageState::mounted() const
{
    return fields_.isPageAlive && (!hooks_.isMounted || hooks_.isMounted());
}

void ChangePasswordPageState::update(const std::function<void(ChangePasswordFields&)>& change)
{
    if (!mounted())
        return;
    change(fields_);
    emit changed();
}

void ChangePasswordPageState::toggleObscure(int field)
{
    // Any value other than 0 and 1 selects the confirmation flag, so 7 acts like 2.
    update([field](ChangePasswordFields& f) {
        bool& flag = field == 0 ? f.obscureOldPassword : field == 1 ? f.obscureNewPassword : f.obscureConfirmPassword;
        flag = !flag;
    });
}

ChangePasswordErrors ChangePasswordPageState::validate() const
{
    const l10n::LocalizedMessages m;
    ChangePasswordErrors e;
    if (fields_.oldPassword.isEmpty())
        e.oldPassword = m.pleaseInputCurrentPassword();
    // Length is checked only for a non-empty password, so one message is given at a time: 5 UTF-16
    // units are too short, 6 pass. A character outside the basic plane counts as two units.
    if (fields_.newPassword.isEmpty())
        e.newPassword = m.pleaseInputNewPassword();
    else if (fields_.newPassword.size() < newPasswordMinLength)
        e.newPassword = m.passwordLengthCannotBeLessThan6();
    if (fields_.confirmPassword.isEmpty())
        e.confirmPassword = m.confirmNewPassword();
    else if (fields_.confirmPassword != fields_.newPassword)
        e.confirmPassword = m.inputNewPasswordAgainError();
    return e;
}

// Hooks are held by value in the coroutine frame, and panel must stay valid until the last await.
// A missing hook skips its step.
QCoro::Task<> endLocalSession(PanelApiService* panel, ChangePasswordHooks hooks)
{
    try {
        const std::vector<std::int64_t> ids = hooks.profileIds ? hooks.profileIds() : std::vector<std::int64_t>{};
        // The profile is deleted only when it is present. A std::exception from this step is
        // logged and does not stop the login from being cleared.
        if (std::find(ids.begin(), ids.end(), subscriptionProfileId) != ids.end() && hooks.deleteProfile) {
            auto deleting = hooks.deleteProfile(subscriptionProfileId);
            co_await deleting;
            base::appLog(QStringLiteral("已清除订阅配置文件"));
        }
    } catch (const std::exception& e) {
        base::appLog(QStringLiteral("清除订阅配置失败: ") + QString::fromUtf8(e.what()));
    }
    // Must finish before the tray and root route are refreshed, so that both see the signed-out
    // state. An exception here goes to the caller and skips them.
    auto clearing = panel->clearRememberedLogin();
    co_await clearing;
    if (hooks.updateTray)
        hooks.updateTray();
    if (hooks.openRoot)
        hooks.openRoot();
}

QCoro::Task<> ChangePasswordPageState::submitChangePassword()
{
    if (fields_.isSubmitting || !mounted())
        co_return;
    const ChangePasswordErrors errors = validate();
    update([&](ChangePasswordFields& f) { f.errors = errors; });
    if (errors.any())
        co_return;
    QPointer<ChangePasswordPageState> self(this);
    update([](ChangePasswordFields& f) { f.isSubmitting = true; });
    // Taken now: the clean-up runs on after the page went away.
    PanelApiService* panel = panel_;
    ChangePasswordHooks hooks = hooks_;
    // Asked anew at each use, since the page can close during either wait. After the first await,
    // members are reached only through this check.
    auto shown = [self] { return self && self->mounted(); };
    std::exception_ptr failure;
    try {
        auto changing = postChangePassword(*panel, fields_.oldPassword, fields_.newPassword);
        const bool accepted = co_await changing;
        if (accepted) {
            // Shown before the session ends, because openRoot may remove this page and shown()
            // would then be false.
            if (shown() && hooks.showSnackBar)
                hooks.showSnackBar(l10n::LocalizedMessages().changePasswordSuccess(), 4s);
            // Deliberately not tied to shown(): the accepted password ends the session even for a
            // closed page.
            auto ending = endLocalSession(panel, hooks);
            co_await ending;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && shown() && hooks.showSnackBar)
        hooks.showSnackBar(failureMessage(failure), 4s);
    if (shown())
        self->update([](ChangePasswordFields& f) { f.isSubmitting = false; });
}

}  // namespace corvanta::account
