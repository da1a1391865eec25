#pragma once
// The root tree's driver of the system proxy, for the life of the UI: the
// ProxyManager over the state, fed every change of the ProxyState from the
// value present when it starts on, and registered with the exit sequence so
// the exit drains it.
//
//   auto* wrapper = new ProxyManagerWidget(container, content, ProxyManagerWidget::defaultServices());

#include <memory>

#include <QWidget>

#include "base/rx.h"
#include "shell/proxy_manager.h"

namespace corvanta::plugins {
class SystemProxy;
}

namespace corvanta::shell {
class ExitSequence;
}  // namespace corvanta::shell

namespace corvanta::window {

class AppController;

// The driver's view of the controller and the state.
class ControllerProxyManagerHost final : public shell::ProxyManagerHost {
public:
    ControllerProxyManagerHost(base::rx::Container& container, AppController& controller)
        : container_(container), controller_(controller)
    {
    }
    bool isTunEnabled() const override;
    void turnSystemProxyOff() override;
    void updateStatus(bool isStart) override;
    void showGlobalMessage(const QString& text) override;

private:
    base::rx::Container& container_;
    AppController& controller_;
};

class ProxyManagerWidget final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProxyManagerWidget)

public:
    struct Services {
        AppController* controller = nullptr;
        plugins::SystemProxy* systemProxy = nullptr;  // null: nothing is applied
        shell::ExitSequence* exit = nullptr;                 // null: not registered
    };
    static Services defaultServices();

    ProxyManagerWidget(base::rx::Container& container, QWidget* child, Services services, QWidget* parent = nullptr);
    ~ProxyManagerWidget() override;

    shell::ProxyManager& manager() { return *manager_; }

private:
    Services services_;
    ControllerProxyManagerHost host_;
    std::unique_ptr<shell::ProxyManager> manager_;
    base::rx::Subscription state_;
};

}  // namespace corvanta::window
