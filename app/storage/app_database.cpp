/*
 * Opens the SQLite file, creates its schema and writes rows, with the connection kept on one
 * worker thread. A read or write resolves the path on the caller's thread, then queues a job that
 * opens the connection if needed and works through the statement cache. A write also discards
 * running answers of the affected live queries beforehand and refreshes those queries after its
 * commit. The live query list belongs to the calling side, while the connection, the cache and the
 * open error belong to the worker. The row helpers at the end run inside such jobs and leave the
 * transaction to them.
 */
#include "storage/app_database.h"

#include <QDir>
#include <QFile>

#include "base/log.h"
#include "platform/app_paths.h"
#include "storage/daos.h"

namespace corvanta::storage {

QString databasePath()
{
    return QDir(platform::appHomeDirectory()).filePath(QStringLiteral("database.sqlite"));
}

QCoro::Task<QString> getDatabasePath()
{
    co_return databasePath();
}

// Searches linearly by exact SQL text. Statements sit behind unique_ptr, so a returned reference
// stays valid when the vector grows. Asking for the same text again returns the same object and
// resets it, so a caller must be done stepping it by then.
SqliteStatement& StatementCache::get(const std::string& sql)
{
    for (auto& [text, stmt] : statements_) {
        if (text == sql) {
            stmt->reset();
            return *stmt;
        }
    }
    statements_.emplace_back(sql, std::make_unique<SqliteStatement>(db_, sql));
    return *statements_.back().second;
}

AppDatabase::AppDatabase(std::optional<QString> path) : path_(std::move(path)) {}

AppDatabase::~AppDatabase()
{
    *alive_ = false;
    // A live query may outlive the database (its owner goes later): the
    // resume of its last run must not start another one here.
    for (const auto& weak : liveQueries_) {
        if (auto live = weak.lock())
            live->stop();
    }
    // The worker is joined by its own destructor, which runs first (declared
    // last); the connection then closes on this thread, with no job left.
}

// The DAOs are created on first request and owned by the database, so references to them end with
// it.
ProfilesDao& AppDatabase::profilesDao()
{
    if (!profilesDao_)
        profilesDao_ = std::make_unique<ProfilesDao>(*this);
    return *profilesDao_;
}

ScriptsDao& AppDatabase::scriptsDao()
{
    if (!scriptsDao_)
        scriptsDao_ = std::make_unique<ScriptsDao>(*this);
    return *scriptsDao_;
}

RulesDao& AppDatabase::rulesDao()
{
    if (!rulesDao_)
        rulesDao_ = std::make_unique<RulesDao>(*this);
    return *rulesDao_;
}

// Called by read and write before their job is queued, so the worker can read the path without a
// lock. On failure the empty path marks it as resolved: there is no second attempt, and open()
// reports pathError_ from then on, even after close().
void AppDatabase::resolvePath()
{
    if (path_)
        return;
    try {
        path_ = databasePath();
    } catch (const std::exception& e) {
        // Reported by the statement, like any other failure to open.
        path_ = QString();
        pathError_ = std::string("cannot open database: ") + e.what();
    }
}

Connection AppDatabase::open()
{
    if (!openError_.empty())
        throw DatabaseError(openError_);
    if (!pathError_.empty())
        throw DatabaseError(pathError_);
    if (!connection_) {
        try {
            // Checked before connecting, because opening creates the file. Only a file that is new
            // here gets its permissions narrowed to the owner; an existing one keeps what it has.
            const bool existed = QFile::exists(*path_);
            auto db = std::make_unique<SqliteConnection>(*path_);
            if (!existed)
                QFile::setPermissions(*path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            createOrCheckSchema(*db);
            statements_ = std::make_unique<StatementCache>(*db);
            // Set last, so a failed schema check leaves no half-ready connection behind. Moving
            // the pointer does not move the connection, so the cache's reference to it holds.
            connection_ = std::move(db);
        } catch (const DatabaseError& e) {
            // Every later statement fails the same way until close().
            openError_ = e.what();
            throw;
        }
    }
    return Connection{*connection_, *statements_};
}

void AppDatabase::createOrCheckSchema(SqliteConnection& db)
{
    std::int64_t version = 0;
    {
        // The inner block finalizes this statement before the schema transaction begins.
        SqliteStatement read(db, "PRAGMA user_version");
        if (read.step())
            version = read.integer(0);
    }
    // A new file reads as 0 and gets the schema below. A version equal to schemaVersion needs
    // nothing, and a different non-zero one is refused, which open() then remembers as its error.
    if (version == schemaVersion)
        return;
    if (version != 0)
        throw DatabaseError("the database schema version " + std::to_string(version)
                            + " was raised without a strategy for upgrading to " + std::to_string(schemaVersion));
    // All or nothing: a crash here leaves a file that is still version 0.
    SqliteTransaction tx(db);
    for (const TableInfo* table : {&profilesTable(), &scriptsTable(), &rulesTable(), &profileRuleLinksTable()})
        db.exec(table->createSql());
    db.exec(storage::idxProfileSceneOrder().createSql);
    // SQLite keeps user_version in the database file and rolls it back with the transaction, so
    // the version and the tables appear together.
    db.exec("PRAGMA user_version = " + std::to_string(schemaVersion));
    tx.commit();
}

QCoro::Task<> AppDatabase::close()
{
    // Queued like other jobs, since these members may be touched only on the database thread.
    co_await worker_.run([this] {
        // The statements go before the connection they were prepared on. Clearing the error
        // afterwards lets the next job try to open again.
        statements_.reset();
        connection_.reset();
        openError_.clear();
    });
}

void AppDatabase::notifyChanged(Tables changed)
{
    // The affected queries are collected first and refreshed afterwards, so a refresh that leads
    // to a new watch() cannot disturb the loop over liveQueries_. The shared pointers keep them
    // alive meanwhile.
    std::vector<std::shared_ptr<detail::LiveQueryBase>> due;
    std::erase_if(liveQueries_, [](const auto& weak) { return weak.expired(); });
    for (const auto& weak : liveQueries_) {
        if (auto live = weak.lock(); live && intersects(live->tables, changed))
            due.push_back(std::move(live));
    }
    for (const auto& live : due)
        live->refresh();
}

void AppDatabase::supersedeRuns(Tables changed)
{
    for (const auto& weak : liveQueries_) {
        if (auto live = weak.lock(); live && intersects(live->tables, changed))
            live->supersede();
    }
}

namespace {
// The row is taken by value so that it lives in the coroutine frame. The table is passed on by
// reference and must outlive the job.
template <typename C>
QCoro::Task<std::int64_t> upsertCompanion(AppDatabase& db, const TableInfo& table, Tables changed, C row)
{
    ColumnMap columns = columnMap(row);
    // Refused before write() is called, so a bad row supersedes no live query and queues no job.
    checkWrite(table, columns, true);
    auto job = db.write(changed, [&table, columns](Connection& c) { return upsertRowNow(c, table, columns); });
    const std::int64_t rowid = co_await std::move(job);
    co_return rowid;
}
}  // namespace

QCoro::Task<std::int64_t> AppDatabase::upsertRow(ProfilesCompanion row)
{
    return upsertCompanion(*this, profilesTable(), Tables::profiles, std::move(row));
}

QCoro::Task<std::int64_t> AppDatabase::upsertRow(ScriptsCompanion row)
{
    return upsertCompanion(*this, scriptsTable(), Tables::scripts, std::move(row));
}

QCoro::Task<std::int64_t> AppDatabase::upsertRow(RulesCompanion row)
{
    return upsertCompanion(*this, rulesTable(), Tables::rules, std::move(row));
}

QCoro::Task<std::int64_t> AppDatabase::upsertRow(ProfileRuleLinksCompanion row)
{
    return upsertCompanion(*this, profileRuleLinksTable(), Tables::profileRuleLinks, std::move(row));
}

AppDatabase& database()
{
    static AppDatabase instance;
    return instance;
}

// With insert false, as for a partial update, missing required columns are accepted, but unknown
// names and NULLs in NOT NULL columns are still refused.
void checkWrite(const TableInfo& table, const ColumnMap& columns, bool insert)
{
    const auto has = [&](std::string_view name) {
        return std::any_of(columns.begin(), columns.end(), [&](const auto& entry) { return entry.first == name; });
    };
    for (const auto& [name, value] : columns) {
        const ColumnInfo* column = table.column(name);
        // rowid is let through although the table info does not list it as a column.
        if (!column && name != "rowid")
            throw DatabaseError(std::string(table.name) + " has no column " + std::string(name));
        if (column && value.isNull() && !column->nullable)
            throw DatabaseError(std::string(table.name) + "." + std::string(name) + " must not be NULL");
    }
    if (!insert)
        return;
    for (const ColumnInfo& column : table.columns) {
        if (column.required && !has(column.name))
            throw DatabaseError(std::string(table.name) + "." + std::string(column.name) + " is required");
    }
}

namespace {
// Names, placeholders and updates follow the order of columns, which runUpsert relies on when
// binding. For id and label it gives INSERT (id, label) VALUES (?, ?), on conflict UPDATE SET
// label = excluded.label. The id is left out of the update, so a map holding just the id ends in
// DO NOTHING.
std::string upsertSql(const TableInfo& table, const ColumnMap& columns, bool returning = true)
{
    std::string names;
    std::string params;
    std::string updates;
    for (const auto& [name, value] : columns) {
        if (!names.empty()) {
            names += ", ";
            params += ", ";
        }
        names += quoteIdentifier(name);
        params += '?';
        if (name == "id")
            continue;
        if (!updates.empty())
            updates += ", ";
        updates += quoteIdentifier(name) + " = excluded." + quoteIdentifier(name);
    }
    return "INSERT INTO " + quoteIdentifier(table.name) + " (" + names + ") VALUES (" + params
           + ") ON CONFLICT(\"id\") DO " + (updates.empty() ? "NOTHING" : "UPDATE SET " + updates)
           + (returning ? " RETURNING rowid" : "");
}

std::int64_t runUpsert(SqliteStatement& stmt, const ColumnMap& columns)
{
    // SQLite numbers parameters from 1, so columns[0] goes to parameter 1.
    for (std::size_t i = 0; i < columns.size(); ++i)
        stmt.bind(static_cast<int>(i + 1), columns[i].second);
    // Stays 0 when no row comes back: the SQL has no RETURNING, or DO NOTHING met an existing id.
    std::int64_t rowid = 0;
    if (stmt.step())
        rowid = stmt.integer(0);
    stmt.reset();  // finishes the statement so the transaction can commit
    return rowid;
}

// Order counts as well as names, because values are bound by position. Lists of different length
// are not equal.
bool sameColumns(const ColumnMap& a, const ColumnMap& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& x, const auto& y) { return x.first == y.first; });
}
}  // namespace

// Neither checks the columns nor opens a transaction; upsertCompanion does the first and write()
// the second.
std::int64_t upsertRowNow(Connection& c, const TableInfo& table, const ColumnMap& columns)
{
    return runUpsert(c.statements.get(upsertSql(table, columns)), columns);
}

// Integer ids stay JSON numbers and the others become strings, so 7 and "a" give an array of a
// number and a string. No ids give an empty array.
QString idListJson(const std::vector<SqlValue>& ids)
{
    base::Json list = base::Json::array();
    for (const SqlValue& id : ids) {
        if (id.isInteger())
            list.push_back(id.integer());
        else
            list.push_back(id.utf8());
    }
    return base::dumpJsonText(list);
}

void syncRowsNow(Connection& c, const TableInfo& table, const std::vector<ColumnMap>& rows,
                 const std::vector<SqlValue>& ids)
{
    // Rows of one list share their columns: one statement, bound per row.
    SqliteStatement* upsert = nullptr;
    const ColumnMap* shape = nullptr;
    for (const ColumnMap& row : rows) {
        // Builds new SQL only when the columns differ from the previous row's. shape points into
        // rows, which must not change during the loop.
        if (!shape || !sameColumns(*shape, row)) {
            // The row ids are not used here, so RETURNING is left out.
            upsert = &c.statements.get(upsertSql(table, row, false));
            shape = &row;
        }
        runUpsert(*upsert, row);
    }
    // The ids travel as one parameter, so the SQL text stays the same for a list of any length and
    // the cached statement is reused. An empty list matches nothing in NOT IN and therefore
    // deletes the whole table. A row upserted above is deleted too if its id is absent from ids.
    SqliteStatement& remove = c.statements.get("DELETE FROM " + quoteIdentifier(table.name)
                                               + " WHERE \"id\" NOT IN (SELECT value FROM json_each(?))");
    remove.bind(1, SqlValue(idListJson(ids)));
    remove.run();
    remove.reset();
}

}  // namespace corvanta::storage
