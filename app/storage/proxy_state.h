#pragma once
// Derived proxy, group and latency state: the groups of the current mode,
// the stored and effective selections, the delays to show and the proxies
// view's tab state. Read-only; recomputed when a watched input changes.
//
//   core::GroupsState groups = c.read(currentGroupsStateProvider);
//   std::optional<int> ms = c.read(getDelayProvider({QStringLiteral("HK 01"), std::nullopt}));

#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

#include <QString>

#include "base/rx.h"
#include "core/profile.h"
#include "core/reported_records.h"
#include "core/value_tuples.h"
#include "core/view_states.h"

namespace corvanta::storage {

namespace rx = base::rx;

// Columns of the proxies grid for a content width and layout.
int proxiesColumns(double contentWidth, core::ProxiesLayout layout);

// The first non-blank of testUrl and appTestUrl, trimmed; "" when both are blank.
QString effectiveTestUrl(const std::optional<QString>& testUrl, const QString& appTestUrl);
// The delay shown for a proxy once its name was followed through the nested
// groups (resolved): the entry under the first non-blank of the last group's
// test URL and fallbackUrl, half the measured value; none, 0 and failures
// as stored.
std::optional<int> shownDelay(const core::DelayMap& delays, const core::SelectedProxyState& resolved,
                              const QString& fallbackUrl);
// getDelayProvider's value from its inputs, for views that read many rows
// at once instead of watching one member per row.
std::optional<int> lookupDelay(const QString& proxyName, const std::optional<QString>& testUrl,
                               const std::vector<core::Group>& groups, const core::SelectedMap& selectedMap,
                               const core::DelayMap& delays, const QString& appTestUrl);

extern const rx::Derived<std::optional<core::Profile>> currentProfileProvider;
extern const rx::Derived<core::SelectedMap> selectedMapProvider;
extern const rx::Derived<core::GroupsState> currentGroupsStateProvider;
extern const rx::Derived<core::ProxiesTabState> proxiesTabStateProvider;
extern const rx::Derived<core::VM2<std::vector<QString>, std::optional<QString>>> proxiesTabControllerStateProvider;
extern const rx::Derived<int> getProxiesColumnsProvider;
// (the proxies page is shown, sortNum, sort type)
extern const rx::Derived<core::VM3<bool, int, core::ProxiesSortType>> needUpdateGroupsProvider;

extern const rx::DerivedFamily<std::int64_t, std::optional<core::Profile>> profileProvider;
extern const rx::DerivedFamily<QString, std::optional<QString>> getProxyNameProvider;
extern const rx::DerivedFamily<QString, std::optional<QString>> getSelectedProxyNameProvider;
extern const rx::DerivedFamily<QString, core::SelectedProxyState> realSelectedProxyStateProvider;
extern const rx::DerivedFamily<std::optional<QString>, QString> realTestUrlProvider;
// (proxy name, test URL)
extern const rx::DerivedFamily<std::tuple<QString, std::optional<QString>>, std::optional<int>> getDelayProvider;
extern const rx::DerivedFamily<core::Proxy, QString> getProxyDescProvider;
extern const rx::DerivedFamily<QString, core::GroupsState> filterGroupsStateProvider;

}  // namespace corvanta::storage

// These providers' node code is compiled once, in the node_instances files,
// instead of in every file that reads one of them.
namespace corvanta::base::rx {
CORVANTA_RX_EXTERN_NODE(Derived<QString>);
CORVANTA_RX_EXTERN_NODE(Derived<core::GroupsState>);
CORVANTA_RX_EXTERN_NODE(Derived<core::ProxiesTabState>);
CORVANTA_RX_EXTERN_NODE(Derived<core::SelectedMap>);
CORVANTA_RX_EXTERN_NODE(Derived<core::SelectedProxyState>);
CORVANTA_RX_EXTERN_NODE(Derived<core::VM2<std::vector<QString>, std::optional<QString>>>);
CORVANTA_RX_EXTERN_NODE(Derived<core::VM3<bool, int, core::ProxiesSortType>>);
CORVANTA_RX_EXTERN_NODE(Derived<int>);
CORVANTA_RX_EXTERN_NODE(Derived<std::optional<QString>>);
CORVANTA_RX_EXTERN_NODE(Derived<std::optional<core::Profile>>);
CORVANTA_RX_EXTERN_NODE(Derived<std::optional<int>>);
}  // namespace corvanta::base::rx
