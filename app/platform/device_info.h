#pragma once
// What the device-information and dynamic-colour services report here. The
// app runs as macOS 14 unless CORVANTA_OS_MAJOR_VERSION names another major
// version (so the 10.x paths can be reached).

#include <optional>

#include <QColor>

namespace corvanta::platform {

struct MacOsInfo {
    int majorVersion = 14;
};

// Throws std::runtime_error when the override is set but no positive number.
MacOsInfo macOsInfo();

// The system accent colour; none on this platform.
std::optional<QColor> dynamicAccentColor();
// Whether the system gives a tonal palette; never on this platform.
bool hasDynamicCorePalette();

// Milliseconds since this process started (the system's start time has a
// resolution of one clock tick, 10 ms here).
double processUptimeMilliseconds();

}  // namespace corvanta::platform
