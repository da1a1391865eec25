// Dialogs as coroutines: what each way of closing gives, the barrier, the
// text input's validation and reset, the options list, and the blur.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "support/run_task.h"
#include "widget_test_support.h"
#include "widgets/animation_controller.h"
#include "widgets/backdrop_blur.h"
#include "widgets/button.h"
#include "widgets/dialogs.h"
#include "widgets/page_route.h"
#include "widgets/text_field.h"

namespace corvanta::widgets {
namespace {

using test::Outcome;
using test::watch;

// Opens dialogs on a shown navigator and watches each one's task, so that a test can ask whether
// it is done and with which value. SetUp pushes a home page first, so a test starts at depth 1 and
// a closed dialog must bring the depth back there. Animations jump to their end, which lets
// outcomes be read right after a click; one test switches this off to catch a dialog in mid-fade.
// Widgets are looked up in the topmost route only. The blur test works on plain images and does
// not use the fixture.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AnimationController::setJumpToEnd(true);
        nav = new Navigator;
        auto home = nav->push<int>(new PageRoute([] { return new QLabel("home"); }, PageTransition::fade));
        ASSERT_TRUE(test::showWindow(nav, {600, 500}));
    }
    void TearDown() override
    {
        delete nav;
        // Handles events still queued after the deletion while animations are still set to jump.
        QCoreApplication::processEvents();
        AnimationController::setJumpToEnd(false);
    }
    // Gives the first descendant of type W in the topmost route, or null when there is none, so
    // callers check it before use.
    template <typename W>
    W* top() const
    {
        return nav->top()->widget()->findChild<W*>();
    }
    // Matches the text exactly and gives null when no button in the topmost route carries it.
    Button* buttonNamed(const QString& text) const
    {
        for (Button* b : nav->top()->widget()->findChildren<Button*>()) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }
    Navigator* nav = nullptr;
};

TEST_F(DialogTest, ConfirmCancelAndBarrierGiveTrueFalseAndNone)
{
    struct Case {
        const char* how;
        std::optional<bool> expected;
    };
    // The name doubles as the button text to search for, so it must equal the dialog's label; only
    // "barrier" taps outside the dialog instead.
    for (const Case& c : {Case{"Confirm", true}, Case{"Cancel", false}, Case{"barrier", std::nullopt}}) {
        auto out = watch(showConfirmDialog(nav, "Tip", "Clear the cache?"));
        ASSERT_EQ(nav->depth(), 2) << c.how;
        if (QString(c.how) == "barrier") {
            test::clickAt(nav, {4, 4});
        } else {
            Button* b = buttonNamed(c.how);
            ASSERT_NE(b, nullptr) << c.how;
            QTest::mouseClick(b, Qt::LeftButton);
        }
        ASSERT_TRUE(out->done) << c.how;
        // Compares optionals, which keeps Cancel's false apart from the barrier's empty result.
        EXPECT_EQ(out->value, c.expected) << c.how;
        EXPECT_EQ(nav->depth(), 1) << c.how;
    }
}

TEST_F(DialogTest, WithTheBarrierOffATapOutsideDoesNothingAndARouteCompletesOnce)
{
    auto out = watch(showAnimatedDialog<int>(nav, [] { return new QLabel("port"); }, false));
    test::clickAt(nav, {4, 4});
    EXPECT_FALSE(out->done);
    // Kept before the pop, since top() gives the home page afterwards.
    Route* dialog = nav->top();
    EXPECT_EQ(dialog->widget()->accessibleName(), "Dismiss");
    nav->pop(7);
    // The first result wins: 8 reaches a route already closed with 7 and must not replace it.
    dialog->closeWith(8);
    test::clickAt(nav, {4, 4});
    ASSERT_TRUE(out->done);
    EXPECT_EQ(out->value, 7);
}

TEST_F(DialogTest, TheNextDialogsBackdropLeavesOutTheOneFadingAway)
{
    // With real animations the popped route stays on screen for a while, which is the moment this
    // test needs.
    AnimationController::setJumpToEnd(false);
    auto first = watch(showAnimatedDialog<int>(nav, [] {
        auto* red = new QLabel("first");
        red->setAutoFillBackground(true);
        red->setStyleSheet(QStringLiteral("background: #ff0000;"));
        // As large as the window, so the red would cover the centre pixel if the first dialog were
        // captured.
        red->setFixedSize(600, 500);
        return red;
    }));
    auto* leaving = static_cast<ModalRoute*>(nav->top());
    // Drives the entrance forward by hand, so that the pop starts from a dialog already faded in.
    leaving->animation()->setCurrentTime(1000);
    nav->pop(1);
    ASSERT_TRUE(leaving->widget()->isVisible()) << "still fading out";
    auto second = watch(showAnimatedDialog<int>(nav, [] { return new QLabel("second"); }));
    const QImage& behind = static_cast<ModalRoute*>(nav->top())->backdrop();
    ASSERT_FALSE(behind.isNull());
    const QColor middle = behind.pixelColor(behind.rect().center());
    // Compares red with green because a white page is high in red as well: pure red differs by
    // 255, any grey by 0.
    EXPECT_LT(middle.red() - middle.green(), 60) << "no red from the first dialog";
    EXPECT_TRUE(leaving->widget()->isVisible()) << "it finishes its own fade";
    AnimationController::setJumpToEnd(true);
    nav->pop();
}

TEST_F(DialogTest, TextInputValidatesAsTheUserTypesAndResets)
{
    const auto emptyTip = [](const QString& t) -> std::optional<QString> {
        if (t.isEmpty())
            return QStringLiteral("Port cannot be empty");
        return std::nullopt;
    };
    struct Case {
        const char* name;
        QString initial;
        std::optional<QString> reset;
        QString typed;          // the text after typing
        bool pressReset;
        bool errorShown;
        bool resetVisible;
        std::optional<QString> result;  // none: still open after Confirm
    };
    // In the first row the validator refuses the empty text, so Confirm leaves the dialog open. In
    // the last row the reset value is just as empty, yet pressing reset closes with it,
    // unvalidated.
    const Case cases[] = {
        {"empty is inert", "7890", std::nullopt, "", false, true, false, std::nullopt},
        {"valid confirms", "7890", std::nullopt, "7891", false, false, false, "7891"},
        {"reset equal is hidden", "7890", "7890", "7890", false, false, false, "7890"},
        {"reset differs, unvalidated", "7890", "", "1", true, false, true, ""},
    };
    for (const Case& c : cases) {
        auto out = watch(showTextInputDialog(nav, {.title = "Port", .initial = c.initial, .suffix = {},
                                                   .resetValue = c.reset, .validator = emptyTip}));
        auto* dialog = top<TextInputDialog>();
        ASSERT_NE(dialog, nullptr) << c.name;
        // Selecting first makes the typing replace the initial text; otherwise 7891 would be added
        // to 7890. For an empty target, Backspace deletes the selection.
        dialog->field()->lineEdit()->selectAll();
        if (c.typed.isEmpty())
            QTest::keyClick(dialog->field()->lineEdit(), Qt::Key_Backspace);
        else
            QTest::keyClicks(dialog->field()->lineEdit(), c.typed);
        EXPECT_EQ(dialog->field()->error().has_value(), c.errorShown) << c.name;
        // The button may be null, as a dialog can be opened without a reset value; that counts as
        // not visible.
        EXPECT_EQ(dialog->resetButton() && !dialog->resetButton()->isHidden(), c.resetVisible) << c.name;
        QTest::mouseClick(c.pressReset ? dialog->resetButton() : dialog->confirmButton(), Qt::LeftButton);
        EXPECT_EQ(out->done, c.result.has_value()) << c.name;
        EXPECT_EQ(out->value, c.result) << c.name;
        // A refused Confirm leaves the route on the stack, so it is popped here for the next case
        // to start at depth 1.
        if (!out->done)
            nav->pop();
        EXPECT_EQ(nav->depth(), 1) << c.name;
    }
}

TEST_F(DialogTest, OptionsDialogGivesTheChosenOptionOrNone)
{
    const std::vector<int> options{10, 20, 30};
    auto text = [](const int& v) { return QString::number(v); };
    auto chosen = watch(showOptionsDialog<int>(nav, "Interval", options, 20, text));
    auto* dialog = top<OptionsDialog>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->rows().size(), 3u);
    // Rows follow the order of the options, so index 2 gives 30, whatever the preselected 20.
    QTest::mouseClick(dialog->rows()[2], Qt::LeftButton);
    ASSERT_TRUE(chosen->done);
    EXPECT_EQ(chosen->value, 30);

    auto dismissed = watch(showOptionsDialog<int>(nav, "Interval", options, std::nullopt, text));
    test::clickAt(nav, {4, 4});
    ASSERT_TRUE(dismissed->done);
    EXPECT_EQ(dismissed->value, std::nullopt);
}

TEST(BackdropBlurTest, SigmaFiveAsThreeBoxesWithMirroredEdges)
{
    // Radii 4, 4 and 5 are boxes 9, 9 and 11 wide. Their variances, (w * w - 1) / 12, add up to
    // about 23.3, a sigma of about 4.8.
    EXPECT_EQ(BackdropBlur::boxRadii(5), (std::array<int, 3>{4, 4, 5}));
    EXPECT_EQ(&BackdropBlur::instance(), &BackdropBlur::instance());
    // A flat image stays flat to its edges (transparent edges would darken them).
    QImage flat(64, 40, QImage::Format_ARGB32_Premultiplied);
    flat.fill(QColor(200, 100, 50));
    const QImage blurred = BackdropBlur::instance().apply(flat);
    for (QPoint at : {QPoint(0, 0), QPoint(63, 39), QPoint(30, 20)})
        EXPECT_EQ(blurred.pixelColor(at), QColor(200, 100, 50)) << at.x() << "," << at.y();
    // A hard edge spreads: the pixel next to it takes part of the other side.
    QImage edge(64, 8, QImage::Format_ARGB32_Premultiplied);
    edge.fill(Qt::black);
    for (int y = 0; y < 8; ++y)
        for (int x = 32; x < 64; ++x)
            edge.setPixelColor(x, y, Qt::white);
    const QImage soft = BackdropBlur::instance().apply(edge);
    // Two pixels into the black half, less than half of the weight falls on white, hence the limit
    // of 128.
    EXPECT_GT(soft.pixelColor(30, 4).red(), 60);
    EXPECT_LT(soft.pixelColor(30, 4).red(), 128);
    // Pixel 2 is 30 px from the white half, beyond the 4 + 4 + 5 = 13 px that the three boxes
    // reach together.
    EXPECT_EQ(soft.pixelColor(2, 4).red(), 0);
}

}  // namespace
}  // namespace corvanta::widgets
