// The one compiled copy of the notifier providers' node code: their headers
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

// Emits one copy of the node code for each notifier class listed. The key is the notifier class,
// not its value type, so two notifiers holding the same kind of value still need an entry each. A
// node calls into its notifier, which is why the full class definitions are included here. A
// notifier declared extern but not entered fails at link time.
CORVANTA_RX_INSTANTIATE_NODE(AsyncNotifierNode<storage::AddedRulesNotifier>);
CORVANTA_RX_INSTANTIATE_NODE(AsyncNotifierNode<storage::GlobalRulesNotifier>);
CORVANTA_RX_INSTANTIATE_NODE(AsyncNotifierNode<storage::ProfilesStreamNotifier>);
CORVANTA_RX_INSTANTIATE_NODE(AsyncNotifierNode<storage::ScriptsNotifier>);
// NotifierNode and AsyncNotifierNode are separate templates, so an entry under the wrong one does
// not supply the symbols that the other's extern declaration promises.
CORVANTA_RX_INSTANTIATE_NODE(NotifierNode<storage::AccountBadgeNotifier>);
CORVANTA_RX_INSTANTIATE_NODE(NotifierNode<storage::AccountRefreshSignalNotifier>);
CORVANTA_RX_INSTANTIATE_NODE(NotifierNode<storage::AccountStatusNotifier>);
CORVANTA_RX_INSTANTIATE_NODE(NotifierNode<storage::AppSettingNotifier>);
CORVANTA_RX_INSTANTIATE_NODE(NotifierNode<storage::ClientConfigNotifier>);
CORVANTA_RX_INSTANTIATE_NODE(NotifierNode<storage::DelayDataSourceNotifier>);
// FixedListNotifier is a template itself, so each element type makes a distinct notifier class:
// the entry for core::Log supplies nothing for core::Traffic.
CORVANTA_RX_INSTANTIATE_NODE(NotifierNode<storage::FixedListNotifier<core::Log>>);
CORVANTA_RX_INSTANTIATE_NODE(NotifierNode<storage::FixedListNotifier<core::TrackerInfo>>);
CORVANTA_RX_INSTANTIATE_NODE(NotifierNode<storage::FixedListNotifier<core::Traffic>>);
CORVANTA_RX_INSTANTIATE_NODE(NotifierNode<storage::LoadingNotifier>);
CORVANTA_RX_INSTANTIATE_NODE(NotifierNode<storage::LoginSuccessSignalNotifier>);
CORVANTA_RX_INSTANTIATE_NODE(NotifierNode<storage::NetworkSettingNotifier>);
CORVANTA_RX_INSTANTIATE_NODE(NotifierNode<storage::PatchClashConfigNotifier>);
CORVANTA_RX_INSTANTIATE_NODE(NotifierNode<storage::ProfilesNotifier>);
CORVANTA_RX_INSTANTIATE_NODE(NotifierNode<storage::ProvidersNotifier>);
CORVANTA_RX_INSTANTIATE_NODE(NotifierNode<storage::SelectedItemNotifier>);
CORVANTA_RX_INSTANTIATE_NODE(NotifierNode<storage::SelectedItemsNotifier>);
CORVANTA_RX_INSTANTIATE_NODE(NotifierNode<storage::SubscribeInfoNotifier>);
CORVANTA_RX_INSTANTIATE_NODE(NotifierNode<storage::ThemeSettingNotifier>);
CORVANTA_RX_INSTANTIATE_NODE(NotifierNode<storage::UserInfoNotifier>);
CORVANTA_RX_INSTANTIATE_NODE(NotifierNode<storage::VpnSettingNotifier>);
CORVANTA_RX_INSTANTIATE_NODE(NotifierNode<storage::WindowSettingNotifier>);

}  // namespace corvanta::base::rx
