#pragma once
// The proxy group list the views show, computed from the core's flat proxy
// map: only the groups, in the core's order, each with its members as Proxy
// records sorted as the user chose. Pure; runs on a worker.
//
//   std::vector<Group> groups = computeGroups(state);

#include <vector>

#include "core/reported_records.h"
#include "core/small_records.h"
#include "core/view_states.h"

namespace corvanta::core {

// Throws RecordError when a group or member object does not read.
std::vector<Group> computeGroups(const ComputeGroupsState& state);

// Where a member name leads through the nested groups' current members;
// stops when a group repeats (stale selections may form a cycle).
SelectedProxyState resolveSelectedProxy(const QString& name, const std::vector<Group>& groups,
                                        const SelectedMap& selectedMap);

// The first group of the list named name; null when there is none. The
// pointer is into groups, so a temporary list is refused.
const Group* findGroupByName(const std::vector<Group>& groups, const QString& name);
const Group* findGroupByName(std::vector<Group>&& groups, const QString& name) = delete;

// Measured first (fastest first), then untested or under test (0), then failed.
bool delayKeyLess(const DelayState& a, const DelayState& b);

}  // namespace corvanta::core
