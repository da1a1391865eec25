// What the resident states cost: the home page stopped and connected, the
// logs page while ten lines a second arrive, and the connected home page with
// its window hidden (the render pause on). For each, the process's CPU time
// over 10 s of wall time (getrusage), the paint events and the painted
// area per second, and the bytes the power button's pulse frames hold. The
// state ticks as the controller's task loop does: the run time and a traffic
// sample every second.
//
// Run it on a real display for the figures that matter:
//   QT_QPA_PLATFORM=xcb DISPLAY=:0 build/bin/bench_idle

#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "dashboard_seeds.h"
#include "event_loop.h"
#include "l10n/message_loader.h"
#include "shell/render_pauser.h"
#include "storage/config_providers.h"
#include "storage/database_notifiers.h"
#include "storage/state_notifiers.h"
#include "views/home/connect_power_button.h"
#include "views/home/dashboard_view.h"
#include "views/logs/logs_view.h"
#include "widgets/animation_controller.h"
#include "widgets/theme_scope.h"

namespace {

using namespace corvanta;

constexpr int windowMs = 10000;

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}

// Every paint event of the application and the area it asks for.
class PaintMeter : public QObject {
public:
    PaintMeter() { qApp->installEventFilter(this); }
    ~PaintMeter() override { qApp->removeEventFilter(this); }
    long long events = 0;
    double area = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            ++events;

            for (const QRect& r : static_cast<QPaintEvent*>(e)->region())
                area += double(r.width()) * r.height();
        }
        return false;
    }
};

enum class Resident { dashboardStopped, dashboardConnected, logs, hidden };

struct Screen {
    base::rx::Container c{bench::dashboardSeeds(true)};
    widgets::ValueNotifier<bool> newVersion{false};
    QWidget window;
    QTimer taskLoop;  // the controller's one-second loop
    QTimer coreLog;   // the core's log lines
    qint64 runMs = 0;

    explicit Screen(Resident resident)
    {
        l10n::loadLocalizedMessages(l10n::Locale{QStringLiteral("en"), {}, {}});
        new widgets::ThemeScope(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        if (resident == Resident::logs)
            layout->addWidget(new views::LogsView(c));
        else
            layout->addWidget(new views::DashboardView(c, bench::quietDashboardServices(&newVersion)));
        window.resize(1200, 800);
        window.show();
        if (resident != Resident::dashboardStopped) {
            c.set(storage::runTimeProvider, std::optional<std::int64_t>(runMs));
            taskLoop.setInterval(1000);
            QObject::connect(&taskLoop, &QTimer::timeout, [this] {
                runMs += 1000;
                c.set(storage::runTimeProvider, std::optional<std::int64_t>(runMs));
                c.notifier(storage::trafficsProvider)
                    .add(core::Traffic{base::Number(runMs % 7000 + 1000), base::Number(runMs % 90000 + 2000)});
            });
            taskLoop.start();
        }
        if (resident == Resident::logs) {
            coreLog.setInterval(100);
            QObject::connect(&coreLog, &QTimer::timeout, [this] {
                core::Log log;
                log.payload = QStringLiteral("[TCP] 127.0.0.1:%1 --> example.test:443 match Match using DIRECT")
                                  .arg(50000 + runMs % 1000);
                c.notifier(storage::logsProvider).add(log);
            });
            coreLog.start();
        }
        bench::runLoopFor(500);
        if (resident == Resident::hidden) {
            // As the shell does on hiding: the pause, here without its 5 s wait.
            shell::renderPauser().setAnimations({&widgets::AnimationController::pauseAll,
                                                 &widgets::AnimationController::resumeAll});
            window.hide();
            shell::renderPauser().pause();
        }
        bench::runLoopFor(1000);  // past the first frames and their making
    }
    ~Screen()
    {
        shell::renderPauser().resume();
        shell::renderPauser().setAnimations({});
    }
};

void BM_Resident(benchmark::State& state)
{
    const auto resident = static_cast<Resident>(state.range(0));
    Screen screen(resident);
    double cpu = 0, seconds = 0;
    long long events = 0;
    double area = 0;
    for (auto _ : state) {
        PaintMeter meter;
        QElapsedTimer wall;
        wall.start();
        const double before = cpuSeconds();
        bench::runLoopFor(windowMs);
        cpu += cpuSeconds() - before;
        seconds += double(wall.nsecsElapsed()) / 1e9;
        events += meter.events;
        area += meter.area;
    }
    state.counters["cpu_percent"] = 100.0 * cpu / seconds;
    state.counters["paints_per_s"] = double(events) / seconds;
    state.counters["painted_kpx_per_s"] = area / seconds / 1000.0;
    if (auto* power = screen.window.findChild<views::ConnectPowerButton*>(); power && resident != Resident::logs)
        state.counters["pulse_frames_kb"] = double(power->frameBytes()) / 1024.0;
}
BENCHMARK(BM_Resident)
    ->ArgName("state")
    ->Arg(int(Resident::dashboardStopped))
    ->Arg(int(Resident::dashboardConnected))
    ->Arg(int(Resident::logs))
    ->Arg(int(Resident::hidden))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv)
{
    return corvanta::bench::runBenchmarks(argc, argv, corvanta::bench::BenchApp::widgets);
}
