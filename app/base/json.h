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

// Parses text; invalid JSON or invalid UTF-8 throws JsonError naming the line
// and column (never quoting the input, which may hold secrets).
Json parseJson(std::string_view text);
Json parseJson(const QString& text);
inline Json parseJson(const char* text) { return parseJson(std::string_view(text)); }
inline Json parseJson(const std::string& text) { return parseJson(std::string_view(text)); }

// Compact UTF-8 text; invalid UTF-8 inside strings is replaced, not thrown.
std::string dumpJson(const Json& value);
QString dumpJsonText(const Json& value);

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
