/*
 * Carries out the invitation page's loads and actions and keeps their outcome in one
 * InvitePageFields value. Each change to that value goes through update, which then emits changed,
 * so a view only has to listen and read fields. Loads run through runLoad, where a counter per
 * kind decides whose answer counts; creating a code takes a number from the invitation counter
 * too. Money actions pass startMoneyFlow, which awaits the dialog flow, while the submit
 * coroutines work on the open dialog and reload the invitation data once the panel accepts.
 * Dialogs and messages need setContext to have been called first.
 */
#include "commerce/invite/invite_page_state.h"

#include <QBuffer>

#include "account/account_endpoints.h"
#include "account/commerce_endpoints.h"
#include "account/panel_api_service.h"
#include "account/panel_host_resolver.h"
#include "account/records/client_config.h"
#include "base/coro.h"
#include "commerce/failure_text.h"
#include "commerce/invite/invite_amount.h"
#include "commerce/invite/invite_dialogs.h"
#include "commerce/invite/invite_link.h"
#include "commerce/page_look.h"
#include "l10n/localized_messages.h"
#include "platform/clipboard.h"
#include "shell/file_operations.h"
#include "shell/text_error.h"
#include "widgets/bottom_sheet.h"
#include "widgets/dialog_route.h"
#include "widgets/theme.h"

namespace corvanta::commerce {
namespace {

// The fields of a load's failure text: the user text the panel call raised.
QString loadFailure(std::exception_ptr error)
{
    return failureText(error);
}

// The text form of a withdrawal method: texts as they are, other values as JSON.
QString methodText(const base::Json& method)
{
    // dump() would put a string in JSON quotes, so the text Bank is taken directly, while a number
    // such as 5 becomes the text 5 through dump().
    if (method.is_string())
        return QString::fromStdString(method.get<std::string>());
    return QString::fromStdString(method.dump());
}

// prefix, separator and the failure text; a text that already begins with
// the prefix (the panel calls put their own fallback in front) is shown as it
// is, so the prefix never doubles.
QString withPrefix(const QString& prefix, const QString& separator, const QString& text)
{
    // With prefix "Failed" and separator ": ", the text "timeout" becomes "Failed: timeout", and
    // "Failed: timeout" is returned unchanged.
    if (text.startsWith(prefix))
        return text;
    return prefix + separator + text;
}

}  // namespace

// The environment keeps a plain pointer and owns nothing, so the service has to outlive every
// state built on it.
InvitePageEnvironment InvitePageEnvironment::standard()
{
    return {&account::initPanelApiService()};
}

bool throttleRefuses(const std::optional<base::TimePoint>& last, base::TimePoint now, std::chrono::milliseconds interval)
{
    // The empty check comes first, so last is read only when it holds a value. With a last start
    // at 10.0 s and an interval of 3 s, 12.9 s is refused and 13.0 s is let through; a now of 9 s
    // is let through as well.
    return last && now >= *last && now - *last < interval;
}

// For stat {5, -2}, index 0 gives 5, index 1 gives 0 because the figure is negative, and index 2
// gives 0 because the bounds test stops the read.
std::int64_t statAt(const account::InviteCodeResponse& data, std::size_t index)
{
    // Counts, amounts and the rate: a figure below zero is none.
    return index < data.stat.size() && data.stat[index] > 0 ? data.stat[index] : 0;
}

InvitePageState::InvitePageState(InvitePageEnvironment environment, QObject* parent)
    : QObject(parent), env_(environment)
{
}

InvitePageState::~InvitePageState() = default;

// The signal follows the complete change, so a directly connected slot sees all of it. Fields that
// belong together, such as an error and its loading flag, must be set in one call, or the page
// would be shown a state between the two.
void InvitePageState::update(const std::function<void(InvitePageFields&)>& change)
{
    change(fields_);
    emit changed();
}

void InvitePageState::snack(const QString& text) const
{
    // context_ is a QPointer and turns null when its widget is destroyed, so a message that comes
    // after that is dropped.
    if (context_)
        widgets::showSnackBar(context_, text, snackDuration, widgets::SnackBarOptions{.floating = false});
}

void InvitePageState::start()
{
    base::detach(loadInviteData(), "invite data");
}

void InvitePageState::onInviteTabChanged(int index)
{
    if (index == fields_.tabIndex)
        return;
    update([index](InvitePageFields& f) { f.tabIndex = index; });
    // A failed first load leaves commissionData empty, so the next switch to this tab tries again;
    // once a load has stored records, switching no longer fetches. Leaving and returning during a
    // load starts a second one, and the counter in runLoad drops the first answer.
    if (index == 1 && !fields_.commissionData)
        base::detach(loadCommissionRecords(), "commission records");
}

// The member pointers choose which counter, flag and error this load works on, which keeps the
// codes and the records independent. A failure does not run store, so data from an earlier load
// stays in the fields beside the new error. Failures end up in the error field and are not
// rethrown, so callers can carry on after awaiting.
template <class Answer>
QCoro::Task<> InvitePageState::runLoad(std::uint64_t InvitePageState::*counter, bool InvitePageFields::*loading,
                                       std::optional<QString> InvitePageFields::*error,
                                       std::function<QCoro::Task<Answer>()> fetch,
                                       std::function<void(InvitePageFields&, Answer&)> store)
{
    QPointer<InvitePageState> self(this);
    // The number is taken before the first wait. If load 4 is still running when a refresh takes
    // 5, load 4 finds 4 != 5 on resuming and leaves the fields, including the loading flag, to
    // load 5.
    const std::uint64_t load = ++(this->*counter);
    update([loading, error](InvitePageFields& f) {
        f.*loading = true;
        (f.*error).reset();
    });
    Answer answer{};
    std::exception_ptr failure;
    try {
        // fetch is a coroutine lambda whose captures live in the function object, not in its own
        // frame. Holding it as a by-value parameter keeps them alive until the await below ends.
        auto task = fetch();
        answer = co_await task;
    } catch (...) {
        // The exception is only kept here, so that the check for a vanished state or a newer load
        // covers failures as well as answers.
        failure = std::current_exception();
    }
    // Gone, or a newer load (or a creation) started since: its answer counts.
    if (!self || load != this->*counter)
        co_return;
    if (failure) {
        const QString text = loadFailure(failure);
        update([&text, loading, error](InvitePageFields& f) {
            f.*error = text;
            f.*loading = false;
        });
        co_return;
    }
    update([&](InvitePageFields& f) {
        store(f, answer);
        f.*loading = false;
    });
}

// The two requests run in sequence and count as one answer: if the user request throws, the codes
// already fetched are not stored either.
QCoro::Task<> InvitePageState::loadInviteData()
{
    QPointer<InvitePageState> self(this);
    using Answer = std::pair<std::optional<account::InviteCodeResponse>, std::optional<account::UserInfo>>;
    auto load = runLoad<Answer>(
        &InvitePageState::inviteLoad_, &InvitePageFields::isLoadingInvite, &InvitePageFields::inviteError,
        [this, self]() -> QCoro::Task<Answer> {
            Answer answer;
            auto codesTask = account::fetchInviteCodes(*env_.panel);
            answer.first = co_await codesTask;
            // The second request reads env_ through this, so the state must be checked after the
            // first wait. The partial answer returned here is discarded, because runLoad makes the
            // same check.
            if (!self)
                co_return answer;
            auto userTask = account::fetchUserInfo(*env_.panel);
            const account::UserInfoResponse info = co_await userTask;
            answer.second = info.data;
            co_return answer;
        },
        [](InvitePageFields& f, Answer& answer) {
            f.inviteData = std::move(answer.first);
            f.userInfo = std::move(answer.second);
        });
    co_await load;
}

QCoro::Task<> InvitePageState::loadCommissionRecords()
{
    using Answer = std::optional<account::CommissionRecordsResponse>;
    auto load = runLoad<Answer>(
        &InvitePageState::commissionLoad_, &InvitePageFields::isLoadingCommission, &InvitePageFields::commissionError,
        [this]() -> QCoro::Task<Answer> {
            // env_ is read before the wait and nothing of the state is touched after it, so this
            // fetch needs no guard of its own.
            auto task = account::fetchCommissionRecords(*env_.panel);
            co_return co_await task;
        },
        [](InvitePageFields& f, Answer& records) { f.commissionData = std::move(records); });
    co_await load;
}

QCoro::Task<> InvitePageState::addInviteCode()
{
    const l10n::LocalizedMessages m;
    const base::TimePoint now = base::scheduler().now();
    if (throttleRefuses(fields_.lastCreateCodeTap, now, createCodeInterval)) {
        snack(m.createInviteCodeBusy());
        co_return;
    }
    QPointer<InvitePageState> self(this);
    // A load running now predates the new code: its answer is dropped.
    const std::uint64_t load = ++inviteLoad_;
    // The tap time is stored when the request starts, so a creation that fails also holds off the
    // next one for createCodeInterval. The loading flag makes canRefresh false meanwhile.
    update([now](InvitePageFields& f) {
        f.lastCreateCodeTap = now;
        f.isLoadingInvite = true;
        f.inviteError.reset();
    });
    std::exception_ptr failure;
    try {
        auto task = account::requestInviteCodeCreation(*env_.panel);
        co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        const QString text = failureText(failure);
        // The load overtaken by the increment above returns without clearing the flag, so this
        // path has to clear it. If a newer load has started since, flag and error belong to that
        // one and only the message is shown.
        if (load == inviteLoad_) {
            update([&text](InvitePageFields& f) {
                f.inviteError = text;
                f.isLoadingInvite = false;
            });
        }
        snack(withPrefix(m.createInviteCodeFailed(), QStringLiteral(": "), text));
        co_return;
    }
    auto reload = loadInviteData();
    co_await reload;
    // The message reports the creation, not the reload: a failed reload does not throw but leaves
    // its text in inviteError, and success is still announced.
    if (self)
        snack(m.createInviteCodeSuccess());
}

void InvitePageState::refreshAll()
{
    // Both loading flags start as true, so this does nothing until the codes and the records have
    // each finished a load.
    if (!canRefresh())
        return;
    base::detach(loadInviteData(), "invite data");
    base::detach(loadCommissionRecords(), "commission records");
}

// Unlike refreshAll, this runs the loads one after the other, completes after both, and does not
// ask canRefresh. The records are fetched even when the invitation load failed.
QCoro::Task<> InvitePageState::refreshBody()
{
    QPointer<InvitePageState> self(this);
    auto invite = loadInviteData();
    co_await invite;
    if (!self)
        co_return;
    auto records = loadCommissionRecords();
    co_await records;
}

// ---- the money flows ----

QCoro::Task<> InvitePageState::startMoneyFlow(std::optional<base::TimePoint> InvitePageFields::*lastTap,
                                              widgets::ValueNotifier<bool>& busy, std::function<QCoro::Task<>()> flow)
{
    const base::TimePoint now = base::scheduler().now();
    if (throttleRefuses(fields_.*lastTap, now, moneyFlowInterval)) {
        if (context_)
            widgets::showSnackBar(context_, l10n::LocalizedMessages().operationTooFrequent(), tooFrequentDuration,
                                  widgets::SnackBarOptions{.floating = true});
        co_return;
    }
    // The throttle only covers the first two seconds, while busy covers the whole flow. With a
    // flow started at 0 s and still running, a tap at 1 s gets the message and a tap at 5 s ends
    // here silently, without moving the stored tap time.
    if (busy.value())
        co_return;
    QPointer<InvitePageState> self(this);
    update([lastTap, now](InvitePageFields& f) { f.*lastTap = now; });
    busy.set(true);
    try {
        auto task = flow();
        co_await task;
    } catch (...) {
        // Failures the dialog did not handle are not shown.
    }
    // busy refers to a member of this state, so it may be touched only if the state outlived the
    // flow. The catch above lets this line run after a failure too; otherwise the action would
    // stay blocked.
    if (self)
        busy.set(false);
}

QCoro::Task<> InvitePageState::openWithdrawDialog()
{
    auto task = startMoneyFlow(&InvitePageFields::lastWithdrawTap, withdrawBusy_, [this] { return showWithdrawDialog(); });
    co_await task;
}

QCoro::Task<> InvitePageState::openTransferDialog()
{
    auto task = startMoneyFlow(&InvitePageFields::lastTransferTap, transferBusy_, [this] { return showTransferDialog(); });
    co_await task;
}

QCoro::Task<> InvitePageState::showWithdrawDialog()
{
    const l10n::LocalizedMessages m;
    QPointer<InvitePageState> self(this);
    QStringList methods;
    std::exception_ptr failure;
    try {
        auto task = account::fetchWithdrawConfig(*env_.panel);
        const base::Json config = co_await task;
        if (!self)
            co_return;
        const auto found = config.is_object() ? config.find("withdraw_methods") : config.end();
        // Thrown inside the try, so an answer of the wrong shape is reported in the same way as a
        // failed request. An empty list is valid here and leads to the message about disabled
        // withdrawals below.
        if (!config.is_object() || found == config.end() || !found->is_array())
            throw shell::TextError(QStringLiteral("withdraw_methods is not a list"));
        for (const base::Json& method : *found)
            methods << methodText(method);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        snack(withPrefix(m.getWithdrawConfigFailed(), QStringLiteral(":"), failureText(failure)));
        co_return;
    }
    if (methods.isEmpty()) {
        snack(m.disableWithdraw());
        co_return;
    }
    // Read after the wait, so that a load which finished during the request is taken into account.
    const std::int64_t balance = commissionBalance();
    auto dialog = widgets::showAnimatedDialog<bool>(context_, [methods, balance, this] {
        return new WithdrawDialog(methods, balance, this);
    });
    co_await dialog;
}

QCoro::Task<> InvitePageState::submitWithdraw(QPointer<WithdrawDialog> dialog)
{
    // A second submit while the first is under way ends here, so one dialog does not send two
    // requests at once.
    if (!dialog || dialog->isSubmitting())
        co_return;
    const l10n::LocalizedMessages m;
    // Surrounding spaces are neither sent nor counted: "  ab " is submitted as "ab", and a text of
    // spaces alone is treated as missing.
    const QString withdrawAccount = dialog->account().trimmed();
    if (withdrawAccount.isEmpty()) {
        dialog->setAccountError(m.pleaseInputCollectionAccount());
        co_return;
    }
    dialog->setSubmitting(true);
    dialog->setAccountError(std::nullopt);
    QPointer<InvitePageState> self(this);
    std::optional<bool> accepted;
    std::exception_ptr failure;
    try {
        auto task = account::withdrawCommission(*env_.panel, withdrawAccount, dialog->selectedMethod());
        accepted = co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    // A dialog closed meanwhile drops the answer.
    if (!self || !isDialogOpen(dialog))
        co_return;
    // Only an explicit true counts as accepted. Both false and the unset value left by an
    // exception fall through to the end, where the dialog stays open and can be submitted again.
    if (accepted == true) {
        closeDialog(dialog);
        snack(m.withdrawSubmit());
        base::detach(loadInviteData(), "invite data");
        co_return;
    }
    dialog->setSubmitting(false);
    // A refusal without an exception has no further text, so the bare failure message is shown.
    snack(failure ? withPrefix(m.withdrawFailed(), QStringLiteral(":"), failureText(failure)) : m.withdrawFailed());
}

QCoro::Task<> InvitePageState::showTransferDialog()
{
    const std::int64_t balance = commissionBalance();
    auto dialog = widgets::showAnimatedDialog<bool>(context_, [balance, this] { return new TransferDialog(balance, this); });
    co_await dialog;
}

QCoro::Task<> InvitePageState::submitTransfer(QPointer<TransferDialog> dialog)
{
    if (!dialog || dialog->isSubmitting())
        co_return;
    const l10n::LocalizedMessages m;
    // The balance is read anew here, not taken from the value the dialog was opened with, so a
    // reload in between changes the limit. Both refusals below return before setSubmitting, which
    // leaves the dialog editable.
    const TransferAmount amount = checkTransferAmount(dialog->amountText(), commissionBalance());
    if (amount.check == AmountCheck::pleaseInputAmount) {
        snack(m.pleaseInputAmount());
        co_return;
    }
    if (amount.check == AmountCheck::moreThanBalance) {
        snack(m.amountMoreThanBalance());
        co_return;
    }
    dialog->setSubmitting(true);
    QPointer<InvitePageState> self(this);
    std::optional<bool> accepted;
    std::exception_ptr failure;
    try {
        auto task = account::transferCommission(*env_.panel, amount.cents);
        accepted = co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    // The dialog is checked along with the state, because either can be gone after the wait, and
    // the lines below use both.
    if (!self || !isDialogOpen(dialog))
        co_return;
    if (accepted == true) {
        closeDialog(dialog);
        snack(m.transferSuccess());
        base::detach(loadInviteData(), "invite data");
        co_return;
    }
    dialog->setSubmitting(false);
    snack(failure ? withPrefix(m.transferFailed(), QStringLiteral(": "), failureText(failure)) : m.transferFailed());
}

// ---- sharing ----

QCoro::Task<> InvitePageState::copyInviteLink(QString code)
{
    const l10n::LocalizedMessages m;
    QPointer<InvitePageState> self(this);
    std::exception_ptr failure;
    try {
        // The shared pointer keeps this configuration alive while it is read, even if the current
        // one is replaced.
        const std::shared_ptr<const account::ClientConfig> config = account::currentClientConfig();
        if (!config)
            throw shell::TextError(m.cannotGetConfigError());
        const QString inviteLink = config->inviteLink.value_or(QString());
        // A missing invite link and an empty one are treated alike: the bare code is copied.
        const QString text = inviteLink.isEmpty() ? code : buildInviteLink(code, inviteLink, std::nullopt);
        auto task = platform::clipboard().setClipboardText(text);
        co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    snack(failure ? withPrefix(m.copyInviteCodeFailed(), QStringLiteral(": "), failureText(failure))
                  : m.copyInviteCodeSuccess());
}

void InvitePageState::showInviteQrDialog(const QString& code)
{
    if (!context_)
        return;
    const QString link = buildInviteLink(code);
    // The theme is read once, when the dialog is opened, and handed over as a plain value.
    const bool dark = widgets::Theme::of(context_).dark();
    base::detach(widgets::showAnimatedDialog<bool>(context_, [code, link, dark, this] {
                     return new InviteQrDialog(code, link, dark, this);
                 }),
                 "invite QR dialog");
}

QCoro::Task<> InvitePageState::saveInviteQrImage(QPointer<InviteQrDialog> dialog)
{
    const l10n::LocalizedMessages m;
    QPointer<InvitePageState> self(this);
    auto wait = base::sleepFor(captureDelay);
    co_await wait;
    // Events are handled during the delay, so the dialog may have been closed before its box can
    // be captured.
    if (!self || !isDialogOpen(dialog))
        co_return;
    std::optional<QString> written;
    std::exception_ptr failure;
    try {
        const QImage image = dialog->box()->capture();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // Without PNG bytes there is nothing to offer for saving; the coroutine ends with the
        // dialog still open and no message.
        if (image.isNull() || !image.save(&buffer, "PNG") || png.isEmpty())
            co_return;
        auto task = shell::saveBytesAs(inviteImageFileName(dialog->code()), png);
        written = co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !isDialogOpen(dialog))
        co_return;
    // From here the dialog closes whatever the outcome. An exception adds its text to the message;
    // otherwise a value in written means success and an empty one shows the failure wording.
    closeDialog(dialog);
    if (failure)
        snack(m.save() + QStringLiteral("失败: ") + failureText(failure));
    else
        snack(m.save() + (written ? QStringLiteral("成功") : QStringLiteral("失败")));
}

}  // namespace corvanta::commerce
