#pragma once
// The amount typed into the transfer dialog, read as an exact decimal and
// turned into integer cents without floating point: "1.005" is 101 cents,
// not the 100 a double product gives, and "1e400" compares as greater than
// any balance instead of overflowing.
//
//   parseAmountToCents(u" 12.345 ");                 // 1235
//   checkTransferAmount(u"10.01", 1000).check;       // AmountCheck::moreThanBalance

#include <cstdint>
#include <optional>

#include <QString>
#include <QStringView>

namespace corvanta::commerce {

// digits x 10^exponent, digits without leading zeros ("" is zero).
struct DecimalAmount {
    bool negative = false;
    QString digits;
    std::int64_t exponent = 0;

    bool isZero() const { return digits.isEmpty(); }
    bool operator==(const DecimalAmount&) const = default;
};

// Blanks around ignored; an optional sign, ASCII digits with an optional
// point (at least one digit), an optional exponent ("e" or "E", a sign,
// digits). Anything else ("NaN", "Infinity", "0x10", "1,5", "") gives none.
std::optional<DecimalAmount> parseDecimalAmount(QStringView text);

// The amount in cents, halves away from zero; none for no number or more
// than 64 bits of cents.
std::optional<std::int64_t> parseAmountToCents(QStringView text);

enum class AmountCheck { ok, pleaseInputAmount, moreThanBalance };

struct TransferAmount {
    AmountCheck check = AmountCheck::pleaseInputAmount;
    std::int64_t cents = 0;  // set when ok
    bool operator==(const TransferAmount&) const = default;
};

// The transfer dialog's checks in order: no number or not above 0, above
// the balance (compared exactly), 0 cents after rounding.
TransferAmount checkTransferAmount(QStringView text, std::int64_t balanceCents);

}  // namespace corvanta::commerce
