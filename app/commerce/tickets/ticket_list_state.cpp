/*
 * Runs the ticket list's loads and its detail, create and close flows as coroutines over one
 * TicketListFields. A flow waits for a dialog or the panel, checks that this object is still
 * there, then writes the fields through update, which tells the listeners. Closing the detail,
 * creating a ticket and closing one lead back to loadTickets, so the list shown comes from the
 * panel and not from local edits. The timer made in the constructor drives refreshTicketsSilently
 * and is started by a successful full load. Both kinds of fetch draw on one serial counter, which
 * decides whether an answer may still be applied.
 */
#include "commerce/tickets/ticket_list_state.h"

#include <memory>

#include <QGuiApplication>

#include "account/commerce_endpoints.h"
#include "account/panel_api_service.h"
#include "commerce/failure_text.h"
#include "commerce/page_look.h"
#include "commerce/tickets/ticket_detail_page.h"
#include "commerce/tickets/ticket_dialogs.h"
#include "commerce/tickets/ticket_text.h"
#include "l10n/localized_messages.h"
#include "storage/account_state.h"
#include "storage/global_state.h"
#include "widgets/bottom_sheet.h"
#include "widgets/dialog_route.h"

namespace corvanta::commerce {

using account::Ticket;

namespace {

// The detail's side sheet, as wide as the list's.
constexpr int detailSheetWidth = 450;

// Only adds ids: a mark survives later refreshes until its ticket is opened or closed, or a full
// load clears the set.
void addNewReplies(std::set<std::int64_t>& ids, const std::vector<Ticket>& tickets)
{
    for (const Ticket& t : tickets) {
        if (hasTicketReply(t))
            ids.insert(t.id);
    }
}

}  // namespace

TicketEnvironment TicketEnvironment::standard()
{
    // The struct holds bare pointers and owns neither object, so both must outlive the states that
    // copy it.
    return {&account::initPanelApiService(), storage::globalState().container.get()};
}

TicketListPageState::TicketListPageState(TicketEnvironment environment, QObject* parent, bool followApplication)
    : QObject(parent), env_(environment)
{
    // The first callback permits a silent refresh only over a list that is shown: with an error or
    // no tickets it answers false.
    autoRefresh_ = new widgets::ForegroundRefreshTimer(
        [this] { return !fields_.errorMessage && !fields_.tickets.empty(); },
        [this] { base::detach(refreshTicketsSilently(), "ticket refresh"); }, this, false);
    // qGuiApp is null while no application object exists, and there is then nothing to connect to.
    if (followApplication && qGuiApp) {
        // Ends with this object: no change reaches a page that has gone.
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
            onTicketListLifecycleChanged(widgets::lifecycleStateOf(s));
        });
    }
    // Captures a copy of the environment instead of this, so the page factory does not depend on
    // the state's members.
    detailOpener_ = [env = env_](QWidget* context, std::int64_t ticketId) -> QCoro::Task<> {
        auto task = widgets::openAdaptivePage(
            context, [env, ticketId](widgets::SheetType type) { return new TicketDetailPage(ticketId, type, env); },
            detailSheetWidth);
        co_await task;
    };
}

TicketListPageState::~TicketListPageState()
{
    // Done while fields_ still exists, since the timer's callbacks read it.
    stopTicketAutoRefresh();
}

void TicketListPageState::start()
{
    base::detach(loadTickets(true), "tickets");
}

void TicketListPageState::update(const std::function<void(TicketListFields&)>& change, bool ticketsReplaced)
{
    // The change is complete before either signal goes out, so a directly connected slot reads
    // consistent fields.
    change(fields_);
    emit changed();
    if (ticketsReplaced)
        emit ticketsChanged();
}

void TicketListPageState::snack(const QString& text) const
{
    // context_ turns null when its widget is destroyed; the message is then dropped.
    if (context_)
        widgets::showSnackBar(context_, text, snackDuration);
}

void TicketListPageState::badge(const std::vector<Ticket>& tickets) const
{
    if (env_.container)
        env_.container->notifier(storage::accountBadgeState).updateFromTickets(tickets);
}

QCoro::Task<> TicketListPageState::loadTickets(bool showLoading)
{
    // isLoading is not tested here: it is true from construction, so testing it would block the
    // very first load.
    if (fields_.isRefreshing || fields_.isLoadInFlight)
        co_return;
    QPointer<TicketListPageState> self(this);
    const std::uint64_t serial = ++fetchSerial_;
    fields_.isLoadInFlight = true;
    // Clearing the old error here also lets the timer's condition pass again once tickets are
    // present.
    update([showLoading](TicketListFields& f) {
        if (showLoading)
            f.isLoading = true;
        else
            f.isRefreshing = true;
        f.errorMessage.reset();
    });
    std::vector<Ticket> result;
    std::optional<QString> failure;
    try {
        auto task = account::fetchTickets(*env_.panel);
        result = co_await task;
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure) {
        // The tickets already held stay untouched. While errorMessage is set the timer's condition
        // is false, so silent refreshes wait until another load clears it.
        update([&failure](TicketListFields& f) {
            f.errorMessage = failure;
            f.isLoading = false;
            f.isRefreshing = false;
            f.isLoadInFlight = false;
        });
        co_return;
    }
    if (serial < appliedSerial_) {
        // A newer answer is shown already.
        update([](TicketListFields& f) {
            f.isLoading = false;
            f.isRefreshing = false;
            f.isLoadInFlight = false;
        });
        co_return;
    }
    appliedSerial_ = serial;
    update(
        [&result, showLoading](TicketListFields& f) {
            f.tickets = result;
            f.isLoading = false;
            f.isRefreshing = false;
            f.isLoadInFlight = false;
            // A full load rebuilds the marks from this answer alone, a refresh adds to them. With
            // 7 marked and a reply only on 9, the full load leaves {9}, a refresh {7, 9}.
            if (showLoading)
                f.newReplyTicketIds.clear();
            addNewReplies(f.newReplyTicketIds, result);
        },
        true);
    badge(result);
    if (showLoading)
        startTicketAutoRefresh();
}

QCoro::Task<> TicketListPageState::refreshTicketsSilently()
{
    if (fields_.isSilentRefreshing || fields_.isLoadInFlight)
        co_return;
    QPointer<TicketListPageState> self(this);
    const std::uint64_t serial = ++fetchSerial_;
    // Set without update, so a silent refresh causes no signal until it has new tickets.
    fields_.isSilentRefreshing = true;
    std::vector<Ticket> result;
    bool failed = false;
    try {
        auto task = account::fetchTickets(*env_.panel);
        result = co_await task;
    } catch (...) {
        failed = true;  // silent by design
    }
    if (!self)
        co_return;
    // Lowered before the result is judged; otherwise one failed or outdated answer would block
    // every later silent refresh.
    fields_.isSilentRefreshing = false;
    // Say this fetch took number 4 and a load then took 5 and answered first: appliedSerial_ is 5,
    // 4 < 5, and the older list is dropped.
    if (failed || serial < appliedSerial_)
        co_return;
    appliedSerial_ = serial;
    update(
        [&result](TicketListFields& f) {
            f.tickets = result;
            addNewReplies(f.newReplyTicketIds, result);
        },
        true);
    badge(result);
}

void TicketListPageState::startTicketAutoRefresh()
{
    autoRefresh_->start();
}

void TicketListPageState::stopTicketAutoRefresh()
{
    autoRefresh_->stop();
}

void TicketListPageState::onTicketListLifecycleChanged(widgets::AppLifecycleState state)
{
    autoRefresh_->onAppLifecycleChanged(state == widgets::AppLifecycleState::hidden ? widgets::AppLifecycleState::paused
                                                                                    : state);
}

// The ticket is taken by value because the coroutine outlives the caller's expression; a reference
// could dangle across the waits.
QCoro::Task<> TicketListPageState::openTicketDetail(Ticket ticket, bool hasNewReply)
{
    QPointer<TicketListPageState> self(this);
    if (hasNewReply)
        update([id = ticket.id](TicketListFields& f) { f.newReplyTicketIds.erase(id); });
    // An empty opener is allowed: the flow then goes straight to the reload.
    if (detailOpener_) {
        auto task = detailOpener_(context_, ticket.id);
        co_await task;
    }
    if (!self)
        co_return;
    // Runs in refresh mode, which keeps the marks of other tickets. It returns at once if a load
    // is already under way.
    auto reload = loadTickets();
    co_await reload;
}

QCoro::Task<> TicketListPageState::createTicketWithDialog()
{
    if (fields_.isCreating)
        co_return;
    // Comes after the isCreating test because a passing call also records the time. Cancelling the
    // dialog does not give it back: create pressed at 0 s and dismissed still refuses a close at 1
    // s.
    if (!canRunTicketAction(fields_.lastTicketActionTime))
        co_return;
    QPointer<TicketListPageState> self(this);
    const l10n::LocalizedMessages m;
    update([](TicketListFields& f) { f.isCreating = true; });
    // Shared with the dialog, so the values can still be read here after the dialog has gone.
    auto form = std::make_shared<NewTicketForm>();
    auto dialog = widgets::showAnimatedDialog<bool>(context_, [form] { return new CreateTicketDialog(form); });
    const std::optional<bool> confirmed = co_await dialog;
    if (!self)
        co_return;
    // A dialog closed without an answer gives an empty optional, which differs from true just as
    // false does.
    if (confirmed != true) {
        update([](TicketListFields& f) { f.isCreating = false; });
        co_return;
    }
    std::optional<QString> failure;
    try {
        auto save = account::saveTicket(*env_.panel, form->subject, form->level, form->message);
        const bool saved = co_await save;
        if (self && saved) {
            // loadTickets turns its own fetch failure into errorMessage, so a failed reload is not
            // reported as a failed creation.
            auto reload = loadTickets();
            co_await reload;
            if (self)
                snack(m.ticketCreatedSuccessfully());
        } else if (self) {
            // Refused by the panel: say so rather than let the ticket vanish.
            snack(m.createTicketFailed());
        }
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure)
        snack(*failure);
    // Reached after success, refusal and exception alike, so the busy state covers the reload too
    // and cannot stick while the object lives.
    update([](TicketListFields& f) { f.isCreating = false; });
}

QCoro::Task<> TicketListPageState::closeTicketFromList(Ticket ticket)
{
    const std::int64_t id = ticket.id;
    // The guard is per ticket: one being closed does not block the others, apart from the shared
    // throttle.
    if (fields_.isClosing(id))
        co_return;
    if (!canRunTicketAction(fields_.lastTicketActionTime))
        co_return;
    QPointer<TicketListPageState> self(this);
    const l10n::LocalizedMessages m;
    auto dialog = widgets::showAnimatedDialog<bool>(context_, [] { return new CloseTicketConfirmDialog; });
    const std::optional<bool> confirmed = co_await dialog;
    if (!self || confirmed != true)
        co_return;
    // Marked only after the confirmation, so a cancelled dialog leaves nothing to undo.
    update([id](TicketListFields& f) { f.closingTicketIds[id] = true; });
    std::optional<QString> failure;
    try {
        auto close = account::postCloseTicket(*env_.panel, id);
        const bool closed = co_await close;
        if (self && closed) {
            update([id](TicketListFields& f) { f.newReplyTicketIds.erase(id); });
            auto reload = loadTickets();
            co_await reload;
            if (self)
                snack(m.ticketClosed());
        } else if (self) {
            snack(m.closeTicketFailed());
        }
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure)
        snack(*failure);
    // Removes the entry instead of storing false; isClosing reads a missing id as not closing.
    update([id](TicketListFields& f) { f.closingTicketIds.erase(id); });
}

}  // namespace corvanta::commerce
