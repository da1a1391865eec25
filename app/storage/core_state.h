#pragma once
// What the shell drives the core and the system from: whether the core
// runs, the system proxy, the live update of a running core, the tray, the
// automatic system DNS, and the setup state that decides a new setup.
//
//   c.listen(updateParamsProvider, [](const core::UpdateParams& p) { ... });
//   std::optional<SetupState> now = c.read(currentSetupStateProvider);

#include <cstdint>
#include <optional>

#include "base/rx.h"
#include "core/clash_config.h"
#include "core/core_params.h"
#include "core/script.h"
#include "core/value_tuples.h"
#include "core/view_states.h"
#include "storage/setup_state.h"

namespace corvanta::storage {

namespace rx = base::rx;

// The TUN part the core receives: routes set up automatically, no explicit
// route list. The route mode does not change it on the desktop.
core::Tun realTun(const core::Tun& tun, core::RouteMode routeMode);

// The parameters of the core's setup request from the current state.
core::SetupParams readSetupParams(rx::Container& container);

extern const rx::Derived<bool> isStartProvider;
extern const rx::Derived<core::ProxyState> proxyStateProvider;
extern const rx::Derived<core::UpdateParams> updateParamsProvider;
extern const rx::Derived<core::TrayState> trayStateProvider;
extern const rx::Derived<core::TrayTitleState> trayTitleStateProvider;
// (the core runs with TUN really on, automatic system DNS wanted)
extern const rx::Derived<core::VM2<bool, bool>> autoSetSystemDnsStateProvider;
extern const rx::AsyncFamily<std::optional<std::int64_t>, std::optional<core::Script>> scriptProvider;
extern const rx::AsyncFamily<std::optional<std::int64_t>, SetupState> setupStateProvider;
extern const rx::Derived<std::optional<SetupState>> currentSetupStateProvider;

}  // namespace corvanta::storage

// These providers' node code is compiled once, in the node_instances files,
// instead of in every file that reads one of them.
namespace corvanta::base::rx {
CORVANTA_RX_EXTERN_NODE(Async<std::optional<core::Script>>);
CORVANTA_RX_EXTERN_NODE(Async<storage::SetupState>);
CORVANTA_RX_EXTERN_NODE(Derived<bool>);
CORVANTA_RX_EXTERN_NODE(Derived<core::ProxyState>);
CORVANTA_RX_EXTERN_NODE(Derived<core::TrayState>);
CORVANTA_RX_EXTERN_NODE(Derived<core::TrayTitleState>);
CORVANTA_RX_EXTERN_NODE(Derived<core::UpdateParams>);
CORVANTA_RX_EXTERN_NODE(Derived<core::VM2<bool, bool>>);
CORVANTA_RX_EXTERN_NODE(Derived<std::optional<storage::SetupState>>);
}  // namespace corvanta::base::rx
