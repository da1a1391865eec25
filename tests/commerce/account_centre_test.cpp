// The account centre's header values and tile badges: the thresholds, the
// day count and the button's label from the subscription and now.

#include <gtest/gtest.h>

#include "commerce/account_centre/account_center_view.h"
#include "commerce/account_centre/account_centre_state.h"
#include "l10n/message_loader.h"

namespace corvanta::commerce {
namespace {

using namespace std::chrono_literals;

// 1024³ bytes, so the traffic limits are worked out in binary gigabytes.
constexpr std::int64_t GB = 1'073'741'824;
// A fixed time makes the day counts exact. withSubscription() adds its offsets to the same
// 1'750'000'000, and the two have to be changed together.
const base::TimePoint now = base::TimePoint(std::chrono::seconds(1'750'000'000));

// Builds the fields of a finished load. Usage goes into u with d at 0, a missing expiresIn leaves
// the subscription without end, and plan id 0 comes with an empty name.
AccountCentreFields withSubscription(std::int64_t used, std::int64_t total, std::optional<std::chrono::seconds> expiresIn,
                                     std::int64_t planId = 7)
{
    account::SubscribeInfo info;
    info.u = used;
    info.d = 0;
    info.transferEnable = total;
    info.plan.id = planId;
    info.plan.name = planId ? QStringLiteral("Pro") : QString();
    if (expiresIn)
        info.expiredAt = 1'750'000'000 + expiresIn->count();
    // The same in each subscription built here, so whether the reset row shows depends on the
    // expiry and not on this value.
    info.resetDay = 12;
    AccountCentreFields f;
    f.subscribeInfo = std::make_shared<const account::SubscribeInfo>(info);
    f.isLoading = false;
    return f;
}

struct AccountCentreValues : ::testing::Test {
    // The tests compare English texts, so the language is loaded before each of them.
    void SetUp() override { l10n::loadLocalizedMessages(l10n::Locale{QStringLiteral("en"), {}, {}}); }
};

TEST_F(AccountCentreValues, TrafficThresholdsAreExact)
{
    const std::int64_t total = 10 * GB;
    // The limits belong to the lower level. Of 10 GB, 7'516'192'768 bytes (70 %) are still normal
    // and one byte more is a warning; 9'663'676'416 bytes (90 %) are still a warning and one byte
    // more is critical.
    const struct {
        std::int64_t used;
        TrafficLevel level;
    } cases[] = {{GB + GB / 2, TrafficLevel::normal},
                 {total * 7 / 10, TrafficLevel::normal},
                 {total * 7 / 10 + 1, TrafficLevel::warning},
                 {total * 9 / 10, TrafficLevel::warning},
                 {total * 9 / 10 + 1, TrafficLevel::critical}};
    for (const auto& c : cases)
        EXPECT_EQ(accountHeaderValues(withSubscription(c.used, total, 30 * 24h), now).trafficLevel, c.level) << c.used;
    const AccountHeaderValues v = accountHeaderValues(withSubscription(GB + GB / 2, total, 30 * 24h), now);
    EXPECT_NEAR(v.trafficProgress, 0.15, 1e-9);
    // With 12 GB used of 10 GB the progress stops at 1.0, while the traffic figure keeps the real
    // amount.
    const AccountHeaderValues over = accountHeaderValues(withSubscription(12 * GB, total, 30 * 24h), now);
    EXPECT_EQ(over.trafficProgress, 1.0);
    EXPECT_EQ(over.usedTraffic, 12 * GB);
}

TEST_F(AccountCentreValues, ExpiryAndButton)
{
    const std::int64_t total = 10 * GB;
    // Days are counted whole, so 5 days 23 hours give 5 and the button names the days left; at 6
    // days it offers renewal, or the reset package once 80 % is used.
    const struct {
        const char* name;
        AccountCentreFields fields;
        AccountAction action;
        bool shows;
        QString text;
    } cases[] = {
        {"5 d 23 h", withSubscription(0, total, 5 * 24h + 23h), AccountAction::remainingDays, true,
         QStringLiteral("Remaining 5 days,renew now")},
        {"6 d at 50 %", withSubscription(total / 2, total, 6 * 24h), AccountAction::renewPlan, true, {}},
        {"6 d at 80 %", withSubscription(total * 8 / 10, total, 6 * 24h), AccountAction::buyResetPackage, true, {}},
        {"3 h ago", withSubscription(0, total, -3h), AccountAction::todayExpired, true, {}},
        {"25 h ago", withSubscription(0, total, -25h), AccountAction::alreadyExpired, true, {}},
        {"no end", withSubscription(0, total, std::nullopt), AccountAction::buyPlan, false, {}},
        {"plan 0", withSubscription(0, total, 30 * 24h, 0), AccountAction::buyPlan, true, {}},
        {"none", AccountCentreFields{}, AccountAction::buyPlan, true, {}},
    };
    for (const auto& c : cases) {
        const AccountHeaderValues v = accountHeaderValues(c.fields, now);
        EXPECT_EQ(v.showsAction, c.shows) << c.name;
        // Without a button its action means nothing, so it is compared only where the button
        // shows.
        if (c.shows) {
            EXPECT_EQ(v.action, c.action) << c.name;
        }
        if (!c.text.isEmpty()) {
            EXPECT_EQ(accountActionText(v), c.text) << c.name;
        }
    }
    // An end 3 hours ago is less than a full day back and still counts as today, which is why the
    // chip warns.
    const AccountHeaderValues today = accountHeaderValues(withSubscription(0, total, -3h), now);
    EXPECT_EQ(today.expiryText, QStringLiteral("Expired"));
    EXPECT_TRUE(today.chipWarns);
    // -25 hours are cut towards zero to -1 day, not rounded down to -2. From there on the chip no
    // longer warns.
    const AccountHeaderValues past = accountHeaderValues(withSubscription(0, total, -25h), now);
    EXPECT_EQ(past.daysLeft, -1);
    EXPECT_FALSE(past.chipWarns);
    const AccountHeaderValues endless = accountHeaderValues(withSubscription(0, total, std::nullopt), now);
    EXPECT_EQ(endless.expiryText, QStringLiteral("Infinite"));
    EXPECT_TRUE(endless.chipWarns);
    EXPECT_FALSE(endless.showsResetRow);
    EXPECT_TRUE(accountHeaderValues(withSubscription(0, total, 30 * 24h), now).showsResetRow);
    // A subscription with plan 0 and no subscription at all get different names, though both lead
    // to the buy button.
    EXPECT_EQ(accountHeaderValues(withSubscription(0, total, 30 * 24h, 0), now).planName, QStringLiteral("Unknown plan"));
    EXPECT_EQ(accountHeaderValues(AccountCentreFields{}, now).planName, QStringLiteral("No subscription"));
}

TEST_F(AccountCentreValues, BadgeTexts)
{
    // 99 is the last number written out. Zero and negative counts give an empty text.
    EXPECT_EQ(accountBadgeText(100), QStringLiteral("99+"));
    EXPECT_EQ(accountBadgeText(99), QStringLiteral("99"));
    EXPECT_EQ(accountBadgeText(0), QString());
    EXPECT_EQ(accountBadgeText(-1), QString());
    // The dot flag is set in each case, so the count decides: a number to show, such as 3, takes
    // the place of the dot, while 0 and -1 leave room for it.
    for (const auto& [count, dot] : {std::pair{0, true}, {-1, true}, {3, false}}) {
        AccountTileButton tile({QStringLiteral("tickets"), 0xE620, QStringLiteral("My tickets"), count, true, {}, {}});
        EXPECT_EQ(tile.showsDot(), dot) << count;
    }
}

}  // namespace
}  // namespace corvanta::commerce
