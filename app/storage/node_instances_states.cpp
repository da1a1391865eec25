// The one compiled copy of the state and asynchronous providers' node code: their headers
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

// Emits the node code for Async and State, one copy for each value type listed. The two are
// separate templates, and the same value type under both would need two entries. Providers that
// agree on template and value type share one, so a new provider needs a line here only when its
// header declares a new combination extern.
CORVANTA_RX_INSTANTIATE_NODE(Async<std::optional<core::Script>>);
CORVANTA_RX_INSTANTIATE_NODE(Async<storage::SetupState>);
CORVANTA_RX_INSTANTIATE_NODE(State<QSizeF>);
CORVANTA_RX_INSTANTIATE_NODE(State<QString>);
CORVANTA_RX_INSTANTIATE_NODE(State<bool>);
CORVANTA_RX_INSTANTIATE_NODE(State<core::Brightness>);
CORVANTA_RX_INSTANTIATE_NODE(State<core::CoreStatus>);
CORVANTA_RX_INSTANTIATE_NODE(State<core::NetworkDetectionState>);
CORVANTA_RX_INSTANTIATE_NODE(State<core::PageLabel>);
CORVANTA_RX_INSTANTIATE_NODE(State<core::ProxiesStyleProps>);
CORVANTA_RX_INSTANTIATE_NODE(State<core::SystemUiOverlayStyle>);
CORVANTA_RX_INSTANTIATE_NODE(State<core::Traffic>);
CORVANTA_RX_INSTANTIATE_NODE(State<double>);
CORVANTA_RX_INSTANTIATE_NODE(State<int>);
CORVANTA_RX_INSTANTIATE_NODE(State<std::optional<QString>>);
CORVANTA_RX_INSTANTIATE_NODE(State<std::optional<core::DAVProps>>);
CORVANTA_RX_INSTANTIATE_NODE(State<std::optional<std::int64_t>>);
// The source is shared and const: a holder of this value cannot change it through the pointer.
CORVANTA_RX_INSTANTIATE_NODE(State<std::shared_ptr<const storage::NavigationSource>>);
CORVANTA_RX_INSTANTIATE_NODE(State<std::vector<core::Group>>);
CORVANTA_RX_INSTANTIATE_NODE(State<std::vector<core::Package>>);
// The value is a plain pointer, so dropping it does not close or delete the database.
CORVANTA_RX_INSTANTIATE_NODE(State<storage::AppDatabase*>);
CORVANTA_RX_INSTANTIATE_NODE(State<storage::ChangeProxy>);

}  // namespace corvanta::base::rx
