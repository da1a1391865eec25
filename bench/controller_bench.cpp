// The controller under the core's bursts: 2,000 latency results within a
// second reload the groups once and cost the loop little each (their store
// queued, the frame's flush on its own); one pass of the run ticker (run time
// and traffic from the stand-in core).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include "base/log.h"
#include "bench_main.h"
#include "core/core_controller.h"
#include "core/core_event_dispatcher.h"
#include "core/core_service.h"
#include "event_loop.h"
#include "platform/app_paths.h"
#include "shell/function_tags.h"
#include "storage/config_providers.h"
#include "storage/global_state.h"
#include "storage/state_notifiers.h"
#include "window/app_controller.h"

namespace {

using namespace corvanta;
using bench::await;
using bench::runLoopFor;

struct Rig {
    QTemporaryDir dir;
    core::CoreEventDispatcher dispatcher;
    std::unique_ptr<core::CoreService> service;
    std::unique_ptr<core::CoreController> bridge;
    std::shared_ptr<base::rx::Container> state;
    std::unique_ptr<window::AppController> controller;
    int reloads = 0;

    explicit Rig(bool startCore)
    {
        const QString home = dir.filePath(QStringLiteral("home"));
        platform::AppPaths::setHomeOverride(home);
        platform::ensurePrivateDirectory(home);
        core::CoreServiceOptions options;
        options.corePath = QStringLiteral(TESSAVO_CORE_PATH);
        options.socketPath = dir.filePath(QStringLiteral("core.sock"));
        options.dispatcher = &dispatcher;
        service = std::make_unique<core::CoreService>(options);
        bridge = std::make_unique<core::CoreController>(*service);
        if (startCore)
            await(service->startCoreService());
        std::vector<base::rx::Override> seeds = storage::buildConfigOverrides(core::Config{});
        seeds.push_back(base::rx::seed(storage::trafficsProvider, base::FixedList<core::Traffic>(30)));
        state = std::make_shared<base::rx::Container>(std::move(seeds));
        window::ControllerServices services;
        services.core = bridge.get();
        controller = std::make_unique<window::AppController>(std::move(services));
        controller->container = state;
        base::setLogSink([this](base::LogLevel, const QString& line) {
            if (line.contains(QStringLiteral("updateGroups")) && !line.contains(QStringLiteral("error")))
                ++reloads;
        });
    }
    ~Rig()
    {
        base::setLogSink({});
        await([](core::CoreService& s) -> QCoro::Task<bool> { co_return co_await s.shutdownCore(); }(*service));
    }
};

// 2,000 latency results spread over one second, then the 5 s quiet period
// and the 600 ms group debounce.
void BM_DelayBurst(benchmark::State& state)
{
    Rig rig(true);
    double busyUs = 0, storeUs = 0, debounceUs = 0;
    int events = 0;
    for (auto _ : state) {
        rig.reloads = 0;
        QTimer feeder;
        feeder.setTimerType(Qt::PreciseTimer);
        feeder.setInterval(1);
        int sent = 0;
        QObject::connect(&feeder, &QTimer::timeout, [&] {
            for (int k = 0; k < 3 && sent < 2000; ++k, ++sent) {
                core::Delay delay{QStringLiteral("node-%1").arg(sent % 400), QStringLiteral("https://t.test"), 50 + sent % 90};
                QElapsedTimer t;
                t.start();
                rig.controller->debouncedUpdateDelay(delay);
                busyUs += static_cast<double>(t.nsecsElapsed()) / 1e3;
                // The store alone, for the split (queued for the frame again:
                // the same value tells nobody). A direct store would flush.
                t.restart();
                rig.state->notifier(storage::delayDataSourceProvider).queueDelay(delay);
                storeUs += static_cast<double>(t.nsecsElapsed()) / 1e3;
                t.restart();
                shell::debouncer().call(core::FunctionTag::handleWill, [] {}, std::chrono::seconds(5));
                debounceUs += static_cast<double>(t.nsecsElapsed()) / 1e3;
            }
            if (sent >= 2000)
                feeder.stop();
        });
        feeder.start();
        runLoopFor(1000);
        events += sent;
        runLoopFor(5800);
    }
    state.counters["events"] = events;
    state.counters["group_reloads_per_burst"] = static_cast<double>(rig.reloads);
    state.counters["loop_us_per_event"] = busyUs / events;
    state.counters["store_repeat_us"] = storeUs / events;
    state.counters["debounce_us"] = debounceUs / events;
}
BENCHMARK(BM_DelayBurst)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// One frame of that burst at the store: 48 results queued over a map of 400
// nodes, then the frame's flush (one copy, one notice), per result.
void BM_DelayFrame(benchmark::State& state)
{
    base::rx::Container c;
    auto& store = c.notifier(storage::delayDataSourceProvider);
    std::vector<core::Delay> seed;
    for (int i = 0; i < 400; ++i)
        seed.push_back({QStringLiteral("node-%1").arg(i), QStringLiteral("https://t.test"), 50});
    store.updateDelays(seed);
    int told = 0;
    auto sub = c.listen(storage::delayDataSourceProvider, [&](const core::DelayMap&) { ++told; });
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int k = 0; k < 48; ++k)
            store.queueDelay({QStringLiteral("node-%1").arg((round * 48 + k) % 400), QStringLiteral("https://t.test"),
                              50 + (round + k) % 90});
        // What the frame's timer runs: the queue flushed ahead of a store.
        store.updateDelays({});
    }
    state.counters["us_per_event"] =
        benchmark::Counter(double(state.iterations()) * 48, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["notices_per_frame"] = double(told) / double(state.iterations());
}
BENCHMARK(BM_DelayFrame)->Unit(benchmark::kMicrosecond);

// One pass of the ticker's two tasks against the stand-in core.
void BM_RunTick(benchmark::State& state)
{
    Rig rig(true);
    storage::globalState().startTime = QDateTime::currentDateTime();
    for (auto _ : state) {
        await([](window::AppController& c) -> QCoro::Task<bool> {
            auto runTime = c.refreshRunTime();
            co_await runTime;
            auto traffic = c.refreshTraffic();
            co_await traffic;
            co_return true;
        }(*rig.controller));
    }
}
BENCHMARK(BM_RunTick)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    return corvanta::bench::runBenchmarks(argc, argv, corvanta::bench::BenchApp::widgets);
}
