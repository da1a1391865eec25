/*
 * Checks a list with a maximum length that drops its oldest entries, and the difference between a
 * copy and a snapshot of it.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "base/fixed_list.h"

using corvanta::base::FixedList;
using corvanta::base::addToFixedList;
using corvanta::base::copyFixedList;
using corvanta::base::fixedListItems;

namespace {
// Gives the half-open range, so range(2, 5) is 2, 3, 4. The end must not be below the start, as
// the difference becomes an unsigned size.
std::vector<int> range(int from, int to)
{
    std::vector<int> v(static_cast<std::size_t>(to - from));
    std::iota(v.begin(), v.end(), from);
    return v;
}
}  // namespace

TEST(FixedList, CapacityCases)
{
    FixedList<int> thirty(30, range(0, 30));
    addToFixedList(thirty, 30);
    EXPECT_EQ(fixedListItems(thirty), range(1, 31)) << "exactly the oldest goes";

    // A maximum of 0 means no limit.
    FixedList<int> unlimited(0);
    for (int i = 0; i < 10000; ++i)
        addToFixedList(unlimited, i);
    EXPECT_EQ(unlimited.size(), 10000u);

    FixedList<int> three(3, range(0, 5));
    EXPECT_EQ(fixedListItems(three), range(2, 5)) << "trimmed at construction, newest kept in order";
}

TEST(FixedList, CopySharesEntriesButIsANewObject)
{
    FixedList<int> original(3, {1, 2});
    auto copy = copyFixedList(original);
    EXPECT_NE(copy.identity(), original.identity());
    addToFixedList(copy, 3);
    addToFixedList(copy, 4);
    // Entries added through the copy appear here: 1, 2 grows to 1, 2, 3, and adding 4 pushes out
    // 1.
    EXPECT_EQ(fixedListItems(original), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(copy.maxLength(), 3);

    auto snapshot = fixedListItems(original);
    addToFixedList(original, 5);
    EXPECT_EQ(snapshot.size(), 3u);
    EXPECT_EQ(snapshot.front(), 2) << "a snapshot does not follow later additions";
}
