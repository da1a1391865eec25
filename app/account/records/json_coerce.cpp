/*
 * Turns a JSON value into a 64-bit integer or a text. The integer readers share one path: readInt
 * sorts the value into a Kind, looks up the action for that kind in the reader's row and carries
 * it out. The readers differ in their row and in whether a missing result stays empty or becomes
 * 0. The text readers branch on the Kind directly, and nothing is kept between calls.
 */
#include "account/records/json_coerce.h"

#include <cmath>
#include <limits>

#include "base/record_text.h"

namespace corvanta::account {

namespace {

// Goes by how the value is stored: 3.0 held as a float is fractional, while signed and unsigned
// whole numbers are both integer. Whatever kindOf does not name, such as lists and objects, is a
// container.
enum class Kind { null, integer, fractional, boolean, text, container };

// What one reader makes of one kind of value; none falls back to the
// reader's default (absent or 0).
enum class Take { none, itself, truncate, flag, parse };

// One action per Kind. The rows below are filled by position, so reordering these members changes
// what each row means.
struct IntRow {
    Take null, integer, fractional, boolean, text, container;
};

constexpr IntRow coerceRow{Take::none, Take::itself, Take::truncate, Take::flag, Take::parse, Take::none};
constexpr IntRow intOrNullRow{Take::none, Take::itself, Take::truncate, Take::none, Take::parse, Take::none};
constexpr IntRow numericRow{Take::none, Take::itself, Take::truncate, Take::flag, Take::none, Take::none};
// The one row that refuses fractional numbers: even 1.0 stored as a float gives none here, hence 0
// from readJsonFlagInt.
constexpr IntRow flagRow{Take::none, Take::itself, Take::none, Take::flag, Take::parse, Take::none};

Kind kindOf(const base::Json& value)
{
    switch (value.type()) {
    case base::Json::value_t::null:
    case base::Json::value_t::discarded:
        return Kind::null;
    case base::Json::value_t::number_integer:
    case base::Json::value_t::number_unsigned:
        return Kind::integer;
    case base::Json::value_t::number_float:
        return Kind::fractional;
    case base::Json::value_t::boolean:
        return Kind::boolean;
    case base::Json::value_t::string:
        return Kind::text;
    default:
        return Kind::container;
    }
}

Take takeFor(const IntRow& row, Kind kind)
{
    switch (kind) {
    case Kind::null: return row.null;
    case Kind::integer: return row.integer;
    case Kind::fractional: return row.fractional;
    case Kind::boolean: return row.boolean;
    case Kind::text: return row.text;
    case Kind::container: return row.container;
    }
    return Take::none;
}

std::optional<std::int64_t> truncated(double d)
{
    // 2^63 is exact as a double; anything at or past it does not fit.
    constexpr double limit = 9223372036854775808.0;
    // Tested before the cast, because converting a double outside the target's range is undefined.
    // The bounds are uneven since -2^63 itself fits and 2^63 does not.
    if (!std::isfinite(d) || d >= limit || d < -limit)
        return std::nullopt;
    return static_cast<std::int64_t>(d);  // toward zero
}

// Empty means that the row refuses the kind, or that the number does not fit or the text does not
// parse; the callers decide what becomes of it.
std::optional<std::int64_t> readInt(const IntRow& row, const base::Json& value)
{
    switch (takeFor(row, kindOf(value))) {
    case Take::none:
        return std::nullopt;
    case Take::itself:
        // Unsigned values are checked apart: read straight as signed, 2^63 would come out
        // negative.
        if (value.is_number_unsigned()) {
            const auto u = value.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                return std::nullopt;
            return static_cast<std::int64_t>(u);
        }
        return value.get<std::int64_t>();
    case Take::truncate:
        return truncated(value.get<double>());
    case Take::flag:
        return value.get<bool>() ? 1 : 0;
    case Take::parse:
        return parseJsonIntText(value.get_ref<const std::string&>());
    }
    return std::nullopt;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

int digitValue(char c, int base)
{
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    return v;
}

}  // namespace

// Takes off blanks, then a sign, then the prefix, in that order: "-0x1F" gives magnitude 31 and
// the result -31, while "0x-1F" fails at the inner sign.
std::optional<std::int64_t> parseJsonIntText(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // A bare "0x" is too short for this test, so it stays decimal and fails at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return std::nullopt;
    // The magnitude in unsigned 64 bits, so that the most negative value fits.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    std::uint64_t magnitude = 0;
    for (const char c : text) {
        const int digit = digitValue(c, base);
        if (digit < 0)
            return std::nullopt;
        // Checks before multiplying, so the magnitude cannot overflow. With limit
        // 9223372036854775807 and magnitude 922337203685477580, a next digit 7 passes, but for 8
        // the quotient is one lower and the text is refused.
        if (magnitude > (limit - static_cast<std::uint64_t>(digit)) / static_cast<std::uint64_t>(base))
            return std::nullopt;
        magnitude = magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    }
    // A magnitude of 2^63 has no positive signed form to negate, so the minimum is returned
    // directly.
    if (negative)
        return magnitude == (std::uint64_t{1} << 63) ? std::numeric_limits<std::int64_t>::min()
                                                     : -static_cast<std::int64_t>(magnitude);
    return static_cast<std::int64_t>(magnitude);
}

std::optional<std::int64_t> coerceJsonInt(const base::Json& value) { return readInt(coerceRow, value); }
std::optional<std::int64_t> readJsonIntOrNull(const base::Json& value) { return readInt(intOrNullRow, value); }
std::int64_t readJsonIntOr(const base::Json& value) { return readInt(intOrNullRow, value).value_or(0); }
std::int64_t readJsonIntLoose(const base::Json& value) { return readInt(coerceRow, value).value_or(0); }
std::int64_t readJsonNumericInt(const base::Json& value) { return readInt(numericRow, value).value_or(0); }
std::int64_t readJsonFlagInt(const base::Json& value) { return readInt(flagRow, value).value_or(0); }

std::optional<QString> readJsonStringOrNull(const base::Json& value)
{
    switch (kindOf(value)) {
    case Kind::null:
        return std::nullopt;
    case Kind::integer:
        // Read as unsigned, numbers above the signed maximum keep their digits here, although the
        // integer readers refuse them.
        return value.is_number_unsigned() ? QString::number(value.get<std::uint64_t>())
                                          : QString::number(value.get<std::int64_t>());
    case Kind::fractional: {
        QString out;
        base::detail::appendDouble(out, value.get<double>());
        return out;
    }
    case Kind::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::text:
        return QString::fromStdString(value.get_ref<const std::string&>());
    case Kind::container:
        return QString::fromStdString(base::dumpJsonTextForm(value));
    }
    return std::nullopt;
}

QString readJsonString(const base::Json& value) { return readJsonStringOrNull(value).value_or(QString()); }

}  // namespace corvanta::account
