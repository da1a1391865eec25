#pragma once
// The name of the group the global mode routes through.
//
//   const bool global = group.name == globalGroupName;

#include <QString>

namespace corvanta::window {

inline constexpr QLatin1String globalGroupName{"GLOBAL"};

}  // namespace corvanta::window
