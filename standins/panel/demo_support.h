#pragma once
// Small helpers shared by the route files of the demo panel.

#include <cstdint>
#include <map>
#include <optional>

#include <QByteArray>
#include <QString>
#include <QUrlQuery>

#include "base/json.h"
#include "panel_server.h"

namespace corvanta::standins::demo {

using base::Json;
using Reply = PanelServer::Reply;

inline Reply jsonReply(int status, const Json& body)
{
    return {status, QByteArray::fromStdString(base::dumpJson(body)), {{"Content-Type", "application/json"}}};
}

// The panel's success shape.
inline Reply data(const Json& value)
{
    return jsonReply(200, Json{{"data", value}});
}

// The panel's failure shape: {"message": text}.
inline Reply failure(int status, const char* message)
{
    return jsonReply(status, Json{{"message", message}});
}

inline Json orNull(const std::optional<std::int64_t>& value)
{
    return value ? Json(*value) : Json(nullptr);
}

// The fields of a URL-encoded form or query ("+" is a blank).
inline std::map<QString, QString> fields(QByteArray encoded)
{
    encoded.replace('+', ' ');
    std::map<QString, QString> out;
    for (const auto& [key, value] : QUrlQuery(QString::fromUtf8(encoded)).queryItems(QUrl::FullyDecoded))
        out.emplace(key, value);
    return out;
}

inline QString field(const std::map<QString, QString>& fields, const char* name)
{
    const auto it = fields.find(QString::fromUtf8(name));
    return it == fields.end() ? QString() : it->second;
}

// A JSON body as an object; anything else reads as an empty one.
inline Json jsonBody(const PanelServer::Request& request)
{
    try {
        Json body = base::parseJson(std::string_view(request.body.constData(), static_cast<std::size_t>(request.body.size())));
        if (body.is_object())
            return body;
    } catch (const base::JsonError&) {
        // A broken body is no field at all.
    }
    return Json::object();
}

// A JSON text member of body, or empty.
inline QString jsonText(const Json& body, const char* key)
{
    const auto it = body.find(key);
    return it != body.end() && it->is_string() ? it->get<QString>() : QString();
}

inline std::optional<std::int64_t> toInt(const QString& text)
{
    bool ok = false;
    const std::int64_t value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

}  // namespace corvanta::standins::demo
