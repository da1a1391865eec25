#pragma once
// JSON reading and writing of records (see base/record.h) and of the field
// types they hold.
//
//   Group g = fromJson<Group>(parseJson(text));   // RecordError names the path
//   Json j = toJson(g);                           // every key, in field order
//
// Reading: unknown keys are ignored; a missing or null key leaves the
// default, unless the field is required; a value of the wrong kind throws
// RecordError ("Group.all[3].name: expected string, got number"); numbers
// read into integer fields are truncated towards zero, and integers never
// pass through double, so 64-bit ids stay exact. Enumerations decode by wire
// name with the errors of base/enum_traits.h.
//
// Writing: absent values as null, enumerations by wire name, date-times as
// ISO-8601 text (local ones without a zone, others in UTC with "Z"), time
// spans as whole microseconds, sets as lists.

#include <cstdint>
#include <limits>
#include <string>

#include <QDateTime>
#include <QString>

#include "base/enum_traits.h"
#include "base/number.h"
#include "base/record.h"

namespace corvanta::base {

namespace detail {
[[noreturn]] void throwKind(const JsonPath& path, std::string_view expected, const Json& got);
std::int64_t readInteger(const Json& value, const JsonPath& path, std::int64_t min, std::int64_t max);
QDateTime readDateTime(const Json& value, const JsonPath& path);
Json writeDateTime(const QDateTime& value);

// Appends a key known to be new, without the linear search of operator[].
inline void appendKey(Json& object, std::string key, Json value)
{
    static_cast<Json::object_t::Container&>(object.get_ref<Json::object_t&>())
        .emplace_back(std::move(key), std::move(value));
}

// The JSON kind a field type expects, as nlohmann names kinds; empty when
// any kind may be handed to the reader (Json, enumerations).
template <typename M>
constexpr std::string_view expectedKind()
{
    if constexpr (IsOptional<M>::value)
        return expectedKind<typename M::value_type>();
    else if constexpr (std::is_same_v<M, bool>)
        return "boolean";
    else if constexpr (std::is_arithmetic_v<M> || std::is_same_v<M, Number> || IsDuration<M>::value)
        return "number";
    else if constexpr (std::is_same_v<M, QString> || std::is_same_v<M, QDateTime>)
        return "string";
    else if constexpr (Record<M> || IsOrderedMap<M>::value)
        return "object";
    else if constexpr (IsVector<M>::value || IsSet<M>::value)
        return "array";
    else
        return {};
}

template <typename M>
bool kindMatches(const Json& value)
{
    constexpr std::string_view kind = expectedKind<M>();
    if constexpr (kind == "number")
        return value.is_number();
    else if constexpr (kind.empty())
        return true;
    else
        return kind == value.type_name();
}
}  // namespace detail

template <typename M>
M readJson(const Json& value, const JsonPath& path);

template <Record T, typename M>
void readField(T& out, const Json& object, const FieldDef<T, M>& f, const JsonPath& path)
{
    if (!f.isRead)
        return;
    const JsonPath here = path.child(f.jsonKey);
    const auto it = object.find(f.jsonKey);
    if (it == object.end() || it->is_null()) {
        if (!f.isRequired)
            return;
        if constexpr (NamedEnum<M>)
            (void)decodeEnum<M>(Json());  // throws the enum's own "must be provided" text
        if (it == object.end())
            throw RecordError(here, "required value missing");
        detail::throwKind(here, detail::expectedKind<M>(), *it);
    }
    if (f.isTolerant) {
        if (!detail::kindMatches<M>(*it))
            detail::throwKind(here, detail::expectedKind<M>(), *it);
        try {
            out.*f.member = f.reader ? f.reader(*it, here) : readJson<M>(*it, here);
        } catch (const std::exception&) {
            // Tolerant: bad content keeps the default.
        }
        return;
    }
    out.*f.member = f.reader ? f.reader(*it, here) : readJson<M>(*it, here);
}

template <Record T>
T readRecord(const Json& value, const JsonPath& path)
{
    if (!value.is_object())
        detail::throwKind(path, "object", value);
    T out{};
    forEachField<T>([&](const auto& f) { readField(out, value, f, path); });
    return out;
}

template <typename M>
M readJson(const Json& value, const JsonPath& path)
{
    if constexpr (std::is_same_v<M, Json>) {
        return value;
    } else if constexpr (detail::IsOptional<M>::value) {
        if (value.is_null())
            return std::nullopt;
        return readJson<typename M::value_type>(value, path);
    } else if constexpr (NamedEnum<M>) {
        return decodeEnum<M>(value);
    } else if constexpr (Record<M>) {
        return readRecord<M>(value, path);
    } else {
        if (!detail::kindMatches<M>(value))
            detail::throwKind(path, detail::expectedKind<M>(), value);
        if constexpr (std::is_same_v<M, bool>) {
            return value.template get<bool>();
        } else if constexpr (std::is_integral_v<M>) {
            static_assert(sizeof(M) < 8 || std::is_signed_v<M>, "64-bit fields are signed");
            return static_cast<M>(detail::readInteger(value, path, std::numeric_limits<M>::min(),
                                                      std::numeric_limits<M>::max()));
        } else if constexpr (std::is_floating_point_v<M>) {
            return value.template get<M>();
        } else if constexpr (std::is_same_v<M, QString>) {
            return QString::fromStdString(value.template get_ref<const std::string&>());
        } else if constexpr (std::is_same_v<M, Number>) {
            return value.template get<Number>();
        } else if constexpr (std::is_same_v<M, QDateTime>) {
            return detail::readDateTime(value, path);
        } else if constexpr (detail::IsDuration<M>::value) {
            const std::int64_t us = detail::readInteger(value, path, std::numeric_limits<std::int64_t>::min(),
                                                        std::numeric_limits<std::int64_t>::max());
            return std::chrono::duration_cast<M>(std::chrono::microseconds(us));
        } else if constexpr (detail::IsVector<M>::value || detail::IsSet<M>::value) {
            M out;
            if constexpr (detail::IsVector<M>::value)
                out.reserve(value.size());
            std::size_t i = 0;
            for (const Json& element : value) {
                auto item = readJson<typename M::value_type>(element, path.at(i++));
                if constexpr (detail::IsVector<M>::value)
                    out.push_back(std::move(item));
                else
                    out.insert(std::move(item));
            }
            return out;
        } else if constexpr (detail::IsOrderedMap<M>::value) {
            using V = std::remove_cvref_t<decltype(std::declval<M>().at(QString()))>;
            M out;
            for (const auto& [key, element] : value.items())
                out.set(QString::fromStdString(key), readJson<V>(element, path.child(key)));
            return out;
        } else {
            static_assert(detail::alwaysFalse<M>, "no JSON reading for this field type");
        }
    }
}

template <typename M>
Json writeJson(const M& value)
{
    if constexpr (std::is_same_v<M, Json>) {
        return value;
    } else if constexpr (detail::IsOptional<M>::value) {
        return value ? writeJson(*value) : Json();
    } else if constexpr (NamedEnum<M>) {
        return enumToJson(value);
    } else if constexpr (Record<M>) {
        Json out = Json::object();
        forEachField<M>([&](const auto& f) {
            detail::appendKey(out, std::string(f.jsonKey),
                              f.writer ? f.writer(value.*f.member) : writeJson(value.*f.member));
        });
        return out;
    } else if constexpr (std::is_arithmetic_v<M> || std::is_same_v<M, Number>) {
        return Json(value);
    } else if constexpr (std::is_same_v<M, QString>) {
        return Json(value.toStdString());
    } else if constexpr (std::is_same_v<M, QDateTime>) {
        return detail::writeDateTime(value);
    } else if constexpr (detail::IsDuration<M>::value) {
        return Json(std::chrono::duration_cast<std::chrono::microseconds>(value).count());
    } else if constexpr (detail::IsVector<M>::value || detail::IsSet<M>::value) {
        Json out = Json::array();
        for (const auto& element : value)
            out.push_back(writeJson(element));
        return out;
    } else if constexpr (detail::IsOrderedMap<M>::value) {
        Json out = Json::object();
        for (const auto& [key, element] : value)
            detail::appendKey(out, key.toStdString(), writeJson(element));
        return out;
    } else {
        static_assert(detail::alwaysFalse<M>, "no JSON writing for this field type");
    }
}

// Reads a whole value; errors name the path from the record's type name.
template <typename T>
T fromJson(const Json& value)
{
    JsonPath root;
    if constexpr (Record<T>)
        root.key = T::typeName;
    else
        root.key = "value";
    return readJson<T>(value, root);
}

template <typename T>
Json toJson(const T& value)
{
    return writeJson(value);
}

}  // namespace corvanta::base
