#pragma once
// A byte count in display form: the number part and the unit part.
//
//   buildTrafficShow(1536);       // {"1.5", "KB"}
//   buildTrayTrafficShow(1536);   // {"2", " KB"}

#include <QString>

#include "base/number.h"
#include "base/record.h"

namespace corvanta::core {

struct TrafficShow {
    QString value;
    QString unit;

    static constexpr std::string_view typeName = "TrafficShow";
    static constexpr auto fields = std::tuple{
        base::field("value", &TrafficShow::value),
        base::field("unit", &TrafficShow::unit),
    };
    bool operator==(const TrafficShow&) const = default;
};

// Divides by 1024 up to TB; one decimal, trailing zeros and point dropped.
TrafficShow buildTrafficShow(double bytes);
inline TrafficShow buildTrafficShow(base::Number bytes) { return buildTrafficShow(bytes.toDouble()); }

// For the tray title: a whole number (halves away from zero) and the unit
// after a space.
TrafficShow buildTrayTrafficShow(double bytesPerSecond);
inline TrafficShow buildTrayTrafficShow(base::Number bytesPerSecond)
{
    return buildTrayTrafficShow(bytesPerSecond.toDouble());
}

}  // namespace corvanta::core
