/*
 * Turns interface lists and QNetworkInformation into lists of connection kinds and reports them
 * through changed(). SystemConnectivity picks one of two modes when constructed: with a backend it
 * reads again on each of its signals, otherwise poll() runs on a timer. Both modes go through
 * readKinds(), but only poll() compares with last_, so the signal-driven mode can report the same
 * kinds twice in a row.
 */
#include "platform/connectivity.h"

#include <algorithm>

#include <QNetworkInformation>

#include "base/log.h"

namespace corvanta::platform {

namespace {
Connectivity* installedConnectivity = nullptr;

bool has(const ConnectivityKinds& kinds, ConnectivityKind kind)
{
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}
}  // namespace

QString connectivityKindName(ConnectivityKind kind)
{
    switch (kind) {
    case ConnectivityKind::wifi:
        return QStringLiteral("wifi");
    case ConnectivityKind::ethernet:
        return QStringLiteral("ethernet");
    case ConnectivityKind::vpn:
        return QStringLiteral("vpn");
    case ConnectivityKind::other:
        return QStringLiteral("other");
    case ConnectivityKind::none:
        break;
    }
    return QStringLiteral("none");
}

QString describeConnectivity(const ConnectivityKinds& kinds)
{
    QStringList names;
    for (ConnectivityKind k : kinds)
        names << connectivityKindName(k);
    return QLatin1Char('[') + names.join(QStringLiteral(", ")) + QLatin1Char(']');
}

ConnectivityKinds connectivityOf(const std::vector<InterfaceEntry>& interfaces)
{
    bool wifi = false, ethernet = false, vpn = false, other = false;
    for (const InterfaceEntry& e : interfaces) {
        if (!e.up || e.addresses.empty())
            continue;
        // The name is tested before the type, so a tunnel counts as a VPN whatever type it
        // carries. With eth0 (ethernet) and wg0 both up and addressed, the result is [ethernet,
        // vpn].
        if (isVpnInterfaceName(e.name))
            vpn = true;
        else if (e.type == InterfaceType::wifi)
            wifi = true;
        else if (e.type == InterfaceType::ethernet)
            ethernet = true;
        else
            other = true;
    }
    // Built in a fixed order and without duplicates, so the comparison in poll() does not depend
    // on the order in which the interfaces were listed.
    ConnectivityKinds kinds;
    if (wifi)
        kinds.push_back(ConnectivityKind::wifi);
    if (ethernet)
        kinds.push_back(ConnectivityKind::ethernet);
    if (vpn)
        kinds.push_back(ConnectivityKind::vpn);
    if (other)
        kinds.push_back(ConnectivityKind::other);
    if (kinds.empty())
        kinds.push_back(ConnectivityKind::none);
    return kinds;
}

SystemConnectivity::SystemConnectivity(NetworkInterfaces& interfaces, bool useNetworkInformation, QObject* parent)
    : interfaces_(interfaces)
{
    setParent(parent);
    if (useNetworkInformation && QNetworkInformation::loadDefaultBackend())
        information_ = QNetworkInformation::instance();
    if (information_) {
        auto changed = [this] { emit this->changed(readKinds()); };
        connect(information_, &QNetworkInformation::reachabilityChanged, this, changed);
        connect(information_, &QNetworkInformation::transportMediumChanged, this, changed);
        // The zero delay puts the first report after the constructor, so the creator has time to
        // connect to changed().
        timer_ = base::scheduler().singleShot(base::Millis(0), changed);
        return;
    }
    timer_ = base::scheduler().singleShot(base::Millis(0), [this] {
        poll();
        timer_ = base::scheduler().periodic(pollInterval, [this] { poll(); });
    });
}

SystemConnectivity::~SystemConnectivity()
{
    // The pending callback captures this, so it must not outlive the object.
    timer_.cancel();
}

ConnectivityKinds SystemConnectivity::readKinds() const
{
    std::vector<InterfaceEntry> entries;
    try {
        entries = interfaces_.list();
    } catch (const std::exception& e) {
        // A failed listing leaves entries empty: polling then reports [none], while the other mode
        // only loses its VPN entry.
        base::appLog(QStringLiteral("connectivity: %1").arg(QString::fromUtf8(e.what())), base::LogLevel::warning);
    }
    ConnectivityKinds fromInterfaces = connectivityOf(entries);
    if (!information_)
        return fromInterfaces;
    // Disconnected outweighs the interfaces, so even a tunnel that is still up is not reported.
    if (information_->reachability() == QNetworkInformation::Reachability::Disconnected)
        return {ConnectivityKind::none};
    ConnectivityKinds kinds;
    switch (information_->transportMedium()) {
    case QNetworkInformation::TransportMedium::WiFi:
        kinds.push_back(ConnectivityKind::wifi);
        break;
    case QNetworkInformation::TransportMedium::Ethernet:
        kinds.push_back(ConnectivityKind::ethernet);
        break;
    default:
        kinds.push_back(ConnectivityKind::other);
        break;
    }
    // The transport medium has no value for a VPN, so that kind comes from the interfaces: WiFi
    // with wg0 up gives [wifi, vpn].
    if (has(fromInterfaces, ConnectivityKind::vpn))
        kinds.push_back(ConnectivityKind::vpn);
    return kinds;
}

void SystemConnectivity::poll()
{
    ConnectivityKinds kinds = readKinds();
    // last_ holds no value at first, so the first poll always reports, even [none].
    if (last_ == kinds)
        return;
    last_ = kinds;
    emit changed(kinds);
}

Connectivity& connectivity()
{
    if (installedConnectivity)
        return *installedConnectivity;
    // Never deleted, so its destructor does not run during static destruction at exit.
    static SystemConnectivity* system = new SystemConnectivity(networkInterfaces());
    return *system;
}

Connectivity* setConnectivity(Connectivity* source)
{
    Connectivity* before = installedConnectivity;
    installedConnectivity = source;
    return before;
}

}  // namespace corvanta::platform
