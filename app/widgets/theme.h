#pragma once
// The look, named once: colour roles from the scheme, the type scale times
// the text scale, and the shapes, spacings, elevations, durations and curves
// every control of the kit uses. Pages pick a named value, never a number.
//
//   const Theme& t = Theme::of(this);
//   p.setBrush(t.colors.primary);
//   p.setFont(t.text.labelLarge.font());

#include <array>
#include <chrono>

#include <QColor>
#include <QFont>

#include "storage/color_scheme.h"
#include "widgets/curves.h"

class QWidget;

namespace corvanta::widgets {

using storage::ColorScheme;

// One style of the type scale, in logical pixels.
struct TextStyle {
    double size = 14;
    double lineHeight = 20;
    QFont::Weight weight = QFont::Normal;
    double letterSpacing = 0;

    QFont font() const;
    TextStyle scaled(double factor) const;
    TextStyle withWeight(QFont::Weight w) const;
    bool operator==(const TextStyle&) const = default;
};

// The Material 3 type scale.
struct TextTheme {
    TextStyle displayLarge{57, 64}, displayMedium{45, 52}, displaySmall{36, 44};
    TextStyle headlineLarge{32, 40}, headlineMedium{28, 36}, headlineSmall{24, 32};
    TextStyle titleLarge{22, 28}, titleMedium{16, 24, QFont::Medium, 0.15}, titleSmall{14, 20, QFont::Medium, 0.1};
    TextStyle bodyLarge{16, 24, QFont::Normal, 0.5}, bodyMedium{14, 20, QFont::Normal, 0.25},
        bodySmall{12, 16, QFont::Normal, 0.4};
    TextStyle labelLarge{14, 20, QFont::Medium, 0.1}, labelMedium{12, 16, QFont::Medium, 0.5},
        labelSmall{11, 16, QFont::Medium, 0.5};

    TextTheme scaled(double factor) const;
    std::array<const TextStyle*, 15> styles() const;
    bool operator==(const TextTheme&) const = default;
};

// Each size and weight is a font engine of its own, matched through
// fontconfig at its first use: loads those of the type scale before a page
// asks for them.
void warmTextFonts(const TextTheme& text);

// Corner radii.
namespace radius {
inline constexpr double extraSmall = 4, small = 8, medium = 12, large = 16, extraLarge = 28, full = 1000;
}

// Gaps and paddings.
namespace spacing {
inline constexpr int xxs = 2, xs = 4, s = 8, m = 12, l = 16, xl = 24, xxl = 32;
}

// Shadow depths in logical pixels of blur.
namespace elevation {
inline constexpr int level0 = 0, level1 = 1, level2 = 3, level3 = 6, level4 = 8, level5 = 12;
}

// Motion durations.
namespace durations {
using std::chrono::milliseconds;
inline constexpr milliseconds short1{50}, short2{100}, short3{150}, short4{200};
inline constexpr milliseconds medium1{250}, medium2{300}, medium3{350}, medium4{400};
inline constexpr milliseconds long1{450}, long2{500};
}  // namespace durations

// State-layer opacities of the material look.
namespace stateLayer {
inline constexpr double hover = 0.08, focus = 0.10, pressed = 0.10, dragged = 0.16, disabledContent = 0.38,
                        disabledContainer = 0.12;
}

struct Theme {
    ColorScheme colors;
    TextTheme text;
    double textScale = 1.0;

    bool dark() const { return colors.brightness == core::Brightness::dark; }
    bool operator==(const Theme&) const = default;

    // The current theme of the window holding widget (through its ThemeScope),
    // or a light theme of the default seed outside any scope.
    static const Theme& of(const QWidget* widget);
};

// The scheme as the theme uses it: with pureBlack in a dark scheme, the
// surface opaque black and the surface container (the surface where none is
// set) five points of HSL lightness darker. The light scheme is left alone.
ColorScheme applyPureBlack(const ColorScheme& scheme);

Theme buildTheme(const ColorScheme& scheme, core::Brightness brightness, bool pureBlack, double textScale);

// The colour scheme of the current theme.
const ColorScheme& colorSchemeOf(const QWidget* widget);

// color at the given opacity (multiplied into its own alpha).
QColor withAlpha(const QColor& color, double opacity);
// color with its alpha replaced by alpha (0..1).
QColor withAlphaF(QColor color, double alpha);
// color, or fallback where the scheme leaves it unset.
QColor orElse(const QColor& color, const QColor& fallback);
// A state layer of overlay at opacity over base.
QColor blend(const QColor& base, const QColor& overlay, double opacity);

}  // namespace corvanta::widgets
