// The core bridge against the stand-in core: requests per second with small
// replies, and a 5 MB getProxies reply (decode throughput on the worker, and
// the longest stall of the event loop while it is handled).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "bench_main.h"
#include "base/json.h"
#include "base/log.h"
#include "event_loop.h"
#include "base/record_json.h"
#include "core/core_event_dispatcher.h"
#include "core/core_json.h"
#include "core/core_service.h"

namespace {

using corvanta::base::Json;
using namespace corvanta::core;

using corvanta::bench::await;
using corvanta::bench::runLoopFor;

// About 5 MB of proxies in the shape the core reports them.
Json bigProxiesData()
{
    Json proxies = Json::object();
    Json all = Json::array();
    std::string padding(200, 'x');
    for (int i = 0; i < 20000; ++i) {
        const std::string name = "node-" + std::to_string(i);
        corvanta::base::detail::appendKey(proxies, name,
                                          {{"name", name}, {"type", "Shadowsocks"}, {"udp", true}, {"note", padding}});
        all.push_back(name);
    }
    Json members = all;
    corvanta::base::detail::appendKey(proxies, "GLOBAL", {{"name", "GLOBAL"}, {"type", "Selector"}, {"all", members}, {"now", "node-0"}});
    all.push_back("GLOBAL");
    return {{"proxies", std::move(proxies)}, {"all", std::move(all)}};
}

struct Bridge {
    QTemporaryDir dir;
    CoreEventDispatcher dispatcher;
    std::unique_ptr<CoreService> service;

    explicit Bridge(const Json& scenario)
    {
        const QString path = dir.filePath(QStringLiteral("scenario.json"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray::fromStdString(corvanta::base::dumpJson(scenario)));
        file.close();
        qputenv("TESSAVO_SCENARIO", path.toUtf8());
        CoreServiceOptions options;
        options.corePath = QStringLiteral(TESSAVO_CORE_PATH);
        options.socketPath = dir.filePath(QStringLiteral("core.sock"));
        options.dispatcher = &dispatcher;
        service = std::make_unique<CoreService>(options);
        await(service->startCoreService());
    }
    ~Bridge()
    {
        await(service->shutdownCore());
        while (service->liveProcessCount() > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
};

void BM_SmallRequestsPerSecond(benchmark::State& state)
{
    Bridge bridge(Json::object());
    const int batch = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Issued together, as the views do; replies matched by id.
        std::vector<QCoro::Task<bool>> calls;
        for (int i = 0; i < batch; ++i)
            calls.push_back(bridge.service->getIsInit());
        int done = 0;
        for (auto& call : calls) {
            [](QCoro::Task<bool> t, int& d) -> QCoro::Task<> {
                co_await std::move(t);
                ++d;
            }(std::move(call), done);
        }
        while (done < batch)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_SmallRequestsPerSecond)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_DecodeLargeProxiesLine(benchmark::State& state)
{
    const Json reply = {{"id", "getProxies#1"}, {"method", "getProxies"}, {"data", bigProxiesData()}, {"code", 0}};
    const std::string line = corvanta::base::dumpJson(reply);
    for (auto _ : state) {
        Json json = parseCoreJson(line);
        auto data = corvanta::base::fromJson<ProxiesData>(json.at("data"));
        benchmark::DoNotOptimize(data);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
    state.counters["line_MB"] = static_cast<double>(line.size()) / 1e6;
}
BENCHMARK(BM_DecodeLargeProxiesLine)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ParseLargeLineOnly(benchmark::State& state)
{
    const Json reply = {{"id", "getProxies#1"}, {"method", "getProxies"}, {"data", bigProxiesData()}, {"code", 0}};
    const std::string line = corvanta::base::dumpJson(reply);
    for (auto _ : state) {
        Json json = parseCoreJson(line);
        benchmark::DoNotOptimize(json);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
}
BENCHMARK(BM_ParseLargeLineOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole round trip, with a 1 ms ticker on the event loop: max_stall_ms is
// the longest the loop went without running it, until 30 ms after the reply
// (the caller's own copy of the result is freed after that).
void BM_GetProxies5MB(benchmark::State& state)
{
    Json scenario = Json::object();
    scenario["methods"]["getProxies"]["data"] = bigProxiesData();
    Bridge bridge(scenario);
    corvanta::bench::StallMeter stalls;
    std::size_t proxies = 0;
    for (auto _ : state) {
        stalls.start();
        ProxiesData data = await(bridge.service->getProxies());
        // The bridge's own clean-up after the reply (freeing the map) runs on
        // the loop too: keep measuring for a while, and up to the stop.
        runLoopFor(30);
        stalls.stop();
        proxies = data.all.size();
    }
    state.counters["proxies"] = static_cast<double>(proxies);
    state.counters["max_stall_ms"] = stalls.maxStallMs();
}
// The same ticker on an idle loop for as long: the floor that the machine's
// own scheduling puts under max_stall_ms.
void BM_IdleLoopStall(benchmark::State& state)
{
    corvanta::bench::StallMeter stalls;
    for (auto _ : state) {
        stalls.start();
        runLoopFor(400);
        stalls.stop();
    }
    state.counters["max_stall_ms"] = stalls.maxStallMs();
}
BENCHMARK(BM_IdleLoopStall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

BENCHMARK(BM_GetProxies5MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv)
{
    return corvanta::bench::runBenchmarks(argc, argv, corvanta::bench::BenchApp::core);
}
