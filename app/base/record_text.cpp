#include "base/record_text.h"

#include <charconv>
#include <cstdlib>

namespace corvanta::base::detail {

void appendDouble(QString& out, double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    out += QLatin1StringView(text.data(), static_cast<qsizetype>(text.size()));
    // Shortest form drops the point of whole numbers; a double keeps it.
    if (text.find_first_of(".ein") == std::string_view::npos)
        out += QStringLiteral(".0");
}

void appendDateTime(QString& out, const QDateTime& value)
{
    if (!value.isValid()) {
        out += QStringLiteral("null");
        return;
    }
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
    const std::uint64_t magnitude = us < 0 ? 0 - static_cast<std::uint64_t>(us) : static_cast<std::uint64_t>(us);
    const std::uint64_t seconds = magnitude / 1'000'000;
    out += QStringLiteral("%1:%2:%3.%4")
               .arg(seconds / 3600)
               .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
               .arg(seconds % 60, 2, 10, QLatin1Char('0'))
               .arg(magnitude % 1'000'000, 6, 10, QLatin1Char('0'));
}

void appendJsonText(QString& out, const Json& value)
{
    if (value.is_string()) {
        out += QString::fromStdString(value.get_ref<const std::string&>());
    } else if (value.is_array()) {
        out += QLatin1Char('[');
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (i > 0)
                out += QStringLiteral(", ");
            appendJsonText(out, value[i]);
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
            appendJsonText(out, element);
        }
        out += QLatin1Char('}');
    } else if (value.is_number_float()) {
        appendDouble(out, value.get<double>());
    } else {
        out += QString::fromStdString(dumpJson(value));
    }
}

void appendCodePoint(QString& out, char32_t codePoint)
{
    out += QStringLiteral("U+%1").arg(static_cast<uint>(codePoint), 4, 16, QLatin1Char('0')).toUpper();
}

}  // namespace corvanta::base::detail
