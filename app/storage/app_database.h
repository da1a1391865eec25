#pragma once
// The local SQLite database of profiles, scripts, rules and their links. One
// connection, opened on the first statement, lives on one background thread;
// callers on the event loop only await results. Writes tell the live queries
// which tables they changed, and those queries run again.
//
//   AppDatabase& db = database();
//   std::vector<core::Profile> list = co_await db.profilesDao().orderedProfiles();
//   auto live = db.rulesDao().watchProfileRules(profileId, [](const QueryResult<Rules>& r) { ... });

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "base/serial_worker.h"
#include "core/profile.h"
#include "core/rule.h"
#include "core/script.h"
#include "storage/db_rows.h"
#include "storage/db_tables.h"
#include "storage/live_query.h"
#include "storage/sqlite.h"

namespace corvanta::storage {

class ProfilesDao;
class ScriptsDao;
class RulesDao;

// "database.sqlite" in the application home directory.
QString databasePath();
QCoro::Task<QString> getDatabasePath();

// Prepared statements of one connection, reused by their SQL text.
class StatementCache {
public:
    explicit StatementCache(SqliteConnection& db) : db_(db) {}
    // The statement, reset and with no bindings.
    SqliteStatement& get(const std::string& sql);

private:
    SqliteConnection& db_;
    std::vector<std::pair<std::string, std::unique_ptr<SqliteStatement>>> statements_;
};

// What a job on the worker thread works with.
struct Connection {
    SqliteConnection& db;
    StatementCache& statements;
    operator SqliteConnection&() const { return db; }  // NOLINT
};

class AppDatabase {
public:
    // path: the database file; none resolves databasePath() on first use.
    explicit AppDatabase(std::optional<QString> path = std::nullopt);
    ~AppDatabase();
    AppDatabase(const AppDatabase&) = delete;
    AppDatabase& operator=(const AppDatabase&) = delete;

    const TableInfo& profiles() const { return profilesTable(); }
    const TableInfo& scripts() const { return scriptsTable(); }
    const TableInfo& rules() const { return rulesTable(); }
    const TableInfo& profileRuleLinks() const { return profileRuleLinksTable(); }
    const IndexInfo& idxProfileSceneOrder() const { return storage::idxProfileSceneOrder(); }
    static constexpr int schemaVersion = storage::schemaVersion;

    ProfilesDao& profilesDao();
    ScriptsDao& scriptsDao();
    RulesDao& rulesDao();

    // Runs fn(Connection&) on the database thread after opening.
    template <typename F>
    auto read(F fn) -> QCoro::Task<std::invoke_result_t<F, Connection&>>;
    // The same inside one transaction; after the commit the live queries over
    // `changed` run again. A failure rolls back and notifies nobody.
    template <typename F>
    auto write(Tables changed, F fn) -> QCoro::Task<std::invoke_result_t<F, Connection&>>;

    // A live query over `tables`; runs at once and after every change.
    template <typename T>
    std::unique_ptr<LiveQuery<T>> watch(Tables tables, typename LiveQuery<T>::Query query,
                                        typename LiveQuery<T>::Listener listener);

    // Insert-or-update of the present columns; the row id of the row written,
    // 0 when none was. A missing required column or a NULL for a NOT NULL
    // column is refused before any SQL.
    QCoro::Task<std::int64_t> upsertRow(ProfilesCompanion row);
    QCoro::Task<std::int64_t> upsertRow(ScriptsCompanion row);
    QCoro::Task<std::int64_t> upsertRow(RulesCompanion row);
    QCoro::Task<std::int64_t> upsertRow(ProfileRuleLinksCompanion row);

    // The rows of converted old data in one batch: profiles upserted (never
    // deleted); scripts, rules and links replaced by the lists. Four empty
    // lists run no statement at all.
    QCoro::Task<> restoreMigrationData(std::vector<core::Profile> profiles, std::vector<core::Script> scripts,
                                       std::vector<core::Rule> rules, std::vector<core::ProfileRuleLink> links);

    // Closes the connection (the clear-all-data action deletes the file
    // afterwards); the next statement opens it again.
    QCoro::Task<> close();

    // Runs the live queries over `changed` again.
    void notifyChanged(Tables changed);
    // Drops the answers of live queries over `changed` still in flight.
    void supersedeRuns(Tables changed);

private:
    Connection open();  // database thread only
    void createOrCheckSchema(SqliteConnection& db);
    void resolvePath();

    std::optional<QString> path_;
    std::string pathError_;  // set before any job is queued, then only read
    // Touched only on the database thread.
    std::unique_ptr<SqliteConnection> connection_;
    std::unique_ptr<StatementCache> statements_;
    std::string openError_;

    std::vector<std::weak_ptr<detail::LiveQueryBase>> liveQueries_;
    std::unique_ptr<ProfilesDao> profilesDao_;
    std::unique_ptr<ScriptsDao> scriptsDao_;
    std::unique_ptr<RulesDao> rulesDao_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    base::SerialWorker worker_;  // last: joined first, before the members it uses go
};

// The process-wide database, created on first use.
AppDatabase& database();

// Worker-side statement helpers (run inside read/write jobs).
void checkWrite(const TableInfo& table, const ColumnMap& columns, bool insert);
std::int64_t upsertRowNow(Connection& c, const TableInfo& table, const ColumnMap& columns);
// Upserts every row, then deletes the rows whose id is not among ids.
void syncRowsNow(Connection& c, const TableInfo& table, const std::vector<ColumnMap>& rows,
                 const std::vector<SqlValue>& ids);
// A JSON array of the values, bound as one parameter and read with json_each.
QString idListJson(const std::vector<SqlValue>& ids);

template <typename F>
auto AppDatabase::read(F fn) -> QCoro::Task<std::invoke_result_t<F, Connection&>>
{
    resolvePath();
    return worker_.run([this, fn = std::move(fn)]() mutable {
        Connection c = open();
        return fn(c);
    });
}

template <typename F>
auto AppDatabase::write(Tables changed, F fn) -> QCoro::Task<std::invoke_result_t<F, Connection&>>
{
    using R = std::invoke_result_t<F, Connection&>;
    resolvePath();
    // The caller's state already shows this write; a live query answer read
    // before it runs would put the old rows back over it.
    supersedeRuns(changed);
    auto job = worker_.run([this, fn = std::move(fn)]() mutable {
        Connection c = open();
        SqliteTransaction tx(c.db);
        if constexpr (std::is_void_v<R>) {
            fn(c);
            tx.commit();
        } else {
            R result = fn(c);
            tx.commit();
            return result;
        }
    });
    // The resume is queued to the event loop and may run after the database
    // is gone (at shutdown): then there is nobody left to notify.
    const std::shared_ptr<const bool> alive = alive_;
    if constexpr (std::is_void_v<R>) {
        co_await std::move(job);
        if (*alive)
            notifyChanged(changed);
    } else {
        R result = co_await std::move(job);
        if (*alive)
            notifyChanged(changed);
        co_return result;
    }
}

template <typename T>
std::unique_ptr<LiveQuery<T>> AppDatabase::watch(Tables tables, typename LiveQuery<T>::Query query,
                                                 typename LiveQuery<T>::Listener listener)
{
    auto state = std::make_shared<typename LiveQuery<T>::State>();
    state->db = this;
    state->tables = tables;
    state->query = std::move(query);
    state->listener = std::move(listener);
    state->self = state;
    liveQueries_.push_back(state);
    std::unique_ptr<LiveQuery<T>> live(new LiveQuery<T>(state));
    state->refresh();
    return live;
}

template <typename T>
QCoro::Task<> LiveQuery<T>::State::loop(std::shared_ptr<State> s)
{
    while (s->alive) {
        s->dirty = false;
        QueryResult<T> result;
        try {
            auto job = s->db->read(s->query);
            T value = co_await std::move(job);
            result.value = std::move(value);
        } catch (...) {
            result.error = std::current_exception();
        }
        if (!s->alive || s->dirty)
            continue;  // stopped, or a newer run follows
        s->listener(result);
        if (!s->dirty)
            break;
    }
    s->running = false;
}

}  // namespace corvanta::storage
