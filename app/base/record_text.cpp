/*
 * Writes the values whose text needs more than a direct conversion: floating-point numbers,
 * date-times, microsecond counts, JSON and code points. Each function appends to the caller's
 * string, so nested values build one text in order. The JSON walk passes its floating-point
 * numbers to appendDouble, so 1.0 prints alike inside and outside JSON.
 */
#include "base/record_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace corvanta::base::detail {

// Plain digits from 1e-6 up to 1e21, a whole number with ".0"; outside that
// range the exponent form without padding ("1e+21", "1.5e-7").
void appendDouble(QString& out, double value)
{
    if (std::isnan(value)) {
        out += QStringLiteral("NaN");
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
        return;
    }
    const double magnitude = std::fabs(value);
    // Zero is kept out of the small range, or 0.0 would print as "0e+0" instead of "0.0".
    const bool exponent = magnitude != 0.0 && (magnitude < 1e-6 || magnitude >= 1e21);
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      exponent ? std::chars_format::scientific : std::chars_format::fixed);
    std::string text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    if (exponent) {
        // "1.5e-07" -> "1.5e-7"
        const std::size_t e = text.find('e');
        // to_chars writes a sign and at least two exponent digits, so e + 2 is the first digit.
        // The loop keeps the last one: "1e-07" loses one zero, "1e+21" none.
        std::size_t digits = e + 2;
        while (digits + 1 < text.size() && text[digits] == '0')
            text.erase(digits, 1);
    } else if (text.find('.') == std::string::npos) {
        text += ".0";
    }
    out += QLatin1StringView(text.data(), static_cast<qsizetype>(text.size()));
}

void appendDateTime(QString& out, const QDateTime& value)
{
    if (!value.isValid()) {
        out += QStringLiteral("null");
        return;
    }
    // Only local times print without a zone mark; 12:00 at offset +02:00 prints as 10:00 with "Z".
    if (value.timeSpec() == Qt::LocalTime)
        out += value.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
    else
        out += value.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

// "h:mm:ss.ffffff", like 0:00:03.000000 for three seconds.
void appendMicroseconds(QString& out, std::int64_t us)
{
    if (us < 0)
        out += QLatin1Char('-');
    // Negated as unsigned, because the smallest int64 has no positive counterpart in the signed
    // type.
    const std::uint64_t magnitude = us < 0 ? 0 - static_cast<std::uint64_t>(us) : static_cast<std::uint64_t>(us);
    const std::uint64_t seconds = magnitude / 1'000'000;
    // Hours are not wrapped at 24: 90'061'000'005 us is 90061 s and prints as 25:01:01.000005.
    out += QStringLiteral("%1:%2:%3.%4")
               .arg(seconds / 3600)
               .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
               .arg(seconds % 60, 2, 10, QLatin1Char('0'))
               .arg(magnitude % 1'000'000, 6, 10, QLatin1Char('0'));
}

namespace {
// Past the depth cap a level shows as "...": the walk recurses once per level.
void appendJsonLevel(QString& out, const Json& value, int remaining)
{
    // Only arrays and objects count against the cap, so with one level left {a: [1], b: 2} prints
    // as "{a: ..., b: 2}".
    if (value.is_structured() && remaining <= 0) {
        out += QStringLiteral("...");
    } else if (value.is_string()) {
        out += QString::fromStdString(value.get_ref<const std::string&>());
    } else if (value.is_array()) {
        out += QLatin1Char('[');
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (i > 0)
                out += QStringLiteral(", ");
            appendJsonLevel(out, value[i], remaining - 1);
        }
        out += QLatin1Char(']');
    } else if (value.is_object()) {
        out += QLatin1Char('{');
        bool first = true;
        for (const auto& [key, element] : value.items()) {
            if (!first)
                out += QStringLiteral(", ");
            first = false;
            out += QString::fromStdString(key);
            out += QStringLiteral(": ");
            appendJsonLevel(out, element, remaining - 1);
        }
        out += QLatin1Char('}');
    } else if (value.is_number_float()) {
        appendDouble(out, value.get<double>());
    } else {
        out += QString::fromStdString(dumpJson(value));
    }
}
}  // namespace

void appendJsonText(QString& out, const Json& value)
{
    appendJsonLevel(out, value, maxJsonDepth);
}

void appendCodePoint(QString& out, char32_t codePoint)
{
    // arg writes hex digits in lower case, hence toUpper: 0x1f600 gives "U+1F600", and 0x41 is
    // padded to "U+0041".
    out += QStringLiteral("U+%1").arg(static_cast<uint>(codePoint), 4, 16, QLatin1Char('0')).toUpper();
}

}  // namespace corvanta::base::detail
