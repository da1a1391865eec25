// TabBar and DropdownField: the current entry by click, key and menu; tab
// icons above their texts.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "widget_test_support.h"
#include "widgets/tab_bar.h"

namespace corvanta::widgets {
namespace {

// Drives a TabBar and a DropdownField with clicks and keys, comparing the current index with the
// number of signals sent. The icon test measures drawn pixels instead: inkRows grabs the bar and
// finds the first and last row of a tab that differ from the background. Its results are compared
// before and after setIcons, together with the bar's height.
TEST(TabBarTest, ClickAndArrowKeysChangeTheTabOnceEach)
{
    TabBar tabs({"Open", "Closed", "All"});
    ASSERT_TRUE(test::showWindow(&tabs, {300, 48}));
    QSignalSpy spy(&tabs, &TabBar::currentChanged);
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.tabRect(2).center());
    EXPECT_EQ(tabs.currentIndex(), 2);
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.tabRect(2).center());  // same tab: no signal
    QTest::keyClick(&tabs, Qt::Key_Right);                                     // past the end: nothing
    QTest::keyClick(&tabs, Qt::Key_Left);
    EXPECT_EQ(tabs.currentIndex(), 1);
    // The two signals are the click from 0 to 2 and the Left key from 2 to 1.
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy[1][0].toInt(), 1);
}

// The first and last rows of tab's drawing, above the indicator.
std::pair<int, int> inkRows(TabBar& tabs, int tab)
{
    const QImage image = tabs.grab().toImage();
    const QRect r = tabs.tabRect(tab);
    // The top left pixel stands for the background, so nothing may be drawn in that corner.
    const QRgb background = image.pixel(0, 0);
    int first = -1, last = -1;
    // Leaves out the four lowest rows, where the indicator would otherwise count as part of the
    // tab's drawing.
    for (int y = 0; y < image.height() - 4; ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.pixel(x, y) != background) {
                // Keeps the first row found and moves last down with each later one; one differing
                // pixel is enough for a row.
                first = first < 0 ? y : first;
                last = y;
                break;
            }
    return {first, last};
}

TEST(TabBarTest, IconsStandAboveTheirTexts)
{
    TabBar tabs({"Codes", "Records"});
    ASSERT_TRUE(test::showWindow(&tabs, {300, 48}));
    EXPECT_EQ(tabs.height(), 48);
    const auto [textTop, textBottom] = inkRows(tabs, 0);
    EXPECT_LT(textBottom - textTop, 24) << "one line of text";

    tabs.setIcons({0xEF2D, 0xE50D});
    // Lets posted layout and resize events run before the new height is read.
    QApplication::processEvents();
    EXPECT_EQ(tabs.height(), 72);
    EXPECT_EQ(tabs.sizeHint().height(), 72);
    for (int tab : {0, 1}) {
        const auto [top, bottom] = inkRows(tabs, tab);
        // The drawing must span at least 24 + 10 + 8 = 42 rows, which a single line of text, under
        // 24 above, cannot reach.
        EXPECT_GE(bottom - top, 24 + 10 + 8) << "an icon, the gap and a line below it";
    }
}

TEST(DropdownFieldTest, TheMenuMarksTheCurrentOptionAndPicksAnother)
{
    DropdownField field("Region", {"Asia", "Europe", "America"}, 0);
    ASSERT_TRUE(test::showWindow(&field, {240, 60}));
    QSignalSpy spy(&field, &DropdownField::currentChanged);
    QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(20, 30));
    ASSERT_NE(field.menu(), nullptr);
    const auto actions = field.menu()->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_TRUE(actions[0]->isChecked());
    actions[2]->trigger();
    EXPECT_EQ(field.currentIndex(), 2);
    EXPECT_EQ(field.currentText(), "America");
    // Triggering an action from code does not close the menu as a click on it would.
    field.menu()->close();
    // The closed field takes the arrow key too, going from 2 to 1; with the pick from the menu
    // that makes two signals.
    QTest::keyClick(&field, Qt::Key_Up);
    EXPECT_EQ(field.currentIndex(), 1);
    EXPECT_EQ(spy.count(), 2);
}

}  // namespace
}  // namespace corvanta::widgets
