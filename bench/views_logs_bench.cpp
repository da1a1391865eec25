// The logs page's hot paths: narrowing 10,000 records and handing them to
// the model, one refresh of 1,000 rows through the page, and building the
// export text of 10,000 records while the event loop keeps turning.

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "event_loop.h"
#include "core/logs_state.h"
#include "storage/state_notifiers.h"
#include "views/logs/log_list.h"
#include "views/logs/logs_page_state.h"
#include "views/logs/logs_view.h"

namespace {

using namespace corvanta;
using corvanta::bench::await;

std::vector<core::Log> sampleLogs(int count, int offset = 0)
{
    std::vector<core::Log> logs;
    logs.reserve(static_cast<std::size_t>(count));
    const core::LogLevel levels[] = {core::LogLevel::info, core::LogLevel::debug, core::LogLevel::warning,
                                     core::LogLevel::error};
    for (int i = offset; i < offset + count; ++i) {
        logs.push_back(core::Log{levels[i % 4],
                                 QStringLiteral("[TCP] 192.168.1.%1:5%2 --> api%2.example.com:443 match "
                                                "RuleSet(proxy) using HK 01 via 203.0.113.%3")
                                     .arg(i % 250)
                                     .arg(i)
                                     .arg(i % 200),
                                 QStringLiteral("2026-01-01 10:00:00")});
    }
    return logs;
}

void BM_FilterTenThousandIntoTheModel(benchmark::State& state)
{
    core::LogsState logsState;
    logsState.logs = sampleLogs(10000);
    logsState.keywords = {QStringLiteral("info")};
    logsState.query = QStringLiteral("EXAMPLE");
    views::LogListModel model;
    bool flip = false;
    for (auto _ : state) {
        // A changed query each time, so the model takes a new list.
        logsState.query = flip ? QStringLiteral("EXAMPLE") : QStringLiteral("example.com");
        flip = !flip;
        model.setLogs(core::filterLogs(logsState));
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_FilterTenThousandIntoTheModel)->Unit(benchmark::kMillisecond);

void BM_RefreshOfThousandRows(benchmark::State& state)
{
    base::rx::Container c;
    views::LogsView page(c);
    page.resize(1200, 800);
    page.show();
    QCoreApplication::processEvents();
    const std::vector<core::Log> a = sampleLogs(1000), b = sampleLogs(1000, 5000);
    bool flip = false;
    for (auto _ : state) {
        // A whole new list (not a continuation): the model resets, the view
        // lays out and paints the rows it shows.
        core::LogsState next = page.state().logsState.value();
        next.logs = flip ? a : b;
        flip = !flip;
        page.state().logsState.set(std::move(next));
        page.list()->viewport()->repaint();
    }
}
BENCHMARK(BM_RefreshOfThousandRows)->Unit(benchmark::kMillisecond);

void BM_ExportTextOfTenThousandWithoutStall(benchmark::State& state)
{
    const std::vector<core::Log> logs = sampleLogs(10000);
    corvanta::bench::StallMeter stalls;
    for (auto _ : state) {
        stalls.start();
        const QString text = await(core::logsExportText(logs));
        corvanta::bench::runLoopFor(20);
        stalls.stop();
        benchmark::DoNotOptimize(text.size());
    }
    state.counters["max_stall_ms"] = stalls.maxStallMs();
}
BENCHMARK(BM_ExportTextOfTenThousandWithoutStall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

int main(int argc, char** argv)
{
    return corvanta::bench::runBenchmarks(argc, argv, corvanta::bench::BenchApp::widgets);
}
