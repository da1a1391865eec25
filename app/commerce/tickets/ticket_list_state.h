#pragma once
// The ticket list without its layout: the tickets with their loads (a full
// load at start, refresh-mode loads, a silent refresh every 15 s in the
// foreground), the new-reply marks, and the create and close flows with
// their shared 2-second throttle. Every step after a wait first checks that
// the state (and so its page) still exists; the newest answer wins.
//
//   auto* state = new TicketListPageState(TicketEnvironment::standard(), page);
//   state->setContext(page);   // dialogs and snack bars open here
//   state->start();            // the full load, then the timer

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "account/records/support_records.h"
#include "base/rx.h"
#include "base/scheduler.h"
#include "widgets/foreground_refresh_timer.h"
#include "widgets/sheet_props.h"

namespace corvanta::account {
class PanelApiService;
}

namespace corvanta::commerce {

// The panel service and the container holding the account badge.
struct TicketEnvironment {
    account::PanelApiService* panel = nullptr;
    base::rx::Container* container = nullptr;  // the badge; none: not told

    static TicketEnvironment standard();
};

// The values CreateTicketDialog collects for one creation.
struct NewTicketForm {
    QString subject;
    QString message;
    std::int64_t level = 0;
};

struct TicketListFields {
    std::vector<account::Ticket> tickets;
    bool isLoading = true;
    std::optional<QString> errorMessage;
    bool isRefreshing = false;
    bool isCreating = false;
    std::map<std::int64_t, bool> closingTicketIds;
    std::optional<base::TimePoint> lastTicketActionTime;
    std::set<std::int64_t> newReplyTicketIds;
    bool isSilentRefreshing = false;
    bool isLoadInFlight = false;

    bool isClosing(std::int64_t id) const
    {
        const auto it = closingTicketIds.find(id);
        return it != closingTicketIds.end() && it->second;
    }
};

// Opens the detail of a ticket; completes when it closes. Tests replace it.
using TicketDetailOpener = std::function<QCoro::Task<>(QWidget* context, std::int64_t ticketId)>;

class TicketListPageState : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TicketListPageState)

public:
    // followApplication: the timer follows the application's state (tests
    // feed onTicketListLifecycleChanged themselves).
    explicit TicketListPageState(TicketEnvironment environment, QObject* parent = nullptr,
                                 bool followApplication = true);
    ~TicketListPageState() override;

    const TicketListFields& fields() const { return fields_; }
    void setContext(QWidget* context) { context_ = context; }
    QWidget* context() const { return context_; }
    void setDetailOpener(TicketDetailOpener opener) { detailOpener_ = std::move(opener); }

    // Page start: the full load, which starts the timer when it succeeds.
    void start();

    QCoro::Task<> loadTickets(bool showLoading = false);
    QCoro::Task<> refreshTicketsSilently();
    void startTicketAutoRefresh();
    void stopTicketAutoRefresh();
    bool isAutoRefreshRunning() const { return autoRefresh_->isRunning(); }
    // A window hidden to the tray counts as paused.
    void onTicketListLifecycleChanged(widgets::AppLifecycleState state);

    // The card's tap: hasNewReply as the card showed it.
    QCoro::Task<> openTicketDetail(account::Ticket ticket, bool hasNewReply);
    QCoro::Task<> createTicketWithDialog();
    QCoro::Task<> closeTicketFromList(account::Ticket ticket);

signals:
    // Any field changed.
    void changed();
    // tickets was replaced (after changed).
    void ticketsChanged();

private:
    void update(const std::function<void(TicketListFields&)>& change, bool ticketsReplaced = false);
    void snack(const QString& text) const;
    void badge(const std::vector<account::Ticket>& tickets) const;

    TicketEnvironment env_;
    TicketListFields fields_;
    QPointer<QWidget> context_;
    TicketDetailOpener detailOpener_;
    widgets::ForegroundRefreshTimer* autoRefresh_;
    // Every fetch takes a number; an answer older than one applied is dropped.
    std::uint64_t fetchSerial_ = 0;
    std::uint64_t appliedSerial_ = 0;
};

}  // namespace corvanta::commerce
