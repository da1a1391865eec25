#pragma once
// The controller's operations on the current profile: adding and selecting
// a profile, remembering the shown group and the proxy chosen in a group.
// Each changes the profile list at once; the database write follows.
//
//   addProfileAndSelect(c, profile);
//   updateCurrentProfileSelection(c, QStringLiteral("GLOBAL"), QStringLiteral("HK"));

#include <functional>
#include <optional>

#include <QString>

#include "base/rx.h"
#include "core/profile.h"
#include "core/reported_records.h"

namespace corvanta::storage {

namespace rx = base::rx;

// The controller's debounced proxy change (group, proxy), run after the
// next frame; the shell seeds it. Without one the core is not asked.
using ChangeProxy = std::function<void(const QString& groupName, const QString& proxyName)>;
inline const rx::State<ChangeProxy> debouncedChangeProxyProvider{"debouncedChangeProxyProvider", ChangeProxy{}};

bool isGlobalGroupName(const QString& name);
// "DIRECT" and "REJECT", the core's built-in targets.
bool isBuiltinProxyName(const QString& name);
// A proxy entry that is not one of the built-in targets.
bool isNotDirectOrReject(const core::Proxy& proxy);
// The first member that is not a built-in target.
std::optional<QString> firstRealProxyName(const core::Group& group);

void addProfileAndSelect(rx::Container& container, const core::Profile& profile);
void replaceCurrentProfile(rx::Container& container, const QString& groupName);
void updateCurrentProfileSelection(rx::Container& container, const QString& groupName, const QString& proxyName);
// In "GLOBAL" a built-in target gives way to the first real proxy, in the
// stored selection and, scheduled, in the core.
QString resolveGlobalProxyName(rx::Container& container, const QString& groupName, const QString& proxyName);
void ensureGlobalProxySelection(rx::Container& container);

}  // namespace corvanta::storage

// These providers' node code is compiled once, in the node_instances files,
// instead of in every file that reads one of them.
namespace corvanta::base::rx {
CORVANTA_RX_EXTERN_NODE(State<storage::ChangeProxy>);
}  // namespace corvanta::base::rx
