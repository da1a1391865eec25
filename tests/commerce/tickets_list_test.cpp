// The ticket list against the demo panel: loads and refreshes, the cards'
// texts and marks, the badge, the lifecycle of the background refresh.

#include <QDateTime>

#include "commerce/tickets/ticket_text.h"
#include "support/scoped_locale.h"
#include "tickets_fixture.h"
#include "widgets/button.h"
#include "widgets/icon_button.h"

namespace corvanta::commerce::test {
namespace {

using account::Ticket;
using account::TicketMessage;
using widgets::AppLifecycleState;

using TicketList = TicketsFixture;

// A dot needs both an open ticket and a waiting reply, and the three tickets cover one missing
// condition each plus the case with both.
TEST_F(TicketList, FullIndicatorThenListWithDotsAndBadge)
{
    addTicket(QStringLiteral("Answered"), 2, 0, 1);
    addTicket(QStringLiteral("Waiting"), 0, 0, 0);
    addTicket(QStringLiteral("Answered but closed"), 1, 1, 1);
    // Returns before the load settles; otherwise the loading view would already be gone when it is
    // checked.
    TicketListPage* page = openList(false);
    EXPECT_EQ(page->view(), TicketListPage::View::loading);
    ASSERT_TRUE(until([page] { return page->view() == TicketListPage::View::list; }));
    // Newest first, as the panel sends them.
    ASSERT_EQ(page->model()->rowCount(), 3);
    EXPECT_EQ(page->model()->row(2).ticket.subject, QStringLiteral("Answered"));
    EXPECT_TRUE(page->model()->row(2).hasNewReply);
    EXPECT_FALSE(page->model()->row(1).hasNewReply);
    EXPECT_FALSE(page->model()->row(0).hasNewReply);  // closed: no dot
    // Counts tickets that are not closed: "Answered" and "Waiting" make 2, and the third has
    // status 1.
    EXPECT_EQ(badge().ticketCount, 2);
    EXPECT_TRUE(badge().hasTicketReply);
    EXPECT_TRUE(page->state()->isAutoRefreshRunning());
}

TEST_F(TicketList, SilentTicksReplaceTheListAndFailuresShowNothing)
{
    DemoPanel::Ticket& t = addTicket(QStringLiteral("First"));
    // The id is copied and the ticket looked up again later, so the test does not lean on a
    // reference into the panel's list.
    const std::int64_t id = t.id;
    TicketListPage* page = openList();
    // Later counts are compared with this one, so the requests of the first load do not matter.
    const int before = requests("/user/ticket/fetch");
    ticket(id)->subject = QStringLiteral("Renamed");
    ticket(id)->replyStatus = 1;
    // One tick falls into 15 virtual seconds: the count goes to before + 1 here and to before + 2
    // after the failing round.
    pass(15s);
    ASSERT_TRUE(until([page] { return page->model()->rowCount() == 1 && page->model()->row(0).ticket.subject == "Renamed"; }));
    EXPECT_EQ(requests("/user/ticket/fetch"), before + 1);
    EXPECT_TRUE(page->model()->row(0).hasNewReply);
    EXPECT_TRUE(badge().hasTicketReply);
    EXPECT_FALSE(page->refreshButton()->isBusy());

    script("/user/ticket/fetch", 500, R"({"message":"down"})");
    pass(15s);
    // A silent failure leaves nothing on the page to wait for, so the answer simply gets a second
    // to arrive before the checks.
    pass(1s);
    EXPECT_EQ(requests("/user/ticket/fetch"), before + 2);
    EXPECT_EQ(page->view(), TicketListPage::View::list);
    // Neither an error nor an empty body may replace what the last good load brought, so the
    // renamed ticket stays.
    EXPECT_FALSE(page->state()->fields().errorMessage.has_value());
    EXPECT_EQ(page->model()->row(0).ticket.subject, QStringLiteral("Renamed"));
}

// Three attempts are made while one load runs, two by button and one through the state; they must
// end in a single request.
TEST_F(TicketList, TwoQuickRefreshesSendOneRequest)
{
    addTicket(QStringLiteral("One"));
    TicketListPage* page = openList();
    const int before = requests("/user/ticket/fetch");
    page->refreshButton()->click();
    EXPECT_TRUE(page->refreshButton()->isBusy());
    page->refreshButton()->click();
    base::detach(page->state()->loadTickets(), "again");
    ASSERT_TRUE(until([page] { return !page->state()->fields().isRefreshing; }));
    // Gives a wrongly queued second request time to show up before the count is taken.
    pass(100ms);
    EXPECT_EQ(requests("/user/ticket/fetch"), before + 1);
    EXPECT_FALSE(page->refreshButton()->isBusy());
}

TEST(TicketTexts, CardsAreFormattedOncePerLoad)
{
    l10n::loadLocalizedMessages(l10n::Locale{QStringLiteral("en"), {}, {}});
    Ticket unknown;
    unknown.id = 1;
    // Level 7 and status 5 lie outside the named values, so both must come out as "Unknown" and
    // not as a neighbouring name.
    unknown.level = 7;
    unknown.status = 5;
    unknown.createdAt = 0;
    // The preview takes the last message, so "second" is expected and not "first".
    unknown.messages = std::vector<TicketMessage>{{.message = QStringLiteral("first")},
                                                  {.message = QStringLiteral("second")}};
    Ticket high;
    high.id = 2;
    high.level = 2;
    high.status = 2;
    // An empty list of messages differs from none at all, as in the next ticket; both must give an
    // empty preview.
    high.messages = std::vector<TicketMessage>{};
    Ticket medium;
    medium.id = 3;
    medium.level = 1;
    medium.status = 1;  // no "message" key at all
    TicketListFields fields;
    TicketListModel model;
    model.setTickets({unknown, high, medium}, fields);
    struct Case {
        int row;
        const char* priority;
        const char* status;
        const char* preview;
    };
    // Rows keep the order passed to setTickets, so row 0 is unknown, row 1 high and row 2 medium.
    for (const Case& c : {Case{0, "Priority:Unknown", "Unknown", "second"}, Case{1, "Priority:High", "Processed", ""},
                          Case{2, "Priority:Medium", "Closed", ""}}) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(model.row(c.row).priority, QString::fromLatin1(c.priority));
        EXPECT_EQ(model.row(c.row).status, QString::fromLatin1(c.status));
        EXPECT_EQ(model.row(c.row).preview, QString::fromLatin1(c.preview));
    }
    // Time 0 is the epoch in local time, not a special text.
    EXPECT_EQ(model.row(0).time, QDateTime::fromMSecsSinceEpoch(0).toLocalTime().toString("yyyy-MM-dd HH:mm"));
    // Holds in any time zone: the epoch is 1970-01-01, or 1969-12-31 west of Greenwich.
    EXPECT_TRUE(model.row(0).time.startsWith(QStringLiteral("19")));
    // The detail's format has the special cases.
    EXPECT_EQ(formatTicketTime(0), QStringLiteral("Unknown time"));
    EXPECT_EQ(formatTicketTime(-5), QStringLiteral("Unknown time"));
    // 2^50 seconds is some 35 million years. Even in milliseconds, about 1.13e18, it fits into 64
    // bits, so this case is about the range of dates and not about overflow.
    EXPECT_EQ(formatTicketTime(std::int64_t(1) << 50), QStringLiteral("Time error"));
    // For an ordinary time the two formats must agree; they differ only in the special cases
    // above.
    EXPECT_EQ(formatTicketTime(1'700'000'000), formatTicketListTime(1'700'000'000));
}

// The card texts are kept ready-made in the model, so a language change has to rebuild them
// without a new load.
TEST(TicketTexts, CardsFollowALanguageChange)
{
    l10n::loadLocalizedMessages(l10n::Locale{QStringLiteral("en"), {}, {}});
    Ticket high;
    high.id = 2;
    high.level = 2;
    high.status = 2;
    high.createdAt = 1'700'000'000;
    TicketListModel model;
    model.setTickets({high}, TicketListFields{});
    ASSERT_EQ(model.row(0).status, QStringLiteral("Processed"));
    int laidOut = 0;
    QObject::connect(&model, &TicketListModel::layoutChanged, &model, [&laidOut] { ++laidOut; });
    {
        // Russian holds until the end of this block; the English check after it sees the language
        // put back.
        const corvanta::test::ScopedLocale russian(QStringLiteral("ru"));
        // One layoutChanged for the switch: the rows stay and only their texts are new.
        EXPECT_EQ(laidOut, 1);
        EXPECT_EQ(model.rowCount(), 1);
        // Compared with the formatting functions, so the test carries no Russian literals; the
        // next check makes sure that the text did change.
        EXPECT_EQ(model.row(0).status, ticketStatusName(high));
        EXPECT_NE(model.row(0).status, QStringLiteral("Processed"));
        EXPECT_EQ(model.row(0).priority, priorityText(high));
    }
    EXPECT_EQ(model.row(0).priority, QStringLiteral("Priority:High"));
}

// canRunTicketAction both asks and records: when it accepts, it writes the current time into last,
// and when it refuses, it leaves last alone.
TEST(TicketTexts, ThrottleRefusesTwoSecondsAndAcceptsAfterTheClockWentBack)
{
    corvanta::test::VirtualClock clock;
    std::optional<base::TimePoint> last;
    // No earlier action, so it is accepted, and last is now the clock's start.
    EXPECT_TRUE(canRunTicketAction(last));
    clock.advance(1999ms);
    EXPECT_FALSE(canRunTicketAction(last));
    clock.advance(1ms);
    // Exactly 2000 ms after the accepted call. Had the refusal at 1999 ms restarted the wait, only
    // 1 ms would have passed and this would fail.
    EXPECT_TRUE(canRunTicketAction(last));
    // A last action in the future: the clock was set back.
    last = base::scheduler().now() + std::chrono::hours(1);
    // A time one hour ahead must not block for an hour; accepting also moves last back to now,
    // which is why the very next call is refused.
    EXPECT_TRUE(canRunTicketAction(last));
    EXPECT_FALSE(canRunTicketAction(last));
}

TEST_F(TicketList, TappedDotGoesAndComesBackAfterTheDetailCloses)
{
    addTicket(QStringLiteral("Answered"), 0, 0, 1);
    TicketListPage* page = openList();
    bool detailOpen = false;
    std::int64_t opened = 0;
    // Stands in for the detail page and stays open for one virtual second, so the list can be
    // checked meanwhile. It writes to the test's locals by reference, so the test must see it
    // finish before returning.
    page->state()->setDetailOpener([&](QWidget*, std::int64_t id) -> QCoro::Task<> {
        detailOpen = true;
        opened = id;
        co_await base::sleepFor(1s);
        detailOpen = false;
    });
    ASSERT_TRUE(page->model()->row(0).hasNewReply);
    tapCard(page, 0);
    ASSERT_TRUE(until([&] { return detailOpen; }));
    EXPECT_EQ(opened, page->model()->row(0).ticket.id);
    // The dot goes with the tap, before any fetch. The panel still has replyStatus 1, so the
    // reload after closing brings it back.
    EXPECT_FALSE(page->model()->row(0).hasNewReply);
    const int before = requests("/user/ticket/fetch");
    ASSERT_TRUE(until([&] { return !detailOpen; }, 200));
    ASSERT_TRUE(until([page] { return page->model()->row(0).hasNewReply; }));
    // The stub's one second is short against the 15 s background interval, so the extra fetch
    // comes from the closing.
    EXPECT_EQ(requests("/user/ticket/fetch"), before + 1);
}

TEST_F(TicketList, RetryAfterAnErrorReloadsInRefreshMode)
{
    script("/user/ticket/fetch", 500, R"({"message":"服务器错误"})");
    TicketListPage* page = openList();
    ASSERT_EQ(page->view(), TicketListPage::View::error);
    EXPECT_FALSE(page->errorText().isEmpty());
    // A failed first load starts no background refresh; only the user's retry goes on from here.
    EXPECT_FALSE(page->state()->isAutoRefreshRunning());
    // The scripted failure has to go before the retry, or the reload would fail again.
    demo.unscriptApi("/user/ticket/fetch");
    addTicket(QStringLiteral("Back"));
    page->retryButton()->click();
    // The error gives way at once to the current (empty) list.
    EXPECT_EQ(page->view(), TicketListPage::View::empty);
    // The retry counts as a refresh and not as a first load, which is why the empty list shows
    // instead of the full indicator.
    EXPECT_TRUE(page->state()->fields().isRefreshing);
    ASSERT_TRUE(until([page] { return page->view() == TicketListPage::View::list; }));
    // Only the first full load starts the timer.
    EXPECT_FALSE(page->state()->isAutoRefreshRunning());

    script("/user/ticket/fetch", 500, R"({"message":"again"})");
    page->retryButton()->click();
    base::detach(page->state()->loadTickets(), "refresh");
    // A load the user asked for replaces even a filled list with the error, unlike a failed silent
    // tick, which keeps it.
    ASSERT_TRUE(until([page] { return page->view() == TicketListPage::View::error; }));
}

TEST_F(TicketList, LifecycleStartsAndStopsTheRefresh)
{
    // error, tickets and running describe the page before the change; runningAfter is the state
    // expected after it.
    struct Case {
        const char* name;
        bool error;
        bool tickets;
        bool running;
        AppLifecycleState change;
        bool runningAfter;
    };
    const Case cases[] = {
        {"inactive stops", false, true, true, AppLifecycleState::inactive, false},
        {"paused stops", false, true, true, AppLifecycleState::paused, false},
        {"hidden to the tray stops", false, true, true, AppLifecycleState::hidden, false},
        {"detached changes nothing", false, true, true, AppLifecycleState::detached, true},
        {"resumed with an error", true, true, false, AppLifecycleState::resumed, false},
        {"resumed with an empty list", false, false, false, AppLifecycleState::resumed, false},
        {"resumed with a list", false, true, false, AppLifecycleState::resumed, true},
        {"resumed keeps a running timer", false, true, true, AppLifecycleState::resumed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one panel, so the tickets and any scripted failure of the previous case
        // are cleared first.
        demo.state().tickets.clear();
        demo.unscriptApi("/user/ticket/fetch");
        if (c.tickets)
            addTicket(QStringLiteral("T"));
        TicketListPage* page = openList();
        if (c.error) {
            // The page has loaded well by now; a second, failing load adds the error while the
            // tickets exist. Resuming must then stay off because of the error, not for want of
            // tickets.
            script("/user/ticket/fetch", 500, R"({"message":"x"})");
            base::detach(page->state()->loadTickets(), "fail");
            ASSERT_TRUE(until([page] { return page->state()->fields().errorMessage.has_value(); }));
        }
        if (!c.running)
            page->state()->stopTicketAutoRefresh();
        // Checks the starting point, so a case cannot pass merely because the timer was already in
        // the expected state.
        ASSERT_EQ(page->state()->isAutoRefreshRunning(), c.running);
        page->state()->onTicketListLifecycleChanged(c.change);
        EXPECT_EQ(page->state()->isAutoRefreshRunning(), c.runningAfter);
        // Takes this case's page away, so the next one opens its own with a fresh state.
        w->nav->pop();
        w->settle();
    }
}

TEST_F(TicketList, APageClosedDuringTheLoadChangesNothing)
{
    addTicket(QStringLiteral("Answered"), 0, 0, 1);
    demo.scriptApi("/user/ticket/fetch", standins::PanelScript::neverAnswer());
    QPointer<TicketListPage> page = openList(false);
    // The request has to be on its way before the page is popped; otherwise no load would be cut
    // short.
    ASSERT_TRUE(until([&] { return requests("/user/ticket/fetch") == 1; }));
    ASSERT_TRUE(popUntilGone(page));
    pass(1s);
    // Nothing has written to this test's own container, so -1 is the count before any load; a real
    // result could not be below 0.
    EXPECT_EQ(badge().ticketCount, -1);
}

}  // namespace
}  // namespace corvanta::commerce::test
