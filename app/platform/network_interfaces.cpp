/*
 * Lists the machine's network interfaces through Qt and picks which listing the process uses.
 * Callers go through networkInterfaces(), which returns the installed object or else a
 * function-local Qt one. The installed pointer is neither owned nor locked, so its object must
 * outlive its use.
 */
#include "platform/network_interfaces.h"

#include <stdexcept>

#include <QNetworkInterface>

namespace corvanta::platform {

namespace {
NetworkInterfaces* installedInterfaces = nullptr;

bool isLinkLocal(const QHostAddress& address)
{
    // Loopback addresses count too: one can sit on an interface that is not flagged as loopback.
    return address.isLinkLocal() || address.isLoopback();
}
}  // namespace

std::vector<InterfaceEntry> QtNetworkInterfaces::list() const
{
    std::vector<InterfaceEntry> out;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        const auto flags = i.flags();
        if (flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        InterfaceEntry entry;
        entry.name = i.name();
        switch (i.type()) {
        case QNetworkInterface::Ethernet:
            entry.type = InterfaceType::ethernet;
            break;
        case QNetworkInterface::Wifi:
            entry.type = InterfaceType::wifi;
            break;
        default:
            entry.type = InterfaceType::other;
            break;
        }
        // IsUp alone is only the administrative state; an enabled port without a cable is
        // typically up but not running, and counts as down here.
        entry.up = flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning);
        for (const QNetworkAddressEntry& a : i.addressEntries()) {
            QHostAddress ip = a.ip();
            if (ip.isNull() || isLinkLocal(ip))
                continue;
            // An IPv6 scope such as "%eth0" would otherwise be part of the address's text and
            // comparison.
            ip.setScopeId(QString());
            entry.addresses.push_back(ip);
        }
        out.push_back(std::move(entry));
    }
    return out;
}

std::vector<InterfaceEntry> FakeNetworkInterfaces::list() const
{
    if (fail)
        throw std::runtime_error("the network interfaces cannot be listed");
    return entries;
}

bool isVpnInterfaceName(const QString& name)
{
    // "UTUN3" becomes "utun3" and matches; "tun" alone would miss it, since only the start is
    // compared.
    const QString n = name.toLower();
    for (const char* prefix : {"utun", "tun", "wg", "ppp"}) {
        if (n.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

NetworkInterfaces& networkInterfaces()
{
    static QtNetworkInterfaces system;
    return installedInterfaces ? *installedInterfaces : system;
}

NetworkInterfaces* setNetworkInterfaces(NetworkInterfaces* interfaces)
{
    NetworkInterfaces* before = installedInterfaces;
    installedInterfaces = interfaces;
    return before;
}

}  // namespace corvanta::platform
