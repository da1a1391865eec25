#pragma once
// Colour schemes generated from one seed colour: tonal palettes by hue and
// chroma in CIE LCh, each role a tone (L*) of a palette. A role and its "on"
// role sit far apart in tone, so their contrast is at least 4.5:1 whatever
// the hue.
//
//   ColorScheme s = generateColorScheme(0xFF1976D2, core::Brightness::dark, core::DynamicSchemeVariant::content);
//   auto scheme = c.read(genColorSchemeProvider({core::Brightness::light, std::nullopt, false}));

#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

#include <QColor>

#include "base/rx.h"
#include "core/config_enums.h"
#include "core/enums.h"

namespace corvanta::storage {

namespace rx = base::rx;

// The system's core palette: its primary key colour.
struct CorePalette {
    std::uint32_t primary = 0xFF1976D2;  // ARGB
    bool operator==(const CorePalette&) const = default;
};

struct ColorScheme {
    core::Brightness brightness = core::Brightness::light;
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor background, onBackground, surface, onSurface, surfaceVariant, onSurfaceVariant;
    // Tones of the neutral palette between the surface and the on-surface colour.
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
        surfaceContainerHighest;
    QColor inverseSurface, onInverseSurface, inversePrimary;
    QColor outline, outlineVariant, shadow, scrim, surfaceTint;

    bool operator==(const ColorScheme&) const = default;
};

// Each role with its "on" role, for contrast checks.
std::vector<std::pair<QColor, QColor>> onRolePairs(const ColorScheme& scheme);

// WCAG contrast ratio of two opaque colours, 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);

ColorScheme generateColorScheme(std::uint32_t seedArgb, core::Brightness brightness,
                                core::DynamicSchemeVariant variant);

// The scheme the system's core palette gives for a brightness.
ColorScheme schemeFromCorePalette(const CorePalette& palette, core::Brightness brightness);

// (brightness, colour as ARGB or none, ignoreConfig)
using ColorSchemeArgs = std::tuple<core::Brightness, std::optional<std::uint32_t>, bool>;

// The theme's scheme: seeded by the given colour, else the stored primary
// colour (unless ignoreConfig), else the system palette or accent colour.
extern const rx::DerivedFamily<ColorSchemeArgs, ColorScheme> genColorSchemeProvider;

}  // namespace corvanta::storage

// These providers' node code is compiled once, in the node_instances files,
// instead of in every file that reads one of them.
namespace corvanta::base::rx {
CORVANTA_RX_EXTERN_NODE(Derived<storage::ColorScheme>);
}  // namespace corvanta::base::rx
