#pragma once
// What the conversion of data stored in an older layout hands over: the
// configuration map for readConfigOrDefault and the rows for the database.
// No text form: the configuration map may hold a password.

#include <optional>
#include <vector>

#include "base/json.h"
#include "core/profile.h"
#include "core/rule.h"
#include "core/script.h"

namespace corvanta::core {

struct MigrationData {
    std::optional<base::Json> configMap;
    std::vector<Rule> rules;
    std::vector<Script> scripts;
    std::vector<Profile> profiles;
    std::vector<ProfileRuleLink> links;

    bool operator==(const MigrationData&) const = default;
};

}  // namespace corvanta::core
