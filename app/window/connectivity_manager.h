#pragma once
// The root tree's watcher of the network connectivity, for the life of the
// UI: logs every change ("connectivityChanged [wifi]") and runs the
// controller's reaction, keeping whether the last change had a VPN. The
// subscription ends with the widget.
//
//   auto* wrapper = new ConnectivityManager(content, ConnectivityManager::defaultServices());

#include <memory>

#include <QMetaObject>
#include <QWidget>

#include "platform/connectivity.h"

namespace corvanta::window {

class AppController;

class ConnectivityManager final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConnectivityManager)

public:
    struct Services {
        AppController* controller = nullptr;
        platform::Connectivity* source = nullptr;
    };
    static Services defaultServices();

    ConnectivityManager(QWidget* child, Services services, QWidget* parent = nullptr);
    ~ConnectivityManager() override;

    bool lastConnectivityHadVpn() const { return *lastConnectivityHadVpn_; }

    void handleConnectivityChange(const platform::ConnectivityKinds& results);

private:
    Services services_;
    // Shared with the reactions under way, which store it after their wait.
    std::shared_ptr<bool> lastConnectivityHadVpn_ = std::make_shared<bool>(false);
    QMetaObject::Connection subscription_;
};

}  // namespace corvanta::window
