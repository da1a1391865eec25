/*
 * Builds the error text of record reading and does the integer and date-time conversions that the
 * templates of base/record_json.h hand to plain functions. The readers take the JsonPath of the
 * value at hand and pass it to RecordError, which turns it into text when they fail.
 */
#include "base/record.h"

#include <cmath>

#include "base/record_json.h"

namespace corvanta::base {

std::string JsonPath::text() const
{
    // The recursion reaches the root first, so the text grows left to right: root Delay, child
    // value, index 2 gives Delay.value[2].
    std::string out = parent ? parent->text() : std::string();
    if (index >= 0)
        out += "[" + std::to_string(index) + "]";
    else if (parent)
        out += "." + std::string(key);
    else
        out += std::string(key);
    return out;
}

RecordError::RecordError(const JsonPath& path, const std::string& problem)
    : std::runtime_error(path.text() + ": " + problem)
{
}

namespace detail {

void throwKind(const JsonPath& path, std::string_view expected, const Json& got)
{
    throw RecordError(path, "expected " + std::string(expected) + ", got " + std::string(got.type_name()));
}

std::int64_t readInteger(const Json& value, const JsonPath& path, std::int64_t min, std::int64_t max)
{
    std::int64_t n = 0;
    // Tested first because is_number_integer() also holds for unsigned values. The range check
    // precedes the cast, so a large value cannot wrap to a negative one; max itself must not be
    // negative.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(max))
            throw RecordError(path, "number out of range");
        n = static_cast<std::int64_t>(u);
    } else if (value.is_number_integer()) {
        n = value.get<std::int64_t>();
    } else if (value.is_number_float()) {
        const double d = std::trunc(value.get<double>());
        // 2^63 itself is out of range; every double below it converts exactly.
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
            throw RecordError(path, "number out of range");
        n = static_cast<std::int64_t>(d);
    } else {
        throwKind(path, "number", value);
    }
    // Catches narrow fields: 300.7 read for a signed 8-bit field truncates to 300, which is above
    // 127.
    if (n < min || n > max)
        throw RecordError(path, "number out of range");
    return n;
}

QDateTime readDateTime(const Json& value, const JsonPath& path)
{
    if (!value.is_string())
        throwKind(path, "string", value);
    const QDateTime parsed =
        QDateTime::fromString(QString::fromStdString(value.get_ref<const std::string&>()), Qt::ISODateWithMs);
    if (!parsed.isValid())
        throw RecordError(path, "expected an ISO-8601 date-time");
    return parsed;
}

Json writeDateTime(const QDateTime& value)
{
    if (!value.isValid())
        return Json();
    if (value.timeSpec() == Qt::LocalTime)
        return value.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")).toStdString();
    // Keeps the instant but not the offset: 12:00 at +02:00 is written as 10:00 with Z.
    return value.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'")).toStdString();
}

}  // namespace detail
}  // namespace corvanta::base
