/*
 * Passes the theme's text scale on to card sizes at half strength, so a scale of 1.4 gives a
 * factor of 1.2, and formats run times.
 */
#include "views/home/dashboard_sizes.h"

#include <algorithm>
#include <cmath>

#include "widgets/theme.h"

namespace corvanta::views {

double textScaleOf(const QWidget* w)
{
    return widgets::Theme::of(w).textScale;
}

double textScaleFactor(double textScale)
{
    return (textScale - 1.0) * 0.5 + 1.0;
}

double scaleByTextScale(double x, double textScale)
{
    return x * textScaleFactor(textScale);
}

double shrinkByTextScale(int x, double textScale)
{
    return x * std::min(1.0, textScaleFactor(textScale));
}

double getDashboardWidgetHeight(int rows, double textScale)
{
    const double gap = shrinkByTextScale(14, textScale);
    // Each row brings a gap and the last one is taken off: 2 rows at scale 1 give 2 * 94 - 14 =
    // 174. The maximum turns the -14 of 0 rows into 0.
    return std::max(rows * (80.0 * textScaleFactor(textScale) + gap) - gap, 0.0);
}

QString formatRunTime(std::int64_t ms)
{
    const double s = static_cast<double>(ms) / 1000.0;
    const double h = std::floor(s / 3600.0);
    if (h > 99)
        return QStringLiteral("99:59:59");
    const double m = std::floor(std::fmod(s / 60.0, 60.0));
    const double sec = std::floor(std::fmod(s, 60.0));
    // Pads to two digits by keeping the last two characters: 5 becomes "05", 12 becomes "012" and
    // then "12".
    auto two = [](double v) { return (QStringLiteral("0") + QString::number(static_cast<std::int64_t>(v))).right(2); };
    return two(h) + QLatin1Char(':') + two(m) + QLatin1Char(':') + two(sec);
}

}  // namespace corvanta::views
