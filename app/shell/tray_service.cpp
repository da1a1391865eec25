/*
 * Keeps one tray service for the process and redraws its icon, menu and title from container
 * state. updateTray(container) obtains the service through ensureTrayService, reads the two tray
 * providers and hands the values to applyTrayState, which calls buildMenu and updateTrayTitle. The
 * switches in the menu write to the settings notifiers and leave the tray alone, so a changed
 * setting shows after the next update. Destroying the tray sets a flag that later updates test,
 * while the service object stays until resetTrayService.
 */
#include "shell/tray_service.h"

#include "base/coro.h"
#include "core/traffic_show.h"
#include "l10n/localized_messages.h"
#include "shell/exit_sequence.h"
#include "shell/shell_utils.h"
#include "shell/window_service.h"
#include "storage/config_providers.h"
#include "storage/core_state.h"

namespace corvanta::shell {

namespace {
// Read while the service is being made, so a later setTraySetup has no effect on an existing
// service until resetTrayService drops it.
TraySetup setup;
std::unique_ptr<TrayService> service;
}  // namespace

TrayService::Hooks TrayService::defaultHooks()
{
    Hooks hooks;
    hooks.showWindow = [] {
        // Looked up at the click rather than when the hooks are made, so the two services can be
        // created in either order.
        if (WindowService* window = windowService())
            window->showWindow();
    };
    // A menu action is a plain callback that cannot await, so the exit coroutine is started
    // detached.
    hooks.handleExit = [] { base::detach(exitSequence().handleExit(), "tray exit"); };
    return hooks;
}

TrayService::TrayService(base::rx::Container& container, std::unique_ptr<platform::Tray> tray, Hooks hooks)
    : container_(container), tray_(std::move(tray)), hooks_(std::move(hooks))
{
}

std::vector<platform::TrayMenuItem> TrayService::buildMenu(const core::TrayState& state)
{
    using platform::TrayMenuItem;
    const l10n::LocalizedMessages messages;
    // The switch actions capture the container through this reference and need it to outlive the
    // menu. The show and exit actions capture this, so they need the service alive as well.
    base::rx::Container& c = container_;
    std::vector<TrayMenuItem> items;
    items.reserve(9);
    items.push_back(TrayMenuItem::normal(messages.show(), [this] {
        if (hooks_.showWindow)
            hooks_.showWindow();
    }));
    items.push_back(TrayMenuItem::checkbox(messages.speedStatistics(), state.showTrayTitle, [&c] {
        // Flips the value held at click time, not the one the menu was built from, so two clicks
        // on the same menu end where they began.
        c.notifier(storage::appSettingProvider).updateAppSettingState([](core::AppSettingProps a) {
            a.showTrayTitle = !a.showTrayTitle;
            return a;
        });
    }));
    if (state.isStart) {
        items.push_back(TrayMenuItem::checkbox(messages.tun(), state.tunEnable, [&c] {
            c.notifier(storage::patchClashConfigProvider).updatePatchClashConfigState([](core::ClashConfig config) {
                config.tun.enable = !config.tun.enable;
                return config;
            });
        }));
        items.push_back(TrayMenuItem::checkbox(messages.systemProxy(), state.systemProxy, [&c] {
            c.notifier(storage::networkSettingProvider).updateNetworkSettingState([](core::NetworkProps n) {
                n.systemProxy = !n.systemProxy;
                return n;
            });
        }));
        items.push_back(TrayMenuItem::separator());
    }
    items.push_back(TrayMenuItem::checkbox(messages.autoLaunch(), state.autoLaunch, [&c] {
        c.notifier(storage::appSettingProvider).updateAppSettingState([](core::AppSettingProps a) {
            a.autoLaunch = !a.autoLaunch;
            return a;
        });
    }));
    // Copied because state is a reference that may be gone by the time of the click. The action
    // therefore uses the port known when the menu was built.
    const int port = state.port;
    items.push_back(TrayMenuItem::normal(messages.copyEnvVar(),
                                         [port] { base::detach(copyProxyEnvironment(port), "copy proxy environment"); }));
    items.push_back(TrayMenuItem::separator());
    items.push_back(TrayMenuItem::normal(messages.exit(), [this] {
        if (hooks_.handleExit)
            hooks_.handleExit();
    }));
    return items;
}

// Takes both arguments by value so that the coroutine frame owns them and does not depend on the
// caller's variables.
QCoro::Task<> TrayService::applyTrayState(core::TrayState state, core::Traffic traffic)
{
    if (destroyed_)
        co_return;
    tray_->setIcon(platform::trayIconPath());
    tray_->setToolTip(trayToolTip);
    tray_->setContextMenu(buildMenu(state));
    updateTrayTitle(state.showTrayTitle, traffic);
}

QCoro::Task<> TrayService::updateTray()
{
    const core::TrayState state = container_.read(storage::trayStateProvider);
    const core::Traffic traffic = container_.read(storage::trayTitleStateProvider).traffic;
    auto task = applyTrayState(state, traffic);
    co_await task;
}

void TrayService::updateTrayTitle(bool show, const core::Traffic& traffic)
{
    if (destroyed_)
        return;
    // The empty string clears a title set earlier; skipping the call would leave the old speeds
    // standing.
    tray_->setTitle(show ? formatTrayTitle(traffic) : QString());
}

QCoro::Task<> TrayService::destroyTray()
{
    if (destroyed_)
        co_return;
    // Set before the icon is removed, so a call arriving during destroy() already returns early,
    // and a second destroyTray does nothing.
    destroyed_ = true;
    tray_->destroy();
}

QString TrayService::formatTrayTitle(const core::Traffic& traffic)
{
    const core::TrafficShow up = core::buildTrayTrafficShow(traffic.up);
    const core::TrafficShow down = core::buildTrayTrafficShow(traffic.down);
    // No space is added between value and unit: "12" and "KB" give "12KB/s", so a gap has to come
    // with the parts themselves.
    return up.value + up.unit + QStringLiteral("/s \n ") + down.value + down.unit + QStringLiteral("/s");
}

void setTraySetup(TraySetup next)
{
    setup = std::move(next);
}

TrayService* trayService()
{
    return service.get();
}

TrayService* ensureTrayService(base::rx::Container& container)
{
    if (service)
        return service.get();
    // An empty makeTray counts like one that returns null: service stays unset and the next call
    // tries again.
    std::unique_ptr<platform::Tray> tray = setup.makeTray ? setup.makeTray() : nullptr;
    if (!tray)
        return nullptr;
    service = std::make_unique<TrayService>(container, std::move(tray),
                                            setup.hooks ? setup.hooks() : TrayService::defaultHooks());
    // The step looks the service up when it runs and holds no pointer to it, so it finds nothing
    // to do if the service has been dropped by then.
    exitSequence().setDestroyTray(destroyTrayStep);
    return service.get();
}

void resetTrayService()
{
    service.reset();
    exitSequence().setDestroyTray({});
}

QCoro::Task<> updateTray(base::rx::Container& container)
{
    TrayService* tray = ensureTrayService(container);
    if (!tray)
        co_return;
    auto task = tray->updateTray();
    co_await task;
}

QCoro::Task<> destroyTrayStep()
{
    // Uses trayService, not ensureTrayService, so that exiting does not create a tray just to
    // remove it.
    TrayService* tray = trayService();
    if (!tray)
        co_return;
    auto task = tray->destroyTray();
    co_await task;
}

}  // namespace corvanta::shell
