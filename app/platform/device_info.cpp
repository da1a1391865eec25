/*
 * Answers questions about the system and this process from the environment, fixed values and
 * /proc. Uptime is the boot clock minus the process's start time, or -1 when the start time cannot
 * be read.
 */
#include "platform/device_info.h"

#include <ctime>
#include <stdexcept>
#include <unistd.h>

#include <QFile>

namespace corvanta::platform {

MacOsInfo macOsInfo()
{
    MacOsInfo info;
    const QByteArray text = qgetenv("CORVANTA_OS_MAJOR_VERSION");
    if (text.isEmpty())
        return info;
    bool ok = false;
    const int major = text.trimmed().toInt(&ok);
    if (!ok || major <= 0)
        throw std::runtime_error("CORVANTA_OS_MAJOR_VERSION is not a major version: " + text.toStdString());
    info.majorVersion = major;
    return info;
}

std::optional<QColor> dynamicAccentColor()
{
    return std::nullopt;
}

bool hasDynamicCorePalette()
{
    return false;
}

double processUptimeMilliseconds()
{
    // Field 22 of /proc/self/stat: start time in clock ticks since boot. The
    // command name (field 2) may hold spaces, so count from its ')'.
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // Skipping ") " makes field 3 index 0, so field 22 is index 19 and at least 20 entries are
    // needed.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return -1;
    const double startTicks = fields.at(19).toDouble();
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
    // Ticks become milliseconds: at 100 ticks a second, a start of 5000 is 50000 ms, so a clock at
    // 60000 ms gives 10000.
    return nowMs - startTicks * 1000.0 / double(::sysconf(_SC_CLK_TCK));
}

}  // namespace corvanta::platform
