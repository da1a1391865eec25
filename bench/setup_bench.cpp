// The setup pipeline on a large generated profile (5,000 proxies, 50,000
// rules) against the stand-in core: from apply to the core's setup reply,
// split into read (file and the core's parse), assemble, and write (the
// YAML encoded, scrambled and written a piece at a time), plus the setup
// request. Goal: under 1 s in total,
// the event loop never blocked for more than 16 ms at a time (max_stall_ms).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include "bench_main.h"
#include "core_rig.h"
#include "base/json.h"
#include "base/log.h"
#include "base/worker.h"
#include "base/yaml.h"
#include "core/config_file.h"
#include "core/core_controller.h"
#include "core/core_event_dispatcher.h"
#include "core/core_service.h"
#include "core/profile_assembly.h"
#include "core/profile_files.h"
#include "platform/app_paths.h"
#include "shell/core_setup_host.h"
#include "shell/setup_pipeline.h"

namespace {

using corvanta::base::Json;
using namespace corvanta;

// Both benchmarks set up stored profile 1, which Rig writes once before the timed loop. One walks
// through the steps, handing the parsed profile from read to assembly to the written file and then
// asking the core to load it; the other runs the whole pipeline in a single call. The await
// helpers pump the event loop on this thread until a task is done, which also lets the StallMeter
// ticker fire, so the gaps between its ticks show how long the loop was blocked.
template <typename T>
T await(QCoro::Task<T> task)
{
    std::optional<T> result;
    // The task and the target are parameters, not captures: the lambda object is gone after this
    // statement, while parameters live on in the suspended coroutine.
    [](QCoro::Task<T> t, std::optional<T>& out) -> QCoro::Task<> { out.emplace(co_await std::move(t)); }(
        std::move(task), result);
    while (!result)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return std::move(*result);
}

void awaitVoid(QCoro::Task<> task)
{
    bool done = false;
    [](QCoro::Task<> t, bool& d) -> QCoro::Task<> {
        co_await std::move(t);
        d = true;
    }(std::move(task), done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

std::string largeProfileYaml()
{
    constexpr int proxies = 5000;
    constexpr int groups = 50;
    constexpr int rules = 50000;
    Json profile = Json::object();
    profile["mixed-port"] = 7890;
    Json list = Json::array();
    for (int i = 0; i < proxies; ++i) {
        list.push_back(Json{{"name", "HK " + std::to_string(i) + " 香港"}, {"type", "ss"},
                            {"server", "s" + std::to_string(i) + ".example.test"}, {"port", 8000 + i % 1000},
                            {"cipher", "aes-256-gcm"}, {"password", "pw-" + std::to_string(i)}, {"udp", true}});
    }
    profile["proxies"] = std::move(list);
    Json groupList = Json::array();
    for (int g = 0; g < groups; ++g) {
        Json members = Json::array();
        // Stepping by the number of groups deals the proxies out evenly, 100 to each: proxy 123
        // lands in Group 23. The names must match those built above exactly.
        for (int i = g; i < proxies; i += groups)
            members.push_back("HK " + std::to_string(i) + " 香港");
        groupList.push_back(Json{{"name", "Group " + std::to_string(g)}, {"type", "select"}, {"proxies", members}});
    }
    profile["proxy-groups"] = std::move(groupList);
    Json ruleList = Json::array();
    // Stops one short so that the closing MATCH makes it exactly 50,000. MATCH takes everything,
    // so it has to come last.
    for (int i = 0; i + 1 < rules; ++i)
        ruleList.push_back("DOMAIN-SUFFIX,site" + std::to_string(i) + ".example.test,Group " + std::to_string(i % groups));
    ruleList.push_back("MATCH,Group 0");
    profile["rules"] = std::move(ruleList);
    return base::emitYaml(profile);
}

// The core with the large profile stored as configuration 1 and a host to set it up.
struct Rig : bench::CoreRig {
    // Refers to the controller of the base class; as a member of the derived struct it is
    // destroyed before it.
    std::unique_ptr<test::CoreSetupHost> host;

    Rig() : CoreRig(QStringLiteral(TESSAVO_CORE_PATH))
    {
        const std::string yaml = largeProfileYaml();
        // The id in this path must agree with profile.id below and with the id that the step
        // benchmark reads and assembles.
        core::writeProfileBytes(core::profilePath(1), core::protectProfileBytes(QByteArray::fromStdString(yaml)));
        host = std::make_unique<test::CoreSetupHost>(*controller);
        core::Profile profile;
        profile.id = 1;
        host->profile = profile;
    }
};

// Measures the longest gap between runs of a 1 ms ticker on the event loop.
struct StallMeter {
    // In ms. start() does not reset it, so it spans several runs unless the caller clears it.
    double maxStall = 0;
    QElapsedTimer sinceTick;
    QTimer ticker;
    StallMeter()
    {
        ticker.setInterval(1);
        // A gap is recorded by the tick that ends it: if the loop is blocked for 20 ms, the next
        // tick comes late and records about 20. Even an idle loop shows roughly the ticker's own
        // interval, not 0.
        QObject::connect(&ticker, &QTimer::timeout, [this] {
            maxStall = std::max(maxStall, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6);
            sinceTick.restart();
        });
    }
    void start()
    {
        // Restarted here so that the time between stop() and the next start() is not taken for a
        // stall.
        sinceTick.start();
        ticker.start();
    }
    void stop() { ticker.stop(); }
};

double msSince(const QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// The steps of setupCoreConfig one by one, each timed (ms per run).
void BM_SetupPipelineSteps(benchmark::State& state)
{
    Rig rig;
    StallMeter meter;
    double read = 0, assemble = 0, write = 0, setup = 0;
    double readStall = 0, assembleStall = 0, writeStall = 0, setupStall = 0;
    std::size_t fileBytes = 0;
    // The longest stall within the step just timed.
    auto stepStall = [&meter](double& worst) {
        // Clearing the meter after each step keeps the steps apart. A gap belongs to the step in
        // which its closing tick fires.
        worst = std::max(worst, meter.maxStall);
        meter.maxStall = 0;
    };
    for (auto _ : state) {
        meter.start();
        QElapsedTimer t;
        t.start();
        Json raw = await(core::readProfileConfig(rig.host->profileCore(), 1, true));
        read += msSince(t);
        stepStall(readStall);

        t.restart();
        core::MakeRealProfileState assembly;
        assembly.profilesPath = core::profilesDirectory();
        assembly.profileId = 1;
        assembly.rawConfig = std::move(raw);
        assembly.defaultUA = QStringLiteral("bench/1");
        // Behind a shared pointer, copying the lambda does not copy the whole profile. The state
        // is moved out when the lambda runs, so it may run only once.
        auto shared = std::make_shared<core::MakeRealProfileState>(std::move(assembly));
        Json config = await(base::runOnWorker([shared] { return core::buildRealProfile(std::move(*shared)); }));
        assemble += msSince(t);
        stepStall(assembleStall);

        t.restart();
        const QString path = core::coreConfigFilePath();
        awaitVoid(shell::writeCoreConfig(std::move(config), path));
        write += msSince(t);
        stepStall(writeStall);
        fileBytes = static_cast<std::size_t>(QFileInfo(path).size());

        t.restart();
        const auto answer = await(rig.controller->setupConfig({}));
        setup += msSince(t);
        stepStall(setupStall);
        meter.stop();
        // Success is an answer that is present and empty; no answer, or one with text, ends the
        // benchmark with an error.
        if (!answer || !answer->isEmpty())
            state.SkipWithError("the core refused the configuration");
    }
    // Step times are averaged over the runs, whereas the stalls are the worst of all runs and are
    // not divided.
    const auto runs = static_cast<double>(state.iterations());
    state.counters["read_ms"] = read / runs;
    state.counters["assemble_ms"] = assemble / runs;
    state.counters["write_ms"] = write / runs;
    state.counters["setup_ms"] = setup / runs;
    state.counters["config_file_MB"] = static_cast<double>(fileBytes) / 1e6;
    state.counters["read_stall_ms"] = readStall;
    state.counters["assemble_stall_ms"] = assembleStall;
    state.counters["write_stall_ms"] = writeStall;
    state.counters["setup_stall_ms"] = setupStall;
}
BENCHMARK(BM_SetupPipelineSteps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// setupCoreConfig as the controller runs it.
void BM_SetupCoreConfig(benchmark::State& state)
{
    Rig rig;
    StallMeter meter;
    for (auto _ : state) {
        meter.start();
        awaitVoid(shell::setupCoreConfig(*rig.host));
        meter.stop();
    }
    // Never cleared between runs, so this is the longest gap in all five.
    state.counters["max_stall_ms"] = meter.maxStall;
}
BENCHMARK(BM_SetupCoreConfig)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    return corvanta::bench::runBenchmarks(argc, argv, corvanta::bench::BenchApp::core);
}
