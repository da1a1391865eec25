/*
 * Picks a hash for a value at compile time from its type and recurses through records, containers
 * and optionals down to plain values. A record's fields are visited through forEachField and
 * folded one after another into a seed with hashCombine. ValueHash wraps the same function for
 * code that needs a hasher object, and Json trees go to hashJson.
 */
#pragma once
// A hash consistent with the records' defaulted ==: the type name and every
// field in order; maps hash independently of their order (their == ignores
// it), numbers by value (3 and 3.0 are equal), callbacks by identity.
//
//   std::unordered_set<TrayState, base::ValueHash> seen;
//   hashValue(a) == hashValue(b);   // whenever a == b

#include <cstddef>
#include <functional>

#include <QDateTime>
#include <QHash>
#include <QSizeF>
#include <QString>

#include "base/callback.h"
#include "base/enum_traits.h"
#include "base/number.h"
#include "base/record.h"

namespace corvanta::base {

// Depends on order, since the seed is shifted and the new hash is not. A zero hash still changes a
// zero seed, which becomes the constant.
inline std::size_t hashCombine(std::size_t seed, std::size_t h)
{
    return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

namespace detail {
inline std::size_t hashDouble(double d)
{
    return d == 0.0 ? 0 : std::hash<double>{}(d);  // 0.0 == -0.0
}

// Numbers by value, as Json's == compares them (1 equals 1.0).
std::size_t hashJson(const Json& value);
}  // namespace detail

// Declared ahead for ValueHash: for a type such as int, argument-dependent lookup would not find a
// later declaration.
template <typename M>
std::size_t hashValue(const M& value);

struct ValueHash {
    template <typename M>
    std::size_t operator()(const M& value) const
    {
        return hashValue(value);
    }
};

template <typename M>
std::size_t hashValue(const M& value)
{
    using namespace detail;
    if constexpr (Record<M>) {
        std::size_t seed = std::hash<std::string_view>{}(M::typeName);
        forEachField<M>([&](const auto& f) { seed = hashCombine(seed, hashValue(value.*f.member)); });
        return seed;
    } else if constexpr (NamedEnum<M>) {
        return hashCombine(std::hash<std::string_view>{}(EnumTraits<M>::typeName),
                           static_cast<std::size_t>(value));
    } else if constexpr (std::is_same_v<M, QString>) {
        return qHash(value);
    } else if constexpr (std::is_floating_point_v<M>) {
        return hashDouble(static_cast<double>(value));
    } else if constexpr (std::is_integral_v<M>) {
        return std::hash<M>{}(value);
    } else if constexpr (std::is_same_v<M, Number>) {
        // Goes through double because an integer Number can equal a real one. Integers beyond 2^53
        // may share a hash, as 9007199254740992 and 9007199254740993 do, but still compare
        // unequal.
        return hashDouble(value.toDouble());
    } else if constexpr (std::is_same_v<M, Json>) {
        return hashJson(value);
    } else if constexpr (std::is_same_v<M, QDateTime>) {
        return qHash(value);
    } else if constexpr (std::is_same_v<M, QSizeF>) {
        return hashCombine(hashDouble(value.width()), hashDouble(value.height()));
    } else if constexpr (IsDuration<M>::value) {
        return std::hash<typename M::rep>{}(value.count());
    } else if constexpr (IsCallback<M>::value) {
        return std::hash<const void*>{}(value.identity());
    } else if constexpr (IsOptional<M>::value) {
        // The combine with 1 keeps an optional holding 0 apart from an empty one, which hashes to
        // 0.
        return value ? hashCombine(1, hashValue(*value)) : 0;
    } else if constexpr (IsVector<M>::value || IsSet<M>::value) {
        // A std::set iterates in sorted order, so equal sets fold the same sequence whatever the
        // insertion order.
        std::size_t seed = value.size();
        for (const auto& element : value)
            seed = hashCombine(seed, hashValue(element));
        return seed;
    } else if constexpr (IsFixedList<M>::value) {
        // The capacity is included because valueEquals compares it too.
        std::size_t seed = hashCombine(static_cast<std::size_t>(value.maxLength()), value.size());
        for (std::size_t i = 0; i < value.size(); ++i)
            seed = hashCombine(seed, hashValue(value.at(i)));
        return seed;
    } else if constexpr (IsOrderedMap<M>::value) {
        // ValueHash replaces the default std::hash for the values, so maps of records or nested
        // maps can be hashed.
        return hashOrderedMap(value, ValueHash{}, ValueHash{});
    } else {
        // The condition depends on M, so it fails only when an unsupported type is actually
        // hashed.
        static_assert(alwaysFalse<M>, "no hash for this type");
    }
}

}  // namespace corvanta::base
