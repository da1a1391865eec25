/*
 * Compares two setup snapshots from the profile inward and answers at the first difference that
 * counts.
 */
#include "storage/setup_state.h"

namespace corvanta::storage {

bool needsSetup(const SetupState& next, const std::optional<SetupState>& previous)
{
    if (!previous)
        return false;
    const SetupState& prev = *previous;
    if (next.profileId != prev.profileId || next.profileLastUpdateDate != prev.profileLastUpdateDate)
        return true;
    // With an unchanged type one input counts: the script for the script type, the rules for the
    // others.
    const bool rulesDiffer = next.addedRules != prev.addedRules;
    const bool scriptDiffers = next.script != prev.script;
    if (next.overwriteType != prev.overwriteType) {
        // A type switch alone changes nothing the core sees.
        if (rulesDiffer || scriptDiffers)
            return true;
    } else if (next.overwriteType == core::OverwriteType::script ? scriptDiffers : rulesDiffer) {
        return true;
    }
    if (next.overrideDns != prev.overrideDns)
        return true;
    // DNS edits made while the override is off are ignored.
    return next.overrideDns && next.dns != prev.dns;
}

}  // namespace corvanta::storage
