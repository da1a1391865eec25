// Panel host discovery against stand-ins on the real clock: three sources
// (one silent) listing ten hosts of which only the fifth answers. The fifth
// is in the third batch, so a discovery should take two batch waits and
// about one round trip more.

#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "account/panel_host_resolver.h"
#include "base/json.h"
#include "base/log.h"
#include "event_loop.h"
#include "panel_server.h"

namespace {

using corvanta::base::Json;
using corvanta::standins::PanelScript;
using corvanta::standins::PanelServer;
namespace account = corvanta::account;

void BM_DiscoverFifthOfTenHosts(benchmark::State& state)
{
    PanelServer hosts;
    PanelServer sources;
    Json list = Json::array();
    for (int i = 1; i <= 10; ++i) {
        const QString path = QStringLiteral("/h%1").arg(i);
        list.push_back(hosts.url(path).toStdString());
        hosts.serve((path + QStringLiteral("/guest/comm/config")).toUtf8(), { i == 5 ? 200 : 404, R"({"data": {}})" });
    }
    const QByteArray body = QByteArray::fromStdString(Json { { "hosts", list }, { "Carousel", Json::array() } }.dump());
    sources.serve("/a", { 200, body });
    sources.serve("/b", { 200, body });
    sources.script("/silent", PanelScript::neverAnswer());
    const std::vector<QString> list3 = { sources.url("/a"), sources.url("/silent"), sources.url("/b") };
    for (auto _ : state) {
        account::PanelHostResolver resolver(list3, { hosts.url(QString()), hosts.url(QString()) });
        QElapsedTimer elapsed;
        elapsed.start();
        const account::ClientConfig config = corvanta::bench::await(resolver.discoverApiHost());
        state.SetIterationTime(double(elapsed.nsecsElapsed()) / 1e9);
        benchmark::DoNotOptimize(config);
        if (resolver.chosenBaseUrl() != hosts.url(QStringLiteral("/h5")))
            state.SkipWithError("the fifth host did not win");
    }
    state.counters["batchWaitMs"] = double(account::probeBatchWait.count());
}
BENCHMARK(BM_DiscoverFifthOfTenHosts)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv)
{
    return corvanta::bench::runBenchmarks(argc, argv, corvanta::bench::BenchApp::core);
}
