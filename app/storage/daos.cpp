/*
 * Turns profiles, scripts, rules and rule links into table rows and back, and runs the SQL that
 * reads and changes them. A one-off fetch and a live query over the same data share one query
 * function, handed to the database's read or watch. Writes pass a lambda or a converted row to the
 * database, and lambda writes also name the tables whose watchers must run again. A rule row says
 * nothing about where it applies: a row in the link table ties it to all profiles (no profile id)
 * or to one profile with a scene. The text keys on those links set the rule order, larger keys
 * first.
 */
#include "storage/daos.h"

#include "base/enum_traits.h"
#include "storage/order_key.h"

namespace corvanta::storage {

// An explicit order lets replaceAllProfiles number a list by position, while putProfile passes
// none and keeps what the profile carries. With neither, NULL is written and the profile sorts
// after those that have a number.
ProfilesCompanion toProfilesCompanion(const core::Profile& p, std::optional<std::int64_t> order)
{
    ProfilesCompanion c;
    c.id = p.id;
    c.label = p.label;
    c.currentGroupName = p.currentGroupName;
    c.url = p.url;
    c.lastUpdateDate = p.lastUpdateDate;
    c.overwriteType = p.overwriteType;
    c.scriptId = p.scriptId;
    // Dividing the count by 1000 gives the milliseconds that profileFromRow reads back. Integer
    // division drops the remainder, so a count of 1999 is stored as 1.
    c.autoUpdateDurationMillis = static_cast<std::int64_t>(p.autoUpdateDuration.count() / 1000);
    c.subscriptionInfo = p.subscriptionInfo;
    c.autoUpdate = p.autoUpdate;
    c.selectedMap = p.selectedMap;
    c.unfoldSet = p.unfoldSet;
    if (order)
        c.order = std::optional<std::int64_t>(*order);
    else
        c.order = p.order ? std::optional<std::int64_t>(*p.order) : std::nullopt;
    return c;
}

ScriptsCompanion toScriptsCompanion(const core::Script& s)
{
    return ScriptsCompanion{s.id, s.label, s.lastUpdateTime};
}

RulesCompanion toRulesCompanion(const core::Rule& r)
{
    return RulesCompanion{r.id, r.value};
}

// Profile 3 and rule 7 give "3_7_" followed by the scene name, while a link with neither profile
// nor scene gives just "7". putGlobalRule builds that short form by itself, so a change of format
// here must be made there too, or a global link would no longer be found under its id.
QString buildLinkId(const core::ProfileRuleLink& link)
{
    QStringList parts;
    if (link.profileId)
        parts << QString::number(*link.profileId);
    parts << QString::number(link.ruleId);
    if (link.scene)
        parts << base::enumNameText(*link.scene);
    return parts.join(QLatin1Char('_'));
}

ProfileRuleLinksCompanion toLinksCompanion(const core::ProfileRuleLink& link)
{
    ProfileRuleLinksCompanion c;
    c.id = buildLinkId(link);
    c.profileId = link.profileId;
    c.ruleId = link.ruleId;
    c.scene = link.scene;
    // Assigning an empty optional sets the column to NULL. That differs from leaving the field
    // untouched, which putGlobalRule relies on to keep an existing key.
    c.order = std::optional<QString>();
    return c;
}

core::Profile profileFromRow(const RawProfile& row)
{
    core::Profile p;
    p.id = row.id;
    p.label = row.label;
    p.currentGroupName = row.currentGroupName;
    p.url = row.url;
    p.lastUpdateDate = row.lastUpdateDate;
    p.autoUpdateDuration = std::chrono::milliseconds(row.autoUpdateDurationMillis);
    p.subscriptionInfo = row.subscriptionInfo;
    p.autoUpdate = row.autoUpdate;
    p.selectedMap = row.selectedMap;
    p.unfoldSet = {row.unfoldSet.begin(), row.unfoldSet.end()};
    p.overwriteType = row.overwriteType;
    p.scriptId = row.scriptId;
    // Left unset for NULL, so that converting the profile back writes NULL again rather than
    // position 0.
    if (row.order)
        p.order = static_cast<int>(*row.order);
    return p;
}

core::Script scriptFromRow(const RawScript& row)
{
    return core::Script{row.id, row.label, row.lastUpdateTime};
}

namespace {
const Tables profileDeletes = Tables::profiles | Tables::profileRuleLinks;  // links count as changed too
const Tables ruleDeletes = Tables::rules | Tables::profileRuleLinks;

std::vector<SqlValue> integerIds(const std::vector<std::int64_t>& ids)
{
    return {ids.begin(), ids.end()};
}

// The ids travel as one JSON array in a single parameter, for example [4,9], and json_each unpacks
// them inside SQLite. The SQL text is therefore the same for one id or hundreds, and no limit on
// bound parameters applies. Ids without a row are ignored, and an empty list deletes nothing.
std::int64_t deleteByIds(Connection& c, const TableInfo& table, const std::vector<SqlValue>& ids)
{
    SqliteStatement& stmt = c.statements.get("DELETE FROM " + quoteIdentifier(table.name)
                                             + " WHERE \"id\" IN (SELECT value FROM json_each(?))");
    stmt.bind(1, SqlValue(idListJson(ids)));
    stmt.run();
    stmt.reset();
    // Counts the rows of the last statement in this table alone; rows removed by a foreign key
    // action are not included.
    return c.db.changes();
}

// Shared by both rule queries, which must select id, value and the link's order in exactly that
// sequence: readRawRule takes the first two columns and the key is read from index 2.
Rules readRules(SqliteStatement& stmt)
{
    Rules out;
    while (stmt.step()) {
        const RawRule row = readRawRule(stmt);
        std::optional<QString> order;
        // A NULL key has to stay distinct from an empty text, because reorderGlobalRules treats a
        // missing key as an open bound.
        if (!stmt.isNull(2))
            order = stmt.text(2);
        out.push_back(core::newRule(row, std::move(order)));
    }
    stmt.reset();
    return out;
}
}  // namespace

// The column list must match the sequence in which readRawProfile consumes it, since values are
// taken by position. "order" IS NULL yields 0 for numbered rows and 1 for the others, so orders
// NULL, 2, 0 come out as 0, 2, NULL. The id breaks ties and keeps the result stable.
Profiles ProfilesDao::queryOrderedProfiles(Connection& c)
{
    SqliteStatement& stmt = c.statements.get(
        "SELECT \"id\", \"label\", \"current_group_name\", \"url\", \"last_update_date\", \"overwrite_type\", "
        "\"script_id\", \"auto_update_duration_millis\", \"subscription_info\", \"auto_update\", \"selected_map\", "
        "\"unfold_set\", \"order\" FROM \"profiles\" ORDER BY \"order\" IS NULL, \"order\" ASC, \"id\" ASC");
    Profiles out;
    try {
        while (stmt.step())
            out.push_back(profileFromRow(readRawProfile(stmt)));
    } catch (...) {
        // A row that cannot be decoded throws in the middle of the result. Without the reset the
        // statement would stay active and hold its read transaction open.
        stmt.reset();
        throw;
    }
    stmt.reset();
    return out;
}

QCoro::Task<Profiles> ProfilesDao::orderedProfiles()
{
    return db_.read([](Connection& c) { return queryOrderedProfiles(c); });
}

std::unique_ptr<LiveQuery<Profiles>> ProfilesDao::watchOrderedProfiles(LiveQuery<Profiles>::Listener listener)
{
    return db_.watch<Profiles>(Tables::profiles, &queryOrderedProfiles, std::move(listener));
}

QCoro::Task<> ProfilesDao::replaceAllProfiles(Profiles profiles)
{
    std::vector<ColumnMap> rows;
    std::vector<SqlValue> ids;
    rows.reserve(profiles.size());
    // The loop index becomes the stored order, so the caller's sequence is what orderedProfiles
    // returns later. Rows are converted and checked here, before the write is started, which keeps
    // that work out of the database job.
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        rows.push_back(columnMap(toProfilesCompanion(profiles[i], static_cast<std::int64_t>(i))));
        checkWrite(profilesTable(), rows.back(), true);
        ids.emplace_back(profiles[i].id);
    }
    // Rows and ids are moved into the lambda because it must own what it uses when it runs. The
    // ids tell the sync which profiles to keep.
    auto job = db_.write(profileDeletes, [rows = std::move(rows), ids = std::move(ids)](Connection& c) {
        syncRowsNow(c, profilesTable(), rows, ids);
    });
    co_await std::move(job);
}

QCoro::Task<std::int64_t> ProfilesDao::putProfile(core::Profile profile)
{
    return db_.upsertRow(toProfilesCompanion(profile));
}

// Names the link table as changed too, so watchers of a profile's rules run again. The result is
// the number of profiles deleted, 0 for an unknown id.
QCoro::Task<std::int64_t> ProfilesDao::deleteProfile(std::int64_t id)
{
    return db_.write(profileDeletes, [id](Connection& c) { return deleteByIds(c, profilesTable(), {SqlValue(id)}); });
}

namespace {
// There is no ORDER BY, so callers must not rely on the sequence of the scripts.
Scripts queryScripts(Connection& c)
{
    SqliteStatement& stmt = c.statements.get("SELECT \"id\", \"label\", \"last_update_time\" FROM \"scripts\"");
    Scripts out;
    try {
        while (stmt.step())
            out.push_back(scriptFromRow(readRawScript(stmt)));
    } catch (...) {
        stmt.reset();
        throw;
    }
    stmt.reset();
    return out;
}
}  // namespace

QCoro::Task<Scripts> ScriptsDao::allScripts()
{
    return db_.read([](Connection& c) { return queryScripts(c); });
}

std::unique_ptr<LiveQuery<Scripts>> ScriptsDao::watchScripts(LiveQuery<Scripts>::Listener listener)
{
    return db_.watch<Scripts>(Tables::scripts, &queryScripts, std::move(listener));
}

QCoro::Task<std::int64_t> ScriptsDao::putScript(core::Script script)
{
    return db_.upsertRow(toScriptsCompanion(script));
}

QCoro::Task<std::int64_t> ScriptsDao::deleteScript(std::int64_t id)
{
    return db_.write(Tables::scripts, [id](Connection& c) { return deleteByIds(c, scriptsTable(), {SqlValue(id)}); });
}

// The rule is converted and checked first; the lambda then writes the rule and its link on the
// same connection. Looking up the link and finding the largest key inside the write means that
// both see the state the link is written against.
QCoro::Task<std::int64_t> RulesDao::putGlobalRule(core::Rule rule)
{
    const ColumnMap ruleRow = columnMap(toRulesCompanion(rule));
    checkWrite(rulesTable(), ruleRow, true);
    const std::int64_t ruleId = rule.id;
    auto job = db_.write(Tables::rules | Tables::profileRuleLinks, [ruleRow, ruleId](Connection& c) {
        // With no rule row written there is nothing to link to, so the link step is skipped.
        if (upsertRowNow(c, rulesTable(), ruleRow) == 0)
            return std::int64_t{0};
        // The same text buildLinkId gives for a link without profile and scene: rule 7 has the
        // global link "7".
        const QString linkId = QString::number(ruleId);
        SqliteStatement& existing = c.statements.get("SELECT 1 FROM \"profile_rule_mapping\" WHERE \"id\" = ?");
        existing.bind(1, SqlValue(linkId));
        const bool exists = existing.step();
        existing.reset();
        ProfileRuleLinksCompanion link;
        link.id = linkId;
        // Profile and scene are set to NULL explicitly, since that pair is what setGlobalRuleOrder
        // looks for when it moves the rule.
        link.profileId = std::optional<std::int64_t>();
        link.ruleId = ruleId;
        link.scene = std::optional<core::RuleScene>();
        // For an existing link the order field is never assigned, so saving an edited rule does
        // not move it in the list.
        if (!exists) {
            // Above every global key: the list shows a new rule first.
            SqliteStatement& top = c.statements.get(
                "SELECT MAX(\"order\") FROM \"profile_rule_mapping\" WHERE \"profile_id\" IS NULL");
            std::optional<std::string> largest;
            // An aggregate without GROUP BY returns one row even for an empty table, with NULL
            // when no global link has a key. Then largest stays unset and the new key is generated
            // with both ends open.
            if (top.step() && !top.isNull(0))
                largest = top.text(0).toStdString();
            top.reset();
            link.order = std::optional<QString>(QString::fromStdString(generateOrderKeyBetween(largest, std::nullopt)));
        }
        return upsertRowNow(c, profileRuleLinksTable(), columnMap(link));
    });
    const std::int64_t rowid = co_await std::move(job);
    co_return rowid;
}

// Touches the global link alone; links of the same rule to single profiles keep their keys.
// Returns 0 when the rule has no global link.
QCoro::Task<std::int64_t> RulesDao::setGlobalRuleOrder(std::int64_t ruleId, QString order)
{
    return db_.write(Tables::profileRuleLinks, [ruleId, order](Connection& c) {
        SqliteStatement& stmt = c.statements.get(
            "UPDATE \"profile_rule_mapping\" SET \"order\" = ? "
            "WHERE \"profile_id\" IS NULL AND \"rule_id\" = ? AND \"scene\" IS NULL");
        stmt.bind(1, SqlValue(order));
        stmt.bind(2, SqlValue(ruleId));
        stmt.run();
        stmt.reset();
        return c.db.changes();
    });
}

QCoro::Task<std::int64_t> RulesDao::deleteRules(std::vector<std::int64_t> ids)
{
    return db_.write(ruleDeletes, [ids = integerIds(ids)](Connection& c) { return deleteByIds(c, rulesTable(), ids); });
}

// A global link counts for all profiles, while a profile's own link counts only with the scene
// "added". The NOT IN part then removes each rule this profile has disabled, whichever link
// brought it in. With global rules 1 and 2, and profile 5 adding 3 and disabling 2, the result is
// 1, 3. The CASE gives global links 1 and the rest 0, so descending order puts global rules first.
Rules RulesDao::queryProfileRules(Connection& c, std::int64_t profileId)
{
    SqliteStatement& stmt = c.statements.get(
        "SELECT \"rules\".\"id\", \"rules\".\"value\", \"profile_rule_mapping\".\"order\" FROM \"rules\" "
        "INNER JOIN \"profile_rule_mapping\" ON \"profile_rule_mapping\".\"rule_id\" = \"rules\".\"id\" "
        "WHERE (\"profile_rule_mapping\".\"profile_id\" IS NULL "
        "OR (\"profile_rule_mapping\".\"profile_id\" = ?1 AND \"profile_rule_mapping\".\"scene\" = ?2)) "
        "AND \"profile_rule_mapping\".\"rule_id\" NOT IN (SELECT \"rule_id\" FROM \"profile_rule_mapping\" "
        "WHERE \"profile_id\" = ?1 AND \"scene\" = ?3) "
        "ORDER BY CASE WHEN \"profile_rule_mapping\".\"profile_id\" IS NULL THEN 1 ELSE 0 END DESC, "
        "\"profile_rule_mapping\".\"order\" DESC");
    // The numbered parameters let ?1 appear twice in the SQL while being bound once.
    stmt.bind(1, SqlValue(profileId));
    stmt.bind(2, encodeColumn(core::RuleScene::added));
    stmt.bind(3, encodeColumn(core::RuleScene::disabled));
    return readRules(stmt);
}

// Descending order makes the largest key the top of the list, which is where putGlobalRule places
// a new rule. The link id settles equal or missing keys; it is text, so "9" comes before "10"
// here.
Rules RulesDao::queryGlobalRules(Connection& c)
{
    SqliteStatement& stmt = c.statements.get(
        "SELECT \"rules\".\"id\", \"rules\".\"value\", \"profile_rule_mapping\".\"order\" FROM \"rules\" "
        "INNER JOIN \"profile_rule_mapping\" ON \"profile_rule_mapping\".\"rule_id\" = \"rules\".\"id\" "
        "WHERE \"profile_rule_mapping\".\"profile_id\" IS NULL "
        "ORDER BY \"profile_rule_mapping\".\"order\" DESC, \"profile_rule_mapping\".\"id\" DESC");
    return readRules(stmt);
}

QCoro::Task<Rules> RulesDao::profileRules(std::int64_t profileId)
{
    return db_.read([profileId](Connection& c) { return queryProfileRules(c, profileId); });
}

// Watches both tables, because a changed link can alter the result while the rule rows stay as
// they are.
std::unique_ptr<LiveQuery<Rules>> RulesDao::watchProfileRules(std::int64_t profileId,
                                                              LiveQuery<Rules>::Listener listener)
{
    return db_.watch<Rules>(Tables::rules | Tables::profileRuleLinks,
                            [profileId](Connection& c) { return queryProfileRules(c, profileId); },
                            std::move(listener));
}

std::unique_ptr<LiveQuery<Rules>> RulesDao::watchGlobalRules(LiveQuery<Rules>::Listener listener)
{
    return db_.watch<Rules>(Tables::rules | Tables::profileRuleLinks, &queryGlobalRules, std::move(listener));
}

// Converts and checks all rows first, then applies them in one write job. Profiles are only
// upserted, so stored profiles outside the given list survive; scripts, rules and links are synced
// against their id lists, as replaceAllProfiles does for profiles.
QCoro::Task<> AppDatabase::restoreMigrationData(Profiles profiles, Scripts scripts, Rules rules,
                                                std::vector<core::ProfileRuleLink> links)
{
    // Without this exit, a call with nothing to restore would sync three tables against empty
    // lists. The exit needs all four lists to be empty: one profile with no scripts still reaches
    // the script sync.
    if (profiles.empty() && scripts.empty() && rules.empty() && links.empty())
        co_return;
    struct Batch {
        std::vector<ColumnMap> profiles, scripts, rules, links;
        std::vector<SqlValue> scriptIds, ruleIds, linkIds;
    };
    Batch b;
    for (const auto& p : profiles) {
        // No position is passed, so each profile keeps its own order, or NULL.
        b.profiles.push_back(columnMap(toProfilesCompanion(p)));
        checkWrite(profilesTable(), b.profiles.back(), true);
    }
    for (const auto& s : scripts) {
        b.scripts.push_back(columnMap(toScriptsCompanion(s)));
        checkWrite(scriptsTable(), b.scripts.back(), true);
        b.scriptIds.emplace_back(s.id);
    }
    for (const auto& r : rules) {
        b.rules.push_back(columnMap(toRulesCompanion(r)));
        checkWrite(rulesTable(), b.rules.back(), true);
        b.ruleIds.emplace_back(r.id);
    }
    for (const auto& l : links) {
        b.links.push_back(columnMap(toLinksCompanion(l)));
        checkWrite(profileRuleLinksTable(), b.links.back(), true);
        b.linkIds.emplace_back(buildLinkId(l));
    }
    auto job = write(Tables::all, [b = std::move(b)](Connection& c) {
        for (const ColumnMap& row : b.profiles)
            upsertRowNow(c, profilesTable(), row);
        syncRowsNow(c, scriptsTable(), b.scripts, b.scriptIds);
        syncRowsNow(c, rulesTable(), b.rules, b.ruleIds);
        // Links come last, once the rules they refer to are in place.
        syncRowsNow(c, profileRuleLinksTable(), b.links, b.linkIds);
    });
    co_await std::move(job);
}

}  // namespace corvanta::storage
