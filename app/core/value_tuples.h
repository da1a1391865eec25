/*
 * Plain aggregates of two to five values that compare member by member, so a rebuilt tuple with
 * equal parts counts as unchanged. Each also describes itself through typeName, fields and
 * TypeArguments, which are static and take no room in a value. The member order is repeated in the
 * declarations, TypeArguments and fields, so the three must be changed together.
 */
#pragma once
// Tuples of values watched as one: a derived state yields a VM2 of the two
// parts it depends on and notifies only when either changes.
//
//   VM2<QString, int>{QStringLiteral("x"), 1};
//   base::textForm(...);   // "VM2<String, int>(a: x, b: 1)"

#include <tuple>

#include "base/record.h"

namespace corvanta::core {

template <typename A, typename B>
struct VM2 {
    // The braces value-initialise: an int left out of the initialiser is 0, not indeterminate.
    A a{};
    B b{};

    using TypeArguments = std::tuple<A, B>;
    static constexpr std::string_view typeName = "VM2";
    static constexpr auto fields = std::tuple{base::field("a", &VM2::a), base::field("b", &VM2::b)};
    // Needs == on both member types; with a type that lacks it the operator is deleted and
    // comparing does not compile.
    bool operator==(const VM2&) const = default;
};

template <typename A, typename B, typename C>
struct VM3 {
    A a{};
    B b{};
    C c{};

    using TypeArguments = std::tuple<A, B, C>;
    static constexpr std::string_view typeName = "VM3";
    static constexpr auto fields =
        std::tuple{base::field("a", &VM3::a), base::field("b", &VM3::b), base::field("c", &VM3::c)};
    bool operator==(const VM3&) const = default;
};

template <typename A, typename B, typename C, typename D>
struct VM4 {
    A a{};
    B b{};
    C c{};
    D d{};

    using TypeArguments = std::tuple<A, B, C, D>;
    static constexpr std::string_view typeName = "VM4";
    static constexpr auto fields = std::tuple{base::field("a", &VM4::a), base::field("b", &VM4::b),
                                              base::field("c", &VM4::c), base::field("d", &VM4::d)};
    bool operator==(const VM4&) const = default;
};

template <typename A, typename B, typename C, typename D, typename E>
struct VM5 {
    A a{};
    B b{};
    C c{};
    D d{};
    E e{};

    using TypeArguments = std::tuple<A, B, C, D, E>;
    static constexpr std::string_view typeName = "VM5";
    static constexpr auto fields =
        std::tuple{base::field("a", &VM5::a), base::field("b", &VM5::b), base::field("c", &VM5::c),
                   base::field("d", &VM5::d), base::field("e", &VM5::e)};
    bool operator==(const VM5&) const = default;
};

}  // namespace corvanta::core
