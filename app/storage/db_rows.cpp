/*
 * Converts typed values and rows to the SQLite column format and reads them back. Encoding turns
 * times into whole seconds, flags into 0 or 1, enumerations into their names and collections into
 * compact JSON text. Reading goes through RowReader, which walks the columns of one row by
 * position and throws a DatabaseError naming table and column when a value does not fit. Column
 * names and formats are spelled out separately on the two sides, so a change to one needs the same
 * change in the other.
 */
#include "storage/db_rows.h"

#include "base/enum_traits.h"
#include "base/record_hash.h"
#include "base/record_json.h"

namespace corvanta::storage {

// A time of 1999 ms is stored as 1 and read back as 1000 ms, so a time that has been through the
// database can differ from the one in memory.
std::int64_t storedSeconds(const QDateTime& time)
{
    return time.toMSecsSinceEpoch() / 1000;  // remainder dropped
}

QDateTime timeFromStoredSeconds(std::int64_t seconds)
{
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000);
}

namespace {
// Compact JSON, as the standard encoder writes it, without building a tree:
// these run for every profile of every write-back.
void appendJsonString(std::string& out, const QString& text)
{
    // The arguments ask for no indentation and keep non-ASCII characters as UTF-8. The replace
    // handler substitutes invalid UTF-8 instead of throwing, so a damaged name cannot make a write
    // fail.
    out += base::Json(text.toStdString()).dump(-1, ' ', false, base::Json::error_handler_t::replace);
}

// The keys are fixed and the values numeric, so nothing needs escaping and plain concatenation
// gives valid JSON.
std::string subscriptionInfoJson(const core::SubscriptionInfo& info)
{
    return "{\"upload\":" + std::to_string(info.upload) + ",\"download\":" + std::to_string(info.download)
           + ",\"total\":" + std::to_string(info.total) + ",\"expire\":" + std::to_string(info.expire) + "}";
}

std::string selectedMapJson(const base::OrderedMap<QString, QString>& map)
{
    std::string out = "{";
    for (const auto& [key, value] : map) {
        // A length above 1 means an entry already follows the opening brace, so a comma is due. An
        // empty map gives {}, which readRawProfile accepts as an object.
        if (out.size() > 1)
            out += ',';
        appendJsonString(out, key);
        out += ':';
        appendJsonString(out, value);
    }
    return out + "}";
}

// std::set iterates in sorted order, so equal sets give identical text: inserting b and then a
// still gives ["a","b"].
std::string unfoldSetJson(const std::set<QString>& set)
{
    std::string out = "[";
    for (const QString& name : set) {
        if (out.size() > 1)
            out += ',';
        appendJsonString(out, name);
    }
    return out + "]";
}
}  // namespace

QString subscriptionInfoText(const core::SubscriptionInfo& info)
{
    return QString::fromStdString(subscriptionInfoJson(info));
}

QString selectedMapText(const base::OrderedMap<QString, QString>& map)
{
    return QString::fromStdString(selectedMapJson(map));
}

QString unfoldSetText(const std::set<QString>& set)
{
    return QString::fromStdString(unfoldSetJson(set));
}

SqlValue encodeColumn(std::int64_t value) { return SqlValue(value); }
SqlValue encodeColumn(const QString& value) { return SqlValue(value); }
// Stored as an integer; readRawProfile takes anything but 0 as true.
SqlValue encodeColumn(bool value) { return SqlValue(value ? 1 : 0); }
SqlValue encodeColumn(const QDateTime& value) { return SqlValue(storedSeconds(value)); }
// Enumerations are stored by name, so reordering the enumerators leaves stored rows valid, while
// renaming one makes its old rows unreadable.
SqlValue encodeColumn(core::OverwriteType value) { return SqlValue(std::string(base::enumName(value))); }
SqlValue encodeColumn(core::RuleScene value) { return SqlValue(std::string(base::enumName(value))); }
SqlValue encodeColumn(const core::SubscriptionInfo& value) { return SqlValue(subscriptionInfoJson(value)); }
SqlValue encodeColumn(const base::OrderedMap<QString, QString>& value) { return SqlValue(selectedMapJson(value)); }
SqlValue encodeColumn(const std::set<QString>& value) { return SqlValue(unfoldSetJson(value)); }

// Folds in the columns in the order the map holds them. Text values add a hash of their full UTF-8
// bytes on top of their debug text.
std::size_t columnMapHash(const ColumnMap& map)
{
    std::size_t seed = 0;
    for (const auto& [column, value] : map) {
        seed = base::hashCombine(seed, qHash(QString::fromLatin1(column.data(), static_cast<qsizetype>(column.size()))));
        seed = base::hashCombine(seed, qHash(value.debugText()));
        if (value.isText())
            seed = base::hashCombine(seed, std::hash<std::string>{}(value.utf8()));
    }
    return seed;
}

// Milliseconds, unlike the seconds that encodeColumn writes to a column; the two numbers are not
// interchangeable.
base::Json timeJson(const QDateTime& time)
{
    return base::Json(time.toMSecsSinceEpoch());
}

base::Json optionalTimeJson(const std::optional<QDateTime>& time)
{
    // A default-constructed Json is null, so a missing time appears as null and not as 0.
    return time ? timeJson(*time) : base::Json();
}

namespace {
// A NULL value leaves its column out altogether, so in the maps built from raw rows an absent
// column stands for NULL.
void putIfSet(ColumnMap& out, std::string_view column, SqlValue value)
{
    if (!value.isNull())
        out.emplace_back(column, std::move(value));
}

// Gives messages such as "cannot read profiles.url: NULL in a NOT NULL column".
[[noreturn]] void badColumn(std::string_view table, std::string_view column, const std::string& problem)
{
    throw DatabaseError("cannot read " + std::string(table) + "." + std::string(column) + ": " + problem);
}

// Reads columns of one row, failing with the column's name.
class RowReader {
public:
    // The first index allows a row to start further right in a wider result. The table name is
    // kept as a view, so its text must outlive the reader; the callers here pass literals.
    RowReader(const SqliteStatement& stmt, int first, std::string_view table) : stmt_(stmt), at_(first), table_(table) {}

    // Each call moves on by one column, NULL or not, so calls must follow the sequence of the
    // SELECT. The column name is remembered for later errors: fail blames the column read last, so
    // a value's content must be checked before the next column is read.
    std::optional<SqlValue> next(std::string_view column, bool nullable)
    {
        column_ = column;
        SqlValue v = stmt_.value(at_++);
        if (v.isNull()) {
            if (!nullable)
                fail("NULL in a NOT NULL column");
            return std::nullopt;
        }
        return v;
    }
    std::int64_t integer(std::string_view column)
    {
        // The dereference is valid because next throws on NULL when nullable is false and
        // otherwise returns a value.
        return asInteger(*next(column, false));
    }
    std::optional<std::int64_t> optionalInteger(std::string_view column)
    {
        auto v = next(column, true);
        return v ? std::optional(asInteger(*v)) : std::nullopt;
    }
    QString text(std::string_view column)
    {
        return asText(*next(column, false));
    }
    std::optional<QString> optionalText(std::string_view column)
    {
        auto v = next(column, true);
        return v ? std::optional(asText(*v)) : std::nullopt;
    }
    // Turns a parse error into the same DatabaseError as other bad values, with the column named.
    // No return follows the catch because fail never returns.
    base::Json json(const QString& text)
    {
        try {
            return base::parseJson(text);
        } catch (const base::JsonError& e) {
            fail(e.what());
        }
    }
    template <typename E>
    E enumeration(const QString& name)
    {
        // An unknown name is an error rather than a silent default.
        if (auto value = base::enumFromName<E>(QStringView(name)))
            return *value;
        fail("no enumeration value with that name");
    }
    [[noreturn]] void fail(const std::string& problem) { badColumn(table_, column_, problem); }

private:
    // SQLite can hold a value of another type than the column declares, so the type is checked and
    // not converted: the text "5" is refused where an integer is expected.
    std::int64_t asInteger(const SqlValue& v)
    {
        if (!v.isInteger())
            fail("expected an integer");
        return v.integer();
    }
    QString asText(const SqlValue& v)
    {
        if (!v.isText())
            fail("expected text");
        return v.text();
    }

    const SqliteStatement& stmt_;
    int at_;
    std::string_view table_;
    std::string_view column_;
};
}  // namespace

// The names must equal the table's column names. Optional fields that are empty drop out through
// putIfSet.
ColumnMap columnMap(const RawProfile& row)
{
    ColumnMap out;
    putIfSet(out, "id", encodeColumn(row.id));
    putIfSet(out, "label", encodeColumn(row.label));
    putIfSet(out, "current_group_name", encodeColumn(row.currentGroupName));
    putIfSet(out, "url", encodeColumn(row.url));
    putIfSet(out, "last_update_date", encodeColumn(row.lastUpdateDate));
    putIfSet(out, "overwrite_type", encodeColumn(row.overwriteType));
    putIfSet(out, "script_id", encodeColumn(row.scriptId));
    putIfSet(out, "auto_update_duration_millis", encodeColumn(row.autoUpdateDurationMillis));
    putIfSet(out, "subscription_info", encodeColumn(row.subscriptionInfo));
    putIfSet(out, "auto_update", encodeColumn(row.autoUpdate));
    putIfSet(out, "selected_map", encodeColumn(row.selectedMap));
    putIfSet(out, "unfold_set", encodeColumn(row.unfoldSet));
    putIfSet(out, "order", encodeColumn(row.order));
    return out;
}

ColumnMap columnMap(const RawScript& row)
{
    ColumnMap out;
    putIfSet(out, "id", encodeColumn(row.id));
    putIfSet(out, "label", encodeColumn(row.label));
    putIfSet(out, "last_update_time", encodeColumn(row.lastUpdateTime));
    return out;
}

ColumnMap columnMap(const RawRule& row)
{
    ColumnMap out;
    putIfSet(out, "id", encodeColumn(row.id));
    putIfSet(out, "value", encodeColumn(row.value));
    return out;
}

ColumnMap columnMap(const RawProfileRuleLink& row)
{
    ColumnMap out;
    putIfSet(out, "id", encodeColumn(row.id));
    putIfSet(out, "profile_id", encodeColumn(row.profileId));
    putIfSet(out, "rule_id", encodeColumn(row.ruleId));
    putIfSet(out, "scene", encodeColumn(row.scene));
    putIfSet(out, "order", encodeColumn(row.order));
    return out;
}

// Reads thirteen columns in the sequence queryOrderedProfiles selects them. Swapping two reads
// would pair values with the wrong fields, and for two columns of the same type without an error.
RawProfile readRawProfile(const SqliteStatement& stmt, int first)
{
    RowReader r(stmt, first, "profiles");
    RawProfile row;
    row.id = r.integer("id");
    row.label = r.text("label");
    row.currentGroupName = r.optionalText("current_group_name");
    row.url = r.text("url");
    // NULL leaves the date unset instead of turning it into the epoch.
    if (auto seconds = r.optionalInteger("last_update_date"))
        row.lastUpdateDate = timeFromStoredSeconds(*seconds);
    // The inner call reads the text and records the column, so an unknown name is reported against
    // overwrite_type.
    row.overwriteType = r.enumeration<core::OverwriteType>(r.text("overwrite_type"));
    row.scriptId = r.optionalInteger("script_id");
    row.autoUpdateDurationMillis = r.integer("auto_update_duration_millis");
    if (auto text = r.optionalText("subscription_info")) {
        const base::Json info = r.json(*text);
        if (!info.is_object())
            r.fail("expected a JSON object");
        try {
            // Well-formed JSON can still lack a field or hold a wrong type; that exception is
            // rethrown with the column's name.
            row.subscriptionInfo = base::fromJson<core::SubscriptionInfo>(info);
        } catch (const std::exception& e) {
            r.fail(e.what());
        }
    }
    row.autoUpdate = r.integer("auto_update") != 0;
    // The object and its values are checked before unfold_set is read, while the reader still
    // names selected_map in its errors.
    const base::Json selected = r.json(r.text("selected_map"));
    if (!selected.is_object())
        r.fail("expected a JSON object");
    for (const auto& item : selected.items()) {
        if (!item.value().is_string())
            r.fail("expected text values");
        row.selectedMap.set(QString::fromStdString(item.key()), item.value().get<QString>());
    }
    const base::Json unfold = r.json(r.text("unfold_set"));
    if (!unfold.is_array())
        r.fail("expected a JSON array");
    for (const auto& name : unfold) {
        if (!name.is_string())
            r.fail("expected text elements");
        row.unfoldSet.insert(name.get<QString>());
    }
    row.order = r.optionalInteger("order");
    return row;
}

RawScript readRawScript(const SqliteStatement& stmt, int first)
{
    RowReader r(stmt, first, "scripts");
    RawScript row;
    row.id = r.integer("id");
    row.label = r.text("label");
    row.lastUpdateTime = timeFromStoredSeconds(r.integer("last_update_time"));
    return row;
}

RawRule readRawRule(const SqliteStatement& stmt, int first)
{
    RowReader r(stmt, first, "rules");
    // Braces guarantee evaluation from left to right, so id is read before value. Ordinary
    // function arguments would not promise that, and the reader depends on the sequence.
    return RawRule{r.integer("id"), r.text("value")};
}

}  // namespace corvanta::storage
