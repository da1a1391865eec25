#include "window/controller_lookups.h"

#include "storage/config_providers.h"
#include "storage/database_notifiers.h"
#include "storage/profile_operations.h"
#include "storage/proxy_state.h"
#include "storage/state_notifiers.h"
#include "window/app_controller.h"

namespace corvanta::window {

const core::Group* groupNamed(const std::vector<core::Group>& groups, const QString& name)
{
    for (const core::Group& group : groups) {
        if (group.name == name)
            return &group;
    }
    return nullptr;
}

std::optional<core::Group> findGroupByName(const std::vector<core::Group>& groups, const QString& name)
{
    const core::Group* group = groupNamed(groups, name);
    return group ? std::optional<core::Group>(*group) : std::nullopt;
}

bool isNotDirectOrReject(const core::Proxy& proxy)
{
    return !storage::isBuiltinProxyName(proxy.name);
}

std::optional<core::Group> AppController::getGroupByName(const QString& name) const
{
    return findGroupByName(state().read(storage::groupsProvider), name);
}

std::optional<QString> AppController::readSelectedProxyName(const QString& groupName) const
{
    return state().read(storage::getSelectedProxyNameProvider(groupName));
}

int AppController::readProxiesColumns() const
{
    return state().read(storage::getProxiesColumnsProvider);
}

void AppController::updateProfileAndReapply(const core::Profile& profile)
{
    rx::Container& c = state();
    c.notifier(storage::profilesProvider).putProfile(profile);
    if (c.read(storage::currentProfileIdProvider) == profile.id)
        debouncedApplyProfile(false, false);
}

}  // namespace corvanta::window
