// The controller's start-up against the stand-in core, in real time: from
// attachAppController to initProvider true (connecting is held at least
// 300 ms of that), with the core connected and initialised and the profile
// applied.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "base/log.h"
#include "bench_main.h"
#include "core/core_controller.h"
#include "core/core_service.h"
#include "event_loop.h"
#include "platform/app_paths.h"
#include "platform/preferences_store.h"
#include "platform/secret_store.h"
#include "shell/app_log_sink.h"
#include "storage/app_database.h"
#include "storage/config_providers.h"
#include "storage/database_notifiers.h"
#include "storage/global_state.h"
#include "storage/preferences.h"
#include "storage/state_notifiers.h"
#include "window/app_controller.h"
#include "window/message_host.h"

namespace {

using namespace corvanta;
using bench::await;

// Each pass builds a complete app around a new temporary home: database, seeded container, core
// service, controller and a parent widget. Only attachAppController is timed; building and
// teardown stay outside. The home override and the global state outlive a pass, so each pass sets
// them at its start and releases them at its end. The two small coroutines wrap their calls so
// that await has a value to return.
QCoro::Task<bool> attach(window::AppController* app, QWidget* nav, std::shared_ptr<base::rx::Container> c)
{
    co_await app->attachAppController(nav, std::move(c));
    co_return true;
}

QCoro::Task<bool> shutdown(core::CoreService* service)
{
    co_await service->shutdownCore();
    co_return true;
}

void BM_AttachToInitProvider(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString home = dir.filePath(QStringLiteral("home"));
        platform::AppPaths::setHomeOverride(home);
        // The database file lies inside this directory, so it has to exist before the database is
        // opened.
        platform::ensurePrivateDirectory(home);
        storage::AppDatabase db(dir.filePath(QStringLiteral("home/database.sqlite")));
        std::vector<base::rx::Override> seeds = storage::buildConfigOverrides(core::Config{});
        // The container holds only a pointer to db, so db is declared first and outlives it.
        seeds.push_back(base::rx::seed(storage::appDatabaseProvider, &db));
        seeds.push_back(base::rx::seed(storage::versionProvider, 14));
        auto container = std::make_shared<base::rx::Container>(std::move(seeds));
        storage::GlobalState& g = storage::globalState();
        g.container = container;
        g.pendingInitStatus = true;
        // The global state survives from pass to pass, so the package info is filled in only when
        // asking for it throws.
        try {
            (void)g.packageInfo();
        } catch (const std::logic_error&) {
            g.setPackageInfo({});
        }
        // In-memory stores keep preference files and the system's secret storage out of the
        // measurement.
        storage::Preferences prefs(std::make_shared<platform::MemoryPreferencesStore>(),
                                   std::make_shared<platform::MemorySecretStore>());
        core::CoreServiceOptions options;
        options.corePath = QStringLiteral(TESSAVO_CORE_PATH);
        options.socketPath = dir.filePath(QStringLiteral("core.sock"));
        core::CoreService service(options);
        core::CoreController bridge(service);
        auto* nav = new QWidget;
        auto* host = new window::MessageHost(nav);
        window::ControllerServices s;
        s.core = &bridge;
        s.preferences = &prefs;
        s.exit = []() -> QCoro::Task<> { co_return; };
        // Answers at once with no offer, so no network request enters the timing.
        s.fetchUpdateOffer = []() -> QCoro::Task<std::optional<base::Json>> { co_return std::nullopt; };
        window::AppController app(std::move(s));

        QElapsedTimer timer;
        timer.start();
        await(attach(&app, nav, container));
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        // Attaching can return without the start-up being complete; such a pass is reported as an
        // error, not as a time.
        if (!container->read(storage::initProvider))
            state.SkipWithError("the start-up did not finish");
        // Manual time is given in seconds.
        state.SetIterationTime(ms / 1000);

        shell::detachAppLogSink();
        // Awaited while the service and the container still exist.
        await(shutdown(&service));
        g.stopUpdateTasks();
        // Drops the global's share, so that the container does not outlive the database it points
        // to.
        g.container.reset();
        delete host;
        platform::AppPaths::setHomeOverride({});
    }
}

}  // namespace

BENCHMARK(BM_AttachToInitProvider)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

int main(int argc, char** argv)
{
    return corvanta::bench::runBenchmarks(argc, argv, corvanta::bench::BenchApp::widgets);
}
