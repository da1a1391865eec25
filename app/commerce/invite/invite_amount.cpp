#include "commerce/invite/invite_amount.h"

#include <limits>

namespace corvanta::commerce {
namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Exponents beyond this only say "huge" or "tiny"; saturating keeps the
// arithmetic below in 64 bits.
constexpr std::int64_t exponentLimit = 1'000'000'000;

// The cents value split at the point: whole cents without leading zeros
// ("" for none) and the digits after them.
struct CentsParts {
    QString whole;
    QString fraction;
};

// Past this many whole digits the value exceeds every 64-bit amount.
constexpr qsizetype hugeDigits = 40;

std::optional<CentsParts> centsParts(const DecimalAmount& amount)
{
    const std::int64_t shift = amount.exponent + 2;
    const std::int64_t wholeDigits = amount.digits.size() + shift;
    if (wholeDigits > hugeDigits)
        return std::nullopt;
    CentsParts parts;
    if (shift >= 0) {
        parts.whole = amount.digits + QString(qsizetype(shift), QLatin1Char('0'));
    } else if (wholeDigits > 0) {
        parts.whole = amount.digits.left(qsizetype(wholeDigits));
        parts.fraction = amount.digits.mid(qsizetype(wholeDigits));
    } else {
        // Only the first fraction digit matters for rounding; a value this
        // small past the point's first place rounds to 0 either way.
        parts.fraction = wholeDigits < -1 ? QStringLiteral("0") : QString(qsizetype(-wholeDigits), QLatin1Char('0')) + amount.digits;
    }
    return parts;
}

// a compared with b, both digit strings without leading zeros.
int compareDigits(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

bool hasNonZero(const QString& digits)
{
    for (QChar c : digits) {
        if (c != QLatin1Char('0'))
            return true;
    }
    return false;
}

}  // namespace

std::optional<DecimalAmount> parseDecimalAmount(QStringView text)
{
    const QStringView s = text.trimmed();
    qsizetype i = 0;
    DecimalAmount amount;
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        amount.negative = s[i++] == QLatin1Char('-');
    QString digits;
    qsizetype fractionDigits = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        if (isDigit(s[i])) {
            digits += s[i];
            fractionDigits += point;
        } else if (s[i] == QLatin1Char('.') && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits.isEmpty())
        return std::nullopt;
    std::int64_t exponent = 0;
    if (i < s.size() && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        ++i;
        bool negative = false;
        if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
            negative = s[i++] == QLatin1Char('-');
        if (i >= s.size() || !isDigit(s[i]))
            return std::nullopt;
        for (; i < s.size() && isDigit(s[i]); ++i)
            exponent = std::min(exponentLimit, exponent * 10 + (s[i].unicode() - '0'));
        if (negative)
            exponent = -exponent;
    }
    if (i != s.size())
        return std::nullopt;
    qsizetype lead = 0;
    while (lead < digits.size() && digits[lead] == QLatin1Char('0'))
        ++lead;
    amount.digits = digits.mid(lead);
    amount.exponent = amount.digits.isEmpty() ? 0 : exponent - fractionDigits;
    return amount;
}

std::optional<std::int64_t> parseAmountToCents(QStringView text)
{
    const std::optional<DecimalAmount> amount = parseDecimalAmount(text);
    if (!amount)
        return std::nullopt;
    if (amount->isZero())
        return 0;
    const std::optional<CentsParts> parts = centsParts(*amount);
    if (!parts)
        return std::nullopt;
    const QString max = QString::number(std::numeric_limits<std::int64_t>::max());
    if (compareDigits(parts->whole, max) > 0)
        return std::nullopt;
    std::int64_t cents = parts->whole.isEmpty() ? 0 : parts->whole.toLongLong();
    if (!parts->fraction.isEmpty() && parts->fraction[0] >= QLatin1Char('5')) {
        if (cents == std::numeric_limits<std::int64_t>::max())
            return std::nullopt;
        ++cents;
    }
    return amount->negative ? -cents : cents;
}

TransferAmount checkTransferAmount(QStringView text, std::int64_t balanceCents)
{
    const std::optional<DecimalAmount> amount = parseDecimalAmount(text);
    if (!amount || amount->isZero() || amount->negative)
        return {AmountCheck::pleaseInputAmount};
    const std::optional<CentsParts> parts = centsParts(*amount);
    if (!parts || balanceCents < 0)
        return {AmountCheck::moreThanBalance};
    const QString balance = balanceCents == 0 ? QString() : QString::number(balanceCents);
    const int order = compareDigits(parts->whole, balance);
    if (order > 0 || (order == 0 && hasNonZero(parts->fraction)))
        return {AmountCheck::moreThanBalance};
    // Not above the balance, so the whole cents fit; rounding up cannot pass
    // the balance either (equal whole cents leave no fraction).
    std::int64_t cents = parts->whole.isEmpty() ? 0 : parts->whole.toLongLong();
    if (!parts->fraction.isEmpty() && parts->fraction[0] >= QLatin1Char('5'))
        ++cents;
    if (cents == 0)
        return {AmountCheck::pleaseInputAmount};
    return {AmountCheck::ok, cents};
}

}  // namespace corvanta::commerce
