/*
 * Holds the four table definitions and one index as constant data, and builds the CREATE TABLE
 * text from them. The TableInfo objects view the column arrays without owning them, and the
 * accessors return references to those objects, so column() and createSql() work on one shared
 * copy.
 */
#include "storage/db_tables.h"

#include "storage/sqlite.h"

namespace corvanta::storage {

namespace {
// An insert may omit id although it is NOT NULL: a primary key declared INTEGER is SQLite's rowid,
// which SQLite assigns itself.
constexpr ColumnInfo profileColumns[] = {
    {"id", "INTEGER", false, false, {}},
    {"label", "TEXT", false, true, {}},
    {"current_group_name", "TEXT", true, false, {}},
    {"url", "TEXT", false, true, {}},
    {"last_update_date", "INTEGER", true, false, {}},
    {"overwrite_type", "TEXT", false, false, {}},
    {"script_id", "INTEGER", true, false, {}},
    {"auto_update_duration_millis", "INTEGER", false, true, {}},
    {"subscription_info", "TEXT", true, false, {}},
    {"auto_update", "INTEGER", false, true, "CHECK (\"auto_update\" IN (0, 1))"},
    {"selected_map", "TEXT", false, false, {}},
    {"unfold_set", "TEXT", false, false, {}},
    {"order", "INTEGER", true, false, {}},
};
constexpr ColumnInfo scriptColumns[] = {
    {"id", "INTEGER", false, false, {}},
    {"label", "TEXT", false, true, {}},
    {"last_update_time", "INTEGER", false, true, {}},
};
constexpr ColumnInfo ruleColumns[] = {
    {"id", "INTEGER", false, false, {}},
    {"value", "TEXT", false, true, {}},
};
// The cascades need SQLite's foreign_keys setting on for the connection; then deleting a profile
// or a rule also removes its links.
constexpr ColumnInfo linkColumns[] = {
    {"id", "TEXT", false, true, {}},
    {"profile_id", "INTEGER", true, false, "REFERENCES profiles (id) ON DELETE CASCADE"},
    {"rule_id", "INTEGER", false, true, "REFERENCES rules (id) ON DELETE CASCADE"},
    {"scene", "TEXT", true, false, {}},
    {"order", "TEXT", true, false, {}},
};

const TableInfo profiles{"profiles", profileColumns};
const TableInfo scripts{"scripts", scriptColumns};
const TableInfo rules{"rules", ruleColumns};
const TableInfo links{"profile_rule_mapping", linkColumns};
const IndexInfo index{"idx_profile_scene_order",
                      "CREATE INDEX idx_profile_scene_order ON profile_rule_mapping (profile_id, scene, \"order\")"};
}  // namespace

const ColumnInfo* TableInfo::column(std::string_view columnName) const
{
    for (const ColumnInfo& c : columns) {
        if (c.name == columnName)
            return &c;
    }
    // Also the answer for rowid, which is a ProfileRuleLinksCompanion field but no declared
    // column.
    return nullptr;
}

std::string TableInfo::createSql() const
{
    std::string sql = "CREATE TABLE IF NOT EXISTS " + quoteIdentifier(name) + " (";
    for (const ColumnInfo& c : columns) {
        sql += quoteIdentifier(c.name);
        sql += ' ';
        sql += c.declaredType;
        sql += c.nullable ? " NULL" : " NOT NULL";
        if (!c.constraint.empty()) {
            sql += ' ';
            sql += c.constraint;
        }
        // Written after the last column too, since the key clause follows: rules ends in "value"
        // TEXT NOT NULL, PRIMARY KEY ("id"));
        sql += ", ";
    }
    sql += "PRIMARY KEY (\"id\"));";
    return sql;
}

const TableInfo& profilesTable() { return profiles; }
const TableInfo& scriptsTable() { return scripts; }
const TableInfo& rulesTable() { return rules; }
const TableInfo& profileRuleLinksTable() { return links; }
const IndexInfo& idxProfileSceneOrder() { return index; }

}  // namespace corvanta::storage
