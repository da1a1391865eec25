#pragma once
// The one JSON value type of the application: nlohmann's ordered_json keeps
// key order, tells 3 from 3.0 and keeps 64-bit integers exact.
//
//   Json j = parseJson(R"({"name": "a"})");   // JsonError names line and column
//   QString name = j.at("name").get<QString>();
//   j["label"] = QStringLiteral("x");

#include <stdexcept>
#include <string>
#include <string_view>

#include <QString>
#include <nlohmann/json.hpp>

namespace corvanta::base {

using Json = nlohmann::ordered_json;

class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The deepest nesting of arrays and objects that is read from outside (JSON
// and YAML alike) or written: copying, comparing and dumping a tree recurse
// once per level, so a few hundred kilobytes of brackets would otherwise
// exhaust the stack. A scalar is 0 levels deep, [] is 1, [[1]] is 2.
inline constexpr int maxJsonDepth = 128;

// Input nested deeper than maxJsonDepth: refused even where text that is no
// JSON would be taken as plain text.
class JsonDepthError : public JsonError {
public:
    JsonDepthError();
};

// Parses text; invalid JSON, invalid UTF-8 or nesting deeper than
// maxJsonDepth (JsonDepthError) throws JsonError, naming the line and column
// of a syntax error (never quoting the input, which may hold secrets).
Json parseJson(std::string_view text);
Json parseJson(const QString& text);
inline Json parseJson(const char* text) { return parseJson(std::string_view(text)); }
inline Json parseJson(const std::string& text) { return parseJson(std::string_view(text)); }

// Compact UTF-8 text; invalid UTF-8 inside strings is replaced, not thrown.
// A value nested deeper than maxJsonDepth throws JsonDepthError: what is
// written must read back, and the dumper recurses once per level.
std::string dumpJson(const Json& value);
QString dumpJsonText(const Json& value);

// For messages and logs, never throws: compact JSON with every array or
// object past maxJsonDepth levels shown as "...".
std::string dumpJsonTextForm(const Json& value);

// Whether value nests arrays and objects more than limit levels deep; looks
// no deeper than limit + 1 levels.
bool jsonDeeperThan(const Json& value, int limit = maxJsonDepth);

// A copy in which every array or object past limit levels is the string
// "..."; recurses no deeper than limit + 1 levels.
Json cappedJson(const Json& value, int limit = maxJsonDepth);

// The JSON type name of a value as an error message should name it
// ("string", "number", "object", ...).
std::string jsonTypeName(const Json& value);

}  // namespace corvanta::base

// QString reads and writes as a JSON string (UTF-8).
namespace nlohmann {
template <>
struct adl_serializer<QString> {
    static void to_json(ordered_json& j, const QString& s) { j = s.toStdString(); }
    static void to_json(json& j, const QString& s) { j = s.toStdString(); }
    template <typename BasicJson>
    static void from_json(const BasicJson& j, QString& s)
    {
        s = QString::fromStdString(j.template get_ref<const typename BasicJson::string_t&>());
    }
};
}  // namespace nlohmann
