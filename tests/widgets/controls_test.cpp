// The controls' behaviour: busy buttons are inert, the boxes change input as
// they say, the colour wheel writes its notifier, the layout helpers.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>

#include "l10n/locale_notifier.h"
#include "l10n/message_lookup.h"
#include "support/virtual_clock.h"
#include "widgets/app_card.h"
#include "widgets/fade_scale_in.h"
#include "widget_test_support.h"
#include "widgets/boxes.h"
#include "widgets/button.h"
#include "widgets/chips.h"
#include "widgets/color_wheel.h"
#include "widgets/expand_arrow_icon.h"
#include "widgets/icon_button.h"
#include "widgets/animation_controller.h"
#include "widgets/kit_texts.h"
#include "widgets/layout_helpers.h"
#include "widgets/segmented_button.h"
#include "widgets/switch.h"
#include "widgets/text_field.h"

namespace corvanta::widgets {
namespace {

using namespace std::chrono_literals;
using test::TapBox;

// Drives the small controls with clicks, key presses and hand-stepped time, then checks the state,
// sizes or signals that result. Where a click has to find its own way to a control, the test shows
// a window first and aims in window coordinates, so the geometry set just before decides what is
// hit. The jump-to-end flag and the active locale name are global settings, so the tests that
// change them set them back at their end. The layout, text, notifier and card checks need no shown
// window and read results directly.
TEST(SpaceWidgets, GapsBetweenNeighboursAndEightAfterTheLast)
{
    struct Case {
        int count;
        std::vector<int> gapWidths;  // in order, the boxes added
    };
    // Three widgets come back as six boxes, widget 4 widget 4 widget 8. An empty list still yields
    // the single trailing 8.
    for (const Case& c : {Case{0, {8}}, Case{1, {8}}, Case{3, {4, 4, 8}}}) {
        std::vector<QWidget*> given;
        for (int i = 0; i < c.count; ++i)
            given.push_back(new QWidget);
        const std::vector<QWidget*> out = spaceWidgets(given);
        ASSERT_EQ(out.size(), given.size() + c.gapWidths.size()) << c.count;
        std::vector<int> gaps;
        std::size_t next = 0;
        // Tells widgets from gaps by pointer: a box equal to the next expected widget advances
        // next, and anything else counts as a gap. A widget out of order would land in gaps and
        // leave next short of the full count.
        for (QWidget* w : out) {
            if (next < given.size() && w == given[next])
                ++next;
            else
                gaps.push_back(w->maximumWidth());
        }
        EXPECT_EQ(next, given.size()) << "the widgets keep their order";
        EXPECT_EQ(gaps, c.gapWidths) << c.count;
        EXPECT_TRUE(given.empty() || out.front() == given.front());
        // Nothing here has a parent, so the test must delete the boxes itself. The result holds
        // both the given widgets and the gaps; deleting given as well would free those twice.
        qDeleteAll(out);
    }
    // The second argument replaces the 4 between neighbours; index 1 is the gap between the two
    // widgets.
    const std::vector<QWidget*> wide = spaceWidgets({new QWidget, new QWidget}, 12);
    EXPECT_EQ(wide[1]->maximumWidth(), 12);
    qDeleteAll(wide);
}

TEST(MeasureTextSize, OneRunScaledWithTheText)
{
    const TextStyle style = TextTheme{}.bodyMedium;
    const QSizeF one = measureTextSize(QStringLiteral("Hello world"), style);
    // The line height must follow the factor exactly, 20 * 1.4 = 28. The width only has to grow by
    // more than 1.2, since glyph widths need not scale evenly.
    const QSizeF big = measureTextSize(QStringLiteral("Hello world"), style, 1.4);
    EXPECT_DOUBLE_EQ(one.height(), 20);
    EXPECT_DOUBLE_EQ(big.height(), 28);
    EXPECT_GT(big.width(), one.width() * 1.2);
    const QSizeF longer = measureTextSize(QString(400, QLatin1Char('x')), style);
    EXPECT_DOUBLE_EQ(longer.height(), 20) << "no wrapping, whatever the length";
    EXPECT_DOUBLE_EQ(measureTextSize({}, style).width(), 0);
}

TEST(Buttons, BusyButtonsAreInert)
{
    QWidget window;
    auto* button = new Button(QStringLiteral("Save"), ButtonStyle::filled(), &window);
    auto* icon = new IconButton(0xE514, IconButtonStyle::tonal(), &window);
    button->setGeometry(0, 0, 120, 40);
    icon->setGeometry(200, 0, 40, 40);
    ASSERT_TRUE(test::showWindow(&window, {300, 100}));
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    QSignalSpy iconClicks(icon, &QAbstractButton::clicked);

    // One click each while idle proves that both points hit their targets, so unchanged counts
    // further down can only come from the busy state.
    test::clickAt(&window, {60, 20});
    test::clickAt(&window, {220, 20});
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(iconClicks.count(), 1);

    button->setBusy(true);
    icon->setBusy(true);
    test::clickAt(&window, {60, 20});
    test::clickAt(&window, {220, 20});
    // Space activates a focused button in Qt without any mouse event, so the keyboard path is
    // tried separately from the clicks.
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    icon->setFocus();
    QTest::keyClick(icon, Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 1) << "busy: presses do nothing";
    EXPECT_EQ(iconClicks.count(), 1);

    button->setBusy(false);
    test::clickAt(&window, {60, 20});
    EXPECT_EQ(clicks.count(), 2);
}

TEST(Controls, SwitchSegmentsAndChipsAnswerTaps)
{
    // Lets the switch's controller be read at its end value of 1.0 straight after the tap, with no
    // waiting for the slide.
    AnimationController::setJumpToEnd(true);
    QWidget window;
    auto* toggle = new Switch(&window);
    auto* segments = new SegmentedButton({{QStringLiteral("Rule")}, {QStringLiteral("Global")}, {QStringLiteral("Direct")}}, 0, &window);
    auto* chip = new SelectableChip(QStringLiteral("Proxy"), false, &window);
    toggle->move(0, 0);
    segments->setGeometry(0, 50, 300, 40);
    chip->setGeometry(0, 100, chip->sizeHint().width(), chip->sizeHint().height());
    ASSERT_TRUE(test::showWindow(&window, {320, 160}));
    QSignalSpy selected(segments, &SegmentedButton::selectedChanged);
    QSignalSpy chipClicks(chip, &QAbstractButton::clicked);

    test::clickAt(&window, {26, 16});
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_DOUBLE_EQ(toggle->controller()->value(), 1.0);
    // The three segments share 300 px, so x = 250 falls in the last one, index 2.
    test::clickAt(&window, {250, 70});
    EXPECT_EQ(segments->selected(), 2);
    test::clickAt(&window, {250, 70});
    EXPECT_EQ(selected.count(), 1) << "the selected segment again changes nothing";
    test::clickAt(&window, {10, 116});
    EXPECT_EQ(chipClicks.count(), 1);
    // The hint is taken again after selecting; the chip's geometry stays as it was set above.
    const int before = chip->sizeHint().width();
    chip->setSelected(true);
    EXPECT_GT(chip->sizeHint().width(), before) << "the check mark takes room";
    AnimationController::setJumpToEnd(false);
}

TEST(TextField, ErrorAddsALineAndNumericTakesDigitsOnly)
{
    TextField field;
    field.setLabel(QStringLiteral("Port"));
    const int plain = field.sizeHint().height();
    field.setError(QStringLiteral("Port must be a number"));
    EXPECT_GT(field.sizeHint().height(), plain);
    // Clearing the error must give the extra line back, not leave an empty one.
    field.setError(std::nullopt);
    EXPECT_EQ(field.sizeHint().height(), plain);

    // Refused letters are dropped one by one without ending the input: 7, 8 and 9 still arrive in
    // order.
    field.setNumeric(true);
    QTest::keyClicks(field.lineEdit(), QStringLiteral("7a8b9"));
    EXPECT_EQ(field.text(), QStringLiteral("789"));
}

TEST(Boxes, LongPressFiresAfterTheHoldAndEatsTheTap)
{
    // Stepping time by hand lets the hold be bracketed exactly: no signal at 499 ms, one at 500
    // ms.
    corvanta::test::VirtualClock clock;
    QWidget window;
    auto* button = new Button(QStringLiteral("Tile"));
    auto* box = new LongPressBox(button, &window);
    box->setGeometry(0, 0, 120, 40);
    ASSERT_TRUE(test::showWindow(&window, {200, 100}));
    QSignalSpy longPresses(box, &LongPressBox::longPressed);
    QSignalSpy clicks(button, &QAbstractButton::clicked);

    // The press goes to the native window rather than to the box, so Qt picks the receiver under
    // the point as it would for a real press.
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, {60, 20});
    clock.advance(499ms);
    EXPECT_EQ(longPresses.count(), 0);
    clock.advance(1ms);
    EXPECT_EQ(longPresses.count(), 1);
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, {60, 20});
    EXPECT_EQ(clicks.count(), 0) << "a long press is no tap";

    test::clickAt(&window, {60, 20});
    // Runs well past the hold after the release; a hold timer still active after the short press
    // would raise the count to 2 here.
    clock.advance(1s);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(longPresses.count(), 1) << "a short press is a tap only";
}

TEST(Boxes, DisabledBoxIgnoresInputAndKeepsTheLook)
{
    QWidget window;
    auto* inner = new TapBox({100, 40});
    auto* edit = new QLineEdit(inner);
    // The edit covers only the right half, x from 50 to 100, so a click at x = 10 reaches the tap
    // box itself.
    edit->setGeometry(50, 0, 50, 40);
    auto* box = new DisabledBox(inner, false, &window);
    box->setGeometry(0, 0, 100, 40);
    ASSERT_TRUE(test::showWindow(&window, {200, 100}));
    test::clickAt(&window, {10, 10});
    EXPECT_EQ(inner->taps, 0);
    // Qt styles usually grey out a disabled widget, so the box has to block input while the inner
    // widget's enabled flag stays true.
    EXPECT_TRUE(inner->isEnabled()) << "its look is unchanged";
    // Keys are sent straight to the edit and never pass under the mouse position, so blocking
    // clicks alone would not stop them.
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("abc"));
    EXPECT_TRUE(edit->text().isEmpty()) << "keys are ignored too";
    box->setInputEnabled(true);
    test::clickAt(&window, {10, 10});
    EXPECT_EQ(inner->taps, 1);
}

TEST(ColorWheel, ATapWritesTheNotifierAndTheNotifierMovesTheMarker)
{
    // Declared before the window so that it outlives the wheel, which writes to it and is
    // destroyed together with the window.
    ValueNotifier<QColor> color{QColor(0xFF1976D2)};
    QWidget window;
    auto* wheel = new ColorWheel(color, &window);
    wheel->move(0, 0);
    ASSERT_TRUE(test::showWindow(&window, {260, 260}));
    EXPECT_EQ(wheel->size(), QSize(250, 250));

    // Straight right of the centre, at the rim: hue 0, full saturation.
    test::clickAt(&window, {125 + 110, 125});
    // Saturation is the distance from the centre over the radius: 110 of 117 px gives about 0.94.
    EXPECT_NEAR(color.value().hsvHueF(), 0.0, 0.02);
    EXPECT_NEAR(color.value().hsvSaturationF(), 0.94, 0.03);
    test::clickAt(&window, {125, 125});
    EXPECT_LT(color.value().hsvSaturationF(), 0.02) << "the centre is white at the brightness";

    // Hue turns anticlockwise from the right, so 0.25 points up. At full saturation the marker
    // sits 117 px above the centre, at y = 8.
    color.set(QColor::fromHsvF(0.25f, 1.0f, 1.0f));
    const QPointF marker = wheel->positionOf(color.value());
    EXPECT_NEAR(marker.x(), 125, 1.0);
    EXPECT_NEAR(marker.y(), 125 - 117, 1.0) << "a quarter turn is straight up";
}

TEST(ValueNotifier, ListenersEndWithTheirOwner)
{
    ValueNotifier<int> value{1};
    std::vector<int> seen;
    auto owner = std::make_unique<QObject>();
    // The listener lives as long as the owner object. It captures seen by reference, so seen must
    // outlast it.
    value.listen(owner.get(), [&](const int& v) { seen.push_back(v); });
    value.set(2);
    // Setting an equal value notifies nobody, which is why 2 is recorded once.
    value.set(2);
    owner.reset();
    value.set(3);
    EXPECT_EQ(seen, std::vector<int>{2});
    EXPECT_EQ(value.listenerCount(), 0);
}

TEST(ExpandArrowIcon, TurnsHalfATurnWhileExpanded)
{
    ExpandArrowIcon arrow;
    EXPECT_DOUBLE_EQ(arrow.angle(), 0);
    arrow.setExpanded(true);
    // Moves the animation by hand, without an event loop: 100 is the midpoint of 200, so half of
    // the 180 degrees.
    arrow.controller()->setCurrentTime(100);
    EXPECT_NEAR(arrow.angle(), 90, 0.5);
    arrow.controller()->setCurrentTime(200);
    EXPECT_DOUBLE_EQ(arrow.angle(), 180);
}

TEST(KitTexts, SevenLanguagesAndEnglishOtherwise)
{
    EXPECT_EQ(kitText(KitText::dismiss, QStringLiteral("en")), QStringLiteral("Dismiss"));
    EXPECT_EQ(kitText(KitText::back, QStringLiteral("ja")), QStringLiteral("戻る"));
    // Both Chinese locales share the language code, so the region has to decide the text. For
    // ru_RU the region makes no difference, and de has no texts of its own and falls back to
    // English.
    EXPECT_EQ(kitText(KitText::close, QStringLiteral("zh_TW")), QStringLiteral("關閉"));
    EXPECT_EQ(kitText(KitText::close, QStringLiteral("zh_CN")), QStringLiteral("关闭"));
    EXPECT_EQ(kitText(KitText::clear, QStringLiteral("ru_RU")), QStringLiteral("Очистить"));
    EXPECT_EQ(kitText(KitText::clear, QStringLiteral("de")), QStringLiteral("Clear"));
    for (const char* locale : {"en", "ja", "ko", "ru", "vi", "zh_CN", "zh_TW"})
        for (KitText t : {KitText::dismiss, KitText::back, KitText::close, KitText::clear})
            EXPECT_FALSE(kitText(t, QString::fromLatin1(locale)).isEmpty());
}

}  // namespace
}  // namespace corvanta::widgets

namespace corvanta::widgets {
namespace {

TEST(AppCard, EntranceFlagWrapsTheSurfaceInFadeScaleIn)
{
    AppCard still(CommonCardType::plain);
    AppCard entering(CommonCardType::filled, nullptr, true);
    EXPECT_EQ(still.entrance(), nullptr);
    ASSERT_NE(entering.entrance(), nullptr);
    // The entrance must hold the very surface that the card reports, so callers of surface() get
    // the same widget with or without the animation.
    EXPECT_EQ(entering.entrance()->child(), entering.surface());
    EXPECT_TRUE(entering.entrance()->controller()->isAnimating());
    EXPECT_EQ(still.surface()->graphicsEffect(), nullptr) << "the shadow is painted, never an effect";
    EXPECT_EQ(AppCard::shadowMargin(still.cardStyle()), AppCard::shadowMargin(entering.cardStyle()))
        << "plain and filled cards take the same room";
}

TEST(KitTexts, ToolTipFollowsTheLocale)
{
    QWidget button;
    setKitToolTip(&button, KitText::back);
    EXPECT_EQ(button.toolTip(), kitText(KitText::back));
    const QString before = l10n::activeLocaleName();
    // Changing the name comes before the signal, because the tooltip is looked up again when the
    // signal arrives and must then find the new locale.
    l10n::setActiveLocaleName(QStringLiteral("ko"));
    emit l10n::localeNotifier().localeChanged();
    EXPECT_EQ(button.toolTip(), QStringLiteral("뒤로"));
    // The signal is sent again after restoring the name, so that whatever follows the locale
    // returns to the old texts too.
    l10n::setActiveLocaleName(before);
    emit l10n::localeNotifier().localeChanged();
}

}  // namespace
}  // namespace corvanta::widgets
