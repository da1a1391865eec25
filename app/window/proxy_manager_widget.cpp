/*
 * Joins the container's proxy state to shell::ProxyManager. The widget passes each state it hears
 * to the manager, and the host turns the manager's callbacks into settings reads, settings edits
 * and controller calls. The child is only laid out and takes no part in this.
 */
#include "window/proxy_manager_widget.h"

#include <QVBoxLayout>

#include "base/coro.h"
#include "proxy/system_proxy.h"
#include "shell/exit_sequence.h"
#include "storage/config_providers.h"
#include "storage/core_state.h"
#include "window/app_controller.h"
#include "window/message_host.h"

namespace corvanta::window {

bool ControllerProxyManagerHost::isTunEnabled() const
{
    return container_.read(storage::patchClashConfigProvider).tun.enable;
}

void ControllerProxyManagerHost::turnSystemProxyOff()
{
    container_.notifier(storage::networkSettingProvider).updateNetworkSettingState([](core::NetworkProps props) {
        props.systemProxy = false;
        return props;
    });
}

void ControllerProxyManagerHost::updateStatus(bool isStart)
{
    // Detached because this override returns void and cannot await the controller's task.
    base::detach(controller_.updateStatus(isStart), "update status");
}

void ControllerProxyManagerHost::showGlobalMessage(const QString& text)
{
    // The qualifier matters: the bare name would find this member and recurse without end.
    window::showGlobalMessage(text);
}

ProxyManagerWidget::Services ProxyManagerWidget::defaultServices()
{
    return {&appController(), &plugins::systemProxy(), &shell::exitSequence()};
}

// services.controller must not be null, as it is dereferenced here; the other two may be.
ProxyManagerWidget::ProxyManagerWidget(base::rx::Container& container, QWidget* child, Services services,
                                       QWidget* parent)
    : QWidget(parent), services_(services), host_(container, *services.controller)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
    // Must exist before listen(), whose immediate callback dereferences manager_.
    manager_ = std::make_unique<shell::ProxyManager>(services_.systemProxy, host_);
    if (services_.exit)
        services_.exit->setProxyManager(manager_.get());
    // At once too: a system proxy an earlier run left is set right at start.
    state_ = container.listen(
        storage::proxyStateProvider, [this](const core::ProxyState& state) { manager_->onProxyState(state); }, true);
}

// The exit sequence was given a plain pointer, so it is reset while manager_ still exists.
ProxyManagerWidget::~ProxyManagerWidget()
{
    state_.close();
    if (services_.exit)
        services_.exit->setProxyManager(nullptr);
}

}  // namespace corvanta::window
