#pragma once
// The machine's network interfaces as the shell needs them: name, kind,
// whether the interface is up, and its addresses without loopback and
// link-local ones. Tests install a fake listing.
//
//   for (const InterfaceEntry& e : networkInterfaces().list()) ...
//   FakeNetworkInterfaces fake; fake.entries = {...}; setNetworkInterfaces(&fake);

#include <vector>

#include <QHostAddress>
#include <QString>

namespace corvanta::platform {

enum class InterfaceType { ethernet, wifi, other };

struct InterfaceEntry {
    QString name;
    InterfaceType type = InterfaceType::other;
    bool up = false;
    std::vector<QHostAddress> addresses;  // IPv4 and IPv6, in the system's order
};

class NetworkInterfaces {
public:
    virtual ~NetworkInterfaces() = default;
    // Every non-loopback interface, in the system's order. May throw.
    virtual std::vector<InterfaceEntry> list() const = 0;
};

class QtNetworkInterfaces final : public NetworkInterfaces {
public:
    std::vector<InterfaceEntry> list() const override;
};

class FakeNetworkInterfaces final : public NetworkInterfaces {
public:
    std::vector<InterfaceEntry> list() const override;
    std::vector<InterfaceEntry> entries;
    bool fail = false;  // list() throws
};

// A tun, wg, ppp or utun interface (any letter case).
bool isVpnInterfaceName(const QString& name);

// The listing of this process: the installed one, else the system's.
NetworkInterfaces& networkInterfaces();
// Returns the one installed before; null restores the system's.
NetworkInterfaces* setNetworkInterfaces(NetworkInterfaces* interfaces);

}  // namespace corvanta::platform
