// The new ticket's content takes several lines: Enter there breaks the line
// and sends nothing; the lines reach the panel as typed, trimmed at the ends.

#include <QPlainTextEdit>
#include <QTest>

#include "tickets_fixture.h"
#include "widgets/button.h"
#include "widgets/text_field.h"

namespace corvanta::commerce::test {
namespace {

using TicketContent = TicketsFixture;

TEST_F(TicketContent, EnterInTheContentBreaksTheLine)
{
    TicketListPage* page = openList();
    base::detach(page->state()->createTicketWithDialog(), "create");
    w->settle();
    CreateTicketDialog* d = dialog<CreateTicketDialog>();
    ASSERT_TRUE(d);
    QPlainTextEdit* content = d->contentField()->textEdit();
    ASSERT_NE(content, nullptr);
    d->titleField()->setText(QStringLiteral("Slow"));
    content->setFocus();
    QTest::keyClicks(content, QStringLiteral("Line one"));
    QTest::keyClick(content, Qt::Key_Return);
    QTest::keyClicks(content, QStringLiteral("Line two "));
    w->settle();
    EXPECT_TRUE(isDialogOpen(d));
    EXPECT_EQ(requests("/user/ticket/save"), 0);
    d->createButton()->click();
    ASSERT_TRUE(until([page] { return !page->state()->fields().isCreating; }));
    ASSERT_EQ(demo.state().tickets.size(), 1u);
    EXPECT_EQ(demo.state().tickets.front().messages.front().message, QStringLiteral("Line one\nLine two"));
}

}  // namespace
}  // namespace corvanta::commerce::test
