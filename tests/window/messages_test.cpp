// Transient messages on the virtual clock: their order and three seconds
// each, cancelling, the action button, the swipe, the host going away, and
// the message ids.

#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "l10n/localized_messages.h"
#include "storage/global_state.h"
#include "storage/state_notifiers.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/virtual_clock.h"
#include "widgets/animation_controller.h"
#include "widgets/button.h"
#include "widgets/dialog_frame.h"
#include "widgets/navigator.h"
#include "widgets/page_route.h"
#include "widgets/text_field.h"
#include "widgets/text_label.h"
#include "widgets/widget_test_support.h"
#include "window/controller_dialogs.h"
#include "window/message_host.h"
#include "window/safe_run.h"

namespace corvanta::window {
namespace {

using namespace std::chrono_literals;

// An offscreen window: a host around the root navigator with one page.
class MessagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Animations end at once, so a test need not step through their frames. The switch is
        // process-wide, which is why TearDown turns it back.
        widgets::AnimationController::setJumpToEnd(true);
        nav = new widgets::Navigator;
        auto home = nav->push<int>(new widgets::PageRoute([] { return new QLabel("home"); },
                                                          widgets::PageTransition::fade));
        host = new MessageHost(nav);
        // Global messages are given no context; the navigator registered here is how they can find
        // this window.
        storage::globalState().navigatorKey = nav;
        ASSERT_TRUE(widgets::test::showWindow(host, {600, 500}));
    }
    void TearDown() override
    {
        // A test may have deleted the host itself and set the pointer to null, in which case this
        // does nothing.
        delete host;
        // Cleared before the queued events run, so that none of them can reach the window through
        // a stale navigator.
        storage::globalState().navigatorKey = nullptr;
        QCoreApplication::processEvents();
        widgets::AnimationController::setJumpToEnd(false);
    }
    template <typename W>
    W* topDialog() const
    {
        // Searches only the topmost route and gives null when the dialog is not there, so callers
        // assert before use.
        return nav->top()->widget()->findChild<W*>();
    }
    // An empty string stands for nothing on screen. With several cards displayed, the newest
    // counts.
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

    // The record starts with "one". The rounds end at 3, 6 and 9 seconds and add "three", then an
    // empty text twice: "two" is gone from the queue and takes no time of its own.
    std::vector<QString> seen{shownText()};
    host->cancelMessage(host->waiting().front().id);  // "two", while "one" shows
    for (int i = 0; i < 3; ++i) {
        // One millisecond short of three seconds nothing may change; the next millisecond must
        // bring the change.
        clock.advance(2999ms);
        EXPECT_EQ(shownText(), seen.back()) << i;
        clock.advance(1ms);
        seen.push_back(shownText());
    }
    EXPECT_EQ(seen, (std::vector<QString>{"one", "three", "", ""}));
    EXPECT_FALSE(host->showing());
    // An idle host holds no timer, so the last message has cleaned up after itself.
    EXPECT_EQ(clock.pendingTimers(), 0u);

    // Cancelling the message on screen shows the next one at once.
    showGlobalMessage("four");
    showGlobalMessage("five");
    ASSERT_NE(host->card(), nullptr);
    host->cancelMessage(host->card()->id());
    EXPECT_EQ(shownText(), "five");
    EXPECT_EQ(host->displayed().size(), 1u);

    // No host above the context, or an empty text: dropped.
    QLabel orphan;
    showCommonMessage(&orphan, "lost");
    showGlobalMessage("");
    // "five" is still on screen, so a message that had been accepted would be waiting here.
    EXPECT_TRUE(host->waiting().empty());
}

TEST_F(MessagesTest, TheActionButtonCancelsFirstThenRunsTheAction)
{
    std::vector<QString> shownWhenRun;
    // "saved" is on screen when its button is clicked. Cancelling it brings up "later", and only
    // then does the action run, so the action records "later" and its own message "undone" joins
    // the queue.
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
    // The checks come after the pending events, so they hold whether the action runs inside the
    // click or is queued behind it.
    QCoreApplication::processEvents();
    EXPECT_EQ(shownWhenRun, std::vector<QString>{"later"});
    // The one waiting is "undone"; "later" is on screen and has its full three seconds from the
    // click.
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
    // Presses at the middle of the card, moves dx sideways and releases there. The move is built
    // by hand with the left button held, so that the card sees a drag and not a hover.
    auto drag = [&](int dx) {
        QTest::mousePress(card, Qt::LeftButton, {}, start);
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(dx, 0)), card->mapToGlobal(QPointF(start + QPoint(dx, 0))),
                         Qt::LeftButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(card, &move);
        QTest::mouseRelease(card, Qt::LeftButton, {}, start + QPoint(dx, 0));
    };
    // A fifth of the width is too short to dismiss and half of it is enough: on a card 400 wide,
    // 80 pixels to the right snap back and 200 to the left dismiss.
    drag(card->width() / 5);
    EXPECT_EQ(card->pos(), home);
    EXPECT_EQ(shownText(), "swipe me");
    drag(-card->width() / 2);
    EXPECT_TRUE(host->displayed().empty());
    // The swipe also has to stop the three-second timer of the card it removed.
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(MessagesTest, AHostThatGoesAwayLeavesNoTimerToFire)
{
    showGlobalMessage("a");
    showGlobalMessage("b");
    // Only the message on screen runs a timer; "b" gets one when its turn comes.
    EXPECT_EQ(clock.pendingTimers(), 1u);
    delete host;
    // TearDown deletes the host too, so the pointer must not stay behind.
    host = nullptr;
    EXPECT_EQ(clock.pendingTimers(), 0u);
    clock.advance(10s);  // nothing fires into the freed host
}

TEST_F(MessagesTest, TheCardKeepsToThreeLinesBelowTheTopOffset)
{
    showGlobalMessage(QString("word ").repeated(200));
    MessageCard* card = host->card();
    ASSERT_NE(card, nullptr);
    const QStringList lines = card->lines();
    ASSERT_EQ(lines.size(), 3);
    // The text is far too long for three lines, so the last one ends in an ellipsis, U+2026.
    EXPECT_TRUE(lines.back().endsWith(QChar(0x2026)));
    EXPECT_LE(card->geometry().right(), host->width());
    EXPECT_GT(card->geometry().left(), 0);
    EXPECT_GE(card->geometry().top(), 56);

    // The mobile view's taller bar moves it down by the difference.
    const int top = card->geometry().top();
    // The offset is worked out from providers, so a container with just the version and a narrow
    // view size is enough to stand for the mobile view.
    base::rx::Container container;
    container.set(storage::versionProvider, 14);
    container.set(storage::viewSizeProvider, QSizeF(400, 700));
    host->followTopOffset(container);
    // 84 replaces 56, so the card moves down by 28 pixels while it is on screen.
    EXPECT_EQ(card->geometry().top(), top + 84 - 56);
    // Half the former width: the visible card must be laid out again to stay inside the host.
    host->resize(300, 500);
    EXPECT_LE(card->geometry().right(), host->width());
    EXPECT_GT(card->geometry().left(), 0);
}

TEST_F(MessagesTest, SafeRunReportsAFailureOnceAndGoesOn)
{
    const l10n::LocalizedMessages msgs;
    // The quiet round expects no route above the page. The loud one opens a dialog and pops it
    // again.
    for (const bool quiet : {true, false}) {
        test::LogCapture warnings;
        int starts = 0, ends = 0;
        // The co_return is not reached, but it makes the lambda a coroutine. Without it the
        // exception would leave the call itself instead of the task.
        auto failing = []() -> QCoro::Task<int> {
            throw std::runtime_error("core refused");
            co_return 1;
        };
        const std::optional<int> value = test::runTask(safeRun(
            failing, {.quiet = quiet, .title = std::nullopt, .onStart = [&] { ++starts; }, .onEnd = [&] { ++ends; }}));
        EXPECT_EQ(value, std::nullopt) << quiet;
        EXPECT_EQ(starts, 1) << quiet;
        EXPECT_EQ(ends, 1) << quiet;
        ASSERT_EQ(warnings.lines.size(), 1u) << quiet;
        // With no title given, the log line has "null" in its place.
        EXPECT_TRUE(warnings.lines[0].contains("null ===> core refused, ")) << warnings.lines[0].toStdString();
        if (quiet) {
            // Quiet means a transient message with the bare error text and no dialog.
            EXPECT_EQ(shownText(), "core refused");
            EXPECT_EQ(nav->depth(), 1);
        } else {
            ASSERT_EQ(nav->depth(), 2);
            auto* frame = topDialog<widgets::DialogFrame>();
            ASSERT_NE(frame, nullptr);
            // Without a title the dialog falls back to the general one from the messages.
            EXPECT_EQ(frame->titleLabel()->text(), msgs.tip());
            nav->pop();
        }
    }
    // Success: the value, or true for an action without one; brackets once.
    int ends = 0;
    auto answer = []() -> QCoro::Task<int> { co_return 42; };
    auto nothing = []() -> QCoro::Task<> { co_return; };
    EXPECT_EQ(test::runTask(safeRun(answer, {.onEnd = [&] { ++ends; }})), 42);
    EXPECT_TRUE(test::runTask(safeRun(nothing, {.title = QString("checkUpdate"), .onEnd = [&] { ++ends; }})));
    // One end for each of the two calls, so success closes the bracket just as failure does.
    EXPECT_EQ(ends, 2);
}

TEST_F(MessagesTest, ThePortDialogTakesOnlyAUserPort)
{
    auto out = widgets::test::watch(showPortDialog(nav, 7890));
    auto* dialog = topDialog<PortDialog>();
    ASSERT_NE(dialog, nullptr);
    // The field suggests the port after the occupied one: 7890 gives 7891.
    EXPECT_EQ(dialog->field()->text(), "7891");
    QStringList texts;
    for (auto* label : nav->top()->widget()->findChildren<widgets::TextLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("端口 7890 已被其他程序占用，请输入新的端口号：")) << texts.join('|').toStdString();
    widgets::test::clickAt(host, {4, 4});  // not dismissed from outside
    // User ports run from 1024 to 49151, so the first two values lie one outside each end. A
    // refused value leaves the dialog open, which lets the loop go on typing into the same field.
    // The first pass also shows that the click outside closed nothing.
    for (const char* refused : {"1023", "49152", "abc", ""}) {
        dialog->field()->setText(refused);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        EXPECT_FALSE(out->done) << refused;
    }
    dialog->field()->setText("49151");
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(out->done);
    EXPECT_EQ(out->value, 49151);

    struct Case {
        QString typed;
        bool cancel;
        std::optional<int> result;
    };
    // The lower bound is taken, and so is the occupied port itself, since the dialog checks the
    // range and not whether the port is free. Cancelling gives none although 2000 would have been
    // valid.
    for (const Case& c : {Case{"1024", false, 1024}, Case{"7890", false, 7890}, Case{"2000", true, std::nullopt}}) {
        auto next = widgets::test::watch(showPortDialog(nav, 7890));
        auto* d = topDialog<PortDialog>();
        ASSERT_NE(d, nullptr);
        d->field()->setText(c.typed);
        QTest::mouseClick(c.cancel ? d->cancelButton() : d->confirmButton(), Qt::LeftButton);
        ASSERT_TRUE(next->done) << c.typed.toStdString();
        EXPECT_EQ(next->value, c.result) << c.typed.toStdString();
    }
}

TEST_F(MessagesTest, TheUpdateOfferGivesFalseTrueOrNone)
{
    // Sixty lines overflow the notes area, which makes the height limits and the scroll bar
    // matter.
    const QString notes = QString("- fixed a thing\n").repeated(60);
    for (const char* how : {"cancel", "download", "outside"}) {
        auto out = widgets::test::watch(showUpdateOfferDialog(nav, notes, "macOS", "v1.2.0"));
        auto* dialog = topDialog<UpdateOfferDialog>();
        ASSERT_NE(dialog, nullptr) << how;
        EXPECT_LE(dialog->width(), 500) << how;
        EXPECT_GE(dialog->height(), 200) << how;
        EXPECT_LE(dialog->height(), 400) << how;
        EXPECT_LE(dialog->notesArea()->height(), 200) << how;
        // A maximum above 0 means that part of the notes is out of view and can be scrolled to.
        EXPECT_GT(dialog->notesArea()->verticalScrollBar()->maximum(), 0) << how;
        // Unlike the port dialog, this one is dismissed by a click outside.
        if (QString(how) == "outside")
            widgets::test::clickAt(host, {4, 4});
        else
            QTest::mouseClick(QString(how) == "cancel" ? dialog->cancelButton() : dialog->downloadButton(),
                              Qt::LeftButton);
        ASSERT_TRUE(out->done) << how;
        // Refusing gives a present false and dismissing gives no value at all, so a caller can
        // tell the two apart.
        const std::optional<bool> expected =
            QString(how) == "cancel" ? std::optional(false) : QString(how) == "download" ? std::optional(true) : std::nullopt;
        EXPECT_EQ(out->value, expected) << how;
    }
}

TEST(MessageId, IsAVersion4UuidInLowerCaseHex)
{
    // The third group starts with the version digit 4, and the fourth with 8, 9, a or b, which is
    // the UUID variant.
    const QRegularExpression form("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    // A set drops duplicates, so it holds 200 entries at the end only if no id came twice.
    std::set<QString> ids;
    for (int i = 0; i < 200; ++i) {
        const QString id = newMessageId();
        EXPECT_TRUE(form.match(id).hasMatch()) << id.toStdString();
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 200u);
}

}  // namespace
}  // namespace corvanta::window
