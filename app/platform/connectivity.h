#pragma once
// The machine's network connectivity as kinds of connection, reported on
// every change. The system's source follows QNetworkInformation where a
// backend loads and otherwise looks at the interfaces every 5 s; an
// interface named tun, wg, ppp or utun that is up counts as a VPN. The
// current kinds are reported once when the source starts.
//
//   QObject::connect(&connectivity(), &Connectivity::changed, this, [](const ConnectivityKinds& k) { ... });
//   FakeConnectivity fake; setConnectivity(&fake); fake.report({ConnectivityKind::wifi});

#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QString>

#include "base/scheduler.h"
#include "platform/network_interfaces.h"

class QNetworkInformation;

namespace corvanta::platform {

enum class ConnectivityKind { wifi, ethernet, vpn, other, none };
using ConnectivityKinds = std::vector<ConnectivityKind>;

QString connectivityKindName(ConnectivityKind kind);
// "[wifi, vpn]".
QString describeConnectivity(const ConnectivityKinds& kinds);
// One entry per kind among the interfaces that are up and have an address,
// in the order wifi, ethernet, vpn, other; [none] when there is none.
ConnectivityKinds connectivityOf(const std::vector<InterfaceEntry>& interfaces);

class Connectivity : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Connectivity)

public:
    explicit Connectivity(QObject* parent = nullptr) : QObject(parent) {}

signals:
    void changed(const corvanta::platform::ConnectivityKinds& kinds);
};

class SystemConnectivity final : public Connectivity {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SystemConnectivity)

public:
    static constexpr base::Millis pollInterval{5000};

    // useNetworkInformation false: the interface poll alone (tests).
    explicit SystemConnectivity(NetworkInterfaces& interfaces, bool useNetworkInformation = true,
                                QObject* parent = nullptr);
    ~SystemConnectivity() override;

    bool followsNetworkInformation() const { return information_ != nullptr; }

private:
    ConnectivityKinds readKinds() const;
    void poll();

    NetworkInterfaces& interfaces_;
    QNetworkInformation* information_ = nullptr;
    base::TimerHandle timer_;
    std::optional<ConnectivityKinds> last_;
};

class FakeConnectivity final : public Connectivity {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FakeConnectivity)

public:
    FakeConnectivity() = default;
    void report(const ConnectivityKinds& kinds) { emit changed(kinds); }
};

// The source of this process: the installed one, else the system's
// (created on first use).
Connectivity& connectivity();
// Returns the one installed before; null restores the system's.
Connectivity* setConnectivity(Connectivity* source);

}  // namespace corvanta::platform
