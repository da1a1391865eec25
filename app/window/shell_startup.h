#pragma once
// What the root widget hands to the controller's start-up, and the state
// listeners it wraps around every page. Each wrapper lays out its one child
// and lives as long as the root.
//
//   QWidget* w = wrapCoreManager(*container, content);
//   co_await attachAppController(navigator, container);

#include <memory>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "base/rx.h"

namespace corvanta::window {

// The controller's start-up after the first frame: token, housekeeping,
// window, preferences check, core connection and start.
QCoro::Task<> attachAppController(QWidget* context, std::shared_ptr<base::rx::Container> container);

// Saving the configuration, group refreshes, system DNS, lifecycle and
// brightness; pointer hover resumes rendering.
QWidget* wrapAppStateManager(base::rx::Container& container, QWidget* child);
// The system proxy following the proxy state.
QWidget* wrapProxyManager(base::rx::Container& container, QWidget* child);
// The core's events and the listeners that push settings to the core.
QWidget* wrapCoreManager(base::rx::Container& container, QWidget* child);
// The platform's connectivity changes: logs them and runs the reaction,
// keeping whether the last change had a VPN.
QWidget* wrapConnectivity(base::rx::Container& container, QWidget* child);

}  // namespace corvanta::window
