// Transient messages on the virtual clock: their order and three seconds
// each, cancelling, the action button, the swipe, the host going away, and
// the message ids.

#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include "shell/ui/message_host.h"
#include "storage/global_state.h"
#include "support/log_capture.h"
#include "support/virtual_clock.h"
#include "widgets/animation_controller.h"
#include "widgets/button.h"
#include "widgets/navigator.h"
#include "widgets/page_route.h"
#include "widgets/widget_test_support.h"

namespace corvanta::shell {
namespace {

using namespace std::chrono_literals;

// An offscreen window: a host around the root navigator with one page.
class MessagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The switch is static and outlives the fixture, so TearDown sets it back for the tests
        // that follow.
        widgets::AnimationController::setJumpToEnd(true);
        nav = new widgets::Navigator;
        auto home = nav->push<int>(new widgets::PageRoute([] { return new QLabel("home"); },
                                                          widgets::PageTransition::fade));
        host = new MessageHost(nav);
        storage::globalState().navigatorKey = nav;
        ASSERT_TRUE(widgets::test::showWindow(host, {600, 500}));
    }
    void TearDown() override
    {
        // A test may delete the host itself if it then sets the pointer to null, because deleting
        // null does nothing.
        delete host;
        storage::globalState().navigatorKey = nullptr;
        QCoreApplication::processEvents();
        widgets::AnimationController::setJumpToEnd(false);
    }
    // Gives an empty string when no message is displayed, so the tests can compare one value for
    // both cases.
    QString shownText() const { return host->displayed().empty() ? QString() : host->displayed().back().text; }

    test::VirtualClock clock;
    widgets::Navigator* nav = nullptr;
    MessageHost* host = nullptr;
};

TEST_F(MessagesTest, ThreeMessagesShowInOrderThreeSecondsEachAndACancelledOneNever)
{
    test::LogCapture infos(base::LogLevel::info);
    showGlobalMessage("one");
    showCommonMessage(nav->top()->widget(), "two");
    showCommonMessage(nav, "three");
    // "one" went straight to the screen, so only "two" and "three" wait.
    ASSERT_EQ(host->waiting().size(), 2u);
    EXPECT_TRUE(infos.lines.back().endsWith("message: three"));

    std::vector<QString> seen{shownText()};
    host->cancelMessage(host->waiting().front().id);  // "two", while "one" shows
    // Each pass stops one millisecond short of three seconds, then crosses the mark. The first
    // pass goes from "one" to "three" because "two" was cancelled, the second from "three" to
    // nothing, and the third shows that an empty host stays empty. With the starting entry that
    // makes four values.
    for (int i = 0; i < 3; ++i) {
        clock.advance(2999ms);
        EXPECT_EQ(shownText(), seen.back()) << i;
        clock.advance(1ms);
        seen.push_back(shownText());
    }
    EXPECT_EQ(seen, (std::vector<QString>{"one", "three", "", ""}));
    EXPECT_FALSE(host->showing());
    EXPECT_EQ(clock.pendingTimers(), 0u);

    // Cancelling the message on screen shows the next one at once.
    showGlobalMessage("four");
    showGlobalMessage("five");
    ASSERT_NE(host->card(), nullptr);
    host->cancelMessage(host->card()->id());
    EXPECT_EQ(shownText(), "five");
    // The cancelled card must be gone at once and not linger beside its successor.
    EXPECT_EQ(host->displayed().size(), 1u);

    // No host above the context, or an empty text: dropped.
    QLabel orphan;
    // The label has no parent, so the search upwards from it finds no host.
    showCommonMessage(&orphan, "lost");
    showGlobalMessage("");
    EXPECT_TRUE(host->waiting().empty());
}

TEST_F(MessagesTest, TheActionButtonCancelsFirstThenRunsTheAction)
{
    // Records what is on screen at the moment the action runs, which is how the test sees the
    // order of the two steps.
    std::vector<QString> shownWhenRun;
    showGlobalMessage("saved", core::MessageActionState{.label = "Undo", .action = [&] {
                                                             shownWhenRun.push_back(shownText());
                                                             showGlobalMessage("undone");
                                                         }});
    showGlobalMessage("later");
    MessageCard* card = host->card();
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->actionButton(), nullptr);
    EXPECT_EQ(card->actionButton()->text(), "Undo");
    QTest::mouseClick(card->actionButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    // Seeing "later" and not "saved" proves that the card was cancelled and the next one shown
    // before the action ran.
    EXPECT_EQ(shownWhenRun, std::vector<QString>{"later"});
    // The message sent from inside the action queues behind "later", which still has its full
    // three seconds.
    EXPECT_EQ(host->waiting().size(), 1u);
    clock.advance(3s);
    EXPECT_EQ(shownText(), "undone");
}

TEST_F(MessagesTest, ASidewaysSwipeDismissesAndAShortDragSnapsBack)
{
    showGlobalMessage("swipe me");
    MessageCard* card = host->card();
    ASSERT_NE(card, nullptr);
    const QPoint home = card->pos();
    const QPoint start(card->width() / 2, card->height() / 2);
    // Presses at the card's centre, moves by dx and releases there. The move event is built by
    // hand so that it carries the left button as held down.
    auto drag = [&](int dx) {
        QTest::mousePress(card, Qt::LeftButton, {}, start);
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(dx, 0)), card->mapToGlobal(QPointF(start + QPoint(dx, 0))),
                         Qt::LeftButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(card, &move);
        QTest::mouseRelease(card, Qt::LeftButton, {}, start + QPoint(dx, 0));
    };
    // A fifth of the width is too short and the card returns to its place; half the width, here to
    // the left, dismisses it. The threshold lies somewhere between the two.
    drag(card->width() / 5);
    EXPECT_EQ(card->pos(), home);
    EXPECT_EQ(shownText(), "swipe me");
    drag(-card->width() / 2);
    EXPECT_TRUE(host->displayed().empty());
    // A swipe must also stop the timer of the dismissed message, or it would fire later for a card
    // that is gone.
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(MessagesTest, AHostThatGoesAwayLeavesNoTimerToFire)
{
    showGlobalMessage("a");
    showGlobalMessage("b");
    // Only the displayed message has a running timer; "b" gets none while it waits.
    EXPECT_EQ(clock.pendingTimers(), 1u);
    delete host;
    host = nullptr;
    EXPECT_EQ(clock.pendingTimers(), 0u);
    clock.advance(10s);  // nothing fires into the freed host
}

TEST_F(MessagesTest, TheCardKeepsToThreeLinesBelowTheTopOffset)
{
    // A thousand characters cannot fit into three lines at this window width, so the last line has
    // to end in an ellipsis, U+2026.
    showGlobalMessage(QString("word ").repeated(200));
    MessageCard* card = host->card();
    ASSERT_NE(card, nullptr);
    const QStringList lines = card->lines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines.back().endsWith(QChar(0x2026)));
    EXPECT_LE(card->geometry().right(), host->width());
    EXPECT_GT(card->geometry().left(), 0);
    EXPECT_GE(card->geometry().top(), 56);
}

TEST(MessageId, IsAVersion4UuidInLowerCaseHex)
{
    // The fixed 4 is the UUID version and the [89ab] digit holds the variant bits.
    const QRegularExpression form("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    // The set drops duplicates, so its final size of 200 shows that no id came twice.
    std::set<QString> ids;
    for (int i = 0; i < 200; ++i) {
        const QString id = newMessageId();
        EXPECT_TRUE(form.match(id).hasMatch()) << id.toStdString();
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 200u);
}

}  // namespace
}  // namespace corvanta::shell
