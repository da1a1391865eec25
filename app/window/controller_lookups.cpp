/*
 * Lookups and one update on the controller, all made through the provider container that state()
 * returns. The lookups hand back the value of the moment, so a caller that cares about later
 * changes has to ask again.
 */
#include "window/controller_lookups.h"

#include "core/compute_groups.h"
#include "storage/config_providers.h"
#include "storage/database_notifiers.h"
#include "storage/profile_operations.h"
#include "storage/proxy_state.h"
#include "storage/state_notifiers.h"
#include "window/app_controller.h"

namespace corvanta::window {

std::optional<core::Group> AppController::getGroupByName(const QString& name) const
{
    const std::vector<core::Group> groups = state().read(storage::groupsProvider);
    const core::Group* group = core::findGroupByName(groups, name);
    // Copied out, since the found pointer may refer into the local list, which ends with this
    // call.
    return group ? std::optional<core::Group>(*group) : std::nullopt;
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
    // Another profile's edit is stored and goes no further.
    if (c.read(storage::currentProfileIdProvider) == profile.id)
        debouncedApplyProfile(false, false);
}

}  // namespace corvanta::window
