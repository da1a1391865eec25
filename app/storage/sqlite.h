#pragma once
// A small RAII layer over the SQLite C library: a connection, prepared
// statements with every value bound (never spliced into the SQL), and
// transactions that roll back unless committed. Not thread-safe: one thread
// owns a connection and everything made from it.
//
//   SqliteConnection db(path);
//   SqliteTransaction tx(db);
//   SqliteStatement insert(db, "INSERT INTO \"rules\" (\"id\", \"value\") VALUES (?, ?)");
//   insert.bindAll({SqlValue(7), SqlValue(QStringLiteral("MATCH,DIRECT"))});
//   insert.run();
//   tx.commit();

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace corvanta::storage {

class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One bindable or read value: NULL, integer, real or text.
class SqlValue {
public:
    SqlValue() = default;
    SqlValue(std::nullptr_t) {}
    SqlValue(std::int64_t v) : value_(v) {}
    SqlValue(int v) : value_(std::int64_t{v}) {}
    SqlValue(double v) : value_(v) {}
    SqlValue(const QString& v) : value_(v.toStdString()) {}
    SqlValue(std::string utf8) : value_(std::move(utf8)) {}

    bool isNull() const { return value_.index() == 0; }
    bool isInteger() const { return value_.index() == 1; }
    bool isText() const { return value_.index() == 3; }
    std::int64_t integer() const;
    double real() const;
    QString text() const;
    // The text as stored: UTF-8.
    const std::string& utf8() const;
    QString debugText() const;

    bool operator==(const SqlValue&) const = default;

private:
    friend class SqliteStatement;
    std::variant<std::monostate, std::int64_t, double, std::string> value_;
};

class SqliteConnection {
public:
    // Opens (creating when missing) the file; throws DatabaseError.
    explicit SqliteConnection(const QString& path);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Runs statements without parameters (schema, transaction control).
    void exec(std::string_view sql);
    // Rows changed by the last INSERT, UPDATE or DELETE.
    std::int64_t changes() const;
    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

class SqliteStatement {
public:
    SqliteStatement(SqliteConnection& db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Binds parameter index (1-based).
    void bind(int index, const SqlValue& value);
    void bindAll(const std::vector<SqlValue>& values);
    // Steps once: true while a row is at hand.
    bool step();
    // Steps to the end, ignoring rows.
    void run();
    // Ready for new bindings and another run.
    void reset();

    int columnCount() const;
    bool isNull(int column) const;
    std::int64_t integer(int column) const;
    QString text(int column) const;
    SqlValue value(int column) const;

private:
    [[noreturn]] void fail(const char* what) const;

    SqliteConnection& db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// BEGIN on construction; ROLLBACK on destruction unless commit() ran.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteConnection& db);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;
    void commit();

private:
    SqliteConnection& db_;
    bool done_ = false;
};

// A name in double quotes, for identifiers the schema spells quoted.
std::string quoteIdentifier(std::string_view name);

}  // namespace corvanta::storage
