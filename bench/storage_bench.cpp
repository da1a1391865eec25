// The database's hot paths: writing back the whole profile list (start-up and
// every reorder) and the rules that apply to one profile (every setup), each
// measured end to end through the database thread. And what a preferences
// change costs the event loop while its file is written on a worker.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "bench_main.h"
#include "platform/preferences_store.h"
#include "storage/app_database.h"
#include "storage/daos.h"

using namespace corvanta;
using namespace corvanta::storage;

namespace {

// Runs a task to its end on this thread's event loop.
template <typename T>
T await(QCoro::Task<T> task)
{
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    std::exception_ptr error;
    bool done = false;
    [](QCoro::Task<T> t, auto* out, std::exception_ptr* err, bool* finished) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(t);
                out->emplace(true);
            } else {
                out->emplace(co_await std::move(t));
            }
        } catch (...) {
            *err = std::current_exception();
        }
        *finished = true;
    }(std::move(task), &result, &error, &done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

core::Profile makeProfile(std::int64_t id)
{
    core::Profile p;
    p.id = id;
    p.label = QStringLiteral("Profile %1").arg(id);
    p.url = QStringLiteral("https://sub.example.com/api/v1/client/subscribe?token=%1").arg(id);
    p.autoUpdateDuration = std::chrono::hours(24);
    p.lastUpdateDate = QDateTime::fromSecsSinceEpoch(1'700'000'000 + id);
    p.subscriptionInfo = core::SubscriptionInfo{1 << 20, 1 << 24, std::int64_t{1} << 36, 1'800'000'000};
    for (int g = 0; g < 5; ++g)
        p.selectedMap.set(QStringLiteral("Group %1").arg(g), QStringLiteral("Node %1").arg(g));
    p.unfoldSet = {QStringLiteral("Group 0"), QStringLiteral("Group 3")};
    return p;
}

void BM_ReplaceAllProfiles(benchmark::State& state)
{
    QTemporaryDir dir;
    AppDatabase db(dir.filePath(QStringLiteral("database.sqlite")));
    std::vector<core::Profile> profiles;
    for (std::int64_t id = 1; id <= state.range(0); ++id)
        profiles.push_back(makeProfile(id));
    await(db.profilesDao().replaceAllProfiles(profiles));
    const bool reorder = state.range(1) != 0;
    for (auto _ : state) {
        if (reorder)
            std::reverse(profiles.begin(), profiles.end());  // every order column changes
        await(db.profilesDao().replaceAllProfiles(profiles));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// {1000, 0}: the start-up write-back of an unchanged list; {1000, 1}: every row moves.
BENCHMARK(BM_ReplaceAllProfiles)->Args({1000, 0})->Args({1000, 1})->Unit(benchmark::kMillisecond);

void BM_RulesOfProfile(benchmark::State& state)
{
    QTemporaryDir dir;
    AppDatabase db(dir.filePath(QStringLiteral("database.sqlite")));
    const std::int64_t total = state.range(0);
    const std::int64_t profileId = 1;
    std::vector<core::Rule> rules;
    std::vector<core::ProfileRuleLink> links;
    for (std::int64_t id = 1; id <= total; ++id) {
        rules.push_back(core::Rule{id, QStringLiteral("DOMAIN-SUFFIX,host%1.example.com,DIRECT").arg(id), std::nullopt});
        if (id % 2 == 0)
            links.push_back(core::ProfileRuleLink{std::nullopt, id, std::nullopt, std::nullopt});
        else
            links.push_back(core::ProfileRuleLink{id % 3 == 0 ? 2 : profileId, id, core::RuleScene::added, std::nullopt});
        if (id % 10 == 0)
            links.push_back(core::ProfileRuleLink{profileId, id, core::RuleScene::disabled, std::nullopt});
    }
    await(db.restoreMigrationData({}, {}, rules, links));
    std::size_t count = 0;
    for (auto _ : state) {
        const auto list = await(db.rulesDao().profileRules(profileId));
        count = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["rules"] = static_cast<double>(count);
}
BENCHMARK(BM_RulesOfProfile)->Arg(10000)->Unit(benchmark::kMillisecond);

// One change of the stored configuration (a text of the given KiB) as the
// event loop sees it; the file is written meanwhile, newest content first.
void BM_PreferencesChange(benchmark::State& state)
{
    QTemporaryDir dir;
    platform::FilePreferencesStore store(dir.filePath(QStringLiteral("preferences.json")));
    std::string config(static_cast<std::size_t>(state.range(0)) * 1024, 'x');
    int n = 0;
    for (auto _ : state) {
        config[0] = static_cast<char>('a' + n++ % 26);
        store.setValue(QStringLiteral("config"), config);
    }
    await(store.flush());
}
BENCHMARK(BM_PreferencesChange)->Arg(16)->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return corvanta::bench::runBenchmarks(argc, argv, corvanta::bench::BenchApp::core);
}
