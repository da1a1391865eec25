#pragma once
// The data-access objects of the database: the profile list and its
// write-back, scripts, global rules with their order keys, and the rules that
// apply to one profile; plus the conversions between records and rows.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/profile.h"
#include "core/rule.h"
#include "core/script.h"
#include "storage/app_database.h"

namespace corvanta::storage {

using Profiles = std::vector<core::Profile>;
using Rules = std::vector<core::Rule>;
using Scripts = std::vector<core::Script>;

// Every column; order = the given one, else the profile's own.
ProfilesCompanion toProfilesCompanion(const core::Profile& profile, std::optional<std::int64_t> order = std::nullopt);
ScriptsCompanion toScriptsCompanion(const core::Script& script);
RulesCompanion toRulesCompanion(const core::Rule& rule);
// id = buildLinkId, order NULL (keys are set afterwards), no rowid.
ProfileRuleLinksCompanion toLinksCompanion(const core::ProfileRuleLink& link);
// Profile id, rule id and scene name, missing parts left out, joined by "_".
QString buildLinkId(const core::ProfileRuleLink& link);

core::Profile profileFromRow(const RawProfile& row);
core::Script scriptFromRow(const RawScript& row);

class ProfilesDao {
public:
    explicit ProfilesDao(AppDatabase& db) : db_(db) {}

    // Order ascending, NULL last, then id ascending.
    QCoro::Task<Profiles> orderedProfiles();
    std::unique_ptr<LiveQuery<Profiles>> watchOrderedProfiles(LiveQuery<Profiles>::Listener listener);
    // One batch: upsert each with order = its position, delete the others.
    QCoro::Task<> replaceAllProfiles(Profiles profiles);
    // Upsert of one profile with its own order.
    QCoro::Task<std::int64_t> putProfile(core::Profile profile);
    QCoro::Task<std::int64_t> deleteProfile(std::int64_t id);

    static Profiles queryOrderedProfiles(Connection& c);

private:
    AppDatabase& db_;
};

class ScriptsDao {
public:
    explicit ScriptsDao(AppDatabase& db) : db_(db) {}

    QCoro::Task<Scripts> allScripts();
    std::unique_ptr<LiveQuery<Scripts>> watchScripts(LiveQuery<Scripts>::Listener listener);
    QCoro::Task<std::int64_t> putScript(core::Script script);
    QCoro::Task<std::int64_t> deleteScript(std::int64_t id);

private:
    AppDatabase& db_;
};

class RulesDao {
public:
    explicit RulesDao(AppDatabase& db) : db_(db) {}

    // The rule row and its global link in one transaction: the row id of the
    // link write, or 0 when the rule row was not written. An existing link
    // keeps its order key; a new one gets a key above every global key.
    QCoro::Task<std::int64_t> putGlobalRule(core::Rule rule);
    // Rows changed.
    QCoro::Task<std::int64_t> setGlobalRuleOrder(std::int64_t ruleId, QString order);
    // Rows deleted from rules; links stay.
    QCoro::Task<std::int64_t> deleteRules(std::vector<std::int64_t> ids);

    // Global rules first, then the profile's added ones; each group by key
    // descending; rules the profile disabled left out.
    QCoro::Task<Rules> profileRules(std::int64_t profileId);
    std::unique_ptr<LiveQuery<Rules>> watchProfileRules(std::int64_t profileId, LiveQuery<Rules>::Listener listener);
    // Rules with a global link, key descending (NULL last), then link id.
    std::unique_ptr<LiveQuery<Rules>> watchGlobalRules(LiveQuery<Rules>::Listener listener);

    static Rules queryProfileRules(Connection& c, std::int64_t profileId);
    static Rules queryGlobalRules(Connection& c);

private:
    AppDatabase& db_;
};

}  // namespace corvanta::storage
