/*
 * Picks the groups out of the flat proxy map, replaces their member names with the members'
 * records, and sorts those members in a copy. For a delay sort, a member name is first followed
 * through nested groups to the proxy in use, and that proxy's delay under the resolved test URL
 * becomes the sort key. The keys are worked out before sorting starts, so comparisons need no
 * further lookups through the groups. The input state is read but not changed.
 */
#include "core/compute_groups.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "base/record_json.h"

namespace corvanta::core {

using base::Json;

namespace {

// Tells groups from plain proxies, which share one map: a type that is not text or not among
// GroupType's entries is no group. The match is case-sensitive.
bool isGroupTypeName(const Json& type)
{
    if (!type.is_string())
        return false;
    const std::string& name = type.get_ref<const std::string&>();
    for (const auto& entry : base::EnumTraits<GroupType>::entries) {
        if (entry.name == name)
            return true;
    }
    return false;
}

// The first present, non-blank text, trimmed; the empty text when none.
QString firstUsable(const std::optional<QString>& a, const std::optional<QString>& b)
{
    if (a && !a->trimmed().isEmpty())
        return a->trimmed();
    if (b && !b->trimmed().isEmpty())
        return b->trimmed();
    return {};
}

int delayClass(int delay)
{
    // Ranks 120 as 0, 0 as 1 and -1 as 2, so the negative number of a failed test does not sort
    // ahead of a fast proxy.
    if (delay > 0)
        return 0;
    return delay == 0 ? 1 : 2;
}

// The member the group currently uses: the core's choice for the groups that
// choose themselves, else the user's.
QString currentMember(const Group& group, const SelectedMap& selectedMap)
{
    const QString* selected = selectedMap.find(group.name);
    const QString now = group.now.value_or(QString());
    // With now "A" and a stored selection "B", a group that chooses for itself gives "A" and
    // another kind gives "B". Each falls back to the other source when its own is empty.
    if (coreChoosesMember(group.type))
        return !now.isEmpty() ? now : (selected ? *selected : QString());
    return selected && !selected->isEmpty() ? *selected : now;
}

Group readGroup(const Json& raw, const base::OrderedMap<QString, Json>& proxies)
{
    Json object = raw.is_object() ? raw : Json::object();
    Json members = Json::array();
    if (const auto it = object.find("all"); it != object.end() && it->is_array()) {
        for (const Json& name : *it) {
            if (!name.is_string())
                continue;
            if (const Json* member = proxies.find(QString::fromStdString(name.get<std::string>())))
                members.push_back(*member);
        }
    }
    // Names not found in the map were dropped above, and an absent or non-array "all" leaves an
    // empty list. The change is made on a copy, so the shared map keeps the names.
    object["all"] = std::move(members);
    return base::fromJson<Group>(object);
}

}  // namespace

bool delayKeyLess(const DelayState& a, const DelayState& b)
{
    const int classA = delayClass(a.delay);
    const int classB = delayClass(b.delay);
    if (classA != classB)
        return classA < classB;
    // Within a class the smaller number comes first: 45, 120, 0, -1 is a sorted sequence.
    return a.delay < b.delay;
}

const Group* findGroupByName(const std::vector<Group>& groups, const QString& name)
{
    const auto it = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.name == name; });
    return it == groups.end() ? nullptr : &*it;
}

SelectedProxyState resolveSelectedProxy(const QString& name, const std::vector<Group>& groups,
                                        const SelectedMap& selectedMap)
{
    SelectedProxyState state{name, false, std::nullopt};
    std::unordered_set<QString> visited;
    while (!state.proxyName.isEmpty()) {
        state.group = true;
        const Group* group = findGroupByName(groups, state.proxyName);
        // The insert fails for a group seen before. If A uses B and B uses A, a walk from A goes
        // to B, back to A, and stops there.
        if (!group || !visited.insert(group->name).second)
            break;
        const QString current = currentMember(*group, selectedMap);
        if (current.isEmpty())
            break;
        state.proxyName = current;
        // The last group stepped through decides the URL, even if it has none; computeGroups then
        // falls back to the outer group's URL.
        state.testUrl = group->testUrl;
    }
    return state;
}

std::vector<Group> computeGroups(const ComputeGroupsState& state)
{
    const auto& proxies = state.proxiesData.proxies;
    if (proxies.empty())
        return {};
    std::vector<Group> groups;
    for (const QString& name : state.proxiesData.all) {
        const Json* raw = proxies.find(name);
        // The object test must precede value(), which throws on other kinds. A missing type
        // becomes null and is skipped as no group.
        if (!raw || !raw->is_object() || !isGroupTypeName(raw->value("type", Json())))
            continue;
        groups.push_back(readGroup(*raw, proxies));
    }

    // Resolution keeps reading groups while the members in sorted are moved.
    std::vector<Group> sorted = groups;
    for (Group& group : sorted) {
        switch (state.sortType) {
        case ProxiesSortType::none:
            break;
        case ProxiesSortType::name:
            // QString's < compares code units, so "Z" comes before "a".
            std::stable_sort(group.all.begin(), group.all.end(),
                             [](const Proxy& a, const Proxy& b) { return a.name < b.name; });
            break;
        case ProxiesSortType::delay: {
            const QString groupUrl = firstUsable(group.testUrl, state.defaultTestUrl);
            std::unordered_map<QString, DelayState> keys;
            for (const Proxy& member : group.all) {
                const SelectedProxyState resolved = resolveSelectedProxy(member.name, groups, state.selectedMap);
                const QString url = firstUsable(resolved.testUrl, groupUrl);
                // An unknown URL, an unlisted proxy and a stored empty delay all keep 0, which
                // ranks as untested.
                int delay = 0;
                if (const auto* byName = state.delayMap.find(url)) {
                    if (const auto* value = byName->find(resolved.proxyName))
                        delay = value->value_or(0);
                }
                keys[member.name] = DelayState{delay, resolved.group};
            }
            // Every member name has its key by now, so the lookups insert nothing. Members with
            // equal delays keep the core's order.
            std::stable_sort(group.all.begin(), group.all.end(), [&](const Proxy& a, const Proxy& b) {
                return delayKeyLess(keys[a.name], keys[b.name]);
            });
            break;
        }
        }
    }
    return sorted;
}

}  // namespace corvanta::core
