/*
 * Turns typed rows and partial writes into column lists, text and hashes by walking a constexpr
 * tuple of field descriptors held by each struct. For a companion, columnMap visits that tuple,
 * skips absent fields and picks the encodeColumn overload for the member's type; equality and hash
 * are built on the same map. Profiles, scripts and rules are read back from a statement by column
 * position. A new column therefore touches the row member, the companion member, both tuples, the
 * row's columnMap and reader, and the schema's column list.
 */
#pragma once
// Row types (one complete row as the database returns it) and write types
// (companions: each field present or absent; an insert or update sets only
// the present ones) of the four tables.
//
//   RulesCompanion write{.id = 7, .value = QStringLiteral("MATCH,DIRECT")};
//   columnMap(write);     // {id: 7, value: "MATCH,DIRECT"}, in field order
//   textForm(RawRule{7, QStringLiteral("MATCH,DIRECT")});
//   // "RawRule(id: 7, value: MATCH,DIRECT)"

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <QDateTime>
#include <QString>

#include "base/ordered_map.h"
#include "base/record.h"
#include "base/record_text.h"
#include "core/enums.h"
#include "core/subscription_info.h"
#include "storage/sqlite.h"

namespace corvanta::storage {

// A write field: present (with a value, which may be null for a nullable
// column) or absent.
template <typename T>
class Value {
public:
    Value() = default;
    // Converts through T(...) first, which keeps null apart from absent: for
    // Value<std::optional<QString>>, std::nullopt becomes an empty inner optional held by a filled
    // outer one. Passing the argument straight to value_ would leave the outer one empty. The
    // is_same test leaves copies and moves of a Value to its own constructors.
    template <typename U>
        requires std::is_constructible_v<T, U&&> && (!std::is_same_v<std::remove_cvref_t<U>, Value>)
    Value(U&& value) : value_(T(std::forward<U>(value)))  // NOLINT: present
    {
    }
    static Value absent() { return {}; }

    bool present() const { return value_.has_value(); }
    // Call only when present() is true; on an absent field this dereferences an empty optional,
    // which is undefined behaviour.
    const T& value() const { return *value_; }

private:
    std::optional<T> value_;
};

using ColumnMap = std::vector<std::pair<std::string_view, SqlValue>>;

// Stored forms of values (whole seconds, 1/0, names, compact JSON).
std::int64_t storedSeconds(const QDateTime& time);
QDateTime timeFromStoredSeconds(std::int64_t seconds);
QString subscriptionInfoText(const core::SubscriptionInfo& info);
QString selectedMapText(const base::OrderedMap<QString, QString>& map);
QString unfoldSetText(const std::set<QString>& set);

// The overloads are chosen by exact type: a plain int is ambiguous between std::int64_t and bool,
// and a string literal would convert to bool rather than to QString.
SqlValue encodeColumn(std::int64_t value);
SqlValue encodeColumn(const QString& value);
SqlValue encodeColumn(bool value);
SqlValue encodeColumn(const QDateTime& value);
SqlValue encodeColumn(core::OverwriteType value);
SqlValue encodeColumn(core::RuleScene value);
SqlValue encodeColumn(const core::SubscriptionInfo& value);
SqlValue encodeColumn(const base::OrderedMap<QString, QString>& value);
SqlValue encodeColumn(const std::set<QString>& value);
// Has to follow the overloads above: std::int64_t, bool and QString bring no lookup into this
// namespace, so the call inside finds only what is declared before the template. An empty optional
// becomes a default-constructed SqlValue instead of dropping out.
template <typename T>
SqlValue encodeColumn(const std::optional<T>& value)
{
    return value ? encodeColumn(*value) : SqlValue();
}

template <typename C, typename T>
struct CompanionField {
    std::string_view name;    // field name of the text form
    // Copied into ColumnMap as a view, not as text, so it has to point at storage that outlives
    // the map; the tuples below pass string literals.
    std::string_view column;  // column name
    Value<T> C::*member;
};
template <typename C, typename T>
constexpr CompanionField<C, T> companionField(std::string_view name, std::string_view column, Value<T> C::*member)
{
    return {name, column, member};
}

// Builds the list in tuple order, as the comma fold calls add from left to right.
// ProfileRuleLinksCompanion{.ruleId = 4, .scene = std::nullopt} gives two entries, rule_id and
// scene, since a null is present; a companion with nothing set gives an empty list.
template <typename C>
ColumnMap columnMap(const C& write)
{
    ColumnMap out;
    std::apply([&](const auto&... f) {
        auto add = [&](const auto& field) {
            // The dot binds tighter than .*, so field.member is read first and the resulting
            // pointer is applied to write.
            const auto& v = write.*field.member;
            if (v.present())
                out.emplace_back(field.column, encodeColumn(v.value()));
        };
        (add(f), ...);
    }, C::fields);
    return out;
}

// Unlike columnMap, prints absent fields too and uses the field name, not the column name:
// RulesCompanion{.id = 7} gives RulesCompanion(id: Value(7), value: Value.absent()).
template <typename C>
QString companionText(const C& write)
{
    QString out = base::detail::latin1(C::typeName) + QLatin1Char('(');
    bool first = true;
    std::apply([&](const auto&... f) {
        auto add = [&](const auto& field) {
            if (!first)
                out += QStringLiteral(", ");
            first = false;
            out += base::detail::latin1(field.name) + QStringLiteral(": ");
            const auto& v = write.*field.member;
            if (!v.present()) {
                out += QStringLiteral("Value.absent()");
                return;
            }
            out += QStringLiteral("Value(");
            base::appendText(out, v.value());
            out += QLatin1Char(')');
        };
        (add(f), ...);
    }, C::fields);
    return out + QLatin1Char(')');
}

// Has to give equal hashes for maps that compare equal, since a companion's hash() and operator==
// both go through the map.
std::size_t columnMapHash(const ColumnMap& map);

// Compares and hashes the encoded columns rather than the members, so two writes are equal when
// they set the same columns to the same stored values. Absent and present null differ, because the
// map of the first lacks the entry.
#define CORVANTA_COMPANION_BEHAVIOUR(C)                                                  \
    bool operator==(const C& other) const { return columnMap(*this) == columnMap(other); } \
    std::size_t hash() const { return columnMapHash(columnMap(*this)); }                 \
    QString text() const { return companionText(*this); }

base::Json timeJson(const QDateTime& time);
base::Json optionalTimeJson(const std::optional<QDateTime>& time);

// The five optional members match the columns the schema declares nullable. Member order follows
// the table's column order, which is also the order the reader expects.
struct RawProfile {
    std::int64_t id = 0;
    QString label;
    std::optional<QString> currentGroupName;
    QString url;
    std::optional<QDateTime> lastUpdateDate;
    core::OverwriteType overwriteType = core::OverwriteType::standard;
    std::optional<std::int64_t> scriptId;
    std::int64_t autoUpdateDurationMillis = 0;
    std::optional<core::SubscriptionInfo> subscriptionInfo;
    bool autoUpdate = false;
    base::OrderedMap<QString, QString> selectedMap;
    // Sorted and free of duplicates, so two rows that gained the same entries in a different order
    // still agree here.
    std::set<QString> unfoldSet;
    std::optional<std::int64_t> order;

    static constexpr std::string_view typeName = "RawProfile";
    // The member pointers need the members declared above this line, because a static member's
    // initializer does not see later members of its class.
    static constexpr auto fields = std::tuple{
        base::field("id", &RawProfile::id),
        base::field("label", &RawProfile::label),
        base::field("currentGroupName", &RawProfile::currentGroupName),
        base::field("url", &RawProfile::url),
        base::field("lastUpdateDate", &RawProfile::lastUpdateDate).writeWith(&optionalTimeJson),
        base::field("overwriteType", &RawProfile::overwriteType),
        base::field("scriptId", &RawProfile::scriptId),
        base::field("autoUpdateDurationMillis", &RawProfile::autoUpdateDurationMillis),
        base::field("subscriptionInfo", &RawProfile::subscriptionInfo),
        base::field("autoUpdate", &RawProfile::autoUpdate),
        base::field("selectedMap", &RawProfile::selectedMap),
        base::field("unfoldSet", &RawProfile::unfoldSet),
        base::field("order", &RawProfile::order),
    };
    bool operator==(const RawProfile&) const = default;
};

struct RawScript {
    std::int64_t id = 0;
    QString label;
    QDateTime lastUpdateTime;

    static constexpr std::string_view typeName = "RawScript";
    static constexpr auto fields = std::tuple{
        base::field("id", &RawScript::id),
        base::field("label", &RawScript::label),
        base::field("lastUpdateTime", &RawScript::lastUpdateTime).writeWith(&timeJson),
    };
    bool operator==(const RawScript&) const = default;
};

struct RawRule {
    std::int64_t id = 0;
    QString value;

    static constexpr std::string_view typeName = "RawRule";
    static constexpr auto fields = std::tuple{
        base::field("id", &RawRule::id),
        base::field("value", &RawRule::value),
    };
    bool operator==(const RawRule&) const = default;
};

struct RawProfileRuleLink {
    QString id;
    std::optional<std::int64_t> profileId;
    std::int64_t ruleId = 0;
    std::optional<core::RuleScene> scene;
    // Text, whereas RawProfile::order is an integer: SQLite's default text comparison puts "10"
    // before "9".
    std::optional<QString> order;

    static constexpr std::string_view typeName = "RawProfileRuleLink";
    static constexpr auto fields = std::tuple{
        base::field("id", &RawProfileRuleLink::id),
        base::field("profileId", &RawProfileRuleLink::profileId),
        base::field("ruleId", &RawProfileRuleLink::ruleId),
        base::field("scene", &RawProfileRuleLink::scene),
        base::field("order", &RawProfileRuleLink::order),
    };
    bool operator==(const RawProfileRuleLink&) const = default;
};

// Nullable columns use Value<std::optional<T>> and so have three states: left out, set to null, or
// set to a value.
struct ProfilesCompanion {
    Value<std::int64_t> id;
    Value<QString> label;
    Value<std::optional<QString>> currentGroupName;
    Value<QString> url;
    Value<std::optional<QDateTime>> lastUpdateDate;
    Value<core::OverwriteType> overwriteType;
    Value<std::optional<std::int64_t>> scriptId;
    Value<std::int64_t> autoUpdateDurationMillis;
    Value<std::optional<core::SubscriptionInfo>> subscriptionInfo;
    Value<bool> autoUpdate;
    Value<base::OrderedMap<QString, QString>> selectedMap;
    Value<std::set<QString>> unfoldSet;
    Value<std::optional<std::int64_t>> order;

    static constexpr std::string_view typeName = "ProfilesCompanion";
    static constexpr auto fields = std::tuple{
        companionField("id", "id", &ProfilesCompanion::id),
        companionField("label", "label", &ProfilesCompanion::label),
        companionField("currentGroupName", "current_group_name", &ProfilesCompanion::currentGroupName),
        companionField("url", "url", &ProfilesCompanion::url),
        companionField("lastUpdateDate", "last_update_date", &ProfilesCompanion::lastUpdateDate),
        companionField("overwriteType", "overwrite_type", &ProfilesCompanion::overwriteType),
        companionField("scriptId", "script_id", &ProfilesCompanion::scriptId),
        companionField("autoUpdateDurationMillis", "auto_update_duration_millis",
                       &ProfilesCompanion::autoUpdateDurationMillis),
        companionField("subscriptionInfo", "subscription_info", &ProfilesCompanion::subscriptionInfo),
        companionField("autoUpdate", "auto_update", &ProfilesCompanion::autoUpdate),
        companionField("selectedMap", "selected_map", &ProfilesCompanion::selectedMap),
        companionField("unfoldSet", "unfold_set", &ProfilesCompanion::unfoldSet),
        companionField("order", "order", &ProfilesCompanion::order),
    };
    CORVANTA_COMPANION_BEHAVIOUR(ProfilesCompanion)
};

struct ScriptsCompanion {
    Value<std::int64_t> id;
    Value<QString> label;
    Value<QDateTime> lastUpdateTime;

    static constexpr std::string_view typeName = "ScriptsCompanion";
    static constexpr auto fields = std::tuple{
        companionField("id", "id", &ScriptsCompanion::id),
        companionField("label", "label", &ScriptsCompanion::label),
        companionField("lastUpdateTime", "last_update_time", &ScriptsCompanion::lastUpdateTime),
    };
    CORVANTA_COMPANION_BEHAVIOUR(ScriptsCompanion)
};

struct RulesCompanion {
    Value<std::int64_t> id;
    Value<QString> value;

    static constexpr std::string_view typeName = "RulesCompanion";
    static constexpr auto fields = std::tuple{
        companionField("id", "id", &RulesCompanion::id),
        companionField("value", "value", &RulesCompanion::value),
    };
    CORVANTA_COMPANION_BEHAVIOUR(RulesCompanion)
};

struct ProfileRuleLinksCompanion {
    Value<QString> id;
    Value<std::optional<std::int64_t>> profileId;
    Value<std::int64_t> ruleId;
    Value<std::optional<core::RuleScene>> scene;
    Value<std::optional<QString>> order;
    // SQLite's implicit row number, which exists beside the text primary key. The schema's column
    // list does not contain it and RawProfileRuleLink has no member for it.
    Value<std::int64_t> rowid;

    static constexpr std::string_view typeName = "ProfileRuleLinksCompanion";
    static constexpr auto fields = std::tuple{
        companionField("id", "id", &ProfileRuleLinksCompanion::id),
        companionField("profileId", "profile_id", &ProfileRuleLinksCompanion::profileId),
        companionField("ruleId", "rule_id", &ProfileRuleLinksCompanion::ruleId),
        companionField("scene", "scene", &ProfileRuleLinksCompanion::scene),
        companionField("order", "order", &ProfileRuleLinksCompanion::order),
        companionField("rowid", "rowid", &ProfileRuleLinksCompanion::rowid),
    };
    CORVANTA_COMPANION_BEHAVIOUR(ProfileRuleLinksCompanion)
};

#undef CORVANTA_COMPANION_BEHAVIOUR

// Column map of a row value: every column whose value is not null.
ColumnMap columnMap(const RawProfile& row);
// Being non-template, these overloads win over the companion columnMap when the argument is a row.
ColumnMap columnMap(const RawScript& row);
ColumnMap columnMap(const RawRule& row);
// A link with only id and ruleId set gives 2 of its 5 columns. Unlike a companion's present null,
// an empty member leaves no entry, so an update made from this map would not reset that column.
ColumnMap columnMap(const RawProfileRuleLink& row);

// Reads a row from the statement's current result, starting at column
// `first`, in the table's column order. NULL in a NOT NULL column, an unknown
// enumeration name or JSON of the wrong shape throws DatabaseError.
RawProfile readRawProfile(const SqliteStatement& stmt, int first = 0);
// Columns are taken by position: when a SELECT lists a profile's 13 columns and then a script's 3,
// the script is read with first = 13.
RawScript readRawScript(const SqliteStatement& stmt, int first = 0);
RawRule readRawRule(const SqliteStatement& stmt, int first = 0);

}  // namespace corvanta::storage
