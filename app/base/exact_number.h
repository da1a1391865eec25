#pragma once
// Exact integer arithmetic for amounts shown with two decimals (money in
// cents, traffic in hundredths of a gigabyte): products and quotients run in
// 128 bits, so nothing wraps and nothing goes through floating point.
//
//   roundHalfAway(1998 * 75, 100);   // 1499 (1498.5 rounds up)
//   hundredthsText(-50);             // "-0.50"

#include <cstdint>
#include <limits>
#include <stdexcept>

#include <QString>

namespace corvanta::base {

__extension__ typedef __int128 Wide;
__extension__ typedef unsigned __int128 UWide;

// value limited to the range of a 64-bit integer.
inline std::int64_t clampToInt64(Wide value)
{
    constexpr auto lo = std::numeric_limits<std::int64_t>::min();
    constexpr auto hi = std::numeric_limits<std::int64_t>::max();
    if (value < lo)
        return lo;
    if (value > hi)
        return hi;
    return static_cast<std::int64_t>(value);
}

// num / den rounded to the nearest integer, halves away from zero, clamped to
// 64 bits. den must not be 0 (std::domain_error).
inline std::int64_t roundHalfAway(Wide num, Wide den)
{
    if (den == 0)
        throw std::domain_error("division by zero");
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const bool negative = num < 0;
    // Magnitudes in unsigned 128 bits: -num of the smallest value would wrap.
    const UWide n = negative ? -static_cast<UWide>(num) : static_cast<UWide>(num);
    const UWide d = static_cast<UWide>(den);
    UWide q = n / d;
    if ((n % d) * 2 >= d)
        ++q;
    constexpr UWide limit = static_cast<UWide>(std::numeric_limits<std::int64_t>::max()) + 1;
    if (q >= limit)
        return negative ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    return negative ? -static_cast<std::int64_t>(q) : static_cast<std::int64_t>(q);
}

// hundredths as a decimal text with exactly two decimals, the sign kept:
// 12345 -> "123.45", -5 -> "-0.05".
inline QString hundredthsText(std::int64_t hundredths)
{
    const bool negative = hundredths < 0;
    const std::uint64_t magnitude
        = negative ? std::uint64_t(0) - static_cast<std::uint64_t>(hundredths) : static_cast<std::uint64_t>(hundredths);
    QString text = QString::number(magnitude / 100) + QLatin1Char('.')
        + QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    return negative ? QLatin1Char('-') + text : text;
}

}  // namespace corvanta::base
