// The shared transitions at given points of their animations.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

#include "widget_test_support.h"
#include "widgets/animation_controller.h"
#include "widgets/curves.h"
#include "widgets/fade_scale_in.h"
#include "widgets/fade_scale_switcher.h"
#include "widgets/hideable_child.h"
#include "widgets/slide_cross_fade.h"
#include "widgets/slide_fade_in.h"

namespace corvanta::widgets {
namespace {

using namespace std::chrono_literals;
using test::TapBox;

// Checks the shared transitions by setting a controller's current time by hand, so an animated
// value is read at an exact millisecond instead of after real waiting. Taps are sent through the
// window's hit testing, which shows the child that really receives input and not just the one
// meant to be on top. This fixture serves the cross fade tests that need a shown window. The
// window has no layout, so the fade is sized by hand, and relayout() has to run after the
// controller moves and before positions are read, because the height depends on the animation
// value.
struct CrossFadeFixture : ::testing::Test {
    QWidget window;
    TapBox* first = new TapBox({200, 40});
    TapBox* second = new TapBox({200, 90});
    SlideCrossFade* fade = new SlideCrossFade(first, second, CrossFadeSide::showFirst, 200ms, &window);

    void SetUp() override
    {
        fade->setGeometry(0, 0, 200, fade->heightForWidth(200));
        ASSERT_TRUE(test::showWindow(&window, {200, 200}));
    }
    void relayout() { fade->setGeometry(0, 0, 200, fade->heightForWidth(200)); }
};

TEST_F(CrossFadeFixture, AtRestOnTheFirstChild)
{
    EXPECT_EQ(fade->topChild(), first);
    EXPECT_EQ(fade->heightForWidth(200), 40) << "the first child gives the size";
    // An offset of 1.0 is one full width: 1.0 * 200 gives x = 200, just outside the fade's visible
    // area.
    EXPECT_EQ(second->geometry(), QRect(200, 0, 200, 90)) << "one width to the right, laid out";
    EXPECT_DOUBLE_EQ(fade->secondOpacity(), 0.0);
    EXPECT_EQ(first->geometry(), QRect(0, 0, 200, 40));
    // The point lies inside the first child only, as the second starts at x = 200.
    test::clickAt(&window, {20, 20});
    EXPECT_EQ(first->taps, 1);
    EXPECT_EQ(second->taps, 0);
}

TEST_F(CrossFadeFixture, HalfwayForwardsAndReversingMidSwitch)
{
    fade->setCrossFadeState(CrossFadeSide::showSecond);
    // 100 of 200 ms puts the controller at 0.5, the value behind the numbers below.
    fade->controller()->setCurrentTime(100);
    relayout();
    EXPECT_EQ(fade->topChild(), second);
    EXPECT_DOUBLE_EQ(fade->firstOpacity(), 0.5);
    EXPECT_DOUBLE_EQ(fade->firstOffset().x(), -0.5);
    EXPECT_NEAR(fade->secondOpacity(), 0.68, 0.005);
    EXPECT_NEAR(fade->secondOffset().x(), 0.32, 0.005);
    // Offsets are fractions of the width: -0.5 * 200 = -100, and 0.32 * 200 = 64 for the second
    // child.
    EXPECT_EQ(first->x(), -100);
    EXPECT_NEAR(second->x(), 64, 1);
    // 40 + (90 - 40) * 0.5 = 65, without the curve that shapes the second child's offset.
    EXPECT_EQ(fade->heightForWidth(200), 65) << "the size follows linearly";

    // The second child is on top now: a tap in its moved place reaches it,
    // the first child below never gets one.
    test::clickAt(&window, {90, 20});
    // At x = 90 both children overlap, the first covering -100 to 100 and the second starting at
    // 64, so only the stacking order decides who gets the press.
    EXPECT_EQ(second->taps, 1);
    EXPECT_EQ(first->taps, 0);

    fade->setCrossFadeState(CrossFadeSide::showFirst);
    EXPECT_DOUBLE_EQ(fade->controller()->value(), 0.5) << "reversing starts where it was";
    EXPECT_EQ(fade->topChild(), first);
    // Time counts from the moment of reversal, not from the first start: 0.5 - 50 / 200 = 0.25.
    // The way back from 0.5 therefore takes 100 ms, not 200.
    fade->controller()->setCurrentTime(50);
    EXPECT_DOUBLE_EQ(fade->controller()->value(), 0.25);
    fade->controller()->setCurrentTime(100);
    relayout();
    EXPECT_EQ(fade->controller()->status(), AnimationStatus::dismissed);
    EXPECT_EQ(first->geometry(), QRect(0, 0, 200, 40));
    EXPECT_EQ(fade->firstChild(), first) << "the children are kept, never rebuilt";
}

TEST(SlideCrossFade, CreatedOnTheSecondChild)
{
    // Starting on the second child puts the controller at its end without playing, so the height
    // is the second child's 30 at once.
    SlideCrossFade fade(new TapBox({10, 10}), new TapBox({10, 30}), CrossFadeSide::showSecond, 125ms);
    EXPECT_DOUBLE_EQ(fade.controller()->value(), 1.0);
    EXPECT_EQ(fade.topChild(), fade.secondChild());
    EXPECT_EQ(fade.heightForWidth(10), 30);
    fade.setDuration(300ms);
    EXPECT_EQ(fade.controller()->duration(), 300ms);
}

TEST(FadeScaleInTransition, ValuesAlongTheAnimation)
{
    struct Case {
        double animation, opacity, scale;
    };
    // Opacity is done after the first 0.3 of the animation, so 0.15 gives 0.15 / 0.3 = 0.5 and
    // later points stay at 1. Scale runs from 0.7 to 1 over the whole length.
    for (const Case c : {Case{0.0, 0.0, 0.7}, Case{0.15, 0.5, 0.7 + 0.3 * curves::decelerate(0.15)},
                         Case{0.3, 1.0, 0.7 + 0.3 * curves::decelerate(0.3)}, Case{1.0, 1.0, 1.0}}) {
        EXPECT_NEAR(FadeScaleInTransition::opacityAt(c.animation), c.opacity, 1e-9) << c.animation;
        EXPECT_NEAR(FadeScaleInTransition::scaleAt(c.animation), c.scale, 1e-9) << c.animation;
    }
    // The table takes its expected scales from the same curve function, so a changed curve would
    // pass there. The literal 0.6450 pins the curve itself: 0.7 + 0.3 * 0.6450 = 0.8935.
    EXPECT_NEAR(FadeScaleInTransition::scaleAt(0.3), 0.7 + 0.3 * 0.6450, 1e-3);
}

TEST(FadeScaleIn, PlaysOnceWhateverItIsRebuiltWith)
{
    FadeScaleIn in(new TapBox({50, 50}));
    EXPECT_EQ(in.controller()->duration(), 300ms);
    EXPECT_TRUE(in.controller()->isAnimating()) << "starts with the state";
    in.controller()->setCurrentTime(150);
    EXPECT_NEAR(in.entrance(), 0.5, 1e-9);
    EXPECT_NEAR(in.animation(), 0.5, 1e-9);

    // The caller deletes the widget that setChild returns. Swapping the child must leave the
    // controller alone, at 150 of 300 ms.
    delete in.setChild(new TapBox({60, 60}));
    EXPECT_DOUBLE_EQ(in.controller()->value(), 0.5) << "a rebuild during the entrance continues it";
    in.controller()->setCurrentTime(300);
    EXPECT_EQ(in.controller()->status(), AnimationStatus::completed);

    delete in.setChild(new TapBox({70, 70}));
    EXPECT_FALSE(in.controller()->isAnimating()) << "no new entrance after it ended";
    EXPECT_DOUBLE_EQ(in.animation(), 1.0);
}

TEST(HideableChild, PlaceholderAndInvisibleChild)
{
    QWidget window;
    auto* child = new TapBox({100, 30});
    auto* box = new HideableChild(child, &window);
    box->setGeometry(0, 0, 100, 30);
    ASSERT_TRUE(test::showWindow(&window, {400, 200}));

    box->setPlaceholderSize(QSize(320, 56));
    EXPECT_EQ(box->sizeHint(), QSize(320, 56));
    EXPECT_EQ(box->size(), QSize(320, 56)) << "exactly that size, whatever the child's own";
    EXPECT_FALSE(child->isVisible());

    box->setPlaceholderSize(std::nullopt);
    box->setIsVisible(false);
    // The placeholder resized the box to 320 x 56, so the old geometry has to be set again before
    // the child's place is checked.
    box->setGeometry(0, 0, 100, 30);
    EXPECT_EQ(box->sizeHint(), QSize(100, 30)) << "the space stays taken";
    EXPECT_EQ(child->geometry(), QRect(0, 0, 100, 30));
    test::clickAt(&window, {10, 10});
    EXPECT_EQ(child->taps, 0) << "a tap does nothing";
    // Without this an invisible child could still be reached with the keyboard.
    EXPECT_EQ(child->focusPolicy(), Qt::NoFocus);

    box->setIsVisible(true);
    test::clickAt(&window, {10, 10});
    EXPECT_EQ(child->taps, 1);
}

TEST(FadeScaleSwitcher, SwapsOnANewKeyOnly)
{
    FadeScaleSwitcher s;
    auto* a = new TapBox({10, 10});
    s.setChild(QStringLiteral("a"), a);
    EXPECT_EQ(s.child(), a);
    EXPECT_FALSE(s.controller()->isAnimating()) << "the first child shows at once";
    s.setChild(QStringLiteral("a"), new TapBox({10, 10}));
    EXPECT_EQ(s.child(), a) << "the same key keeps the child";
    auto* b = new TapBox({10, 10});
    s.setChild(QStringLiteral("b"), b);
    EXPECT_EQ(s.child(), b);
    // A value of 0.5 at 150 ms also shows that the new key started a switch of 300 ms.
    s.controller()->setCurrentTime(150);
    EXPECT_DOUBLE_EQ(s.controller()->value(), 0.5);
}

TEST(SlideFadeIn, SlidesFromTheStartOffset)
{
    SlideFadeIn in(new TapBox({10, 10}), QPointF(0, 0.25));
    EXPECT_EQ(in.offset(), QPointF(0, 0.25));
    EXPECT_DOUBLE_EQ(in.opacity(), 0.0);
    // The end is taken from the controller, so the test holds for whatever duration the widget
    // uses.
    in.controller()->setCurrentTime(in.controller()->duration().count());
    EXPECT_EQ(in.offset(), QPointF(0, 0));
    EXPECT_DOUBLE_EQ(in.opacity(), 1.0);
}

}  // namespace
}  // namespace corvanta::widgets

namespace corvanta::widgets {
namespace {

TEST(SlideCrossFade, TabNeverStopsInTheBottomChild)
{
    QWidget window;
    auto* firstEdit = new QLineEdit;
    auto* secondEdit = new QLineEdit;
    auto* fade = new SlideCrossFade(firstEdit, secondEdit, CrossFadeSide::showFirst, 100ms, &window);
    fade->setGeometry(0, 0, 200, 30);
    ASSERT_TRUE(test::showWindow(&window, {200, 60}));
    // A widget has focus only while its window is the active one, so without this hasFocus() could
    // stay false for both edits.
    QApplication::setActiveWindow(&window);
    // Focus is put on the covered child directly, which stands for a Tab press that lands there.
    secondEdit->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(firstEdit->hasFocus()) << "focus moves on to the top child";
}

}  // namespace
}  // namespace corvanta::widgets
