// The one compiled copy of the derived providers' node code: their headers
// declare it extern. Three files, so that they compile side by side.

#include "storage/account_state.h"
#include "storage/color_scheme.h"
#include "storage/config_providers.h"
#include "storage/core_state.h"
#include "storage/database_notifiers.h"
#include "storage/navigation_state.h"
#include "storage/profile_operations.h"
#include "storage/proxy_state.h"
#include "storage/state_notifiers.h"

namespace corvanta::base::rx {

// Emits one copy of the node code for each value type listed. The argument names the value type
// alone, so providers with the same value type share an entry, and the order of entries does not
// matter. The list has to match the extern declarations: a type declared there without an entry
// here ends in unresolved symbols at link time, and a type entered twice is defined twice.
CORVANTA_RX_INSTANTIATE_NODE(Derived<QString>);
CORVANTA_RX_INSTANTIATE_NODE(Derived<bool>);
CORVANTA_RX_INSTANTIATE_NODE(Derived<core::Config>);
CORVANTA_RX_INSTANTIATE_NODE(Derived<core::DashboardState>);
CORVANTA_RX_INSTANTIATE_NODE(Derived<core::GroupsState>);
CORVANTA_RX_INSTANTIATE_NODE(Derived<core::MoreToolsSelectorState>);
CORVANTA_RX_INSTANTIATE_NODE(Derived<core::NavigationItemsState>);
CORVANTA_RX_INSTANTIATE_NODE(Derived<core::NavigationState>);
CORVANTA_RX_INSTANTIATE_NODE(Derived<core::ProxiesTabState>);
CORVANTA_RX_INSTANTIATE_NODE(Derived<core::ProxyState>);
CORVANTA_RX_INSTANTIATE_NODE(Derived<core::SelectedMap>);
CORVANTA_RX_INSTANTIATE_NODE(Derived<core::SelectedProxyState>);
CORVANTA_RX_INSTANTIATE_NODE(Derived<core::TrayState>);
CORVANTA_RX_INSTANTIATE_NODE(Derived<core::TrayTitleState>);
CORVANTA_RX_INSTANTIATE_NODE(Derived<core::UpdateParams>);
// The preprocessor groups by parentheses, not angle brackets, so the comma here splits the
// argument; the macro therefore has to accept a variable number of arguments.
CORVANTA_RX_INSTANTIATE_NODE(Derived<core::VM2<bool, bool>>);
CORVANTA_RX_INSTANTIATE_NODE(Derived<core::VM2<std::vector<QString>, std::optional<QString>>>);
CORVANTA_RX_INSTANTIATE_NODE(Derived<core::VM3<bool, int, core::ProxiesSortType>>);
CORVANTA_RX_INSTANTIATE_NODE(Derived<core::ViewMode>);
CORVANTA_RX_INSTANTIATE_NODE(Derived<double>);
CORVANTA_RX_INSTANTIATE_NODE(Derived<int>);
CORVANTA_RX_INSTANTIATE_NODE(Derived<std::optional<QString>>);
CORVANTA_RX_INSTANTIATE_NODE(Derived<std::optional<core::Profile>>);
CORVANTA_RX_INSTANTIATE_NODE(Derived<std::optional<int>>);
CORVANTA_RX_INSTANTIATE_NODE(Derived<std::optional<storage::SetupState>>);
CORVANTA_RX_INSTANTIATE_NODE(Derived<storage::ColorScheme>);

}  // namespace corvanta::base::rx
