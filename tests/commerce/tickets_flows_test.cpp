// Creating and closing tickets from the list: the shared throttle, the
// dialogs, the busy marks and the panel's answers.

#include <QKeyEvent>
#include <QLineEdit>

#include "tickets_fixture.h"
#include "widgets/button.h"
#include "widgets/tab_bar.h"
#include "widgets/text_field.h"

namespace corvanta::commerce::test {
namespace {

using TicketFlows = TicketsFixture;

// The throttle runs from the accepted tap and outlasts the dialog, so cancelling quickly does not
// allow a new one at once.
TEST_F(TicketFlows, TheThrottleOpensOneDialogAndACancelBlocksTwoSeconds)
{
    TicketListPage* page = openList();
    page->createButton()->clicked();
    w->settle();
    // The signal is emitted directly, so anything click() would check first is bypassed and the
    // guard behind the button has to refuse.
    page->createButton()->clicked();  // busy: no second flow
    w->settle();
    EXPECT_EQ(openDialogs<CreateTicketDialog>(), 1);
    EXPECT_TRUE(page->createButton()->isBusy());
    dialog<CreateTicketDialog>()->cancelButton()->click();
    // The flow ends some turns after the dialog's click, so the busy mark is only checked once
    // isCreating has fallen.
    ASSERT_TRUE(until([page] { return !page->state()->fields().isCreating; }));
    EXPECT_FALSE(page->createButton()->isBusy());
    // Within 2 s of the first tap: refused, silently.
    base::detach(page->state()->createTicketWithDialog(), "create");
    w->settle();
    EXPECT_EQ(openDialogs<CreateTicketDialog>(), 0);
    // A full two seconds from here is past the window wherever in it the first tap fell.
    pass(2s);
    page->createButton()->clicked();
    w->settle();
    EXPECT_EQ(openDialogs<CreateTicketDialog>(), 1);
    // Escape counts as Cancel.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(dialog<CreateTicketDialog>()->titleField()->lineEdit(), &escape);
    ASSERT_TRUE(until([page] { return !page->state()->fields().isCreating; }));
    // Two dialogs were opened and both were dismissed, so the panel must not have seen a save.
    EXPECT_EQ(requests("/user/ticket/save"), 0);
}

TEST_F(TicketFlows, BlankFieldsAreRefusedAndTrimmedValuesAreSent)
{
    TicketListPage* page = openList();
    // Starts the flow without the button; detach lets it run on while the test works the dialog it
    // is waiting for.
    base::detach(page->state()->createTicketWithDialog(), "create");
    w->settle();
    CreateTicketDialog* d = dialog<CreateTicketDialog>();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->priorityField()->currentText(), QStringLiteral("Low"));
    // Three spaces trim to nothing and the content is untouched, so both fields must report an
    // error in the same attempt and the dialog must stay open.
    d->titleField()->setText(QStringLiteral("   "));
    d->createButton()->click();
    w->settle();
    EXPECT_EQ(d->titleField()->error(), QStringLiteral("Please input the ticket title"));
    EXPECT_EQ(d->contentField()->error(), QStringLiteral("Please input the ticket content"));
    EXPECT_TRUE(isDialogOpen(d));
    // Only the ends are trimmed: the inner space of "No connection" has to survive, while the tab
    // and the newline around the content go.
    d->titleField()->setText(QStringLiteral("  No connection  "));
    d->contentField()->setText(QStringLiteral("\tNothing loads since today \n"));
    d->createButton()->click();
    ASSERT_TRUE(until([page] { return !page->state()->fields().isCreating; }));
    ASSERT_EQ(demo.state().tickets.size(), 1u);
    const DemoPanel::Ticket& t = demo.state().tickets.front();
    EXPECT_EQ(t.subject, QStringLiteral("No connection"));
    EXPECT_EQ(t.messages.front().message, QStringLiteral("Nothing loads since today"));
    EXPECT_EQ(t.level, 0);  // Low when untouched
    EXPECT_EQ(snackText(), QStringLiteral("Ticket created successfully"));
    // Checked without another wait, so the list must already have been reloaded when isCreating
    // falls.
    EXPECT_EQ(page->model()->rowCount(), 1);
}

TEST_F(TicketFlows, TheChosenPriorityIsSent)
{
    TicketListPage* page = openList();
    base::detach(page->state()->createTicketWithDialog(), "create");
    w->settle();
    CreateTicketDialog* d = dialog<CreateTicketDialog>();
    ASSERT_TRUE(d);
    d->titleField()->setText(QStringLiteral("Slow"));
    // The index is sent as the level: 0 is Low, as the untouched field shows, and 2 arrives as 2.
    d->priorityField()->setCurrentIndex(2);
    d->contentField()->setText(QStringLiteral("Very slow"));
    // Return in the title field submits the whole dialog, so the content has to be filled in
    // before it.
    QTest::keyClick(d->titleField()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(until([page] { return !page->state()->fields().isCreating; }));
    ASSERT_EQ(demo.state().tickets.size(), 1u);
    EXPECT_EQ(demo.state().tickets.front().level, 2);
}

// Two closings overlap here, which shows that the busy mark belongs to one ticket and not to the
// page. Row 0 is "Newer", row 1 is "Older".
TEST_F(TicketFlows, ClosingShowsTheIndicatorOnThatCardThenTheChip)
{
    addTicket(QStringLiteral("Older"), 1, 0, 1);
    addTicket(QStringLiteral("Newer"));
    TicketListPage* page = openList();
    ASSERT_EQ(page->model()->rowCount(), 2);
    // Holds the first close request only; with times(1) used up, the second one gets the panel's
    // normal answer.
    demo.scriptApi("/user/ticket/close", standins::PanelScript::neverAnswer().times(1));
    tapClose(page, 0);
    w->settle();
    ASSERT_TRUE(dialog<CloseTicketConfirmDialog>());
    dialog<CloseTicketConfirmDialog>()->confirmButton()->click();
    ASSERT_TRUE(until([page] { return page->model()->row(0).closing; }));
    EXPECT_FALSE(page->model()->row(1).closing);
    // The other ticket closes while the first one's request is still held.
    pass(2s);
    // The two seconds passed just above are needed: the first tap started the throttle, and
    // without them this tap would open no dialog.
    tapClose(page, 1);
    w->settle();
    dialog<CloseTicketConfirmDialog>()->confirmButton()->click();
    ASSERT_TRUE(until([&] { return snackText() == QStringLiteral("Ticket closed"); }));
    EXPECT_EQ(page->model()->row(1).status, QStringLiteral("Closed"));
    EXPECT_FALSE(page->model()->row(1).closing);
    EXPECT_TRUE(page->model()->row(0).closing);
    // "Older" had a reply waiting (replyStatus 1), so closing it must also drop its id from the
    // new-reply set.
    EXPECT_FALSE(page->state()->fields().newReplyTicketIds.contains(page->model()->row(1).ticket.id));
    // Of two open tickets one is closed, leaving 1; the held request has not changed "Newer",
    // which still counts.
    EXPECT_EQ(badge().ticketCount, 1);
}

// The tap itself starts the throttle, whatever the answer in the dialog, and creating shares it
// with closing.
TEST_F(TicketFlows, ACancelledConfirmationChangesNothingButBlocksTwoSeconds)
{
    addTicket(QStringLiteral("Open"));
    TicketListPage* page = openList();
    tapClose(page, 0);
    w->settle();
    dialog<CloseTicketConfirmDialog>()->cancelButton()->click();
    w->settle();
    EXPECT_FALSE(page->model()->row(0).closing);
    // A different action on the same page is refused too, because both use one throttle.
    page->createButton()->clicked();
    w->settle();
    EXPECT_EQ(openDialogs<CreateTicketDialog>(), 0);
    tapClose(page, 0);
    w->settle();
    EXPECT_EQ(openDialogs<CloseTicketConfirmDialog>(), 0);
    EXPECT_EQ(requests("/user/ticket/close"), 0);
}

TEST_F(TicketFlows, FalseAnswersAreReportedAsFailures)
{
    addTicket(QStringLiteral("Open"));
    TicketListPage* page = openList();
    // The request succeeds as HTTP, but its data is false; the page has to treat that as a failure
    // and not go by the status alone.
    script("/user/ticket/close", 200, R"({"data":false})");
    tapClose(page, 0);
    w->settle();
    dialog<CloseTicketConfirmDialog>()->confirmButton()->click();
    ASSERT_TRUE(until([&] { return !snackText().isEmpty(); }));
    EXPECT_EQ(snackText(), l10n::LocalizedMessages().closeTicketFailed());
    EXPECT_FALSE(page->model()->row(0).closing);

    // The close tap started the throttle, so the creation below needs the two seconds to get its
    // dialog.
    pass(2s);
    script("/user/ticket/save", 200, R"({"data":false})");
    base::detach(page->state()->createTicketWithDialog(), "create");
    w->settle();
    CreateTicketDialog* d = dialog<CreateTicketDialog>();
    ASSERT_TRUE(d);
    d->titleField()->setText(QStringLiteral("A"));
    d->contentField()->setText(QStringLiteral("B"));
    d->createButton()->click();
    ASSERT_TRUE(until([page] { return !page->state()->fields().isCreating; }));
    // The snack bar still held the closing failure before this step, so the match also proves that
    // the text was replaced.
    EXPECT_EQ(snackText(), l10n::LocalizedMessages().createTicketFailed());

    // A thrown failure shows its own text.
    pass(2s);
    // Here the failure carries a message, which has to reach the user in place of the general text
    // used for a false answer.
    script("/user/ticket/save", 500, R"({"message":"存在未关闭的工单"})");
    base::detach(page->state()->createTicketWithDialog(), "create");
    w->settle();
    d = dialog<CreateTicketDialog>();
    ASSERT_TRUE(d);
    d->titleField()->setText(QStringLiteral("A"));
    d->contentField()->setText(QStringLiteral("B"));
    d->createButton()->click();
    ASSERT_TRUE(until([page] { return !page->state()->fields().isCreating; }));
    // Looks for the panel's message within the text, so wording around it does not break the test.
    EXPECT_TRUE(snackText().contains(QStringLiteral("存在未关闭的工单"))) << snackText().toStdString();
}

}  // namespace
}  // namespace corvanta::commerce::test
