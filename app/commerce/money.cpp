/*
 * Turns integer cents into display text, applies coupons to prices and reads decimals exactly.
 * Amounts that are present end in formatMoney(), while arithmetic that could leave 64 bits runs in
 * Wide and is clamped or refused on the way back.
 */
#include "commerce/money.h"

#include "account/records/currency_symbol.h"
#include "l10n/localized_messages.h"

namespace corvanta::commerce {

namespace {

using base::Wide;

Wide magnitude(std::int64_t value)
{
    // Widened before the sign changes, since negating the smallest 64-bit value would overflow.
    return value < 0 ? -Wide(value) : Wide(value);
}

}  // namespace

QString formatMoney(std::int64_t cents)
{
    return account::currencySymbol() + base::hundredthsText(cents);
}

QString formatBalance(std::int64_t cents)
{
    return formatMoney(cents);
}

QString formatPrice(std::optional<std::int64_t> cents)
{
    if (!cents)
        return l10n::LocalizedMessages().noAvailable();
    return formatMoney(*cents);
}

QString formatAmount(std::optional<std::int64_t> cents)
{
    if (!cents)
        return l10n::LocalizedMessages().noAvailable();
    // The magnitude of the smallest value is one past the largest.
    return formatMoney(base::clampToInt64(magnitude(*cents)));
}

std::int64_t applyCouponToPrice(std::int64_t price, const std::optional<account::Coupon>& coupon)
{
    if (!coupon)
        return price;
    switch (coupon->type) {
    case 1: {
        const Wide after = Wide(price) - Wide(coupon->value);
        // A discount larger than the price stops at zero: 500 less 800 gives 0, not -300.
        return base::clampToInt64(after < 0 ? Wide(0) : after);
    }
    case 2: {
        // For 1999 and 15 percent, 1999 x 85 = 169915, and a hundredth of that rounds to 1699. A
        // value above 100 turns the result negative, and the next line makes it 0.
        const std::int64_t after = roundHalfAway(Wide(price) * (Wide(100) - Wide(coupon->value)), 100);
        return after < 0 ? 0 : after;
    }
    default:
        return price;
    }
}

QString couponDiscountText(const account::Coupon& coupon)
{
    switch (coupon.type) {
    case 1:
        return QLatin1Char('-') + formatMoney(coupon.value);
    case 2: {
        // Tenths of the full price: 15 % off is 8.5折.
        const Wide tenths = Wide(100) - Wide(coupon.value);
        const Wide m = tenths < 0 ? -tenths : tenths;
        QString text = QString::number(static_cast<unsigned long long>(m / 10));
        // The decimal appears only when needed: 20 percent off leaves 80 and gives "8", while 15
        // leaves 85 and gives "8.5".
        if (m % 10 != 0)
            text += QLatin1Char('.') + QString::number(static_cast<int>(m % 10));
        if (tenths < 0)
            text.prepend(QLatin1Char('-'));
        return text + QStringLiteral("折");
    }
    default:
        return {};
    }
}

std::int64_t ExactDecimal::denominator() const
{
    std::int64_t d = 1;
    for (int i = 0; i < scale; ++i)
        d *= 10;
    return d;
}

std::optional<ExactDecimal> parseExactDecimal(QStringView text)
{
    text = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    Wide units = 0;
    int digits = 0;
    int scale = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'.' && !point) {
            // A digit must come before the point, so ".5" is refused. A second point fails the
            // digit test below.
            if (digits == 0)
                return std::nullopt;
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return std::nullopt;
        units = units * 10 + (c.unicode() - u'0');
        // Past 64 bits whatever follows: stop before the wide value could wrap.
        if (units > Wide(std::numeric_limits<std::int64_t>::max()) + 1)
            return std::nullopt;
        ++digits;
        if (point && ++scale > 6)
            return std::nullopt;
    }
    // Refuses a lone sign and a trailing point, as in "5.".
    if (digits == 0 || (point && scale == 0))
        return std::nullopt;
    if (negative)
        units = -units;
    // The loop admits a magnitude one past the largest value for the negative case; with a
    // positive sign the clamp changes it and it is refused here.
    if (units != Wide(base::clampToInt64(units)))
        return std::nullopt;
    // Trailing zeros count: "2.50" gives 250 with scale 2, which does not compare equal to 25 with
    // scale 1.
    return ExactDecimal {static_cast<std::int64_t>(units), scale};
}

}  // namespace corvanta::commerce
