// Names drawn on one line: every line break draws as a space, the data keeps
// its bytes, and the kit's tabs and dropdown draw one line each.

#include <algorithm>

#include <gtest/gtest.h>

#include "support/drawn_texts.h"
#include "widget_test_support.h"
#include "widgets/one_line.h"
#include "widgets/tab_bar.h"

namespace corvanta::widgets {
namespace {

using namespace Qt::StringLiterals;

// Checks that oneLine() turns each line break into one space, with \r\n counting as a single
// break, and that the tab bar and the dropdown apply this only to what they paint. The first test
// compares strings; the second shows the widgets, reads back their painted texts and uses
// hasLineBreak() to find leftovers.
bool hasLineBreak(const QString& text)
{
    return text.contains(u'\n') || text.contains(u'\r') || text.contains(QChar::LineSeparator) ||
           text.contains(QChar::ParagraphSeparator);
}

TEST(OneLine, EveryLineBreakIsOneSpace)
{
    // Spaces are neither merged nor trimmed: two leading \n give two spaces, and so do two
    // trailing \r\n pairs. Tabs and double spaces pass through unchanged.
    const struct {
        QString text, shown;
    } cases[] = {
        {u"Node\u2028B"_s, u"Node B"_s},
        {u"Node\u2029B"_s, u"Node B"_s},
        {u"Node\r\nB"_s, u"Node B"_s},
        {u"Node\rB\nC"_s, u"Node B C"_s},
        {u"\n\nNode\r\n\r\n"_s, u"  Node  "_s},
        {u"Node\tB  C"_s, u"Node\tB  C"_s},
        {u"香港 01"_s, u"香港 01"_s},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(oneLine(c.text), c.shown) << c.text.toStdString();
}

TEST(OneLine, TabsAndDropdownDrawOneLineEach)
{
    const QStringList names = {u"Group\u2028A"_s, u"Group\u2029B"_s, u"Group\r\nC"_s};
    TabBar tabs(names);
    ASSERT_TRUE(test::showWindow(&tabs, {600, 48}));
    EXPECT_EQ(tabs.tabs(), names) << "the data is never changed";
    const std::vector<QString> drawn = corvanta::test::drawnTexts(&tabs);
    EXPECT_EQ(drawn, (std::vector<QString>{u"Group A"_s, u"Group B"_s, u"Group C"_s}));

    DropdownField field(u"Profile"_s, names, 1);
    ASSERT_TRUE(test::showWindow(&field, {300, 60}));
    const std::vector<QString> shown = corvanta::test::drawnTexts(&field);
    for (const QString& text : shown)
        EXPECT_FALSE(hasLineBreak(text)) << text.toStdString();
    // Index 1 is selected, so its name is painted once. The field may paint other texts too, hence
    // a count and not a full comparison.
    EXPECT_EQ(std::ranges::count(shown, u"Group B"_s), 1);
}

}  // namespace
}  // namespace corvanta::widgets
