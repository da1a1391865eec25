/*
 * Checks that OrderedMap copies behave as independent values while sharing storage until one is
 * written. The first test applies different kinds of change to either side of a copy, and the
 * second compares storage addresses in a map of maps to see what a write really copied.
 */
#include <QString>
#include <gtest/gtest.h>

#include "base/ordered_map.h"

using corvanta::base::OrderedMap;

using Inner = OrderedMap<QString, int>;
using Nested = OrderedMap<QString, Inner>;

TEST(OrderedMap, CopiesAreValuesWhateverChangesEitherOne)
{
    struct Case {
        const char* what;
        std::function<void(Inner&)> change;
    };
    const std::vector<Case> cases{
        {"set", [](Inner& m) { m.set(QStringLiteral("a"), 9); }},
        {"index", [](Inner& m) { m[QStringLiteral("c")] = 3; }},
        {"erase", [](Inner& m) { m.erase(QStringLiteral("a")); }},
        {"assign", [](Inner& m) { m = Inner{{QStringLiteral("z"), 0}}; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Inner original{{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}};
        Inner copy = original;
        k.change(copy);
        EXPECT_EQ(original, (Inner{{QStringLiteral("b"), 2}, {QStringLiteral("a"), 1}}));
        EXPECT_NE(copy, original);
        // And the other way round.
        Inner second = original;
        k.change(original);
        EXPECT_EQ(second, (Inner{{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}}));
        // Both went through the same change from the same start, so they meet again.
        EXPECT_EQ(original, copy);
    }
}

TEST(OrderedMap, ANestedWriteCopiesOnlyTheMapItChanges)
{
    Nested before;
    for (int i = 0; i < 100; ++i) {
        before[QStringLiteral("u")].set(QString::number(i), i);
        before[QStringLiteral("v")].set(QString::number(i), i);
    }
    Nested after = before;
    // Both index steps are writes: the outer map separates first, then the inner map under "u".
    // The one under "v" is not touched.
    after[QStringLiteral("u")][QStringLiteral("7")] = -1;
    // Reading with find leaves the sharing intact, so equal addresses mean one common storage.
    EXPECT_EQ(&before.find(QStringLiteral("v"))->entries(), &after.find(QStringLiteral("v"))->entries())
        << "the untouched inner map is shared";
    EXPECT_NE(&before.find(QStringLiteral("u"))->entries(), &after.find(QStringLiteral("u"))->entries());
    EXPECT_EQ(before.find(QStringLiteral("u"))->at(QStringLiteral("7")), 7);
    EXPECT_EQ(after.find(QStringLiteral("u"))->at(QStringLiteral("7")), -1);
    EXPECT_EQ(after.find(QStringLiteral("u"))->keys(), before.find(QStringLiteral("u"))->keys()) << "order kept";
    EXPECT_NE(before, after);
    after[QStringLiteral("u")][QStringLiteral("7")] = 7;
    // Equality goes by content: the two "u" maps hold the same values again.
    EXPECT_EQ(before, after);
}
