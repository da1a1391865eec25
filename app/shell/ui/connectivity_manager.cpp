/*
 * Wraps a child widget and passes connectivity changes from the source to the app controller. The
 * controller answers asynchronously with a VPN flag, which is stored and handed back to it with a
 * later change.
 */
#include "shell/ui/connectivity_manager.h"

#include <QPointer>
#include <QVBoxLayout>

#include "base/coro.h"
#include "base/log.h"
#include "shell/ui/app_controller.h"

namespace corvanta::shell {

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
    // Without a source the widget is a plain wrapper, and the controller is not called.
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
    // Captures nothing and takes its data as parameters, which are copied into the coroutine
    // frame. Captures would die with the lambda when this function returns, while the coroutine
    // may still be suspended.
    auto react = [](QPointer<ConnectivityManager> self, AppController* controller,
                    platform::ConnectivityKinds kinds, bool last) -> QCoro::Task<> {
        auto reacting = controller->handleConnectivityChange(std::move(kinds), last);
        const bool hasVpn = co_await reacting;
        // The widget may have been deleted during the await; the answer is then dropped.
        if (self)
            self->lastConnectivityHadVpn_ = hasVpn;
    };
    base::detach(react(QPointer<ConnectivityManager>(this), services_.controller, results, lastConnectivityHadVpn_),
                 "connectivity change");
}

}  // namespace corvanta::shell
