#pragma once
// The schema of the local database, described once: table and column names,
// declared types, nullability, which columns an insert must carry, and the
// constraints. The CREATE statements and the checks before a write are made
// from these tables.

#include <span>
#include <string>
#include <string_view>

namespace corvanta::storage {

struct ColumnInfo {
    std::string_view name;
    std::string_view declaredType;
    bool nullable = false;
    bool required = false;  // an insert without it is refused before any SQL
    std::string_view constraint;
};

struct TableInfo {
    std::string_view name;
    std::span<const ColumnInfo> columns;

    const ColumnInfo* column(std::string_view columnName) const;
    // CREATE TABLE IF NOT EXISTS with every name quoted, columns in order,
    // then PRIMARY KEY ("id").
    std::string createSql() const;
};

struct IndexInfo {
    std::string_view name;
    std::string_view createSql;
};

const TableInfo& profilesTable();
const TableInfo& scriptsTable();
const TableInfo& rulesTable();
const TableInfo& profileRuleLinksTable();
const IndexInfo& idxProfileSceneOrder();

inline constexpr int schemaVersion = 1;

}  // namespace corvanta::storage
