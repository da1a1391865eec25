// A normal exit against the stand-in core and the stand-in macOS tools: the
// DNS list put back, the system proxy cleared on two services, the core
// stopped and its socket removed, from handleExit to the end of the process.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "bench_main.h"
#include "base/json.h"
#include "base/log.h"
#include "core/core_service.h"
#include "event_loop.h"
#include "platform/preferences_store.h"
#include "platform/secret_store.h"
#include "proxy/system_proxy.h"
#include "shell/exit_sequence.h"
#include "shell/standin_tools.h"
#include "shell/system_dns.h"
#include "storage/preferences.h"

namespace {

using namespace corvanta;
using bench::await;

// Parameters, not captures: the coroutine outlives a lambda's closure.
QCoro::Task<bool> changeTheMachine(shell::SystemDns* dns, plugins::SystemProxy* proxy)
{
    // The DNS change is finished before the proxy starts, so both are in place for the exit to
    // undo; the returned bool speaks for the proxy alone.
    co_await dns->setSystemDns(false);
    const QStringList bypass{QStringLiteral("localhost")};
    // The bypass list is a local of the coroutine, so it stays alive while the start is suspended.
    auto starting = proxy->systemProxyStart(7890, bypass);
    co_return co_await starting;
}

// Gives the exit a bool to return, since await keeps its result in an optional and needs a value
// type.
QCoro::Task<bool> runExit(shell::ExitSequence* exit)
{
    co_await exit->handleExit();
    co_return true;
}

void BM_NormalExit(benchmark::State& state)
{
    // Each round builds its own tools, core and settings, because an exit uses up the state it
    // starts from.
    for (auto _ : state) {
        QTemporaryDir dir;
        test::StandinTools tools;
        // Wi-Fi begins with a DNS list and Ethernet is given none.
        tools.writeState({{"services",
                           {test::StandinTools::service("Wi-Fi", "en0", {{"dnsServers", base::Json::array({"1.1.1.1"})}}),
                            test::StandinTools::service("Ethernet", "en1")}}});
        shell::SystemDns dns(tools.runner, tools.paths());
        plugins::SystemProxy proxy(tools.runner, tools.paths(), [](const QString&) {});
        storage::Preferences preferences(std::make_shared<platform::FilePreferencesStore>(dir.filePath("prefs.json")),
                                         std::make_shared<platform::MemorySecretStore>());
        core::CoreServiceOptions options;
        options.corePath = QStringLiteral(TESSAVO_CORE_PATH);
        options.socketPath = dir.filePath(QStringLiteral("core.sock"));
        core::CoreService core(options);
        await(core.startCoreService());
        if (!await(changeTheMachine(&dns, &proxy)))
            state.SkipWithError("the system proxy did not start");

        // Stands in for the end of the process: endProcess sets this flag, so the benchmark lives
        // on to the next round.
        bool ended = false;
        shell::ExitSequence::Services s;
        // These getters hand out pointers to this round's locals; exit is declared after them and
        // so is destroyed first.
        s.systemDns = [&] { return &dns; };
        s.systemProxy = [&] { return &proxy; };
        s.window = [] { return nullptr; };
        s.core = [&] { return &core; };
        s.preferences = [&] { return &preferences; };
        s.container = [] { return std::shared_ptr<base::rx::Container>(); };
        s.endProcess = [&](int) { ended = true; };
        shell::ExitSequence exit(std::move(s));

        QElapsedTimer timer;
        timer.start();
        await(runExit(&exit));
        // Nanoseconds become milliseconds here and seconds below, the unit SetIterationTime takes:
        // 250,000,000 ns is 250 ms, reported as 0.25.
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (!ended)
            state.SkipWithError("the exit did not end the process");
        state.SetIterationTime(ms / 1000);
    }
}

}  // namespace

// Manual time counts just the span passed to SetIterationTime, which leaves out starting the core
// and changing the settings.
BENCHMARK(BM_NormalExit)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

int main(int argc, char** argv)
{
    return corvanta::bench::runBenchmarks(argc, argv, corvanta::bench::BenchApp::core);
}
