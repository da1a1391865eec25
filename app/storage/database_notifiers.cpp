/*
 * Applies edits to the in-memory lists at once and starts the matching database write in the
 * background. Each edit copies the current list, changes the copy, publishes it and then calls
 * startWrite with the tables involved. If the write fails, awaitWrite makes the live queries over
 * those tables run again, which replaces the optimistic list with the stored one. Profiles need
 * one more step, because their notifier keeps a list separate from the stream it follows.
 */
#include "storage/database_notifiers.h"

#include <algorithm>
#include <stdexcept>

#include "core/profile.h"
#include "storage/order_key.h"

namespace corvanta::storage {

namespace detail {

// Runs detached, so text, task and callback are taken by value and live in the coroutine's frame.
// The database is held by plain pointer and must outlive the write. Exceptions not derived from
// std::exception are not handled here.
QCoro::Task<> awaitWrite(AppDatabase* db, Tables tables, QCoro::Task<> write, QString what,
                         std::function<void()> onFailure)
{
    bool failed = false;
    try {
        co_await std::move(write);
    } catch (const std::exception& e) {
        base::appLog(QStringLiteral("%1 failed: %2").arg(what, QString::fromUtf8(e.what())), base::LogLevel::warning);
        failed = true;
    }
    if (!failed)
        co_return;
    // The queries are told before the callback runs. Notifiers over a live query get the stored
    // list through this call and pass no callback.
    db->notifyChanged(tables);
    if (onFailure)
        onFailure();
}

}  // namespace detail

Profiles ProfilesNotifier::build(rx::Ref& ref)
{
    // A failed stream still carries the last list it delivered.
    return ref.watch(profilesStreamProvider).valueOr(Profiles{});
}

// After a failed write the stream delivers the same list as before, which triggers no rebuild, so
// the list is put back by hand. The weak pointer guards the captured this: if the notifier has
// been destroyed by then, the callback does nothing.
std::function<void()> ProfilesNotifier::restoreStored()
{
    return [this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock())
            setState(container().read(profilesStreamProvider).valueOr(Profiles{}));
    };
}

void ProfilesNotifier::putProfile(const core::Profile& profile)
{
    core::ProfileListUpdate update = core::withProfile(state(), profile);
    setState(std::move(update.profiles));
    AppDatabase& database = db();
    // Writes update.stored rather than the argument, because the label may have been changed to
    // make it unique and the row must match the list.
    startWrite(database, Tables::profiles, database.profilesDao().putProfile(std::move(update.stored)),
               QStringLiteral("save profile"), restoreStored());
}

void ProfilesNotifier::removeProfile(std::int64_t id)
{
    Profiles next;
    for (const auto& p : state()) {
        if (p.id != id)
            next.push_back(p);
    }
    setState(std::move(next));
    AppDatabase& database = db();
    startWrite(database, Tables::profiles, database.profilesDao().deleteProfile(id), QStringLiteral("delete profile"),
               restoreStored());
}

void ScriptsNotifier::putScript(const core::Script& script)
{
    Scripts next = currentList();
    auto it = std::find_if(next.begin(), next.end(), [&](const core::Script& s) { return s.id == script.id; });
    if (it != next.end())
        *it = script;
    else
        next.push_back(script);
    setData(std::move(next));
    AppDatabase& database = db();
    startWrite(database, Tables::scripts, database.scriptsDao().putScript(script), QStringLiteral("save script"));
}

void ScriptsNotifier::delScript(std::int64_t id)
{
    Scripts next = currentList();
    // An unknown id ends here, before any state change or write.
    auto it = std::find_if(next.begin(), next.end(), [&](const core::Script& s) { return s.id == id; });
    if (it == next.end())
        return;
    next.erase(it);
    setData(std::move(next));
    AppDatabase& database = db();
    startWrite(database, Tables::scripts, database.scriptsDao().deleteScript(id), QStringLiteral("delete script"));
}

void GlobalRulesNotifier::reorderGlobalRules(int oldIndex, int newIndex)
{
    Rules next = currentList();
    const int size = static_cast<int>(next.size());
    // The target index still counts the dragged rule, so moving down shifts it by one. In A, B, C,
    // D, moving index 0 to 3 becomes position 2 and gives B, C, A, D. A target equal to the size
    // is therefore valid and means the end.
    if (oldIndex < newIndex)
        --newIndex;
    if (oldIndex < 0 || oldIndex >= size || newIndex < 0 || newIndex >= size)
        throw std::out_of_range("rule index out of range");
    core::Rule moved = next[static_cast<std::size_t>(oldIndex)];
    next.erase(next.begin() + oldIndex);
    next.insert(next.begin() + newIndex, moved);
    // No key means an open bound: past either end of the list, or beside a rule that has none.
    auto keyAt = [&](int i) -> std::optional<std::string> {
        if (i < 0 || i >= size || !next[static_cast<std::size_t>(i)].order)
            return std::nullopt;
        return next[static_cast<std::size_t>(i)].order->toStdString();
    };
    const auto upper = keyAt(newIndex - 1);  // the rule above holds the larger key
    const auto lower = keyAt(newIndex + 1);
    setData(next);
    // Only the moved rule gets a new key, between those of its neighbours, so one row is updated
    // whatever the distance. The list runs from large to small, hence the rule below is the lower
    // bound.
    const QString key = QString::fromStdString(generateOrderKeyBetween(lower, upper));
    AppDatabase& database = db();
    startWrite(database, Tables::profileRuleLinks, database.rulesDao().setGlobalRuleOrder(moved.id, key),
               QStringLiteral("reorder rules"));
}

void GlobalRulesNotifier::deleteGlobalRules(const std::vector<std::int64_t>& ids)
{
    Rules next;
    for (const auto& rule : currentList()) {
        if (std::find(ids.begin(), ids.end(), rule.id) == ids.end())
            next.push_back(rule);
    }
    setData(std::move(next));
    AppDatabase& database = db();
    startWrite(database, Tables::rules | Tables::profileRuleLinks, database.rulesDao().deleteRules(ids),
               QStringLiteral("delete rules"));
}

void GlobalRulesNotifier::saveGlobalRule(const core::Rule& rule)
{
    Rules next = currentList();
    auto it = std::find_if(next.begin(), next.end(), [&](const core::Rule& r) { return r.id == rule.id; });
    if (it != next.end())
        *it = rule;
    else
        next.insert(next.begin(), rule);
    setData(std::move(next));
    AppDatabase& database = db();
    startWrite(database, Tables::rules | Tables::profileRuleLinks, database.rulesDao().putGlobalRule(rule),
               QStringLiteral("save rule"));
}

}  // namespace corvanta::storage
