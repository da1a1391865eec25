// The tray menu's rebuild on the real tray, and how long the log export
// keeps the event loop from other work.

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "event_loop.h"
#include "core/config.h"
#include "platform/app_paths.h"
#include "platform/tray.h"
#include "shell/file_operations.h"
#include "shell/tray_service.h"
#include "storage/config_providers.h"
#include "storage/state_notifiers.h"
#include "support/fake_file_picker.h"

using namespace corvanta;
using corvanta::bench::await;

namespace {

// Times two jobs that run as coroutines, each driven to its end by await on the event loop:
// applying a state to the tray, and exporting log lines to a file. This helper finishes a tray
// update and yields a bool for await to return. It takes the state by value, so the coroutine
// keeps its own copy while the caller goes on to flip the original.
QCoro::Task<bool> applied(shell::TrayService& service, core::TrayState state)
{
    auto task = service.applyTrayState(state, core::Traffic{12 * 1024, 3 * 1024 * 1024});
    co_await task;
    co_return true;
}

// Stopped and running in turn: 6 and 9 items, icon, tooltip and title.
void BM_ApplyTrayState(benchmark::State& state)
{
    base::rx::Container c;
    shell::TrayService service(c, std::make_unique<platform::QtTray>(), {});
    core::TrayState tray;
    tray.port = 7890;
    tray.showTrayTitle = true;
    for (auto _ : state) {
        // Flipped before every update, so no two updates in a row carry the same state.
        tray.isStart = !tray.isStart;
        benchmark::DoNotOptimize(await(applied(service, tray)));
    }
}
BENCHMARK(BM_ApplyTrayState)->Unit(benchmark::kMicrosecond);

// 1,000 log lines exported to a chosen file; max_stall_ms is the longest the
// loop was held.
void BM_ExportThousandLogLines(benchmark::State& state)
{
    QTemporaryDir dir;
    // Both paths are moved into the temporary folder before the container exists, which keeps the
    // export away from the user's own folders.
    platform::AppPaths::setHomeOverride(dir.filePath(QStringLiteral("home")));
    platform::AppPaths::setTempOverride(dir.filePath(QStringLiteral("tmp")));
    base::rx::Container c;
    for (int i = 0; i < 1000; ++i) {
        // The second arg call fills every %2 at once, so each line is unique: i = 999 gives host
        // 249, port 5999 and api999.
        c.notifier(storage::logsProvider).add(core::Log{
            core::LogLevel::info,
            QStringLiteral("[TCP] 192.168.1.%1:5%2 --> api%2.example.com:443 match RuleSet(proxy) using "
                           "HK 01 https://panel.example.com/api/v1/client/subscribe?token=abcdef%2")
                .arg(i % 250)
                .arg(i),
            QStringLiteral("2025-03-05 10:00:00")});
    }
    test::FakeFilePicker picker;
    corvanta::bench::StallMeter stalls;
    for (auto _ : state) {
        // One answer is queued for each export, and every pass names the same file.
        picker.answers.push_back(dir.filePath(QStringLiteral("export.log")));
        stalls.start();
        const bool saved = await(shell::exportLogsToFile(c));
        // The loop turns a little longer before the meter stops, so work left over from the export
        // is still observed. This wait is part of the reported time.
        corvanta::bench::runLoopFor(20);
        stalls.stop();
        if (!saved)
            state.SkipWithError("not saved");
    }
    state.counters["max_stall_ms"] = stalls.maxStallMs();
    // The overrides are static and would outlast this function, while dir deletes its folder on
    // return.
    platform::AppPaths::setHomeOverride({});
    platform::AppPaths::setTempOverride({});
}
BENCHMARK(BM_ExportThousandLogLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

int main(int argc, char** argv)
{
    return corvanta::bench::runBenchmarks(argc, argv, corvanta::bench::BenchApp::widgets);
}
