#pragma once
// The appearance enumerations of the stored theme settings. The wire names
// are the UI framework's names, kept so stored configurations stay readable.

#include "base/enum_traits.h"

namespace corvanta::core {

enum class ThemeMode { system, light, dark };

enum class DynamicSchemeVariant {
    tonalSpot, fidelity, monochrome, neutral, vibrant, expressive, content, rainbow, fruitSalad,
};

}  // namespace corvanta::core

namespace corvanta {

template <>
struct base::EnumTraits<core::ThemeMode> {
    using enum core::ThemeMode;
    static constexpr std::string_view typeName = "ThemeMode";
    static constexpr EnumEntry<core::ThemeMode> entries[] = {
        {system, "system"}, {light, "light"}, {dark, "dark"},
    };
};

template <>
struct base::EnumTraits<core::DynamicSchemeVariant> {
    using enum core::DynamicSchemeVariant;
    static constexpr std::string_view typeName = "DynamicSchemeVariant";
    static constexpr EnumEntry<core::DynamicSchemeVariant> entries[] = {
        {tonalSpot, "tonalSpot"}, {fidelity, "fidelity"}, {monochrome, "monochrome"}, {neutral, "neutral"},
        {vibrant, "vibrant"}, {expressive, "expressive"}, {content, "content"}, {rainbow, "rainbow"},
        {fruitSalad, "fruitSalad"},
    };
};

}  // namespace corvanta
