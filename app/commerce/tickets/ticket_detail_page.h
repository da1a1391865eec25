#pragma once
// One support ticket as a conversation: a header card (subject, status,
// priority, time) and the messages as bubbles (the user's own on the
// right), a reply bar while the ticket is open, and a Close action. Reloads
// in the background every 5 s and scrolls to the newest message when one
// arrives. A page with its own title bar, or the body of a sheet.
//
//   auto r = co_await widgets::openAdaptivePage(this, [id](SheetType t) { return new TicketDetailPage(id, t); }, 450);
//   // r holds true when the ticket was closed here

#include <cstdint>
#include <functional>
#include <optional>

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "account/records/support_records.h"
#include "base/scheduler.h"
#include "commerce/tickets/ticket_list_state.h"
#include "widgets/sheet_props.h"

class QListView;
class QStackedWidget;

namespace corvanta::widgets {
class AnimationController;
class Button;
class IconButton;
class RefreshIndicator;
class TextField;
class TextLabel;
}  // namespace corvanta::widgets

namespace corvanta::commerce {

inline constexpr std::chrono::seconds ticketDetailRefreshPeriod{5};
inline constexpr int ticketLoadAttempts = 3;
inline constexpr std::chrono::seconds ticketLoadRetryDelay{1};
// The wait before the thread scrolls, and the scroll's length.
inline constexpr std::chrono::milliseconds threadScrollDelay{300};
inline constexpr std::chrono::milliseconds threadScrollDuration{300};

struct TicketDetailFields {
    std::optional<account::Ticket> ticket;
    bool isLoading = true;
    std::optional<QString> errorMessage;
    bool isSending = false;
    std::optional<base::TimePoint> lastTicketActionTime;
    bool isDisposed = false;
    std::size_t messageCount = 0;
};

class TicketDetailPageState : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TicketDetailPageState)

public:
    TicketDetailPageState(std::int64_t ticketId, TicketEnvironment environment, QObject* parent = nullptr);
    ~TicketDetailPageState() override;

    const TicketDetailFields& fields() const { return fields_; }
    std::int64_t ticketId() const { return ticketId_; }
    // Where snack bars open (the page) and the reply field's text.
    void setContext(QWidget* context) { context_ = context; }
    void setReplyField(widgets::TextField* field);

    // The first load (not awaited) and the 5-second timer.
    void start();
    // The page ends: nothing after this changes or shows anything.
    void dispose();

    QCoro::Task<> loadTicketDetail();
    QCoro::Task<> refreshTicketDetailSilently();
    void ticketDetailSilentTick();
    QCoro::Task<> sendTicketReply();
    QCoro::Task<> closeTicketFromDetail();
    bool isAutoRefreshRunning() const { return timer_.isActive(); }

signals:
    void changed();
    // The thread should move to its end (after the short wait).
    void scrollToEndRequested();
    // The ticket was closed here: the page leaves with true.
    void closedHere();

private:
    bool alive() const;
    void setStateIfAlive(const std::function<void(TicketDetailFields&)>& change);
    void snack(const QString& text, const QColor& color) const;

    std::int64_t ticketId_;
    TicketEnvironment env_;
    TicketDetailFields fields_;
    QPointer<QWidget> context_;
    QPointer<widgets::TextField> reply_;
    base::TimerHandle timer_;
    std::uint64_t fetchSerial_ = 0;
    std::uint64_t appliedSerial_ = 0;
};

// The thread: the header card, 16 pixels, then the messages (or "No ticket").
class TicketThreadModel : public QAbstractListModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TicketThreadModel)

public:
    enum class Kind { header, gap, empty, message };
    struct Item {
        Kind kind = Kind::gap;
        QString text;  // the message, or the subject
        QString time;
        bool isMe = false;
    };

    // The header's chips, the times and the empty line follow a language change.
    explicit TicketThreadModel(QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    void setTicket(const account::Ticket& ticket);
    const Item& item(int row) const { return items_[std::size_t(row)]; }
    const account::Ticket& ticket() const { return ticket_; }
    // The header's texts.
    QString statusText() const { return status_; }
    QString priorityText() const { return priority_; }

private:
    // The items and the header's texts of ticket_, in the current language.
    void fillTexts();

    account::Ticket ticket_;
    QString status_, priority_;
    std::vector<Item> items_;
};

class TicketBubbleDelegate : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TicketBubbleDelegate)

public:
    TicketBubbleDelegate(const TicketThreadModel* model, QListView* view, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The bubble of a message row, in the row's coordinates (tests).
    QRectF bubbleRect(const QRect& itemRect, int row) const;

private:
    int width() const;
    const TicketThreadModel* model_;
    QListView* view_;
};

class TicketDetailPage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TicketDetailPage)

public:
    enum class View { loading, error, thread };

    TicketDetailPage(std::int64_t ticketId, widgets::SheetType sheetType,
                     TicketEnvironment environment = TicketEnvironment::standard(), QWidget* parent = nullptr);
    ~TicketDetailPage() override;

    TicketDetailPageState* state() const { return state_; }
    widgets::SheetType sheetType() const { return sheetType_; }
    View view() const { return view_; }
    widgets::SheetProps* frame() const { return frame_; }
    QListView* threadView() const { return thread_; }
    TicketThreadModel* threadModel() const { return model_; }
    TicketBubbleDelegate* delegate() const { return delegate_; }
    widgets::IconButton* closeAction() const { return closeAction_; }
    widgets::IconButton* refreshAction() const { return refreshAction_; }
    widgets::Button* retryButton() const { return retry_; }
    QWidget* replyBar() const { return replyBar_; }
    widgets::TextField* replyField() const { return replyField_; }
    widgets::Button* sendButton() const { return send_; }
    widgets::RefreshIndicator* pullRefresh() const { return pull_; }
    QString errorText() const;
    // Scrolls requested so far (tests).
    int scrollRequests() const { return scrollRequests_; }

    // After 300 ms: a 300 ms ease-out scroll to the thread's end.
    void scrollThreadToEnd();

private:
    // The frame's close and refresh actions.
    void buildActions();
    // The body's thread page: the thread under its pull over the reply bar.
    void addThreadPage();
    QWidget* buildThread();
    QWidget* buildReplyBar();
    // The eased scroll to the thread's end.
    void setUpThreadScroll();
    void connectState();
    void sync();

    TicketDetailPageState* state_;
    widgets::SheetType sheetType_;
    View view_ = View::loading;
    widgets::SheetProps* frame_ = nullptr;
    widgets::IconButton* closeAction_ = nullptr;
    widgets::IconButton* refreshAction_ = nullptr;
    QStackedWidget* body_ = nullptr;
    widgets::TextLabel* error_ = nullptr;
    widgets::Button* retry_ = nullptr;
    QListView* thread_ = nullptr;
    TicketThreadModel* model_ = nullptr;
    TicketBubbleDelegate* delegate_ = nullptr;
    widgets::RefreshIndicator* pull_ = nullptr;
    QWidget* replyBar_ = nullptr;
    widgets::TextField* replyField_ = nullptr;
    widgets::Button* send_ = nullptr;
    widgets::AnimationController* scroll_ = nullptr;
    base::TimerHandle scrollDelay_;
    int scrollFrom_ = 0;
    int scrollRequests_ = 0;
    std::uint64_t shownVersion_ = 0;
};

}  // namespace corvanta::commerce
