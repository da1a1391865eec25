/*
 * Builds read-only views over the profile, group, delay and settings providers. Selections flow
 * from the current profile to its selected map and on to one entry per group, while group lists
 * flow from the core's mode through the search filter into the tab state. Delays join both: a name
 * is resolved through nested groups, a test URL is chosen, and the pair looks up the measurement.
 * The plain functions hold the shared rules, so lookupDelay and getDelayProvider apply the same
 * ones.
 */
#include "storage/proxy_state.h"

#include <algorithm>
#include <cmath>

#include "base/enum_traits.h"
#include "core/compute_groups.h"
#include "storage/config_providers.h"
#include "storage/database_notifiers.h"
#include "storage/navigation_state.h"
#include "storage/state_notifiers.h"

namespace corvanta::storage {

namespace {

const QString globalGroupName = QStringLiteral("GLOBAL");

std::optional<core::Profile> findProfile(const Profiles& profiles, std::optional<std::int64_t> id)
{
    if (!id)
        return std::nullopt;
    for (const auto& p : profiles) {
        if (p.id == *id)
            return p;
    }
    return std::nullopt;
}

bool isGroupType(const QString& type)
{
    for (const auto& entry : base::EnumTraits<core::GroupType>::entries) {
        if (type == QString::fromUtf8(entry.name.data(), static_cast<int>(entry.name.size())))
            return true;
    }
    return false;
}

QString trimmedOrEmpty(const std::optional<QString>& text)
{
    return text ? text->trimmed() : QString();
}

}  // namespace

int proxiesColumns(double w, core::ProxiesLayout layout)
{
    if (w > 600)
        return 2;
    const int n = std::clamp(static_cast<int>(std::ceil(w / 300.0)), 2, 5);
    switch (layout) {
    case core::ProxiesLayout::tight:
        return std::min(n + 1, 6);
    case core::ProxiesLayout::loose:
        return std::max(n - 1, 1);
    case core::ProxiesLayout::standard:
        break;
    }
    return n;
}

QString effectiveTestUrl(const std::optional<QString>& testUrl, const QString& appTestUrl)
{
    const QString own = trimmedOrEmpty(testUrl);
    return own.isEmpty() ? appTestUrl.trimmed() : own;
}

std::optional<int> shownDelay(const core::DelayMap& delays, const core::SelectedProxyState& resolved,
                              const QString& fallbackUrl)
{
    // The URL that came with the resolved name wins over the caller's. Delays are filed per test
    // URL, so a proxy measured under one URL has no entry under another unless it was tested there
    // too.
    QString url = trimmedOrEmpty(resolved.testUrl);
    if (url.isEmpty())
        url = fallbackUrl.trimmed();
    const auto* byName = delays.find(url);
    if (!byName)
        return std::nullopt;
    // Two ways to have no delay: no entry for the proxy, or an entry that holds no number.
    const auto* value = byName->find(resolved.proxyName);
    if (!value || !*value)
        return std::nullopt;
    // Halving is kept to positive values: 180 shows as 90, while -1 / 2 would truncate to 0 and a
    // failure would look like a stored 0.
    const int d = **value;
    return d <= 0 ? d : d / 2;
}

std::optional<int> lookupDelay(const QString& proxyName, const std::optional<QString>& testUrl,
                               const std::vector<core::Group>& groups, const core::SelectedMap& selectedMap,
                               const core::DelayMap& delays, const QString& appTestUrl)
{
    // The URLs are tried in a fixed order, blanks skipped: the resolved group's own, then testUrl,
    // then appTestUrl.
    return shownDelay(delays, core::resolveSelectedProxy(proxyName, groups, selectedMap),
                      effectiveTestUrl(testUrl, appTestUrl));
}

const rx::Derived<std::optional<core::Profile>> currentProfileProvider{
    "currentProfileProvider",
    [](rx::Ref& ref) {
        const auto id = ref.watch(currentProfileIdProvider);
        return findProfile(ref.watch(profilesProvider), id);
    },
    rx::autoDispose | rx::byValue};

const rx::DerivedFamily<std::int64_t, std::optional<core::Profile>> profileProvider{
    "profileProvider",
    [](rx::Ref& ref, const std::int64_t& id) { return findProfile(ref.watch(profilesProvider), id); },
    rx::autoDispose | rx::byValue};

const rx::Derived<core::SelectedMap> selectedMapProvider{
    "selectedMapProvider",
    [](rx::Ref& ref) {
        return ref.select(currentProfileProvider, [](const std::optional<core::Profile>& p) {
            return p ? p->selectedMap : core::SelectedMap{};
        });
    },
    rx::autoDispose | rx::byValue};

const rx::Derived<core::GroupsState> currentGroupsStateProvider{
    "currentGroupsStateProvider",
    [](rx::Ref& ref) {
        const core::Mode mode = ref.select(patchClashConfigProvider, [](const core::ClashConfig& c) { return c.mode; });
        core::GroupsState out;
        // Direct mode lists no groups, and returning here leaves groupsProvider unwatched.
        if (mode == core::Mode::direct)
            return out;
        for (core::Group group : ref.watch(groupsProvider)) {
            // Without the selections, so a changed selection leaves this value equal.
            group.now = QString();
            for (auto& proxy : group.all)
                proxy.now = QString();
            const bool isGlobal = group.name == globalGroupName;
            // Global mode shows "GLOBAL" alone, even if it is marked hidden, as that flag is only
            // tested below.
            if (mode == core::Mode::global) {
                if (isGlobal)
                    out.value.push_back(std::move(group));
                continue;
            }
            // An unset hidden flag counts as visible. Groups of type URLTest and Fallback are left
            // out along with hidden ones and "GLOBAL".
            if (group.hidden.value_or(false) || isGlobal || group.type == core::GroupType::URLTest
                || group.type == core::GroupType::Fallback)
                continue;
            out.value.push_back(std::move(group));
        }
        return out;
    },
    rx::autoDispose | rx::byValue};

const rx::DerivedFamily<QString, core::GroupsState> filterGroupsStateProvider{
    "filterGroupsStateProvider",
    [](rx::Ref& ref, const QString& query) {
        const core::GroupsState& all = ref.watch(currentGroupsStateProvider);
        if (query.isEmpty())
            return all;
        const QString needle = query.toLower();
        core::GroupsState out;
        for (core::Group group : all.value) {
            // The query is matched against member names, not group names: "hk" keeps "HK 01" and
            // removes "JP 02", and a group left with no members goes too.
            std::erase_if(group.all, [&](const core::Proxy& p) { return !p.name.toLower().contains(needle); });
            if (!group.all.empty())
                out.value.push_back(std::move(group));
        }
        return out;
    },
    rx::autoDispose | rx::byValue};

const rx::Derived<int> getProxiesColumnsProvider{
    "getProxiesColumnsProvider",
    [](rx::Ref& ref) {
        const auto layout = ref.select(proxiesStyleSettingProvider, [](const core::ProxiesStyleProps& p) { return p.layout; });
        return proxiesColumns(ref.watch(contentWidthProvider), layout);
    },
    rx::autoDispose};

const rx::Derived<core::ProxiesTabState> proxiesTabStateProvider{
    "proxiesTabStateProvider",
    [](rx::Ref& ref) {
        core::ProxiesTabState state;
        const QString query = ref.watch(queryProvider(core::QueryTag::proxies));
        state.groups = ref.watch(filterGroupsStateProvider(query)).value;
        // Taken from the profile without checking the filtered groups, so it can name a group the
        // query has removed.
        state.currentGroupName = ref.select(currentProfileProvider, [](const std::optional<core::Profile>& p) {
            return p ? p->currentGroupName : std::nullopt;
        });
        state.proxyCardType =
            ref.select(proxiesStyleSettingProvider, [](const core::ProxiesStyleProps& p) { return p.cardType; });
        state.columns = ref.watch(getProxiesColumnsProvider);
        return state;
    },
    rx::autoDispose | rx::byValue};

const rx::Derived<core::VM2<std::vector<QString>, std::optional<QString>>> proxiesTabControllerStateProvider{
    "proxiesTabControllerStateProvider",
    [](rx::Ref& ref) {
        // Keeps the group names and the current group alone, so a change of columns, card type or
        // members leaves this value equal.
        const auto& tab = ref.watch(proxiesTabStateProvider);
        core::VM2<std::vector<QString>, std::optional<QString>> out;
        for (const auto& g : tab.groups)
            out.a.push_back(g.name);
        out.b = tab.currentGroupName;
        return out;
    },
    rx::autoDispose | rx::byValue};

const rx::Derived<core::VM3<bool, int, core::ProxiesSortType>> needUpdateGroupsProvider{
    "needUpdateGroupsProvider",
    [](rx::Ref& ref) {
        core::VM3<bool, int, core::ProxiesSortType> out;
        out.a = ref.watch(currentPageLabelProvider) == core::PageLabel::proxies;
        out.b = ref.watch(sortNumProvider);
        out.c = ref.select(proxiesStyleSettingProvider, [](const core::ProxiesStyleProps& p) { return p.sortType; });
        return out;
    },
    rx::autoDispose | rx::byValue};

const rx::DerivedFamily<QString, std::optional<QString>> getProxyNameProvider{
    "getProxyNameProvider",
    [](rx::Ref& ref, const QString& group) {
        // Narrowed to one entry, so a choice made in another group leaves this value equal.
        return ref.select(selectedMapProvider, [group](const core::SelectedMap& m) -> std::optional<QString> {
            if (const QString* name = m.find(group))
                return *name;
            return std::nullopt;
        });
    },
    rx::autoDispose | rx::byValue};

const rx::DerivedFamily<QString, std::optional<QString>> getSelectedProxyNameProvider{
    "getSelectedProxyNameProvider",
    [](rx::Ref& ref, const QString& name) -> std::optional<QString> {
        // nullopt means the group is unknown; a known group with no selection at all gives an
        // empty string.
        const core::Group* group = core::findGroupByName(ref.watch(groupsProvider), name);
        if (!group)
            return std::nullopt;
        const QString stored = ref.watch(getProxyNameProvider(name)).value_or(QString());
        const QString now = group->now.value_or(QString());
        // These types pick a member by themselves, so the core's "now" comes first: with "HK 02"
        // as now and "HK 01" stored they give "HK 02", where other types give "HK 01". Either one
        // stands in when the other is empty.
        if (group->type == core::GroupType::URLTest || group->type == core::GroupType::Fallback)
            return now.isEmpty() ? stored : now;
        return stored.isEmpty() ? now : stored;
    },
    rx::autoDispose | rx::byValue};

const rx::DerivedFamily<QString, core::SelectedProxyState> realSelectedProxyStateProvider{
    "realSelectedProxyStateProvider",
    [](rx::Ref& ref, const QString& name) {
        return core::resolveSelectedProxy(name, ref.watch(groupsProvider), ref.watch(selectedMapProvider));
    },
    rx::autoDispose | rx::byValue};

const rx::DerivedFamily<std::optional<QString>, QString> realTestUrlProvider{
    "realTestUrlProvider",
    [](rx::Ref& ref, const std::optional<QString>& testUrl) {
        // A URL given by the caller returns before the app setting is watched, so later edits of
        // that setting do not reach this member.
        if (const QString own = trimmedOrEmpty(testUrl); !own.isEmpty())
            return own;
        return effectiveTestUrl(std::nullopt,
                                ref.select(appSettingProvider, [](const core::AppSettingProps& a) { return a.testUrl; }));
    },
    rx::autoDispose};

const rx::DerivedFamily<std::tuple<QString, std::optional<QString>>, std::optional<int>> getDelayProvider{
    "getDelayProvider",
    [](rx::Ref& ref, const std::tuple<QString, std::optional<QString>>& args) -> std::optional<int> {
        const auto& [proxyName, testUrl] = args;
        // This is only the fallback; shownDelay still prefers the URL that came with the resolved
        // name. The delay is then looked up under s.proxyName, the end of the chain, not under the
        // proxyName asked for.
        const QString fallbackUrl = ref.watch(realTestUrlProvider(testUrl));
        const core::SelectedProxyState s = ref.watch(realSelectedProxyStateProvider(proxyName));
        return shownDelay(ref.watch(delayDataSourceProvider), s, fallbackUrl);
    },
    rx::autoDispose | rx::byValue};

const rx::DerivedFamily<core::Proxy, QString> getProxyDescProvider{
    "getProxyDescProvider",
    [](rx::Ref& ref, const core::Proxy& proxy) {
        // The type test runs first, so a plain proxy returns its type without watching the groups.
        // A group type with no group of that name is shown the same way.
        if (!isGroupType(proxy.type) || !core::findGroupByName(ref.watch(groupsProvider), proxy.name))
            return proxy.type;
        QString target = ref.watch(realSelectedProxyStateProvider(proxy.name)).proxyName;
        if (target.isEmpty())
            target = QStringLiteral("*");
        // Both arguments go into one arg call, so a "%1" inside a proxy name is not replaced in
        // turn. Type "URLTest" with target "HK 01" gives "URLTest(HK 01)", and with no target
        // "URLTest(*)".
        return QStringLiteral("%1(%2)").arg(proxy.type, target);
    },
    rx::autoDispose};

}  // namespace corvanta::storage
