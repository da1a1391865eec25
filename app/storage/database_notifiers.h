#pragma once
// The database rows as state: profiles, override scripts, global rules and
// the rules of one profile, each following a live query. Write operations
// change the state at once and start the database write without awaiting
// it; the live query then delivers the stored rows.
//
//   c.notifier(profilesProvider).putProfile(profile);
//   c.notifier(globalRulesProvider).reorderGlobalRules(0, 3);
//   rx::Container c{rx::seed(appDatabaseProvider, &testDb)};   // tests

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "base/coro.h"
#include "base/log.h"
#include "base/rx.h"
#include "storage/app_database.h"
#include "storage/daos.h"

namespace corvanta::storage {

namespace rx = base::rx;

// The database the state layer reads and writes; the process-wide one unless seeded.
inline const rx::State<AppDatabase*> appDatabaseProvider{"appDatabaseProvider", [] { return &database(); }};

namespace detail {
QCoro::Task<> awaitWrite(AppDatabase* db, Tables tables, QCoro::Task<> write, QString what,
                         std::function<void()> onFailure);
}

// Starts a write nobody awaits. A failure is logged, the live queries over
// tables run again and onFailure runs, so the state shows what is stored,
// not what was lost.
template <typename T>
void startWrite(AppDatabase& db, Tables tables, QCoro::Task<T> write, const QString& what,
                std::function<void()> onFailure = {})
{
    auto asVoid = [](QCoro::Task<T> t) -> QCoro::Task<> { co_await std::move(t); };
    base::detach(detail::awaitWrite(&db, tables, asVoid(std::move(write)), what, std::move(onFailure)),
                 "database write");
}

// An async notifier over one live query: the first result ends the build,
// later ones replace the state; a failed run keeps the list it had.
template <typename T>
class LiveNotifier : public rx::AsyncNotifier<T> {
public:
    QCoro::Task<T> build(rx::Ref ref) override
    {
        AppDatabase* db = ref.read(appDatabaseProvider);
        base::Completion<T> first;
        first_ = first;
        live_ = start(*db, [this](const QueryResult<T>& result) { onResult(result); });
        auto waiter = first.wait();
        T list = co_await waiter;
        co_return list;
    }

protected:
    virtual std::unique_ptr<LiveQuery<T>> start(AppDatabase& db, typename LiveQuery<T>::Listener listener) = 0;
    AppDatabase& db() const { return *this->container().read(appDatabaseProvider); }
    // The current list, or the empty list while there is none.
    T currentList() const { return this->state().valueOr(T{}); }

private:
    void onResult(const QueryResult<T>& result)
    {
        if (!first_.isSet()) {
            if (!result.value) {
                first_.setException(result.error);
                return;
            }
            const std::weak_ptr<bool> alive = alive_;
            first_.set(*result.value);  // resumes the build, whose listeners may drop this notifier
            if (!alive.lock())
                return;
            // Also published directly: a write made during the build superseded
            // it, and the stored rows must still replace that optimistic state.
        }
        if (result.value)
            this->setData(*result.value);
        else
            this->setState(this->state().toError(result.error));
    }

    base::Completion<T> first_;
    std::unique_ptr<LiveQuery<T>> live_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class ProfilesStreamNotifier : public LiveNotifier<Profiles> {
protected:
    std::unique_ptr<LiveQuery<Profiles>> start(AppDatabase& db, LiveQuery<Profiles>::Listener listener) override
    {
        return db.profilesDao().watchOrderedProfiles(std::move(listener));
    }
};

class ScriptsNotifier : public LiveNotifier<Scripts> {
public:
    // Replaces the script of the same id in place, or appends it.
    void putScript(const core::Script& script);
    // Nothing at all when no script has the id.
    void delScript(std::int64_t id);

protected:
    std::unique_ptr<LiveQuery<Scripts>> start(AppDatabase& db, LiveQuery<Scripts>::Listener listener) override
    {
        return db.scriptsDao().watchScripts(std::move(listener));
    }
};

class GlobalRulesNotifier : public LiveNotifier<Rules> {
public:
    // Indexes of a list drag: newIndex counts positions before the rule is
    // taken out. Out of range throws std::out_of_range before any change.
    void reorderGlobalRules(int oldIndex, int newIndex);
    void deleteGlobalRules(const std::vector<std::int64_t>& ids);
    // Replaces the rule of the same id in place, or puts it first.
    void saveGlobalRule(const core::Rule& rule);

protected:
    std::unique_ptr<LiveQuery<Rules>> start(AppDatabase& db, LiveQuery<Rules>::Listener listener) override
    {
        return db.rulesDao().watchGlobalRules(std::move(listener));
    }
};

// The rules that apply to one profile: the global ones, then its own.
class AddedRulesNotifier : public LiveNotifier<Rules> {
public:
    explicit AddedRulesNotifier(std::int64_t profileId) : profileId_(profileId) {}

protected:
    std::unique_ptr<LiveQuery<Rules>> start(AppDatabase& db, LiveQuery<Rules>::Listener listener) override
    {
        return db.rulesDao().watchProfileRules(profileId_, std::move(listener));
    }

private:
    std::int64_t profileId_;
};

// The profile list; follows the database, starts empty.
class ProfilesNotifier : public rx::Notifier<Profiles> {
public:
    Profiles build(rx::Ref& ref) override;
    // Replaces the profile of the same id in place or appends it, its label
    // made unique first.
    void putProfile(const core::Profile& profile);
    void removeProfile(std::int64_t id);

private:
    AppDatabase& db() const { return *container().read(appDatabaseProvider); }
    // Back to the stored list: the stream's value does not change when a write fails.
    std::function<void()> restoreStored();

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

inline const rx::AsyncNotifierNode<ProfilesStreamNotifier> profilesStreamProvider{"profilesStreamProvider",
                                                                                  rx::autoDispose | rx::elementWise};
inline const rx::NotifierNode<ProfilesNotifier> profilesProvider{"profilesProvider", rx::elementWise};
inline const rx::AsyncNotifierNode<ScriptsNotifier> scriptsProvider{"scriptsProvider", rx::autoDispose | rx::elementWise};
inline const rx::AsyncNotifierNode<GlobalRulesNotifier> globalRulesProvider{"globalRulesProvider",
                                                                            rx::autoDispose | rx::elementWise};
inline const rx::AsyncNotifierFamily<std::int64_t, AddedRulesNotifier> addedRuleStreamProvider{
    "addedRuleStreamProvider", rx::autoDispose | rx::elementWise};

}  // namespace corvanta::storage

// These providers' node code is compiled once, in the node_instances files,
// instead of in every file that reads one of them.
namespace corvanta::base::rx {
CORVANTA_RX_EXTERN_NODE(AsyncNotifierNode<storage::AddedRulesNotifier>);
CORVANTA_RX_EXTERN_NODE(AsyncNotifierNode<storage::GlobalRulesNotifier>);
CORVANTA_RX_EXTERN_NODE(AsyncNotifierNode<storage::ProfilesStreamNotifier>);
CORVANTA_RX_EXTERN_NODE(AsyncNotifierNode<storage::ScriptsNotifier>);
CORVANTA_RX_EXTERN_NODE(NotifierNode<storage::ProfilesNotifier>);
CORVANTA_RX_EXTERN_NODE(State<storage::AppDatabase*>);
}  // namespace corvanta::base::rx
