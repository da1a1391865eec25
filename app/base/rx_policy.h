#pragma once
// Node options of rx: the notification policy and the lifetime, and the
// text form and hash of family arguments.
//
// A policy decides whether a replaced value is "the same" as the old one, in
// which case nobody is told:
//   byValue     the type's ==: records field by field, numbers, texts, enums.
//   byIdentity  the same object: shared_ptr by pointer, types with an
//               identity() (FixedList) by it; numbers, enums and "none" by
//               value; any other value is a new object on every replacement.
//   elementWise lists element by element (==); an AsyncValue by the data it
//               carries, so loading -> data with an equal list tells nobody.
//   automatic   (the default) byIdentity for shared_ptr, types with
//               identity() and ranges (lists, maps, sets; not texts),
//               byValue for the rest; through std::optional and AsyncValue.
//               A derived list is thus new on every recompute: give such a
//               node byValue when an equal result should stay silent.

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <ranges>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include <QByteArray>
#include <QString>

#include "base/record_hash.h"
#include "base/record_text.h"
#include "base/rx_async_value.h"

namespace corvanta::base::rx {

enum class Policy { automatic, byValue, byIdentity, elementWise };

// Options of a node descriptor, combined with |:
//   rx::State<bool> realTunEnableProvider{"realTunEnableProvider", false, rx::autoDispose};
//   rx::AsyncNotifierNode<ScriptsNotifier> scriptsProvider{"scriptsProvider", rx::autoDispose | rx::elementWise};
struct Options {
    bool autoDispose = false;
    Policy policy = Policy::automatic;

    constexpr Options operator|(Options other) const
    {
        return {autoDispose || other.autoDispose, other.policy != Policy::automatic ? other.policy : policy};
    }
};

inline constexpr Options keepAlive{false, Policy::automatic};
inline constexpr Options autoDispose{true, Policy::automatic};
inline constexpr Options byValue{false, Policy::byValue};
inline constexpr Options byIdentity{false, Policy::byIdentity};
inline constexpr Options elementWise{false, Policy::elementWise};

namespace detail {

template <typename T>
struct IsSharedPtr : std::false_type {};
template <typename T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
template <typename T>
struct IsStdOptional : std::false_type {};
template <typename T>
struct IsStdOptional<std::optional<T>> : std::true_type {};

template <typename T>
concept HasIdentity = requires(const T& t) {
    { t.identity() } -> std::equality_comparable;
};

template <typename T>
concept TextLike = std::is_same_v<T, QString> || std::is_same_v<T, std::string> || std::is_same_v<T, QByteArray>;

template <typename T>
concept RangeValue = std::ranges::range<const T> && !TextLike<T>;

template <typename T>
bool sameByValue(const T& a, const T& b)
{
    if constexpr (std::equality_comparable<T>)
        return a == b;
    else
        throw std::logic_error("rx: by-value policy on a type without ==");
}

template <typename T>
bool same(Policy policy, const T& a, const T& b);

template <typename T>
bool sameByIdentity(const T& a, const T& b)
{
    if constexpr (IsSharedPtr<T>::value)
        return a.get() == b.get();
    else if constexpr (HasIdentity<T>)
        return a.identity() == b.identity();
    else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>)
        return a == b;
    else if constexpr (IsStdOptional<T>::value)
        return a.has_value() == b.has_value() && (!a || sameByIdentity(*a, *b));
    else
        return false;  // a replaced value is a new object
}

template <typename T>
bool sameElementWise(const T& a, const T& b)
{
    if constexpr (IsAsyncValue<T>::value)
        return sameElementWise(a.value(), b.value());
    else if constexpr (IsStdOptional<T>::value)
        return a.has_value() == b.has_value() && (!a || sameElementWise(*a, *b));
    else if constexpr (RangeValue<T>)
        return std::ranges::equal(a, b);
    else
        return sameByValue(a, b);
}

template <typename T>
bool sameAutomatic(const T& a, const T& b)
{
    if constexpr (IsSharedPtr<T>::value || HasIdentity<T> || RangeValue<T>) {
        return sameByIdentity(a, b);
    } else if constexpr (IsStdOptional<T>::value) {
        return a.has_value() == b.has_value() && (!a || sameAutomatic(*a, *b));
    } else if constexpr (IsAsyncValue<T>::value) {
        return a.kind() == b.kind() && a.error() == b.error() && sameAutomatic(a.value(), b.value());
    } else if constexpr (std::equality_comparable<T>) {
        return a == b;
    } else {
        return false;
    }
}

template <typename T>
bool same(Policy policy, const T& a, const T& b)
{
    switch (policy) {
    case Policy::byValue:
        return sameByValue(a, b);
    case Policy::byIdentity:
        return sameByIdentity(a, b);
    case Policy::elementWise:
        return sameElementWise(a, b);
    case Policy::automatic:
        break;
    }
    return sameAutomatic(a, b);
}

template <typename T>
void checkPolicy(Policy policy)
{
    if constexpr (!std::equality_comparable<T> && !IsAsyncValue<T>::value) {
        if (policy == Policy::byValue)
            throw std::logic_error("rx: by-value policy on a type without ==");
    }
}

// ---- family arguments: ==, a hash and a text form ----

template <typename T>
struct IsPairOrTuple : std::false_type {};
template <typename A, typename B>
struct IsPairOrTuple<std::pair<A, B>> : std::true_type {};
template <typename... A>
struct IsPairOrTuple<std::tuple<A...>> : std::true_type {};

template <typename A>
std::size_t argHash(const A& a);
template <typename A>
QString argText(const A& a);

// A tuple argument prints its elements separated by ", ", so a member reads
// "getDelayProvider(HK 01, null)"; anything else prints its own text form
// (records and named enums through base/record_text.h).
template <typename A>
QString argText(const A& a)
{
    if constexpr (std::is_same_v<A, QString>) {
        return a;
    } else if constexpr (std::is_same_v<A, std::string>) {
        return QString::fromStdString(a);
    } else if constexpr (std::is_same_v<A, bool>) {
        return a ? QStringLiteral("true") : QStringLiteral("false");
    } else if constexpr (std::is_integral_v<A>) {
        return QString::number(a);
    } else if constexpr (IsStdOptional<A>::value) {
        return a ? argText(*a) : QStringLiteral("null");
    } else if constexpr (IsPairOrTuple<A>::value) {
        QString out;
        std::apply(
            [&](const auto&... parts) {
                bool first = true;
                ((out += (first ? QString() : QStringLiteral(", ")) + argText(parts), first = false), ...);
            },
            a);
        return out;
    } else {
        return base::textForm(a);
    }
}

template <typename A>
std::size_t argHash(const A& a)
{
    if constexpr (std::is_same_v<A, QString>) {
        return qHash(a);
    } else if constexpr (std::is_same_v<A, std::string>) {
        return std::hash<std::string>{}(a);
    } else if constexpr (std::is_integral_v<A> || std::is_enum_v<A>) {
        return std::hash<A>{}(a);
    } else if constexpr (IsStdOptional<A>::value) {
        return a ? base::hashCombine(1, argHash(*a)) : 0;
    } else if constexpr (IsPairOrTuple<A>::value) {
        std::size_t seed = 0;
        std::apply([&](const auto&... parts) { ((seed = base::hashCombine(seed, argHash(parts))), ...); }, a);
        return seed;
    } else {
        return base::hashValue(a);
    }
}

}  // namespace detail
}  // namespace corvanta::base::rx
