/*
 * Splits a byte count into number and unit text: scale picks the unit, then each builder rounds
 * and spaces the result its own way.
 */
#include "core/traffic_show.h"

#include <cmath>

#include "base/enum_traits.h"
#include "core/enums.h"

namespace corvanta::core {

namespace {
struct Scaled {
    double value;
    TrafficUnit unit;
};

Scaled scale(double bytes)
{
    int unit = 0;
    // The limit of 4 keeps the cast below in range, so larger counts stay in the last unit. 1536
    // passes once: 1.5, unit 1.
    while (bytes >= 1024 && unit < 4) {
        bytes /= 1024;
        ++unit;
    }
    return {bytes, static_cast<TrafficUnit>(unit)};
}
}  // namespace

TrafficShow buildTrafficShow(double bytes)
{
    const Scaled s = scale(bytes);
    QString value = QString::number(s.value, 'f', 1);
    if (value.contains(QLatin1Char('.'))) {
        while (value.endsWith(QLatin1Char('0')))
            value.chop(1);
        if (value.endsWith(QLatin1Char('.')))
            value.chop(1);
    }
    return {value, base::enumNameText(s.unit)};
}

TrafficShow buildTrayTrafficShow(double bytesPerSecond)
{
    const Scaled s = scale(bytesPerSecond);
    return {QString::number(std::round(s.value), 'f', 0), QLatin1Char(' ') + base::enumNameText(s.unit)};
}

}  // namespace corvanta::core
