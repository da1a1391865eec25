#pragma once
// Money as the pages show it. Amounts are integer cents end to end: every
// product and quotient is exact (128-bit intermediates, halves away from
// zero) and a result past 64 bits clamps instead of wrapping.
//
//   formatMoney(12345);                      // "¥123.45"
//   formatPrice(std::nullopt);               // noAvailable
//   applyCouponToPrice(1999, coupon);        // type 2 of 15: 1699
//   parseExactDecimal(u" 2.5 ");             // {25, 1}

#include <cstdint>
#include <optional>

#include <QString>
#include <QStringView>

#include "account/records/commerce_records.h"
#include "base/exact_number.h"

namespace corvanta::commerce {

using base::roundHalfAway;

// The currency symbol and cents / 100 with exactly two decimals, the sign
// kept: -50 gives "¥-0.50".
QString formatMoney(std::int64_t cents);
// The commission and balance figures; the same text as formatMoney.
QString formatBalance(std::int64_t cents);
// formatMoney, or the noAvailable text for no amount.
QString formatPrice(std::optional<std::int64_t> cents);
// formatPrice of the amount's magnitude: for figures whose sign the page
// shows in words (a deduction, a refund).
QString formatAmount(std::optional<std::int64_t> cents);

// The price after coupon: type 1 takes value cents off, type 2 value percent
// (P x (100 - value) / 100, halves away); both at least 0. Any other type, or
// no coupon, leaves the price.
std::int64_t applyCouponToPrice(std::int64_t price, const std::optional<account::Coupon>& coupon);

// The badge of a coupon: "-¥5.00" for type 1, "8折" or "8.5折" for type 2,
// "" otherwise.
QString couponDiscountText(const account::Coupon& coupon);

// A decimal read without floating point: units / 10^scale.
struct ExactDecimal {
    std::int64_t units = 0;
    int scale = 0;  // decimals, 0 to 6

    std::int64_t denominator() const;
    bool operator==(const ExactDecimal&) const = default;
};

// Surrounding blanks, an optional sign, digits, optionally "." and 1 to 6
// digits. Anything else (exponents, "NaN", "Infinity", "2.5%", "", more than
// 6 decimals, more than 64 bits) gives none.
std::optional<ExactDecimal> parseExactDecimal(QStringView text);

}  // namespace corvanta::commerce
