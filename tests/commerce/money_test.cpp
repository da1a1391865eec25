// Money, coupons and exact decimals: the texts and the arithmetic at the
// extremes, where a floating-point or 64-bit computation would drift or wrap.

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "commerce/money.h"
#include "l10n/localized_messages.h"

using namespace corvanta;
using namespace corvanta::commerce;
using namespace Qt::StringLiterals;

namespace {

// Checks the money functions from tables whose expected values are exact, many of them at the ends
// of the 64-bit range. Cents become text through the format functions, roundHalfAway turns a wide
// fraction into a clamped 64-bit value, and applyCouponToPrice and couponDiscountText give a
// coupon's effect and its badge. parseExactDecimal reads text into an integer and a count of
// decimals. The functions are called directly and share no state, so the tests can run in any
// order.
constexpr auto int64Min = std::numeric_limits<std::int64_t>::min();
constexpr auto int64Max = std::numeric_limits<std::int64_t>::max();

// Type 1 takes value cents off the price and type 2 takes value percent off; the tables below show
// other types changing nothing. Code and name are only filler.
account::Coupon coupon(std::int64_t type, std::int64_t value)
{
    return account::Coupon {.code = u"C"_s, .name = u"c"_s, .type = type, .value = value};
}

}  // namespace

TEST(Money, FormatsCentsWithTheSignKept)
{
    // The money text keeps the sign, after the currency mark, while the amount text drops it: -50
    // gives ¥-0.50 and ¥0.50.
    const struct {
        std::int64_t cents;
        QString money;
        QString amount;
    } cases[] = {
        {12345, u"¥123.45"_s, u"¥123.45"_s},
        {-50, u"¥-0.50"_s, u"¥0.50"_s},
        {-5, u"¥-0.05"_s, u"¥0.05"_s},
        {5, u"¥0.05"_s, u"¥0.05"_s},
        {0, u"¥0.00"_s, u"¥0.00"_s},
        {int64Max, u"¥92233720368547758.07"_s, u"¥92233720368547758.07"_s},
        // The magnitude of the smallest value does not fit: it clamps.
        {int64Min, u"¥-92233720368547758.08"_s, u"¥92233720368547758.07"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cents);
        EXPECT_EQ(formatMoney(c.cents), c.money);
        EXPECT_EQ(formatBalance(c.cents), c.money);
        EXPECT_EQ(formatPrice(c.cents), c.money);
        EXPECT_EQ(formatAmount(c.cents), c.amount);
    }
    const QString none = l10n::LocalizedMessages().noAvailable();
    EXPECT_EQ(none, u"Not available"_s);
    EXPECT_EQ(formatPrice(std::nullopt), none);
    EXPECT_EQ(formatAmount(std::nullopt), none);
}

TEST(Money, RoundsHalvesAwayFromZero)
{
    // The fractions are wide, so a product such as int64Max * 10 is still exact in the table and
    // only the result is clamped. 149850 / 100 is 1498.5 and gives 1499, while 149849 / 100 gives
    // 1498.
    const struct {
        base::Wide num, den;
        std::int64_t rounded;
    } cases[] = {
        {149850, 100, 1499},
        {-149850, 100, -1499},
        {149849, 100, 1498},
        {5, 10, 1},
        {-5, 10, -1},
        {4, 10, 0},
        {-4, 10, 0},
        {7, -2, -4},
        {-7, -2, 4},
        {0, 3, 0},
        // Past 64 bits the result clamps.
        {base::Wide(int64Max) * 10, 1, int64Max},
        {base::Wide(int64Min) * 10, 1, int64Min},
        {base::Wide(int64Min), 1, int64Min},
        {base::Wide(int64Min), -1, int64Max},
    };
    for (const auto& c : cases) {
        // The double only labels a failure and may be inexact; the comparison below uses the exact
        // values.
        SCOPED_TRACE(static_cast<double>(c.num));
        EXPECT_EQ(roundHalfAway(c.num, c.den), c.rounded);
    }
    // A zero denominator has no result to clamp to, so it throws.
    EXPECT_THROW(roundHalfAway(1, 0), std::domain_error);
}

TEST(Money, CouponsChangeThePriceInIntegers)
{
    // The remaining price is rounded, not the discount. For 1998 less 25%, 1998 * 75 / 100 is
    // 1498.5 and gives 1499; rounding the discount of 499.5 to 500 first would give 1498. Results
    // stay between 0 and int64Max, so 150% off gives 0 and a negative discount can only raise the
    // price to the maximum.
    const struct {
        std::int64_t price;
        std::optional<account::Coupon> coupon;
        std::int64_t after;
    } cases[] = {
        {1999, std::nullopt, 1999}, {1999, coupon(1, 500), 1499}, {1999, coupon(1, 3000), 0},
        {1999, coupon(2, 15), 1699},  // 1699.15
        {1998, coupon(2, 25), 1499},  // 1498.5 rounds up
        {1999, coupon(2, 100), 0}, {1999, coupon(2, 150), 0}, {1999, coupon(3, 500), 1999},
        {1999, coupon(0, 500), 1999},
        // Values no panel should send neither wrap nor go below 0.
        {1'000'000'000'000'000, coupon(2, -1'000'000'000'000'000'000), int64Max}, {int64Max, coupon(1, -1), int64Max},
        {int64Max, coupon(1, int64Min), int64Max}, {int64Min, coupon(1, int64Max), 0},
        {int64Max, coupon(2, int64Min), int64Max}, {int64Max, coupon(2, 50), 4611686018427387904},  // x.5 rounds up
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.price);
        EXPECT_EQ(applyCouponToPrice(c.price, c.coupon), c.after);
    }
}

TEST(Money, CouponBadges)
{
    // A percentage badge states the tenths of the price still to pay, (100 - value) / 10: 20 gives
    // 8 and 15 gives 8.5. It is not clamped as the price is, so 105 gives -0.5. An unknown type
    // gives an empty badge.
    const struct {
        account::Coupon coupon;
        QString text;
    } cases[] = {
        {coupon(1, 500), u"-¥5.00"_s},
        {coupon(1, 5), u"-¥0.05"_s},
        {coupon(2, 20), u"8折"_s},
        {coupon(2, 15), u"8.5折"_s},
        {coupon(2, 0), u"10折"_s},
        {coupon(2, 100), u"0折"_s},
        {coupon(2, 105), u"-0.5折"_s},
        {coupon(3, 20), u""_s},
        {coupon(2, int64Min), u"922337203685477590.8折"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(couponDiscountText(c.coupon), c.text);
    }
}

TEST(Money, ParsesExactDecimals)
{
    // The digits are kept as typed, without shortening: 0.50 is 50 with 2 decimals, not 5 with 1.
    // Six decimals are accepted and seven refused. This is stricter than the amount field's
    // parser, which also takes .5, 5. and 1e2.
    const struct {
        QString text;
        std::optional<ExactDecimal> value;
    } cases[] = {
        {u"2.5"_s, ExactDecimal {25, 1}}, {u" 1.5 "_s, ExactDecimal {15, 1}}, {u"-1"_s, ExactDecimal {-1, 0}},
        {u"+0.000001"_s, ExactDecimal {1, 6}}, {u"0.50"_s, ExactDecimal {50, 2}},
        {u"9223372036854775807"_s, ExactDecimal {int64Max, 0}}, {u"-9223372036854775808"_s, ExactDecimal {int64Min, 0}},
        {u"9223372036854775808"_s, std::nullopt}, {u"99999999999999999999999999999999999999999"_s, std::nullopt},
        {u"1.1234567"_s, std::nullopt}, {u"1e2"_s, std::nullopt}, {u"NaN"_s, std::nullopt},
        {u"Infinity"_s, std::nullopt}, {u"2.5%"_s, std::nullopt}, {u""_s, std::nullopt}, {u"  "_s, std::nullopt},
        {u"-"_s, std::nullopt}, {u".5"_s, std::nullopt}, {u"5."_s, std::nullopt}, {u"1.2.3"_s, std::nullopt},
        {u"1 000"_s, std::nullopt}, {u"٣"_s, std::nullopt},  // digits of another script
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(parseExactDecimal(c.text), c.value);
    }
    // The denominator is ten to the number of decimals, so 2.5 is 25 / 10.
    EXPECT_EQ(parseExactDecimal(u"2.5"_s)->denominator(), 10);
    EXPECT_EQ(parseExactDecimal(u"0.000001"_s)->denominator(), 1'000'000);
}
