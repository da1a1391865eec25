#pragma once
// Small reads of the proxy groups the views and the state layer share.
//
//   std::optional<core::Group> g = findGroupByName(groups, QStringLiteral("GLOBAL"));

#include <optional>
#include <vector>

#include <QString>

#include "core/reported_records.h"

namespace corvanta::window {

// The group the global mode routes through.
inline constexpr QLatin1String globalGroupName{"GLOBAL"};

// The first group of that name, null when there is none.
const core::Group* groupNamed(const std::vector<core::Group>& groups, const QString& name);
// The first group of that name.
std::optional<core::Group> findGroupByName(const std::vector<core::Group>& groups, const QString& name);
// Not one of the built-in targets "DIRECT" and "REJECT".
bool isNotDirectOrReject(const core::Proxy& proxy);

}  // namespace corvanta::window
