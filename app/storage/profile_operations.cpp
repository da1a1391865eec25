/*
 * Each edit of the current profile is a read, a change to a copy and a put of the whole record
 * through the profiles notifier; it is skipped when the value is already there. Choosing a proxy
 * first goes through resolveGlobalProxyName, which can swap the name and pass the swap on to the
 * debounced change callback. ensureGlobalProxySelection sends a selection already in effect down
 * that same path.
 */
#include "storage/profile_operations.h"

#include <algorithm>

#include "core/compute_groups.h"
#include "storage/config_providers.h"
#include "storage/database_notifiers.h"
#include "storage/proxy_state.h"
#include "storage/state_notifiers.h"

namespace corvanta::storage {

bool isGlobalGroupName(const QString& name)
{
    return name == QLatin1String("GLOBAL");
}

bool isBuiltinProxyName(const QString& name)
{
    return name == QLatin1String("DIRECT") || name == QLatin1String("REJECT");
}

bool isNotDirectOrReject(const core::Proxy& proxy)
{
    return !isBuiltinProxyName(proxy.name);
}

std::optional<QString> firstRealProxyName(const core::Group& group)
{
    const auto it = std::find_if(group.all.begin(), group.all.end(), isNotDirectOrReject);
    return it == group.all.end() ? std::nullopt : std::optional<QString>(it->name);
}

void addProfileAndSelect(rx::Container& container, const core::Profile& profile)
{
    // The profile goes into the list before its id becomes current, so currentProfileProvider can
    // find it by then. A profile already selected stays selected.
    container.notifier(profilesProvider).putProfile(profile);
    if (!container.read(currentProfileIdProvider))
        container.set(currentProfileIdProvider, std::optional<std::int64_t>(profile.id));
}

void replaceCurrentProfile(rx::Container& container, const QString& groupName)
{
    std::optional<core::Profile> profile = container.read(currentProfileProvider);
    if (!profile || profile->currentGroupName == groupName)
        return;
    profile->currentGroupName = groupName;
    container.notifier(profilesProvider).putProfile(*profile);
}

void updateCurrentProfileSelection(rx::Container& container, const QString& groupName, const QString& proxyName)
{
    const QString name = resolveGlobalProxyName(container, groupName, proxyName);
    std::optional<core::Profile> profile = container.read(currentProfileProvider);
    if (!profile)
        return;
    // Compares the resolved name: if "HK" is stored for "GLOBAL" and is its first real proxy,
    // choosing "DIRECT" resolves to "HK" and writes nothing.
    if (const QString* stored = profile->selectedMap.find(groupName); stored && *stored == name)
        return;
    profile->selectedMap[groupName] = name;
    container.notifier(profilesProvider).putProfile(*profile);
}

QString resolveGlobalProxyName(rx::Container& container, const QString& groupName, const QString& proxyName)
{
    if (!isGlobalGroupName(groupName) || !isBuiltinProxyName(proxyName))
        return proxyName;
    const std::vector<core::Group> groups = container.read(groupsProvider);
    const core::Group* group = core::findGroupByName(groups, groupName);
    // An unknown group, or one with built-in targets alone, keeps the requested name.
    const std::optional<QString> real = group ? firstRealProxyName(*group) : std::nullopt;
    if (!real)
        return proxyName;
    if (const ChangeProxy change = container.read(debouncedChangeProxyProvider))
        change(groupName, *real);
    return *real;
}

void ensureGlobalProxySelection(rx::Container& container)
{
    if (container.read(patchClashConfigProvider).mode != core::Mode::global)
        return;
    const std::vector<core::Group> groups = container.read(groupsProvider);
    for (const auto& group : groups) {
        if (!isGlobalGroupName(group.name))
            continue;
        // The effective selection may be the group's own "now" with nothing stored yet, so this
        // can add the first entry.
        const std::optional<QString> selected = container.read(getSelectedProxyNameProvider(group.name));
        if (selected && isBuiltinProxyName(*selected))
            updateCurrentProfileSelection(container, group.name, *selected);
    }
}

}  // namespace corvanta::storage
