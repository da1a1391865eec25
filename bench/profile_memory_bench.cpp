// The memory a profile costs the app while it is handled: the download from
// the stand-in panel (streamed, so the server holds no second copy), the
// core's validation and the stored file, then the setup (read back, parsed
// by the core, assembled, encoded and written, set up). Reports the peak
// resident memory above the resting one, per step, as a multiple of the
// profile's size. Goal: at most about 4x. Linux only (VmHWM).

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "bench_main.h"
#include "core_rig.h"
#include "base/json.h"
#include "base/worker.h"
#include "core/config_file.h"
#include "core/core_controller.h"
#include "core/core_event_dispatcher.h"
#include "core/core_service.h"
#include "core/profile_assembly.h"
#include "core/profile_files.h"
#include "event_loop.h"
#include "panel_server.h"
#include "platform/app_paths.h"
#include "shell/profile_download.h"
#include "shell/setup_pipeline.h"

namespace {

using corvanta::base::Json;
using namespace corvanta;

// kB of a line of /proc/self/status ("VmRSS", "VmHWM").
double statusKb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key) + 1).trimmed().split(' ').front().toDouble();
    }
    return 0;
}

// Frees what the allocator keeps and starts the peak again; the resting kB.
double restingKb()
{
    malloc_trim(0);
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
    return statusKb("VmRSS:");
}

// A valid profile of about bytes bytes: proxies, one group, a few rules.
QByteArray profileOfSize(qsizetype bytes)
{
    QByteArray yaml = "mixed-port: 7890\nproxies:\n";
    yaml.reserve(bytes + 4096);
    int n = 0;
    while (yaml.size() < bytes - 200) {
        yaml += "- {name: P" + QByteArray::number(n) + ", type: ss, server: s" + QByteArray::number(n)
            + ".example.test, port: 8388, cipher: aes-128-gcm, password: pw" + QByteArray::number(n) + "}\n";
        ++n;
    }
    yaml += "proxy-groups:\n- {name: G, type: select, proxies: [P0, P1]}\nrules:\n- MATCH,G\n";
    return yaml;
}

// The peak so far (VmHWM) after each step of the setup, in kB.
struct SetupPeaks {
    double read = 0, assemble = 0, write = 0, setup = 0;
};

// The setup of stored profile id, step by step as the pipeline runs it
// (buildCoreConfig and writeCoreConfig of the shell): the large lists read
// back as text, the assembly on a worker, config.yaml emitted, scrambled and
// written a piece at a time.
SetupPeaks setUpStored(core::CoreController& controller, core::ProfileConfigCore& profileCore, std::int64_t id)
{
    SetupPeaks peaks;
    Json raw = bench::await(core::readProfileConfig(profileCore, id, true));
    peaks.read = statusKb("VmHWM:");
    core::MakeRealProfileState assembly;
    assembly.profilesPath = core::profilesDirectory();
    assembly.profileId = id;
    assembly.rawConfig = std::move(raw);
    assembly.defaultUA = QStringLiteral("bench/1");
    auto shared = std::make_shared<core::MakeRealProfileState>(std::move(assembly));
    auto config = std::make_shared<Json>(
        bench::await(base::runOnWorker([shared] { return core::buildRealProfile(std::move(*shared)); })));
    peaks.assemble = statusKb("VmHWM:");
    bench::awaitDone(shell::writeCoreConfig(std::exchange(*config, Json()), core::coreConfigFilePath()));
    peaks.write = statusKb("VmHWM:");
    bench::await(controller.setupConfig({}));
    peaks.setup = statusKb("VmHWM:");
    return peaks;
}

// state.range(0): the profile's size in kB.
void BM_ProfilePeakMemory(benchmark::State& state)
{
    bench::CoreRig rig(QStringLiteral(TESSAVO_CORE_PATH));
    core::ControllerProfileCore profileCore(*rig.controller);
    standins::PanelServer panel;
    const auto yaml = std::make_shared<const QByteArray>(profileOfSize(qsizetype(state.range(0)) * 1024));
    const double mb = double(yaml->size()) / (1024.0 * 1024.0);
    double downloadPeak = 0;
    SetupPeaks setupPeak;
    for (auto _ : state) {
        panel.script("/sub", standins::PanelScript::body(yaml));
        core::Profile profile;
        profile.id = 1;
        profile.url = panel.url(QStringLiteral("/sub"));
        double rest = restingKb();
        bench::await(shell::fetchProfileFromUrl(profile, profileCore));
        downloadPeak = std::max(downloadPeak, (statusKb("VmHWM:") - rest) / 1024.0);
        rest = restingKb();
        const SetupPeaks peaks = setUpStored(*rig.controller, profileCore, 1);
        const auto above = [rest](double kb) { return (kb - rest) / 1024.0; };
        setupPeak = {std::max(setupPeak.read, above(peaks.read)), std::max(setupPeak.assemble, above(peaks.assemble)),
            std::max(setupPeak.write, above(peaks.write)), std::max(setupPeak.setup, above(peaks.setup))};
    }
    state.counters["profile_MB"] = mb;
    state.counters["download_save_peak_MB"] = downloadPeak;
    state.counters["download_save_x"] = downloadPeak / mb;
    // The peak reached by the end of each setup step, the last one the setup's own.
    state.counters["setup_read_x"] = setupPeak.read / mb;
    state.counters["setup_assemble_x"] = setupPeak.assemble / mb;
    state.counters["setup_write_x"] = setupPeak.write / mb;
    state.counters["setup_peak_MB"] = setupPeak.setup;
    state.counters["setup_x"] = setupPeak.setup / mb;
}
BENCHMARK(BM_ProfilePeakMemory)->Arg(7014)->Arg(61440)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    return corvanta::bench::runBenchmarks(argc, argv, corvanta::bench::BenchApp::core);
}
