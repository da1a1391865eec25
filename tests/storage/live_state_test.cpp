#include <future>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "storage/app_database.h"
#include "storage/database_notifiers.h"
#include "support/run_task.h"

using namespace corvanta;
using namespace corvanta::storage;
using test::processEventsUntil;
using test::runTask;

namespace {

// A container over a database of its own, its worker held on request so that
// a live query can be left in flight while the state changes.
struct HeldDatabase {
    QTemporaryDir dir;
    AppDatabase db{dir.filePath(QStringLiteral("database.sqlite"))};
    rx::Container c{rx::seed(appDatabaseProvider, &db)};
    std::promise<void> gate;

    // Queues a job that blocks the worker until release().
    QCoro::Task<> hold()
    {
        std::shared_future<void> opened = gate.get_future().share();
        return db.read([opened](Connection&) { opened.wait(); });
    }
    void release() { gate.set_value(); }
};

bool hasPick(const Profiles& list)
{
    return list.size() == 1 && list[0].selectedMap.find(QStringLiteral("Pick")) != nullptr;
}

}  // namespace

TEST(LiveState, AQueryAnswerReadBeforeAPutDoesNotRevertIt)
{
    HeldDatabase s;
    std::vector<Profiles> seen;
    auto sub = s.c.listen(profilesProvider, [&](const Profiles& p) { seen.push_back(p); });
    ASSERT_TRUE(processEventsUntil([&] { return s.c.read(profilesStreamProvider).hasValue(); }));
    core::Profile p;
    p.id = 1;
    p.label = QStringLiteral("p1");
    s.c.notifier(profilesProvider).putProfile(p);
    ASSERT_TRUE(processEventsUntil([&] { return s.c.read(profilesStreamProvider).valueOr({}).size() == 1; }));

    // A query in flight (as after the previous commit), then the next put.
    auto held = s.hold();
    s.db.notifyChanged(Tables::profiles);
    p.selectedMap[QStringLiteral("Pick")] = QStringLiteral("JP");
    s.c.notifier(profilesProvider).putProfile(p);
    seen.clear();
    s.release();
    runTask(std::move(held));
    ASSERT_TRUE(processEventsUntil([&] { return hasPick(s.c.read(profilesStreamProvider).valueOr({})); }));

    for (const Profiles& list : seen)
        EXPECT_TRUE(hasPick(list)) << "the stored rows from before the put came back over it";
    EXPECT_TRUE(hasPick(s.c.read(profilesProvider)));
}

TEST(LiveState, AScriptPutDuringTheFirstLoadOutlivesItsAnswer)
{
    HeldDatabase s;
    std::vector<Scripts> seen;
    auto held = s.hold();
    auto sub = s.c.listen(scriptsProvider, [&](const rx::AsyncValue<Scripts>& v) {
        if (v.hasValue())
            seen.push_back(v.valueOr({}));
    });
    // The first load is queued behind the held job; the put comes before its answer.
    s.c.notifier(scriptsProvider).putScript(core::Script{4, QStringLiteral("s"), QDateTime::fromSecsSinceEpoch(5)});
    s.release();
    runTask(std::move(held));
    // Queued after the write: the answer read before it has been handed over by now.
    EXPECT_EQ(runTask(s.db.scriptsDao().allScripts()).size(), 1u);
    ASSERT_TRUE(processEventsUntil([&] { return !seen.empty() && seen.back().size() == 1; }));
    for (const Scripts& list : seen)
        EXPECT_EQ(list.size(), 1u) << "the empty list read before the put came back over it";
}

TEST(LiveState, ALiveQueryThatOutlivesItsDatabaseStaysQuiet)
{
    QTemporaryDir dir;
    auto db = std::make_unique<AppDatabase>(dir.filePath(QStringLiteral("database.sqlite")));
    int answers = 0;
    auto live = db->profilesDao().watchOrderedProfiles([&](const QueryResult<Profiles>&) { ++answers; });
    db->notifyChanged(Tables::profiles);  // the run in flight is followed by another
    db.reset();                           // its answer is queued; the database is gone
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, 0);
}
