// The ticket detail against the demo panel: the retried load, the thread,
// the background refresh with its scroll, replies and the close action.

#include <QLineEdit>
#include <QScrollBar>

#include "tickets_fixture.h"
#include "widgets/button.h"
#include "widgets/icon_button.h"
#include "widgets/text_field.h"

namespace corvanta::commerce::test {
namespace {

using TicketDetail = TicketsFixture;
using Kind = TicketThreadModel::Kind;

std::vector<std::pair<bool, QString>> thread(int n)
{
    std::vector<std::pair<bool, QString>> out;
    for (int i = 0; i < n; ++i)
        out.emplace_back(i % 2 == 0, QStringLiteral("Message %1 with a few words to wrap it").arg(i));
    return out;
}

TEST_F(TicketDetail, ThreeFailedAttemptsOneSecondApartThenTheError)
{
    // Every fetch gets the 500 until the script is removed, so the attempts end only because the
    // page gives up after the third.
    const std::int64_t id = addTicket(QStringLiteral("T")).id;
    script("/user/ticket/fetch", 500, R"({"message":"Exception: 工单不存在"})");
    // The last argument keeps the helper from waiting for the load, which lets the test watch the
    // attempts one by one.
    TicketDetailPage* page = openDetail(id, widgets::SheetType::page, false);
    ASSERT_TRUE(until([&] { return requests("/user/ticket/fetch") == 1; }));
    // Just short of the one-second gap: a second request by now would mean the retry came too
    // early.
    pass(900ms);
    EXPECT_EQ(requests("/user/ticket/fetch"), 1);
    EXPECT_EQ(page->view(), TicketDetailPage::View::loading);
    ASSERT_TRUE(until([&] { return requests("/user/ticket/fetch") == 2; }, 30));
    ASSERT_TRUE(until([&] { return requests("/user/ticket/fetch") == 3; }, 130));
    ASSERT_TRUE(until([page] { return page->view() == TicketDetailPage::View::error; }));
    // The panel's message starts with this prefix; the page has to remove it and still have some
    // text left to show.
    EXPECT_FALSE(page->errorText().contains(QStringLiteral("Exception: ")));
    EXPECT_FALSE(page->errorText().isEmpty());
    demo.unscriptApi("/user/ticket/fetch");
    page->retryButton()->click();
    ASSERT_TRUE(until([page] { return page->view() == TicketDetailPage::View::thread; }));
}

TEST_F(TicketDetail, AThreadWithoutMessagesSaysNoTicket)
{
    // A ticket with no messages still gets three rows, because a placeholder takes the place of
    // the first message. Its level of 2 is what shows as High.
    const std::int64_t id = addTicket(QStringLiteral("Empty"), 2).id;
    TicketDetailPage* page = openDetail(id);
    ASSERT_EQ(page->threadModel()->rowCount(), 3);
    EXPECT_EQ(page->threadModel()->item(0).kind, Kind::header);
    EXPECT_EQ(page->threadModel()->item(1).kind, Kind::gap);
    EXPECT_EQ(page->threadModel()->item(2).kind, Kind::empty);
    EXPECT_EQ(page->threadModel()->item(2).text, QStringLiteral("No ticket"));
    EXPECT_EQ(page->threadModel()->priorityText(), QStringLiteral("Priority:High"));
    EXPECT_TRUE(page->replyBar()->isVisibleTo(page));
    EXPECT_TRUE(page->closeAction()->isVisibleTo(page));
}

TEST_F(TicketDetail, ASupportAnswerScrollsToItButNotIntoAnEmptyThread)
{
    // Twenty messages overflow the view, which the check on the scroll bar's maximum confirms;
    // without that, the scroll checks would pass with nothing to scroll.
    const std::int64_t id = addTicket(QStringLiteral("Long"), 0, 0, 0, thread(20)).id;
    const std::int64_t emptyId = addTicket(QStringLiteral("Empty")).id;
    TicketDetailPage* page = openDetail(id);
    pass(700ms);
    QScrollBar* bar = page->threadView()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    // Moved away from the end, so that arriving there again can only come from a new scroll.
    bar->setValue(0);
    const int scrolls = page->scrollRequests();
    ticket(id)->messages.push_back({999, 0, QStringLiteral("Support answer"), 1'700'000'100});
    pass(5s);
    ASSERT_TRUE(until([page] { return page->threadModel()->rowCount() == 23; }));
    pass(700ms);
    EXPECT_EQ(page->scrollRequests(), scrolls + 1);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(page->threadModel()->item(22).text, QStringLiteral("Support answer"));
    EXPECT_FALSE(page->threadModel()->item(22).isMe);

    w->nav->pop();
    w->settle();
    TicketDetailPage* empty = openDetail(emptyId);
    pass(700ms);
    const int before = empty->scrollRequests();
    ticket(emptyId)->messages.push_back({1000, 0, QStringLiteral("First answer"), 1'700'000'100});
    pass(5s);
    // The row count alone can't show that the refresh happened: the first message replaces the
    // placeholder, so there are three rows before and after. The kind of the last row tells them
    // apart.
    ASSERT_TRUE(until([empty] { return empty->threadModel()->rowCount() == 3 &&
                                       empty->threadModel()->item(2).kind == Kind::message; }));
    pass(700ms);
    EXPECT_EQ(empty->scrollRequests(), before);
}

TEST_F(TicketDetail, ARepliesOfSpacesSendsNothingAndBlocksTwoSeconds)
{
    const std::int64_t id = addTicket(QStringLiteral("T"), 0, 0, 0, thread(1)).id;
    TicketDetailPage* page = openDetail(id);
    // Spaces alone count as an empty reply, yet the press still starts the two-second block. The
    // block holds for the close action too, so neither request may appear at the check after 200
    // ms.
    page->replyField()->setText(QStringLiteral("   "));
    page->sendButton()->click();
    w->settle();
    page->replyField()->setText(QStringLiteral("Real text"));
    page->sendButton()->click();
    page->closeAction()->click();
    pass(200ms);
    EXPECT_EQ(requests("/user/ticket/reply"), 0);
    EXPECT_EQ(requests("/user/ticket/close"), 0);
    pass(2s);
    page->sendButton()->click();
    // Header, gap, the first message and the new reply make four rows. Waiting for both conditions
    // makes sure the thread has been reloaded as well as the sending finished.
    ASSERT_TRUE(until([page] { return !page->state()->fields().isSending && page->threadModel()->rowCount() == 4; }));
    EXPECT_EQ(requests("/user/ticket/reply"), 1);
    EXPECT_TRUE(page->replyField()->text().isEmpty());
    EXPECT_TRUE(page->threadModel()->item(3).isMe);
}

// Enter and the button lead to the same send. The second comes while the first is still blocking,
// so one request goes out and the ticket ends with its first message plus one.
TEST_F(TicketDetail, EnterAndSendTogetherSendOnce)
{
    const std::int64_t id = addTicket(QStringLiteral("T"), 0, 0, 0, thread(1)).id;
    TicketDetailPage* page = openDetail(id);
    page->replyField()->setText(QStringLiteral("Hello"));
    QTest::keyClick(page->replyField()->lineEdit(), Qt::Key_Return);
    page->sendButton()->click();
    ASSERT_TRUE(until([page] { return !page->state()->fields().isSending; }));
    // Leaves time for a second request to show up, since the wait above ends as soon as the first
    // is done.
    pass(200ms);
    EXPECT_EQ(requests("/user/ticket/reply"), 1);
    EXPECT_EQ(ticket(id)->messages.size(), 2u);
}

TEST_F(TicketDetail, AClosedTicketHasNoReplyBarNorCloseAction)
{
    const std::int64_t id = addTicket(QStringLiteral("Done"), 0, 1, 0, thread(2)).id;
    TicketDetailPage* page = openDetail(id);
    EXPECT_FALSE(page->replyBar()->isVisibleTo(page));
    EXPECT_FALSE(page->closeAction()->isVisibleTo(page));
    EXPECT_TRUE(page->refreshAction()->isVisibleTo(page));
    EXPECT_EQ(page->threadModel()->statusText(), QStringLiteral("Closed"));
    // The user's own message sits on the right.
    const QRect item = page->threadView()->visualRect(page->threadModel()->index(2));
    // Row 2 is the first message. Comparing centres shows the side without depending on the
    // bubble's width.
    const QRectF bubble = page->delegate()->bubbleRect(item, 2);
    EXPECT_TRUE(page->threadModel()->item(2).isMe);
    EXPECT_GT(bubble.center().x(), item.center().x());
}

TEST_F(TicketDetail, CreatedAtZeroShowsUnknownTime)
{
    DemoPanel::Ticket& t = addTicket(QStringLiteral("Old"), 0, 0, 0, thread(1));
    t.createdAt = 0;
    t.messages.front().createdAt = 0;
    TicketDetailPage* page = openDetail(t.id);
    EXPECT_EQ(page->threadModel()->item(0).time, QStringLiteral("Unknown time"));
    EXPECT_EQ(page->threadModel()->item(2).time, QStringLiteral("Unknown time"));
}

// Goes through a reply answered with false, one answered with an error, and a close answered with
// false. In each case the page has to stay, and the typed reply must survive so that it can be
// sent again.
TEST_F(TicketDetail, FalseAnswersKeepThePageAndTheText)
{
    const std::int64_t id = addTicket(QStringLiteral("T"), 0, 0, 0, thread(1)).id;
    TicketDetailPage* page = openDetail(id);
    script("/user/ticket/reply", 200, R"({"data":false})");
    page->replyField()->setText(QStringLiteral("Kept"));
    page->sendButton()->click();
    ASSERT_TRUE(until([&] { return !snackText().isEmpty(); }));
    EXPECT_EQ(snackText(), QStringLiteral("Failed to reply"));
    EXPECT_EQ(page->replyField()->text(), QStringLiteral("Kept"));

    // The block that follows a send has to run out first, or the next press would be ignored.
    pass(2s);
    script("/user/ticket/reply", 500, R"({"message":"Exception: 已关闭的工单无法回复"})");
    page->sendButton()->click();
    // The message from the first failure has no colon, so waiting for the colon can't be satisfied
    // by the old text.
    ASSERT_TRUE(until([&] { return snackText().startsWith(QStringLiteral("Failed to reply:")); }));
    EXPECT_FALSE(snackText().contains(QStringLiteral("Exception: ")));
    EXPECT_EQ(page->replyField()->text(), QStringLiteral("Kept"));

    pass(2s);
    script("/user/ticket/close", 200, R"({"data":false})");
    // Turns null if the page is deleted, which shows whether the failed close left the page after
    // all.
    QPointer<TicketDetailPage> guard(page);
    page->closeAction()->click();
    ASSERT_TRUE(until([&] { return snackText() == QStringLiteral("Failed to close ticket"); }));
    pass(500ms);
    EXPECT_TRUE(guard);
    EXPECT_EQ(ticket(id)->status, 0);
}

TEST_F(TicketDetail, ASuccessfulCloseLeavesWithTrue)
{
    const std::int64_t id = addTicket(QStringLiteral("T"), 0, 0, 0, thread(1)).id;
    // The outer optional tells whether the page has returned at all, the inner value what it
    // returned.
    std::optional<std::any> result;
    bool done = false;
    // The coroutine reaches the captured variables through this lambda object, so it is kept in a
    // named variable that lives until the test ends; a temporary would be gone after the first
    // suspension.
    auto open = [&]() -> QCoro::Task<> {
        auto task = widgets::openAdaptivePage(
            w->nav, [this, id](widgets::SheetType t) { return new TicketDetailPage(id, t, env()); }, 450);
        result = co_await task;
        done = true;
    };
    base::detach(open(), "open");
    TicketDetailPage* page = nullptr;
    // The page is created by the navigator's builder, so it has to be looked up; waiting for its
    // load to end makes the close action usable.
    ASSERT_TRUE(until([&] {
        page = w->nav->findChild<TicketDetailPage*>();
        return page && !page->state()->fields().isLoading;
    }));
    EXPECT_EQ(page->sheetType(), widgets::SheetType::sideSheet);
    page->closeAction()->click();
    ASSERT_TRUE(until([&] { return done; }));
    ASSERT_TRUE(result && result->has_value());
    EXPECT_TRUE(std::any_cast<bool>(*result));
    EXPECT_EQ(snackText(), QStringLiteral("Ticket closed"));
    EXPECT_EQ(ticket(id)->status, 1);
}

TEST_F(TicketDetail, APageClosedDuringARequestChangesNothing)
{
    const std::int64_t id = addTicket(QStringLiteral("T"), 0, 0, 0, thread(1)).id;
    // A guarded pointer, because the page is deleted during the test while its reply is still
    // waiting for an answer.
    QPointer<TicketDetailPage> page = openDetail(id);
    demo.scriptApi("/user/ticket/reply", standins::PanelScript::neverAnswer());
    page->replyField()->setText(QStringLiteral("Pending"));
    page->sendButton()->click();
    ASSERT_TRUE(until([&] { return requests("/user/ticket/reply") == 1; }));
    ASSERT_TRUE(popUntilGone(page));
    const int fetches = requests("/user/ticket/fetch");
    // Long enough for two of the five-second refreshes, so a timer that outlived the page would
    // show up in the fetch count.
    pass(11s);
    EXPECT_EQ(requests("/user/ticket/fetch"), fetches);  // the timer went with the page
    EXPECT_TRUE(snackText().isEmpty());
}

}  // namespace
}  // namespace corvanta::commerce::test
