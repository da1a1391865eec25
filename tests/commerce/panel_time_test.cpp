// The panel's times at the edges of 1970 to 9999 and of 64 bits: a date, or
// no time at all, never a product that wrapped.

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "commerce/knowledge/knowledge_state.h"
#include "commerce/notices/notice_state.h"
#include "commerce/orders/orders_state.h"
#include "commerce/panel_time.h"

using namespace corvanta::commerce;

TEST(PanelTime, OnlyTheYears1970To9999AreATime)
{
    constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();
    const struct {
        std::int64_t seconds;
        bool valid;
    } cases[] = {
        {0, true},
        {-1, false},
        {-86'400, false},
        {-1'101'000'000'000LL, false},  // the year -32931
        {1'767'225'600, true},
        {253'402'300'799LL, true},  // 9999-12-31 23:59:59 UTC
        {253'402'300'800LL, false},
        {8'000'000'000'000LL, false},
        {std::int64_t(1) << 53, false},
        {-(std::int64_t(1) << 53), false},
        {int64Max, false},
        {int64Min, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        const QDateTime at = panelDateTime(c.seconds);
        EXPECT_EQ(at.isValid(), c.valid);
        if (c.valid) {
            EXPECT_EQ(at.toMSecsSinceEpoch(), c.seconds * 1000);
        }
        // Every page's text of the time is empty exactly where there is none.
        EXPECT_EQ(formatOrderTime(c.seconds).isEmpty(), !c.valid);
        EXPECT_EQ(formatArticleTime(c.seconds).isEmpty(), !c.valid);
        EXPECT_EQ(formatRelativeTime(c.seconds).isEmpty(), !c.valid);
        EXPECT_EQ(noticeDate(c.seconds).isEmpty(), !c.valid);
    }
}
