// TabBar and DropdownField: the current entry by click, key and menu.

#include <gtest/gtest.h>

#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "widget_test_support.h"
#include "widgets/tab_bar.h"

namespace corvanta::widgets {
namespace {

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
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy[1][0].toInt(), 1);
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
    field.menu()->close();
    QTest::keyClick(&field, Qt::Key_Up);
    EXPECT_EQ(field.currentIndex(), 1);
    EXPECT_EQ(spy.count(), 2);
}

}  // namespace
}  // namespace corvanta::widgets
