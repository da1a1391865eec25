#pragma once
// The invitation page without its layout: the codes with their statistics,
// the account's balances and the commission records, their loads, the
// creation of a code, the transfer and withdrawal flows and the sharing
// actions of a code. Every step after a wait first checks that the state
// (and so its page) still exists; of two loads of one kind the newest wins.
//
//   auto* state = new InvitePageState(InvitePageEnvironment::standard(), page);
//   state->setContext(page);          // dialogs and snack bars open here
//   state->start();                   // codes, then the user
//   state->onInviteTabChanged(1);     // the records, until one load succeeded

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QString>
#include <qcoro/qcorotask.h>

#include "account/records/account_records.h"
#include "account/records/support_records.h"
#include "base/scheduler.h"
#include "widgets/value_notifier.h"



namespace corvanta::account {
class PanelApiService;
}

namespace corvanta::commerce {

class InviteQrDialog;
class TransferDialog;
class WithdrawDialog;

// Between two accepted creations of a code.
inline constexpr std::chrono::seconds createCodeInterval{3};
// Between two accepted starts of a withdrawal, or of a transfer.
inline constexpr std::chrono::seconds moneyFlowInterval{2};
// The floating "too frequent" message of the money flows.
inline constexpr std::chrono::seconds tooFrequentDuration{1};
// Before the QR box is captured.
inline constexpr std::chrono::milliseconds captureDelay{100};
// Below this many codes the page offers to create one.
inline constexpr std::size_t maxInviteCodes = 10;

struct InvitePageEnvironment {
    account::PanelApiService* panel = nullptr;

    static InvitePageEnvironment standard();
};

struct InvitePageFields {
    int tabIndex = 0;  // 0 codes, 1 commission records
    bool isLoadingInvite = true;
    std::optional<QString> inviteError;
    std::optional<account::InviteCodeResponse> inviteData;
    std::optional<account::UserInfo> userInfo;
    std::optional<base::TimePoint> lastCreateCodeTap;
    bool isLoadingCommission = true;  // also before the first load
    std::optional<QString> commissionError;
    std::optional<account::CommissionRecordsResponse> commissionData;
    std::optional<base::TimePoint> lastWithdrawTap;
    std::optional<base::TimePoint> lastTransferTap;
};

// True while an action started at last refuses another at now: less than
// interval between them. A last start in the future (the clock was set
// back) refuses nothing.
bool throttleRefuses(const std::optional<base::TimePoint>& last, base::TimePoint now, std::chrono::milliseconds interval);

// stat entry index, 0 when the panel sent fewer or one below zero.
std::int64_t statAt(const account::InviteCodeResponse& data, std::size_t index);

class InvitePageState : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InvitePageState)

public:
    explicit InvitePageState(InvitePageEnvironment environment, QObject* parent = nullptr);
    ~InvitePageState() override;

    const InvitePageFields& fields() const { return fields_; }
    widgets::ValueNotifier<bool>& transferBusy() { return transferBusy_; }
    widgets::ValueNotifier<bool>& withdrawBusy() { return withdrawBusy_; }
    // Where dialogs and snack bars open (the page).
    void setContext(QWidget* context) { context_ = context; }
    QWidget* context() const { return context_; }

    // Page start: the invitation data; the records wait for their tab.
    void start();
    void onInviteTabChanged(int index);

    QCoro::Task<> loadInviteData();
    QCoro::Task<> loadCommissionRecords();
    QCoro::Task<> addInviteCode();

    // The app bar's refresh: enabled while neither part loads; starts both.
    bool canRefresh() const { return !fields_.isLoadingInvite && !fields_.isLoadingCommission; }
    void refreshAll();
    // The body's pull: the invitation data, then the records.
    QCoro::Task<> refreshBody();

    // The commission balance, 0 without a user.
    std::int64_t commissionBalance() const { return fields_.userInfo ? fields_.userInfo->commissionBalance : 0; }
    // Both money buttons: a user with a commission balance.
    bool moneyActionsAvailable() const { return fields_.userInfo && fields_.userInfo->commissionBalance != 0; }

    QCoro::Task<> openWithdrawDialog();
    QCoro::Task<> showWithdrawDialog();
    QCoro::Task<> submitWithdraw(QPointer<WithdrawDialog> dialog);
    QCoro::Task<> openTransferDialog();
    QCoro::Task<> showTransferDialog();
    QCoro::Task<> submitTransfer(QPointer<TransferDialog> dialog);

    QCoro::Task<> copyInviteLink(QString code);
    // Not awaited by the page: the dialog runs on its own.
    void showInviteQrDialog(const QString& code);
    QCoro::Task<> saveInviteQrImage(QPointer<InviteQrDialog> dialog);

signals:
    // Any field changed: the page shows it.
    void changed();

private:
    void update(const std::function<void(InvitePageFields&)>& change);
    void snack(const QString& text) const;
    // The load shared by the codes and the records: counter numbered, the
    // loading flag on and the error cleared, fetch; then, unless the state
    // is gone or a newer load (or a creation) started since, the failure's
    // text in error, or the answer put in by store, and the flag off.
    template <class Answer>
    QCoro::Task<> runLoad(std::uint64_t InvitePageState::*counter, bool InvitePageFields::*loading,
                          std::optional<QString> InvitePageFields::*error, std::function<QCoro::Task<Answer>()> fetch,
                          std::function<void(InvitePageFields&, Answer&)> store);
    // The throttled start shared by the two money flows.
    QCoro::Task<> startMoneyFlow(std::optional<base::TimePoint> InvitePageFields::*lastTap,
                                 widgets::ValueNotifier<bool>& busy, std::function<QCoro::Task<>()> flow);

    InvitePageEnvironment env_;
    InvitePageFields fields_;
    QPointer<QWidget> context_;
    widgets::ValueNotifier<bool> transferBusy_{false};
    widgets::ValueNotifier<bool> withdrawBusy_{false};
    std::uint64_t inviteLoad_ = 0;
    std::uint64_t commissionLoad_ = 0;
};

}  // namespace corvanta::commerce
