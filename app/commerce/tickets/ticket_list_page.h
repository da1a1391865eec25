#pragma once
// "My tickets": the account's tickets as painted cards in a list view (a
// level-coloured strip, the subject with its new-reply dot, the close
// button or the status chip, the last message), the create button floating
// at the bottom and the refresh action. The account centre opens it with
// openTicketListPage; each change of its state updates the view.
//
//   base::detach(openTicketListPage(this), "tickets");   // a page or a side sheet of 450

#include <vector>

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "commerce/tickets/ticket_list_state.h"
#include "widgets/icon_button.h"

class QListView;
class QStackedWidget;

namespace corvanta::widgets {
class Button;
class PageScaffold;
class RefreshIndicator;
class TextLabel;
}  // namespace corvanta::widgets

namespace corvanta::commerce {

// The width of the side sheet the page opens in.
inline constexpr int ticketListPageWidth = 450;

// Opens the ticket list from context: a page in the mobile view, else a side
// sheet of at most 450 wide. Completes when it closes.
QCoro::Task<> openTicketListPage(QWidget* context, TicketEnvironment environment = TicketEnvironment::standard());

// One card's texts, formatted once per load.
struct TicketRow {
    account::Ticket ticket;
    QString priority;  // "Priority:High"
    QString status;
    QString time;
    QString preview;  // the last message, empty for none
    bool hasNewReply = false;
    bool closing = false;
};

class TicketListModel : public QAbstractListModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TicketListModel)

public:
    // The rows' priority, status and time follow a language change.
    explicit TicketListModel(QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void setTickets(const std::vector<account::Ticket>& tickets, const TicketListFields& fields);
    // The dots and closing marks, repainting the rows that changed.
    void syncMarks(const TicketListFields& fields);
    const TicketRow& row(int i) const { return rows_[std::size_t(i)]; }
    const std::vector<TicketRow>& rows() const { return rows_; }

private:
    std::vector<TicketRow> rows_;
};

// Paints TicketRow cards and hit-tests their close button.
class TicketCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TicketCardDelegate)

public:
    struct Geometry {
        QRectF card, strip, subject, dot, closeButton, chip, preview;
    };

    TicketCardDelegate(const TicketListModel* model, QObject* parent = nullptr);
    // The view whose theme (and text scale) the cards are measured in.
    void setView(QWidget* view) { view_ = view; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    Geometry geometry(const QRect& itemRect, int row) const;

signals:
    void openRequested(int row);
    void closeRequested(int row);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    const TicketListModel* model_;
    QPointer<QWidget> view_;
};

// The extended floating button, drawn at 95 %; its busy form shows a small
// white indicator in place of the icon and takes no press.
class TicketCreateButton : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TicketCreateButton)

public:
    explicit TicketCreateButton(QWidget* parent = nullptr);
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }
    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool busy_ = false;
};

class TicketListPage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TicketListPage)

public:
    enum class View { loading, error, empty, list };

    // Starts the state: the full load.
    explicit TicketListPage(TicketEnvironment environment = TicketEnvironment::standard(), QWidget* parent = nullptr,
                            bool followApplication = true);
    ~TicketListPage() override;

    TicketListPageState* state() const { return state_; }
    View view() const { return view_; }
    TicketListModel* model() const { return model_; }
    QListView* listView() const { return list_; }
    TicketCardDelegate* delegate() const { return delegate_; }
    widgets::IconButton* refreshButton() const { return refresh_; }
    widgets::Button* retryButton() const { return retry_; }
    TicketCreateButton* createButton() const { return create_; }
    widgets::RefreshIndicator* pullRefresh() const { return pull_; }
    QString errorText() const;
    // Where row's close button is, in the list's viewport.
    QRect closeButtonRect(int row) const;
    QRect cardRect(int row) const;

private:
    // The body's pages after loading and error: the empty text, and the
    // ticket list under its pull.
    QWidget* buildEmptyView();
    QWidget* buildTicketList();
    // The title bar with its refresh action, the body and the create button.
    void buildScaffold();
    void connectState();
    void sync();

    TicketListPageState* state_;
    View view_ = View::loading;
    widgets::PageScaffold* scaffold_ = nullptr;
    QPointer<widgets::IconButton> refresh_;
    QStackedWidget* body_ = nullptr;
    widgets::TextLabel* error_ = nullptr;
    widgets::Button* retry_ = nullptr;
    TicketListModel* model_ = nullptr;
    TicketCardDelegate* delegate_ = nullptr;
    QListView* list_ = nullptr;
    widgets::RefreshIndicator* pull_ = nullptr;
    TicketCreateButton* create_ = nullptr;
};

}  // namespace corvanta::commerce
