/*
 * Parses tool output in three steps without touching the system: the route output gives a device,
 * the device picks a block of the service order, and the block gives the service name. A miss at a
 * step is an empty or absent result, not an exception.
 */
#include "proxy/network_services.h"

#include <QRegularExpression>
#include <QStringList>

namespace corvanta::plugins {

QString defaultRouteInterface(const QString& routeOutput)
{
    QString line;
    for (const QString& candidate : routeOutput.split(QLatin1Char('\n'))) {
        if (candidate.contains(QLatin1String("interface:"))) {
            line = candidate;
            break;
        }
    }
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList parts = line.trimmed().split(blanks);
    // "interface: en0" splits into "interface:" and "en0", so the name is the second part. Without
    // a match, line is empty and splits into one empty part, which gives the empty result.
    return parts.size() < 2 ? QString() : parts[1];
}

std::optional<QString> serviceBlockForDevice(const QString& serviceOrder, const QString& device)
{
    if (device.isEmpty())
        return std::nullopt;
    // The device name ends at the "," or ")" that closes the hardware line.
    static const QRegularExpression entry(QStringLiteral("Device: ([^,)\\n]*)[,)]"));
    for (const QString& block : serviceOrder.split(QStringLiteral("\n\n"))) {
        auto matches = entry.globalMatch(block);
        while (matches.hasNext()) {
            if (matches.next().captured(1).trimmed() == device)
                return block;
        }
    }
    return std::nullopt;
}

std::optional<QString> serviceNameInBlock(const QString& block)
{
    // Digits are required between the parentheses, so "(1) Wi-Fi" gives "Wi-Fi" while a "(*)" line
    // gives no name.
    static const QRegularExpression serviceLine(QStringLiteral("^\\((\\d+)\\)\\s+(.*)$"));
    for (const QString& line : block.split(QLatin1Char('\n'))) {
        const auto match = serviceLine.match(line.trimmed());
        if (!match.hasMatch())
            continue;
        const QString name = match.captured(2).trimmed();
        if (!name.isEmpty())
            return name;
    }
    return std::nullopt;
}

}  // namespace corvanta::plugins
