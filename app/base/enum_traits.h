#pragma once
// Enumerations with names: one traits table per enum gives every value its
// value name and its wire name (the form stored and sent; a few are numbers),
// in declaration order. Generic code encodes, decodes and prints through it.
//
//   enum class DnsMode { normal, fakeIp };
//   template <> struct base::EnumTraits<DnsMode> {
//       static constexpr std::string_view typeName = "DnsMode";
//       static constexpr EnumEntry<DnsMode> entries[] = {
//           {DnsMode::normal, "normal"},
//           {DnsMode::fakeIp, "fakeIp", "fake-ip"},
//       };
//   };
//   enumText(DnsMode::fakeIp);          // "DnsMode.fakeIp"
//   enumToJson(DnsMode::fakeIp);        // "fake-ip"
//   decodeEnum<DnsMode>(Json("fake-ip"));  // DnsMode::fakeIp; unknown names throw

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <QString>

#include "base/json.h"

namespace corvanta::base {

// A wire name given as a number rather than a text.
struct WireNumber {
    std::int64_t value;
};

struct WireName {
    std::string_view text;
    std::int64_t number = 0;
    bool numeric = false;

    Json toJson() const { return numeric ? Json(number) : Json(std::string(text)); }
    // Compares as JSON values do: text with text, a number with numbers.
    bool matches(const Json& value) const;
    std::string display() const { return numeric ? std::to_string(number) : std::string(text); }
};

template <typename E>
struct EnumEntry {
    E value;
    std::string_view name;
    WireName wire;

    constexpr EnumEntry(E v, std::string_view valueName) : value(v), name(valueName), wire{valueName} {}
    constexpr EnumEntry(E v, std::string_view valueName, std::string_view wireName)
        : value(v), name(valueName), wire{wireName}
    {
    }
    constexpr EnumEntry(E v, std::string_view valueName, WireNumber wireNumber)
        : value(v), name(valueName), wire{{}, wireNumber.value, true}
    {
    }
};

// Specialise with `typeName` and `entries` (every value, in declaration order).
template <typename E>
struct EnumTraits;

template <typename E>
concept NamedEnum = std::is_enum_v<E> && requires {
    EnumTraits<E>::typeName;
    EnumTraits<E>::entries;
};

namespace detail {
template <NamedEnum E>
constexpr bool entriesInDeclarationOrder()
{
    std::size_t i = 0;
    for (const auto& entry : EnumTraits<E>::entries) {
        if (static_cast<std::size_t>(entry.value) != i++)
            return false;
    }
    return true;
}

template <NamedEnum E>
constexpr std::span<const EnumEntry<E>> checkedEntries()
{
    static_assert(entriesInDeclarationOrder<E>(), "enum table must list every value in declaration order");
    return EnumTraits<E>::entries;
}

[[noreturn]] void throwMissingEnumValue(const std::vector<std::string>& supported);
[[noreturn]] void throwUnknownEnumValue(const std::string& given, const std::vector<std::string>& supported);
std::string enumValueDisplay(const Json& value);

template <NamedEnum E>
std::vector<std::string> wireNames()
{
    std::vector<std::string> out;
    for (const auto& entry : checkedEntries<E>())
        out.push_back(entry.wire.display());
    return out;
}
}  // namespace detail

template <NamedEnum E>
constexpr std::span<const EnumEntry<E>> enumEntries()
{
    return detail::checkedEntries<E>();
}

template <NamedEnum E>
constexpr const EnumEntry<E>& enumEntry(E value)
{
    return enumEntries<E>()[static_cast<std::size_t>(value)];
}

// Every value in declaration order.
template <NamedEnum E>
std::vector<E> enumValues()
{
    std::vector<E> out;
    for (const auto& entry : enumEntries<E>())
        out.push_back(entry.value);
    return out;
}

template <NamedEnum E>
constexpr std::string_view enumName(E value)
{
    return enumEntry(value).name;
}

template <NamedEnum E>
QString enumNameText(E value)
{
    const std::string_view name = enumName(value);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// "DnsMode.fakeIp".
template <NamedEnum E>
QString enumText(E value)
{
    const std::string_view type = EnumTraits<E>::typeName;
    return QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size())) + QLatin1Char('.')
           + enumNameText(value);
}

template <NamedEnum E>
constexpr const WireName& enumWire(E value)
{
    return enumEntry(value).wire;
}

// The wire name as JSON (a text, or a number for numeric wire names).
template <NamedEnum E>
Json enumToJson(E value)
{
    return enumWire(value).toJson();
}

// The wire name as text (numbers in decimal).
template <NamedEnum E>
QString enumWireText(E value)
{
    return QString::fromStdString(enumWire(value).display());
}

// Strict decode by wire name. Absent or null throws std::invalid_argument
// "A value must be provided. Supported values: ..."; an unmatched value throws
// "`x` is not one of the supported values: ...".
template <NamedEnum E>
E decodeEnum(const Json& value)
{
    if (value.is_null())
        detail::throwMissingEnumValue(detail::wireNames<E>());
    for (const auto& entry : enumEntries<E>()) {
        if (entry.wire.matches(value))
            return entry.value;
    }
    detail::throwUnknownEnumValue(detail::enumValueDisplay(value), detail::wireNames<E>());
}

// As decodeEnum, but null gives nothing (the reader puts its default there).
template <NamedEnum E>
std::optional<E> decodeEnumOptional(const Json& value)
{
    if (value.is_null())
        return std::nullopt;
    return decodeEnum<E>(value);
}

template <NamedEnum E>
std::optional<E> enumFromName(std::string_view name)
{
    for (const auto& entry : enumEntries<E>()) {
        if (entry.name == name)
            return entry.value;
    }
    return std::nullopt;
}

template <NamedEnum E>
std::optional<E> enumFromName(QStringView name)
{
    for (const auto& entry : enumEntries<E>()) {
        if (name == QLatin1StringView(entry.name.data(), static_cast<qsizetype>(entry.name.size())))
            return entry.value;
    }
    return std::nullopt;
}

// Decode by value name (database columns); an unknown name throws the
// listing error with the value names.
template <NamedEnum E>
E decodeEnumByName(QStringView name)
{
    if (auto value = enumFromName<E>(name))
        return *value;
    std::vector<std::string> names;
    for (const auto& entry : enumEntries<E>())
        names.emplace_back(entry.name);
    detail::throwUnknownEnumValue(name.toString().toStdString(), names);
}

}  // namespace corvanta::base
