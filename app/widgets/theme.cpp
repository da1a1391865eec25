/*
 * Builds a Theme from a colour scheme, a brightness and a text scale, and finds the one that
 * applies to a widget. buildTheme() sets the brightness before applyPureBlack() reads it, and
 * scales a fresh TextTheme, so repeated builds never add up their scales. Theme::of() takes the
 * nearest ThemeScope's theme or a shared fallback. The colour helpers work on their arguments
 * alone.
 */
#include "widgets/theme.h"

#include <QTextLayout>
#include <QWidget>

#include "shell/shell_utils.h"
#include "widgets/theme_scope.h"

namespace corvanta::widgets {

QFont TextStyle::font() const
{
    QFont f;
    // Whole pixels, and at least 1, as QFont refuses a pixel size of 0: 16 at a scale of 1.1 is
    // 17.6 and gives 18.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    f.setWeight(weight);
    if (letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

TextStyle TextStyle::scaled(double factor) const
{
    // Letter spacing and weight stay as they are.
    TextStyle s = *this;
    s.size *= factor;
    s.lineHeight *= factor;
    return s;
}

TextStyle TextStyle::withWeight(QFont::Weight w) const
{
    TextStyle s = *this;
    s.weight = w;
    return s;
}

namespace {
// A template, so that one list serves the const theme in styles() and the copy changed in
// scaled(). A style left out here would be neither scaled nor warmed.
template <typename Text>
auto stylesOf(Text& t)
{
    return std::array{&t.displayLarge, &t.displayMedium, &t.displaySmall, &t.headlineLarge, &t.headlineMedium,
                      &t.headlineSmall, &t.titleLarge, &t.titleMedium, &t.titleSmall, &t.bodyLarge, &t.bodyMedium,
                      &t.bodySmall, &t.labelLarge, &t.labelMedium, &t.labelSmall};
}
}  // namespace

std::array<const TextStyle*, 15> TextTheme::styles() const
{
    return stylesOf(*this);
}

TextTheme TextTheme::scaled(double f) const
{
    TextTheme t = *this;
    for (TextStyle* s : stylesOf(t))
        *s = s->scaled(f);
    return t;
}

void warmTextFonts(const TextTheme& text)
{
    for (const TextStyle* s : text.styles()) {
        // A QFont alone loads nothing; laying out a line makes Qt match and load its engine.
        QTextLayout layout(QStringLiteral("Aa0"), s->font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
    }
}

ColorScheme applyPureBlack(const ColorScheme& scheme)
{
    if (scheme.brightness != core::Brightness::dark)
        return scheme;
    ColorScheme s = scheme;
    // Read before the surface turns black, or an unset container would be darkened from black.
    const QColor container = scheme.surfaceContainer.isValid() ? scheme.surfaceContainer : scheme.surface;
    s.surface = QColor::fromRgbF(0, 0, 0, 1);
    s.surfaceContainer = shell::darken(container, 5);
    return s;
}

Theme buildTheme(const ColorScheme& scheme, core::Brightness brightness, bool pureBlack, double textScale)
{
    Theme t;
    t.colors = scheme;
    t.colors.brightness = brightness;
    if (pureBlack)
        t.colors = applyPureBlack(t.colors);
    t.textScale = textScale;
    t.text = TextTheme{}.scaled(textScale);
    return t;
}

const Theme& Theme::of(const QWidget* widget)
{
    if (const ThemeScope* scope = ThemeScope::find(widget))
        return scope->current();
    static const Theme fallback = buildTheme(
        storage::generateColorScheme(0xFF1976D2, core::Brightness::light, core::DynamicSchemeVariant::content),
        core::Brightness::light, false, 1.0);
    return fallback;
}

const ColorScheme& colorSchemeOf(const QWidget* widget)
{
    return Theme::of(widget).colors;
}

QColor withAlpha(const QColor& color, double opacity)
{
    QColor c = color;
    // A colour of alpha 0.5 at opacity 0.38 ends at 0.19.
    c.setAlphaF(std::clamp(color.alphaF() * opacity, 0.0, 1.0));
    return c;
}

QColor withAlphaF(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

QColor orElse(const QColor& color, const QColor& fallback)
{
    return color.isValid() ? color : fallback;
}

QColor blend(const QColor& base, const QColor& overlay, double opacity)
{
    // Black at 0.08 over white gives 0.92 in each channel; the base keeps its own alpha.
    const double a = std::clamp(opacity * overlay.alphaF(), 0.0, 1.0);
    return QColor::fromRgbF(base.redF() * (1 - a) + overlay.redF() * a, base.greenF() * (1 - a) + overlay.greenF() * a,
                            base.blueF() * (1 - a) + overlay.blueF() * a, base.alphaF());
}

}  // namespace corvanta::widgets
