#include "base/json.h"

namespace corvanta::base {

namespace {
// Turns a byte offset into "line L, column C" (column counted in bytes).
std::string position(std::string_view text, std::size_t offset)
{
    offset = std::min(offset, text.size());
    std::size_t line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(offset - lineStart + 1);
}
}  // namespace

Json parseJson(std::string_view text)
{
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& e) {
        // e.byte is one past the offending byte.
        const std::size_t at = e.byte > 0 ? e.byte - 1 : 0;
        throw JsonError("invalid JSON at " + position(text, at));
    }
}

Json parseJson(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return parseJson(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

std::string dumpJson(const Json& value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

QString dumpJsonText(const Json& value)
{
    return QString::fromStdString(dumpJson(value));
}

std::string jsonTypeName(const Json& value)
{
    return value.type_name();
}

}  // namespace corvanta::base
