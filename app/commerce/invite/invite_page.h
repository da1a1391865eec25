#pragma once
// The invitation page: the account's balances with the transfer and
// withdraw buttons, the invitation statistics, and a card with two tabs, the
// codes (create, copy, QR) and the commission records. The account centre
// opens it with openInvitePage; each change of its state updates the view.
//
//   base::detach(openInvitePage(this), "invite page");   // a page or a side sheet of 450

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "commerce/invite/invite_page_state.h"
#include "widgets/sheet_props.h"

class QHBoxLayout;
class QStackedWidget;
class QVBoxLayout;

namespace corvanta::widgets {
class Button;
class IconButton;
class RefreshIndicator;
class TabBar;
}  // namespace corvanta::widgets

namespace corvanta::commerce {

class CommissionRecordList;
class InviteText;

// The width of the side sheet the page opens in.
inline constexpr int invitePageWidth = 450;
// The fixed height of the tab views.
inline constexpr int inviteTabHeight = 380;

// Opens the invitation page from context: a page in the mobile view, else a
// side sheet of at most 450 wide. Completes when it closes.
QCoro::Task<> openInvitePage(QWidget* context, InvitePageEnvironment environment = InvitePageEnvironment::standard());

class InvitePage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InvitePage)

public:
    enum class View { loading, error, empty, content };
    enum class RecordsView { loading, error, empty, list };

    // Starts the state: the invitation data.
    InvitePage(widgets::SheetType type, InvitePageEnvironment environment, QWidget* parent = nullptr);
    ~InvitePage() override;

    InvitePageState* state() const { return state_; }
    View view() const { return view_; }
    RecordsView recordsView() const { return recordsView_; }

    widgets::IconButton* refreshButton() const { return refresh_; }
    widgets::Button* retryButton() const { return retry_; }
    widgets::RefreshIndicator* bodyRefresh() const { return bodyRefresh_; }
    widgets::RefreshIndicator* codesRefresh() const { return codesRefresh_; }
    widgets::RefreshIndicator* recordsRefresh() const { return recordsRefresh_; }
    widgets::TabBar* tabBar() const { return tabs_; }
    widgets::Button* transferButton() const { return transfer_; }
    widgets::Button* withdrawButton() const { return withdraw_; }
    // Null while the create button is not shown.
    widgets::Button* createButton() const;
    widgets::Button* recordsRetryButton() const { return recordsRetry_; }
    CommissionRecordList* recordList() const { return records_; }
    // The shown texts of the account and statistics cards (tests).
    QString balanceText() const;
    QString commissionBalanceText() const;
    // Invite count, commission rate, total commission, pending commission.
    QStringList statTexts() const;
    QString errorText() const;
    // One card per code, in order.
    std::vector<QWidget*> codeCards() const;

private:
    QWidget* buildContent();
    QWidget* buildAccountCard();
    QWidget* buildStatisticsCard();
    QWidget* buildTabCard();
    QWidget* buildCodesTab();
    QWidget* buildRecordsTab();
    void refresh();
    void refreshCodes();
    void refreshRecords();

    InvitePageState* state_;
    View view_ = View::loading;
    RecordsView recordsView_ = RecordsView::loading;
    widgets::IconButton* refresh_ = nullptr;
    QStackedWidget* body_ = nullptr;
    InviteText* error_ = nullptr;
    widgets::Button* retry_ = nullptr;
    widgets::RefreshIndicator* bodyRefresh_ = nullptr;
    QWidget* accountCard_ = nullptr;
    InviteText* balance_ = nullptr;
    InviteText* commissionBalance_ = nullptr;
    widgets::Button* transfer_ = nullptr;
    widgets::Button* withdraw_ = nullptr;
    std::vector<InviteText*> stats_;
    widgets::TabBar* tabs_ = nullptr;
    QStackedWidget* tabViews_ = nullptr;
    InviteText* codesTitle_ = nullptr;
    QHBoxLayout* codesHeaderRow_ = nullptr;
    widgets::Button* create_ = nullptr;
    QStackedWidget* codesBody_ = nullptr;
    QWidget* codesList_ = nullptr;
    QVBoxLayout* codesLayout_ = nullptr;
    widgets::RefreshIndicator* codesRefresh_ = nullptr;
    std::vector<QWidget*> codeCards_;
    std::vector<account::InviteCode> shownCodes_;
    QStackedWidget* recordsBody_ = nullptr;
    InviteText* recordsError_ = nullptr;
    widgets::Button* recordsRetry_ = nullptr;
    InviteText* recordsTitle_ = nullptr;
    CommissionRecordList* records_ = nullptr;
    widgets::RefreshIndicator* recordsRefresh_ = nullptr;
};

}  // namespace corvanta::commerce
