#pragma once
// Records: plain aggregates whose default member initialisers are the
// defaults, with a defaulted ==, and one field table that the generic code
// walks for reading and writing JSON, the text form and the hash. Reading
// plus writing a record is one line per field:
//
//   struct Delay {
//       QString name;
//       QString url;
//       std::optional<int> value;
//
//       static constexpr std::string_view typeName = "Delay";
//       static constexpr auto fields = std::tuple{
//           base::field("name", &Delay::name).required(),
//           base::field("url", &Delay::url).required(),
//           base::field("value", &Delay::value),
//       };
//       bool operator==(const Delay&) const = default;
//   };
//
//   Delay d = base::fromJson<Delay>(json);   // base/record_json.h
//   Json j = base::toJson(d);
//   QString t = base::textForm(d);           // base/record_text.h
//   std::size_t h = base::hashValue(d);      // base/record_hash.h
//   Delay e = d; e.value = 12;               // copy with changes
//
// Field types: bool, integers, double, QString, Json, Number, QDateTime,
// std::chrono::microseconds, named enums, records, and std::optional,
// std::vector, std::set and OrderedMap<QString, V> of these.
//
// Text fields are QString throughout: every consumer is Qt (views, logs,
// files, QJSEngine), it has the JSON serializer of base/json.h, and one type
// means no conversions at the seams.
//
// Generic records also declare `using TypeArguments = std::tuple<A, B>;` so
// their text form names them ("Result<Group>(...)").

#include <chrono>
#include <cstddef>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "base/json.h"
#include "base/ordered_map.h"

namespace corvanta::base {

// Where a value sits in the JSON being read, for error texts such as
// "Group.all[3].name: expected string, got number". Built on the stack while
// reading; turned into text only when something fails.
struct JsonPath {
    const JsonPath* parent = nullptr;
    std::string_view key;
    std::ptrdiff_t index = -1;

    JsonPath child(std::string_view k) const { return {this, k, -1}; }
    JsonPath at(std::size_t i) const { return {this, {}, static_cast<std::ptrdiff_t>(i)}; }
    std::string text() const;
};

// A value of the wrong kind, a missing required field, a number out of range.
class RecordError : public std::runtime_error {
public:
    RecordError(const JsonPath& path, const std::string& problem);
};

template <typename T, typename M>
struct FieldDef {
    using Owner = T;
    using Member = M;
    // Custom reader for a present, non-null value; a custom writer.
    using Reader = M (*)(const Json& value, const JsonPath& path);
    using Writer = Json (*)(const M& value);

    std::string_view name;  // the field name of the text form
    M T::*member;
    std::string_view jsonKey;  // equals name unless key() was given
    bool isRequired = false;
    bool isTolerant = false;
    bool isSecret = false;
    bool isRead = true;
    Reader reader = nullptr;
    Writer writer = nullptr;

    constexpr FieldDef key(std::string_view k) const { return with([&](FieldDef& f) { f.jsonKey = k; }); }
    // Missing or null is an error instead of the default.
    constexpr FieldDef required() const { return with([](FieldDef& f) { f.isRequired = true; }); }
    // A value of the right kind that fails to read gives the default; a
    // value of the wrong kind still fails.
    constexpr FieldDef tolerant() const { return with([](FieldDef& f) { f.isTolerant = true; }); }
    // Printed as *** in the text form, which reaches logs.
    constexpr FieldDef secret() const { return with([](FieldDef& f) { f.isSecret = true; }); }
    // Written, never read: the reader leaves the default in place.
    constexpr FieldDef writeOnly() const { return with([](FieldDef& f) { f.isRead = false; }); }
    constexpr FieldDef readWith(Reader r) const { return with([&](FieldDef& f) { f.reader = r; }); }
    constexpr FieldDef writeWith(Writer w) const { return with([&](FieldDef& f) { f.writer = w; }); }

private:
    template <typename Change>
    constexpr FieldDef with(Change change) const
    {
        FieldDef f = *this;
        change(f);
        return f;
    }
};

template <typename T, typename M>
constexpr FieldDef<T, M> field(std::string_view name, M T::*member)
{
    return FieldDef<T, M>{name, member, name};
}

template <typename T>
concept Record = requires {
    T::typeName;
    T::fields;
};

template <typename T>
concept GenericRecord = Record<T> && requires { typename T::TypeArguments; };

template <typename Signature>
class Callback;
template <typename T>
class FixedList;

namespace detail {
template <typename T>
struct IsCallback : std::false_type {};
template <typename S>
struct IsCallback<Callback<S>> : std::true_type {};
template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {};
template <typename T>
struct IsSet : std::false_type {};
template <typename T>
struct IsSet<std::set<T>> : std::true_type {};
template <typename T>
struct IsOrderedMap : std::false_type {};
template <typename V>
struct IsOrderedMap<OrderedMap<QString, V>> : std::true_type {};
template <typename T>
struct IsDuration : std::false_type {};
template <typename R, typename P>
struct IsDuration<std::chrono::duration<R, P>> : std::true_type {};
template <typename T>
struct IsFixedList : std::false_type {};
template <typename T>
struct IsFixedList<FixedList<T>> : std::true_type {};
template <typename>
inline constexpr bool alwaysFalse = false;
}  // namespace detail

// Calls fn(field) for every field of T in declaration order.
template <Record T, typename Fn>
constexpr void forEachField(Fn&& fn)
{
    std::apply([&](const auto&... f) { (fn(f), ...); }, T::fields);
}

// Deep equality for a field value. A FixedList has no == of its own (state
// holders compare it by identity), so a record holding one compares its
// entries here.
template <typename M>
bool valueEquals(const M& a, const M& b)
{
    if constexpr (detail::IsFixedList<M>::value) {
        if (a.maxLength() != b.maxLength() || a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!(a.at(i) == b.at(i)))
                return false;
        }
        return true;
    } else {
        return a == b;
    }
}

// Field-by-field equality, stopping at the first unequal field; for records
// that cannot default their == (FixedList fields):
//   bool operator==(const AppState& o) const { return base::recordEquals(*this, o); }
template <Record T>
bool recordEquals(const T& a, const T& b)
{
    bool equal = true;
    forEachField<T>([&](const auto& f) { equal = equal && valueEquals(a.*f.member, b.*f.member); });
    return equal;
}

}  // namespace corvanta::base
