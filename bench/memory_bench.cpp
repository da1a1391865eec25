// Resident memory of the application at its sign-in page a few seconds
// after it started (its own process, a fresh home; goal: at most 90 MB, and
// no web engine or OpenGL driver library mapped). Growth over page switches
// is in bench_home_shell (BM_PageSwitchMemory).
//
// The sign-in figure is taken from the real executable, offscreen unless a
// display is given:
//   QT_QPA_PLATFORM=xcb DISPLAY=:0 build/bin/bench_memory

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "event_loop.h"
#include "resident_memory.h"

namespace {

using namespace corvanta;

// Web engine and OpenGL driver libraries a process has mapped.
int heavyLibrariesOf(const QString& pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    QSet<QByteArray> found;
    for (const QByteArray& line : maps.readAll().split('\n'))
        for (const char* name : {"libQt6WebEngine", "libcorvanta_web", "_dri.so", "libLLVM", "libGLX_mesa", "libEGL_mesa"})
            if (line.contains(name))
                found.insert(line.mid(line.indexOf('/')));
    return int(found.size());
}

void BM_SignInPageResident(benchmark::State& state)
{
    const QString app = QCoreApplication::applicationDirPath() + QStringLiteral("/corvanta");
    double rss = 0;
    int heavy = 0;
    for (auto _ : state) {
        QTemporaryDir home;
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CORVANTA_HOME"), home.path());
        // A configuration source nobody listens on: the sign-in page, and no
        // address outside this machine.
        env.insert(QStringLiteral("CORVANTA_CONFIG_SOURCES"), QStringLiteral("http://127.0.0.1:9/config"));
        env.insert(QStringLiteral("CORVANTA_DOH_RESOLVERS"), QStringLiteral("http://127.0.0.1:9/dns-query"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(app, {});
        if (!process.waitForStarted(5000)) {
            state.SkipWithError("the application did not start");
            return;
        }
        QByteArray out;
        while (!out.contains("first frame") && process.waitForReadyRead(10000))
            out += process.readAll();
        bench::runLoopFor(3000);  // the start-up's later steps
        const QString pid = QString::number(process.processId());
        rss = bench::residentMb(pid);
        heavy = heavyLibrariesOf(pid);
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
    }
    state.counters["rss_mb"] = rss;
    state.counters["web_or_gl_libraries"] = heavy;
}
BENCHMARK(BM_SignInPageResident)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    return corvanta::bench::runBenchmarks(argc, argv, corvanta::bench::BenchApp::widgets);
}
