/*
 * Gives the root widget plain functions for start-up and for its state listeners, so it needs none
 * of the manager headers. Each wrapper returns a QWidget that can be the child of the next.
 */
#include "window/shell_startup.h"

#include "window/app_controller.h"
#include "window/app_state_manager.h"
#include "window/connectivity_manager.h"
#include "window/core_manager.h"
#include "window/proxy_manager_widget.h"

namespace corvanta::window {

QCoro::Task<> attachAppController(QWidget* context, std::shared_ptr<base::rx::Container> container)
{
    // The coroutine holds its own reference to the container and moves it on to the controller.
    auto attaching = appController().attachAppController(context, std::move(container));
    co_await attaching;
}

QWidget* wrapAppStateManager(base::rx::Container& container, QWidget* child)
{
    return new AppStateManager(container, child, AppStateManager::defaultServices());
}

QWidget* wrapProxyManager(base::rx::Container& container, QWidget* child)
{
    return new ProxyManagerWidget(container, child, ProxyManagerWidget::defaultServices());
}

QWidget* wrapCoreManager(base::rx::Container& container, QWidget* child)
{
    return new CoreManager(container, child, CoreManager::defaultServices());
}

// The container goes unused, but taking it gives all four wrappers the same signature.
QWidget* wrapConnectivity(base::rx::Container&, QWidget* child)
{
    return new ConnectivityManager(child, ConnectivityManager::defaultServices());
}

}  // namespace corvanta::window
