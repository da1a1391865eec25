#pragma once
// The inputs of one profile application: what the core was last set up
// with, so the setup flow can tell whether a new setup is needed.
//
//   bool again = needsSetup(current, globalState().lastSetupState);

#include <cstdint>
#include <optional>
#include <vector>

#include "base/record.h"
#include "core/clash_config.h"
#include "core/enums.h"
#include "core/rule.h"
#include "core/script.h"

namespace corvanta::storage {

struct SetupState {
    std::optional<std::int64_t> profileId;
    std::optional<std::int64_t> profileLastUpdateDate;  // milliseconds since the epoch
    core::OverwriteType overwriteType = core::OverwriteType::standard;
    std::vector<core::Rule> addedRules;
    std::optional<core::Script> script;
    bool overrideDns = false;
    core::Dns dns;

    static constexpr std::string_view typeName = "SetupState";
    static constexpr auto fields = std::tuple{
        base::field("profileId", &SetupState::profileId),
        base::field("profileLastUpdateDate", &SetupState::profileLastUpdateDate),
        base::field("overwriteType", &SetupState::overwriteType),
        base::field("addedRules", &SetupState::addedRules),
        base::field("script", &SetupState::script),
        base::field("overrideDns", &SetupState::overrideDns),
        base::field("dns", &SetupState::dns),
    };
    bool operator==(const SetupState&) const = default;
};

// Whether the core must be set up again for next, given what it was last
// set up with. Nothing known about the last setup: no.
bool needsSetup(const SetupState& next, const std::optional<SetupState>& previous);

}  // namespace corvanta::storage
