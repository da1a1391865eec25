/*
 * Computes line heights and shaded colours on first request and keeps them by name in each
 * object's cache. Heights come from a one-letter line laid out in the scaled style, unless the
 * style sets its own line height; colours are blended towards white or black by the scheme's
 * brightness. A changed theme or scale needs new objects, as a stored value is not computed again.
 */
#include "widgets/view_measures.h"

#include <algorithm>
#include <atomic>

#include <QTextLayout>

namespace corvanta::widgets {

namespace {
std::atomic<int> layouts{0};
}

// At a theme scale of 1.25 a size of 20 goes back to 16, and a textScale of 1.2 then makes it
// 19.2. A theme scale of zero or less takes the styles as they are, which avoids dividing by zero.
TextMeasurer::TextMeasurer(const Theme& theme, double textScale)
    : text_(theme.textScale > 0 ? theme.text.scaled(1.0 / theme.textScale) : theme.text), scale_(textScale)
{
}

int TextMeasurer::layoutCount()
{
    return layouts.load();
}

// name is the cache key and must belong to one style: reused for another, it would return the
// first one's height.
double TextMeasurer::heightOf(const QString& name, TextStyle TextTheme::*style)
{
    return getOrCompute(name, [this, style]() -> std::optional<double> {
        const TextStyle s = (text_.*style).scaled(scale_);
        QTextLayout layout(QStringLiteral("X"), s.font());
        QTextOption option;
        option.setTextDirection(Qt::LeftToRight);
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(std::numeric_limits<qreal>::max() / 4);
        layout.endLayout();
        // Counted inside the computation, so a height served from the cache adds nothing.
        ++layouts;
        // A style with a line height lays its lines out at that height, as
        // the type scale asks; otherwise the font's own.
        return s.lineHeight > 0 ? s.lineHeight : line.height();
    });
}

double TextMeasurer::bodyMediumHeight()
{
    return heightOf(QStringLiteral("bodyMediumHeight"), &TextTheme::bodyMedium);
}

double TextMeasurer::bodySmallHeight()
{
    return heightOf(QStringLiteral("bodySmallHeight"), &TextTheme::bodySmall);
}

double TextMeasurer::labelSmallHeight()
{
    return heightOf(QStringLiteral("labelSmallHeight"), &TextTheme::labelSmall);
}

double TextMeasurer::titleSmallHeight()
{
    return heightOf(QStringLiteral("titleSmallHeight"), &TextTheme::titleSmall);
}

QColor lerpColor(const QColor& a, const QColor& b, double t)
{
    const auto mix = [t](double x, double y) { return std::clamp(x + (y - x) * t, 0.0, 1.0); };
    return QColor::fromRgbF(static_cast<float>(mix(a.redF(), b.redF())), static_cast<float>(mix(a.greenF(), b.greenF())),
                            static_cast<float>(mix(a.blueF(), b.blueF())),
                            static_cast<float>(mix(a.alphaF(), b.alphaF())));
}

ViewMeasure::ViewMeasure(const Theme& theme, double textScale) : colors_(theme.colors), scale_(textScale) {}

QColor ViewMeasure::darken2SecondaryContainer()
{
    return getOrCompute(QStringLiteral("darken2SecondaryContainer"), [this]() -> std::optional<QColor> {
        const QColor base = colors_.secondaryContainer.isValid() ? colors_.secondaryContainer : colors_.secondary;
        const bool dark = colors_.brightness == core::Brightness::dark;
        // A channel at 0.5 becomes 0.6 in a dark scheme and 0.4 in a light one. Both targets are
        // opaque, so a translucent base gains alpha either way: 0.5 becomes 0.6.
        return lerpColor(base, dark ? QColor(Qt::white) : QColor(Qt::black), 0.2);
    });
}

QColor ViewMeasure::darken3PrimaryContainer()
{
    return getOrCompute(QStringLiteral("darken3PrimaryContainer"), [this]() -> std::optional<QColor> {
        const QColor base = colors_.primaryContainer.isValid() ? colors_.primaryContainer : colors_.primary;
        const bool dark = colors_.brightness == core::Brightness::dark;
        return lerpColor(base, dark ? QColor(Qt::white) : QColor(Qt::black), 0.3);
    });
}

}  // namespace corvanta::widgets
