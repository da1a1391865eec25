/*
 * Turns the raw numbers of a traffic record into display text, using integer arithmetic for the
 * byte counts and the shared panel time conversion for the day.
 */
#include "commerce/traffic/traffic_format.h"

#include <QDateTime>

#include "commerce/panel_time.h"

namespace corvanta::commerce {

QString formatTrafficBytes(std::int64_t bytes)
{
    constexpr std::int64_t kb = 1024, mb = kb * 1024, gb = mb * 1024;
    // Negative counts also end here: -5 gives "-5 B".
    if (bytes < kb)
        return QString::number(bytes) + QStringLiteral(" B");
    const std::int64_t unit = bytes < mb ? kb : bytes < gb ? mb : gb;
    const char* name = unit == kb ? " KB" : unit == mb ? " MB" : " GB";
    std::int64_t whole = bytes / unit;
    // The remainder is below unit, so ten times it cannot overflow.
    std::int64_t tenths = ((bytes % unit) * 10 + unit / 2) / unit;
    // Carries a rounded-up ten: 2047 B is 1 KB and 1023 B, which gives 10 tenths, so it becomes
    // "2.0 KB" and not "1.10 KB".
    if (tenths == 10) {
        ++whole;
        tenths = 0;
    }
    return QStringLiteral("%1.%2").arg(whole).arg(tenths) + QLatin1String(name);
}

QString formatTrafficDate(std::int64_t seconds)
{
    const QDateTime at = panelDateTime(seconds);
    return at.isValid() ? at.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

}  // namespace corvanta::commerce
