// Traffic, e-mail and expiry texts and the traffic-reset checks, on the
// virtual clock and at the extremes where 64-bit or floating-point
// arithmetic would go wrong.

#include <cstdint>
#include <limits>

#include <QDateTime>

#include <gtest/gtest.h>

#include "account/account_texts.h"
#include "support/virtual_clock.h"

using namespace corvanta;
using namespace corvanta::account;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// Checks the account texts and reset offers mostly through tables: a row pairs an input with its
// expected result, and SCOPED_TRACE names the row that failed. The 64-bit limits appear as inputs
// where a sum, a sign change or a conversion to milliseconds could overflow. Tests about the
// present moment create a VirtualClock first and then take now from nowSeconds, so the time they
// compare against moves only when the test advances it.
constexpr auto int64Min = std::numeric_limits<std::int64_t>::min();
constexpr auto int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t gb = std::int64_t(1) << 30;

// Drops the milliseconds. The checks for equality with now therefore need a clock standing on a
// whole second: at 5.400 s this gives 5, a moment already past.
std::int64_t nowSeconds()
{
    return base::scheduler().nowMs() / 1000;
}

}  // namespace

TEST(AccountTexts, TrafficInGigabytes)
{
    // An eighth of gb is a true tie between 0.12 and 0.13, and the negative row has to round away
    // from zero too. The largest value lies just under 2^33 GB and rounds up to it. The smallest
    // has no positive counterpart, so flipping its sign would overflow.
    const struct {
        std::int64_t bytes;
        QString text;
    } cases[] = {
        {0, u"0.00 GB"_s},
        {gb, u"1.00 GB"_s},
        {gb + gb / 2, u"1.50 GB"_s},
        {10 * gb, u"10.00 GB"_s},
        {134'217'728, u"0.13 GB"_s},  // exactly 0.125: the half rounds away
        {134'217'727, u"0.12 GB"_s},
        {-134'217'728, u"-0.13 GB"_s},
        {int64Max, u"8589934592.00 GB"_s},
        {int64Min, u"-8589934592.00 GB"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(formatTrafficGb(c.bytes), c.text);
    }
}

TEST(AccountTexts, MasksEmails)
{
    // The rows fix the rule: first character, four asterisks, then the domain from the character
    // before its first dot, so ab.cd.ef leaves b.cd.ef. Without a dot nothing follows the
    // asterisks, and a text with no @ or with two comes back unchanged.
    const struct {
        QString email;
        QString masked;
    } cases[] = {
        {u"alice@abc.def"_s, u"a****c.def"_s},
        {u"bob@ab.cd.ef"_s, u"b****b.cd.ef"_s},
        {u"@abc.def"_s, u"****c.def"_s},
        {u"carol@abcdef"_s, u"c****"_s},
        {u"a@b.c"_s, u"a****b.c"_s},
        {u"name@domain"_s, u"n****"_s},
        {u"x@.com"_s, u"x****.com"_s},
        {u"x@"_s, u"x****"_s},
        {u"a@b@c.d"_s, u"a@b@c.d"_s},
        {u"plain"_s, u"plain"_s},
        {u""_s, u""_s},
        // Characters outside the BMP stay whole.
        {u"😀me@ab.cd"_s, u"😀****b.cd"_s},
        {u"me@a😀.cd"_s, u"m****😀.cd"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.email.toStdString());
        EXPECT_EQ(maskEmail(c.email), c.masked);
    }
}

TEST(AccountTexts, ExpiryTextsOnTheVirtualClock)
{
    test::VirtualClock clock;
    const std::int64_t now = nowSeconds();
    const QString date = QDateTime::fromSecsSinceEpoch(now, Qt::LocalTime).toString(u"yyyy-MM-dd"_s);

    // Equal to now is not expired yet; one millisecond later it is.
    EXPECT_FALSE(isExpiredAt(now));
    EXPECT_EQ(formatExpiryDate(now), date);
    EXPECT_EQ(formatChatExpiryDate(now), date);
    // nowSeconds would still return the same second after this step, so the expiry check has to
    // compare more finely than in seconds.
    clock.advance(1ms);
    EXPECT_TRUE(isExpiredAt(now));
    EXPECT_EQ(formatExpiryDate(now), u"Expired"_s);
    EXPECT_EQ(formatChatExpiryDate(now), u"Expired!"_s);
    EXPECT_EQ(formatSessionExpiryDate(now), date);  // no expiry test

    for (const auto& text :
        {formatExpiryDate(std::nullopt), formatChatExpiryDate(std::nullopt), formatSessionExpiryDate(std::nullopt)})
        EXPECT_EQ(text, u"Infinite"_s);

    // Multiplying int64Max seconds by 1000 would overflow, and the far future could then count as
    // expired.
    EXPECT_FALSE(isExpiredAt(int64Max));
    EXPECT_TRUE(isExpiredAt(int64Min));
}

TEST(AccountTexts, DateTextsClampToTheYears1To9999)
{
    // Noon is far from midnight, and both directions use local time, so the date is the same in
    // whatever zone the test runs.
    const std::int64_t march7 = QDateTime(QDate(2025, 3, 7), QTime(12, 0), Qt::LocalTime).toSecsSinceEpoch();
    const struct {
        std::int64_t seconds;
        QString text;
    } cases[] = {
        {march7, u"2025-03-07"_s},
        {1'000'000'000'000'000, u"9999-12-31"_s},
        {int64Max, u"9999-12-31"_s},
        {-1'000'000'000'000'000, u"1-01-01"_s},
        {int64Min, u"1-01-01"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(expiryDateText(c.seconds), c.text);
        // An invalid QDateTime formats to an empty text, so the clamped time itself has to be a
        // real one.
        EXPECT_TRUE(localExpiryTime(c.seconds).isValid());
    }
}

TEST(AccountTexts, TrafficResetOffer)
{
    test::VirtualClock clock;
    const std::int64_t now = nowSeconds();
    PurchasePlan plan;
    plan.id = 7;
    plan.renew = 1;
    plan.resetPrice = 1000;
    SubscribeInfo base;
    base.plan.id = 7;
    base.expiredAt = now + 86'400;
    // 300 + 500 of 1000 is exactly 80 %, which must already count; 799 must not.
    base.transferEnable = 1000;
    base.u = 300;
    base.d = 500;

    auto with = [&](auto change) {
        SubscribeInfo s = base;
        change(s);
        return s;
    };
    auto planWith = [&](auto change) {
        PurchasePlan p = plan;
        change(p);
        return p;
    };
    // The two results differ because canOfferTrafficReset also looks at the plan: it must be
    // renewable, have a reset price and carry the subscription's plan id, where 0 on both sides
    // still matches. isResetPackageOffered sees the subscription alone and turns id 0 down.
    const struct {
        const char* name;
        PurchasePlan plan;
        std::optional<SubscribeInfo> subscription;
        bool canOffer;  // canOfferTrafficReset of plan
        bool packageOffer;  // isResetPackageOffered
    } cases[] = {
        {"80.0 % used", plan, base, true, true},
        {"79.9 % used", plan, with([](SubscribeInfo& s) { s.d = 499; }), false, false},
        {"quota 0", plan, with([](SubscribeInfo& s) { s.transferEnable = 0; }), false, false},
        {"another plan", plan, with([](SubscribeInfo& s) {
             s.plan.id = 8;
             s.u = 1000;
         }),
            false, true},
        {"unknown plan", planWith([](PurchasePlan& p) { p.id = 0; }), with([](SubscribeInfo& s) { s.plan.id = 0; }),
            true, false},
        {"expiry equal to now", plan, with([&](SubscribeInfo& s) { s.expiredAt = now; }), true, true},
        {"expired", plan, with([&](SubscribeInfo& s) { s.expiredAt = now - 1; }), false, false},
        {"no expiry", plan, with([](SubscribeInfo& s) { s.expiredAt.reset(); }), false, false},
        {"not renewable", planWith([](PurchasePlan& p) { p.renew = 0; }), base, false, true},
        {"no reset price", planWith([](PurchasePlan& p) { p.resetPrice.reset(); }), base, false, true},
        {"no subscription", plan, std::nullopt, false, false},
        // u + d past 64 bits must not wrap to a negative use.
        {"huge use", plan, with([](SubscribeInfo& s) { s.u = s.d = s.transferEnable = int64Max; }), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SubscribeInfo* s = c.subscription ? &*c.subscription : nullptr;
        EXPECT_EQ(canOfferTrafficReset(c.plan, s), c.canOffer);
        EXPECT_EQ(isResetPackageOffered(s), c.packageOffer);
    }
}
