/*
 * Turns one ARGB seed into a full set of UI colours. lchOf takes the seed from sRGB through XYZ,
 * relative to the D65 white, and CIE Lab to lightness, chroma and hue. palettesFor derives five
 * hue and chroma pairs from that, and generateColorScheme fills the roles with fixed tones of
 * them. For each tone the conversion runs backwards, giving up chroma rather than lightness when a
 * colour lies outside sRGB. The provider at the end chooses the seed from its arguments, the theme
 * setting or the global state, then runs the same path.
 */
#include "storage/color_scheme.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "storage/config_providers.h"
#include "storage/global_state.h"

namespace corvanta::storage {

namespace {

struct Lch {
    double l = 0, c = 0, h = 0;
};

// Decodes an sRGB channel in 0 to 1, with a straight line near black. The switch points match:
// 0.04045 / 12.92 is about 0.00313, where fromLinear changes branch, so the constants of the two
// must change together.
double toLinear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double fromLinear(double v)
{
    return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

constexpr double xn = 0.95047, yn = 1.0, zn = 1.08883;

// The straight part replaces the cube root near black, where the root grows infinitely steep. At t
// = 0 it gives 16/116, so black comes out as L* = 116 * 16/116 - 16 = 0.
double labF(double t)
{
    return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
}

// Compares the cube with labF's threshold, so a value returns through the branch it came from. A
// strong chroma can make f negative; that takes the linear branch too.
double labFInv(double f)
{
    const double cube = f * f * f;
    return cube > 216.0 / 24389.0 ? cube : (116.0 * f - 16.0) / (24389.0 / 27.0);
}

Lch lchOf(std::uint32_t argb)
{
    const double r = toLinear(((argb >> 16) & 0xFF) / 255.0);
    const double g = toLinear(((argb >> 8) & 0xFF) / 255.0);
    const double b = toLinear((argb & 0xFF) / 255.0);
    const double x = 0.4124 * r + 0.3576 * g + 0.1805 * b;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = 0.0193 * r + 0.1192 * g + 0.9505 * b;
    const double fx = labF(x / xn), fy = labF(y / yn), fz = labF(z / zn);
    const double l = 116.0 * fy - 16.0, a = 500.0 * (fx - fy), bb = 200.0 * (fy - fz);
    // atan2 gives -180 to 180 degrees, so negative angles move up a turn: -90 becomes 270. For a
    // grey, a and bb are close to 0 and the hue carries no meaning.
    double h = std::atan2(bb, a) * 180.0 / std::numbers::pi;
    if (h < 0)
        h += 360.0;
    return {l, std::hypot(a, bb), h};
}

// Linear RGB of an LCh colour; false when outside sRGB.
bool linearRgb(const Lch& c, double rgb[3])
{
    const double hr = c.h * std::numbers::pi / 180.0;
    const double a = c.c * std::cos(hr), b = c.c * std::sin(hr);
    const double fy = (c.l + 16.0) / 116.0;
    const double x = xn * labFInv(fy + a / 500.0), y = yn * labFInv(fy), z = zn * labFInv(fy - b / 200.0);
    // rgb is filled even when the result is false; tone relies on this for its last call.
    rgb[0] = 3.2406 * x - 1.5372 * y - 0.4986 * z;
    rgb[1] = -0.9689 * x + 1.8758 * y + 0.0415 * z;
    rgb[2] = 0.0557 * x - 0.2040 * y + 1.0570 * z;
    // Tolerates rounding errors at the edges of the range; colorOf clamps away the excess.
    constexpr double eps = 1e-9;
    return std::all_of(rgb, rgb + 3, [](double v) { return v >= -eps && v <= 1.0 + eps; });
}

QColor colorOf(const double rgb[3])
{
    auto channel = [](double v) { return static_cast<int>(std::lround(std::clamp(fromLinear(std::clamp(v, 0.0, 1.0)), 0.0, 1.0) * 255.0)); };
    return QColor(channel(rgb[0]), channel(rgb[1]), channel(rgb[2]));
}

// Tone t of (hue, chroma): L* = t, the chroma lowered until the colour fits
// sRGB; the lightness, and so the contrast, stays that of the tone.
QColor tone(double hue, double chroma, double t)
{
    double rgb[3];
    if (linearRgb({t, chroma, hue}, rgb))
        return colorOf(rgb);
    // Bisects for the largest chroma that fits. hi is a chroma that failed, lo is 0 or one that
    // passed. Starting from 200, 30 halvings leave a gap below 0.000001.
    double lo = 0.0, hi = chroma;
    for (int i = 0; i < 30; ++i) {
        const double mid = (lo + hi) / 2.0;
        if (linearRgb({t, mid, hue}, rgb))
            lo = mid;
        else
            hi = mid;
    }
    // The last probe may have failed, so rgb is computed again from lo. At t = 100 even grey
    // misses the range, with red near 1.000002; lo then stays 0 and clamping gives white.
    linearRgb({t, lo, hue}, rgb);
    return colorOf(rgb);
}

struct Palette {
    double hue = 0, chroma = 0;
    QColor at(double t) const { return tone(hue, chroma, t); }
};

// fmod keeps the sign of its argument, hence the second step. A hue of 20 - 50 = -30 becomes 330,
// and 200 + 240 = 440 becomes 80.
double wrapHue(double h)
{
    h = std::fmod(h, 360.0);
    return h < 0 ? h + 360.0 : h;
}

struct Palettes {
    Palette primary, secondary, tertiary, neutral, neutralVariant;
};

// Uses only the hue and chroma of the seed, so seeds that differ in lightness alone give the same
// palettes. The chromas are upper limits: tone lowers them where sRGB cannot show them, as with
// the 200 of vibrant.
Palettes palettesFor(const Lch& seed, core::DynamicSchemeVariant variant)
{
    using V = core::DynamicSchemeVariant;
    const double h = seed.h, c = seed.c;
    auto p = [](double hue, double chroma) { return Palette{wrapHue(hue), chroma}; };
    switch (variant) {
    case V::monochrome:
        return {p(h, 0), p(h, 0), p(h, 0), p(h, 0), p(h, 0)};
    case V::neutral:
        return {p(h, 12), p(h, 8), p(h + 60, 16), p(h, 2), p(h, 2)};
    case V::vibrant:
        return {p(h, 200), p(h + 15, 24), p(h + 60, 32), p(h, 10), p(h, 12)};
    case V::expressive:
        return {p(h + 240, 40), p(h + 15, 24), p(h + 120, 32), p(h + 15, 8), p(h + 15, 12)};
    case V::rainbow:
        return {p(h, 48), p(h, 16), p(h + 60, 24), p(h, 0), p(h, 0)};
    case V::fruitSalad:
        return {p(h - 50, 48), p(h - 50, 36), p(h, 36), p(h, 10), p(h, 16)};
    // With c = 80 the secondary chroma is max(48, 40) = 48, with c = 40 it is max(8, 20) = 20; the
    // two terms meet at 64. The tertiary chroma never drops below 16, even for a grey seed.
    case V::fidelity:
    case V::content:
        // Keep the seed's own colourfulness.
        return {p(h, c), p(h, std::max(c - 32.0, c * 0.5)), p(h + 60, std::max(c * 0.6, 16.0)), p(h, c / 8.0),
                p(h, c / 8.0 + 4.0)};
    case V::tonalSpot:
        break;
    }
    // Serves tonalSpot and any value the switch does not name.
    return {p(h, 36), p(h, 16), p(h + 60, 24), p(h, 6), p(h, 8)};
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b)
{
    auto luminance = [](const QColor& c) {
        return 0.2126 * toLinear(c.redF()) + 0.7152 * toLinear(c.greenF()) + 0.0722 * toLinear(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // Ordering by luminance makes the argument order irrelevant. Black on white gives 1.05 / 0.05
    // = 21, equal colours give 1. Alpha is not considered.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::vector<std::pair<QColor, QColor>> onRolePairs(const ColorScheme& s)
{
    return {
        {s.primary, s.onPrimary},       {s.primaryContainer, s.onPrimaryContainer},
        {s.secondary, s.onSecondary},   {s.secondaryContainer, s.onSecondaryContainer},
        {s.tertiary, s.onTertiary},     {s.tertiaryContainer, s.onTertiaryContainer},
        {s.error, s.onError},           {s.errorContainer, s.onErrorContainer},
        {s.background, s.onBackground}, {s.surface, s.onSurface},
        {s.surfaceVariant, s.onSurfaceVariant}, {s.inverseSurface, s.onInverseSurface},
        {s.surfaceContainerLowest, s.onSurface}, {s.surfaceContainerLow, s.onSurface},
        {s.surfaceContainer, s.onSurface},       {s.surfaceContainerHigh, s.onSurface},
        {s.surfaceContainerHighest, s.onSurface},
    };
}

ColorScheme generateColorScheme(std::uint32_t seedArgb, core::Brightness brightness, core::DynamicSchemeVariant variant)
{
    const Palettes p = palettesFor(lchOf(seedArgb | 0xFF000000u), variant);
    // Fixed hue and chroma, so the error roles look the same for every seed and variant,
    // monochrome included.
    const Palette errorPalette{25.0, 80.0};
    const bool dark = brightness == core::Brightness::dark;
    // Tones of (role, on role, container, on container).
    const double role = dark ? 80 : 40, onRole = dark ? 20 : 100, cont = dark ? 30 : 90, onCont = dark ? 90 : 10;
    ColorScheme s;
    s.brightness = brightness;
    // The tone gaps carry the contrast. Light 40 against 100 has luminances of about 0.11 and 1, a
    // ratio near 6.5; dark 80 against 20 gives about 7.7. Moving one tone of a pair changes its
    // ratio for all hues.
    auto fill = [&](const Palette& pal, QColor& r, QColor& onR, QColor& c, QColor& onC) {
        r = pal.at(role);
        onR = pal.at(onRole);
        c = pal.at(cont);
        onC = pal.at(onCont);
    };
    fill(p.primary, s.primary, s.onPrimary, s.primaryContainer, s.onPrimaryContainer);
    fill(p.secondary, s.secondary, s.onSecondary, s.secondaryContainer, s.onSecondaryContainer);
    fill(p.tertiary, s.tertiary, s.onTertiary, s.tertiaryContainer, s.onTertiaryContainer);
    fill(errorPalette, s.error, s.onError, s.errorContainer, s.onErrorContainer);
    s.background = p.neutral.at(dark ? 6 : 98);
    s.onBackground = p.neutral.at(dark ? 90 : 10);
    // Copied, so the background roles must be set before these two.
    s.surface = s.background;
    s.onSurface = s.onBackground;
    s.surfaceContainerLowest = p.neutral.at(dark ? 4 : 100);
    s.surfaceContainerLow = p.neutral.at(dark ? 10 : 96);
    s.surfaceContainer = p.neutral.at(dark ? 12 : 94);
    s.surfaceContainerHigh = p.neutral.at(dark ? 17 : 92);
    s.surfaceContainerHighest = p.neutral.at(dark ? 22 : 90);
    s.surfaceVariant = p.neutralVariant.at(dark ? 30 : 90);
    s.onSurfaceVariant = p.neutralVariant.at(dark ? 80 : 30);
    s.inverseSurface = p.neutral.at(dark ? 90 : 20);
    s.onInverseSurface = p.neutral.at(dark ? 20 : 95);
    s.inversePrimary = p.primary.at(dark ? 40 : 80);
    s.outline = p.neutralVariant.at(dark ? 60 : 50);
    s.outlineVariant = p.neutralVariant.at(dark ? 30 : 80);
    s.shadow = QColor(0, 0, 0);
    s.scrim = QColor(0, 0, 0);
    s.surfaceTint = s.primary;
    return s;
}

ColorScheme schemeFromCorePalette(const CorePalette& palette, core::Brightness brightness)
{
    return generateColorScheme(palette.primary, brightness, core::DynamicSchemeVariant::tonalSpot);
}

const rx::DerivedFamily<ColorSchemeArgs, ColorScheme> genColorSchemeProvider{
    "genColorSchemeProvider",
    [](rx::Ref& ref, const ColorSchemeArgs& args) {
        const auto [brightness, color, ignoreConfig] = args;
        const auto [primaryColor, variant] = ref.select(themeSettingProvider, [](const core::ThemeProps& t) {
            return std::pair{t.primaryColor, t.schemeVariant};
        });
        std::uint32_t seed = 0;
        // A given colour wins even with ignoreConfig set, which skips just the stored colour, not
        // the stored variant. Past this test, color or primaryColor holds a value, so the
        // dereference in the other branch is valid.
        if (!color && (ignoreConfig || !primaryColor)) {
            const GlobalState& g = globalState();
            // The core palette passes through generation twice: its tonalSpot primary, tone 40 in
            // light or 80 in dark, becomes the seed for the chosen variant.
            seed = g.corePalette ? schemeFromCorePalette(*g.corePalette, brightness).primary.rgba() : g.accentColor.rgba();
        } else {
            seed = color ? *color : static_cast<std::uint32_t>(*primaryColor);
        }
        return generateColorScheme(seed, brightness, variant);
    },
    rx::autoDispose | rx::byValue};

}  // namespace corvanta::storage
