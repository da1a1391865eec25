/*
 * Connects the tray icon, the state container and the window. TrayManagerState registers as the
 * tray's listener and subscribes to the menu and title states, turning changes into redraws and
 * clicks into window or menu actions. If no tray can be had at construction, a periodic timer
 * keeps trying while the subscriptions already run. The widget only hosts the child and ties the
 * state's life to its own.
 */
#include "shell/tray_manager_widget.h"

#include <QVBoxLayout>

#include "base/coro.h"
#include "base/scheduler.h"
#include "shell/render_pauser.h"
#include "shell/tray_service.h"
#include "storage/core_state.h"

namespace corvanta::shell {

TrayManagerState::Services TrayManagerState::defaultServices(base::rx::Container& container)
{
    Services s;
    // The container is captured by reference, so it must outlive the returned services.
    s.updateTray = [&container] { base::detach(shell::updateTray(container), "update tray"); };
    s.showWindow = TrayService::defaultHooks().showWindow;
    return s;
}

TrayManagerState::TrayManagerState(base::rx::Container& container, Services services)
    : services_(std::move(services))
{
    if (!attachTray(container)) {
        retry_ = base::scheduler().periodic(trayRetry, [this, &container] {
            if (!attachTray(container))
                return;
            // Cancelled after the first success; another round would register the listener again.
            retry_.cancel();
            // The menu of the state as it is now.
            if (services_.updateTray)
                services_.updateTray();
        });
    }
    state_ = container.listen(storage::trayStateProvider,
                              [this](const std::optional<core::TrayState>& prev, const core::TrayState& next) {
                                  // Without a previous value there is no change to draw, and an
                                  // equal value is skipped to spare a menu rebuild.
                                  if (prev && *prev != next && services_.updateTray)
                                      services_.updateTray();
                              });
    title_ = container.listen(storage::trayTitleStateProvider,
                              [](const std::optional<core::TrayTitleState>& prev, const core::TrayTitleState& next) {
                                  if (!prev || *prev == next)
                                      return;
                                  // Looked up at each change, since the tray may appear later than
                                  // this subscription.
                                  if (TrayService* tray = trayService())
                                      tray->updateTrayTitle(next.showTrayTitle, next.traffic);
                              });
}

bool TrayManagerState::attachTray(base::rx::Container& container)
{
    tray_ = ensureTrayService(container);
    if (tray_)
        tray_->tray().addListener(this);
    return tray_ != nullptr;
}

TrayManagerState::~TrayManagerState()
{
    // The timer and the menu subscription call back into this object, so they stop before its
    // members go.
    retry_.cancel();
    state_.close();
    title_.close();
    // The stored pointer is used only while it is still the current service; after a replacement
    // or removal it is left alone.
    if (tray_ && tray_ == trayService())
        tray_->tray().removeListener(this);
}

void TrayManagerState::onTrayIconMouseDown()
{
    if (services_.showWindow)
        services_.showWindow();
}

void TrayManagerState::onTrayIconRightMouseDown()
{
    if (tray_)
        tray_->tray().popUpContextMenu();
}

void TrayManagerState::onTrayMenuItemClick(const platform::TrayMenuItem&)
{
    // Draw while the change made from the menu shows, even with the window hidden.
    renderPauser().activate();
}

TrayManagerWidget::TrayManagerWidget(base::rx::Container& container, QWidget* child, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
    // Made last, with the child already in the layout, because its constructor may attach to the
    // tray at once.
    state_ = std::make_unique<TrayManagerState>(container, TrayManagerState::defaultServices(container));
}

TrayManagerWidget::~TrayManagerWidget() = default;

}  // namespace corvanta::shell
