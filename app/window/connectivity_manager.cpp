/*
 * Gives its single child the whole area and turns a connectivity signal into a log line plus a
 * detached controller reaction. The VPN flag lives behind a shared pointer, so reactions from
 * successive changes read and store one value.
 */
#include "window/connectivity_manager.h"

#include <QVBoxLayout>

#include "base/coro.h"
#include "base/log.h"
#include "window/app_controller.h"

namespace corvanta::window {

ConnectivityManager::Services ConnectivityManager::defaultServices()
{
    return {&appController(), &platform::connectivity()};
}

ConnectivityManager::ConnectivityManager(QWidget* child, Services services, QWidget* parent)
    : QWidget(parent), services_(services)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
    if (services_.source)
        subscription_ = connect(services_.source, &platform::Connectivity::changed, this,
                                &ConnectivityManager::handleConnectivityChange);
}

ConnectivityManager::~ConnectivityManager()
{
    disconnect(subscription_);
}

void ConnectivityManager::handleConnectivityChange(const platform::ConnectivityKinds& results)
{
    base::appLog(QStringLiteral("connectivityChanged ") + platform::describeConnectivity(results));
    // The handler returns without waiting for the reaction. Handing over the shared pointer keeps
    // the flag alive if the widget is destroyed while a reaction is still suspended.
    base::detach(services_.controller->handleConnectivityChange(results, lastConnectivityHadVpn_),
                 "connectivity change");
}

}  // namespace corvanta::window
