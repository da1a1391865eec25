/*
 * Ties SQLite's C handles to C++ scopes: leaving scope closes the connection, finalizes a
 * statement and rolls back a transaction that was not committed. Failures to open, prepare, bind
 * or step are thrown as DatabaseError. A statement is bound, stepped while it yields rows, read
 * column by column after each true step, and reset before reuse. Statements and transactions keep
 * using the connection they were built on, so it has to outlive them.
 */
#include "storage/sqlite.h"

#include <sqlite3.h>

namespace corvanta::storage {

std::int64_t SqlValue::integer() const
{
    if (const auto* v = std::get_if<std::int64_t>(&value_))
        return *v;
    throw DatabaseError("expected an integer, got " + debugText().toStdString());
}

double SqlValue::real() const
{
    if (const auto* v = std::get_if<double>(&value_))
        return *v;
    // A stored integer widens to double here, but integer() does not accept a double, which could
    // lose its fraction.
    if (const auto* v = std::get_if<std::int64_t>(&value_))
        return static_cast<double>(*v);
    throw DatabaseError("expected a number, got " + debugText().toStdString());
}

const std::string& SqlValue::utf8() const
{
    if (const auto* v = std::get_if<std::string>(&value_))
        return *v;
    throw DatabaseError("expected text, got " + debugText().toStdString());
}

QString SqlValue::text() const
{
    return QString::fromStdString(utf8());
}

QString SqlValue::debugText() const
{
    // The numbers are positions in the variant: null, integer, double, text. bind() relies on the
    // same order, so both change with it.
    switch (value_.index()) {
    case 0:
        return QStringLiteral("NULL");
    case 1:
        return QString::number(std::get<1>(value_));
    case 2:
        return QString::number(std::get<2>(value_));
    default:
        return QStringLiteral("text");  // may be a secret; never echoed
    }
}

SqliteConnection::SqliteConnection(const QString& path)
{
    const QByteArray file = path.toUtf8();
    const int rc = sqlite3_open_v2(file.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails. Its message must be copied
        // before the close, and the close must happen here because a throwing constructor never
        // reaches the destructor.
        const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        throw DatabaseError("cannot open database: " + message);
    }
    sqlite3_extended_result_codes(db_, 1);
}

SqliteConnection::~SqliteConnection()
{
    sqlite3_close_v2(db_);
}

void SqliteConnection::exec(std::string_view sql)
{
    char* error = nullptr;
    // The copy supplies the ending zero byte that sqlite3_exec needs and a string_view does not
    // promise.
    const std::string text(sql);
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errmsg(db_);
        sqlite3_free(error);
        throw DatabaseError(message);
    }
}

std::int64_t SqliteConnection::changes() const
{
    return sqlite3_changes64(db_);
}

SqliteStatement::SqliteStatement(SqliteConnection& db, std::string_view sql) : db_(db)
{
    // Only the first statement in sql is compiled; the rest is ignored because no tail pointer is
    // passed.
    if (sqlite3_prepare_v2(db.handle(), sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK)
        fail("prepare");
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(stmt_);
}

void SqliteStatement::fail(const char* what) const
{
    throw DatabaseError(std::string(what) + " failed: " + sqlite3_errmsg(db_.handle()));
}

void SqliteStatement::bind(int index, const SqlValue& value)
{
    int rc = SQLITE_OK;
    switch (value.value_.index()) {
    case 0:
        rc = sqlite3_bind_null(stmt_, index);
        break;
    case 1:
        rc = sqlite3_bind_int64(stmt_, index, std::get<1>(value.value_));
        break;
    case 2:
        rc = sqlite3_bind_double(stmt_, index, std::get<2>(value.value_));
        break;
    default: {
        const std::string& utf8 = std::get<3>(value.value_);
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so value may be gone by the time the
        // statement runs.
        rc = sqlite3_bind_text64(stmt_, index, utf8.data(), static_cast<sqlite3_uint64>(utf8.size()),
                                 SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    }
    if (rc != SQLITE_OK)
        fail("bind");
}

void SqliteStatement::bindAll(const std::vector<SqlValue>& values)
{
    // SQLite counts parameters from 1, so values[0] goes to parameter 1.
    for (std::size_t i = 0; i < values.size(); ++i)
        bind(static_cast<int>(i + 1), values[i]);
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail("statement");
}

void SqliteStatement::run()
{
    while (step()) {
    }
}

void SqliteStatement::reset()
{
    sqlite3_reset(stmt_);
    // A reset alone keeps the old bindings; clearing them makes a parameter that is not bound
    // again NULL.
    sqlite3_clear_bindings(stmt_);
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(stmt_);
}

bool SqliteStatement::isNull(int column) const
{
    // Ask this before reading the column as another type, since SQLite leaves the reported type
    // undefined after a conversion.
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::int64_t SqliteStatement::integer(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}

QString SqliteStatement::text(int column) const
{
    // The text call comes first so that the byte count below measures its UTF-8 result.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return QString::fromUtf8(data, sqlite3_column_bytes(stmt_, column));
}

SqlValue SqliteStatement::value(int column) const
{
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return SqlValue(integer(column));
    case SQLITE_FLOAT:
        return SqlValue(sqlite3_column_double(stmt_, column));
    default: {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return SqlValue(std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))));
    }
    }
}

SqliteTransaction::SqliteTransaction(SqliteConnection& db) : db_(db)
{
    db_.exec("BEGIN");
}

SqliteTransaction::~SqliteTransaction()
{
    if (!done_) {
        try {
            db_.exec("ROLLBACK");
        } catch (const DatabaseError&) {
            // SQLite already rolled back (some errors end the transaction).
        }
    }
}

void SqliteTransaction::commit()
{
    db_.exec("COMMIT");
    // Reached only when COMMIT succeeded; if it throws, the destructor still tries a rollback.
    done_ = true;
}

std::string quoteIdentifier(std::string_view name)
{
    std::string out = "\"";
    for (char c : name) {
        // A quote inside the name is doubled, so a"b becomes "a""b".
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

}  // namespace corvanta::storage
