// The home page's frames: one frame of the pulsing 180 px power button (its
// frames made once, then placed over its underlay), the making of those
// frames, and the page's first frame, from its construction to its first
// paint.

#include <QApplication>
#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "dashboard_seeds.h"
#include "storage/config_providers.h"
#include "storage/database_notifiers.h"
#include "storage/state_notifiers.h"
#include "views/home/connect_power_button.h"
#include "views/home/dashboard_view.h"
#include "widgets/animation_controller.h"

namespace {

using namespace corvanta;

void BM_PulsingPowerButtonFrame(benchmark::State& state)
{
    views::ConnectPowerButton button(180, 72, true);
    button.show();
    QCoreApplication::processEvents();
    button.controller()->stop();
    constexpr int steps = 2 * views::ConnectPowerButton::stepsPerSecond;
    for (int i = 0; i <= steps; ++i) {  // the frames are made once
        button.controller()->setValue(double(i) / steps);
        button.repaint();
    }
    int step = 0;
    for (auto _ : state) {
        // Somewhere along the pulse, as the animation would be.
        button.controller()->setValue((step++ % steps) / double(steps));
        button.repaint();
    }
}
BENCHMARK(BM_PulsingPowerButtonFrame)->Unit(benchmark::kMicrosecond);

// One leg of the pulse from a fresh start: every frame made and shown.
void BM_PowerButtonFramesMade(benchmark::State& state)
{
    constexpr int steps = 2 * views::ConnectPowerButton::stepsPerSecond;
    for (auto _ : state) {
        views::ConnectPowerButton button(180, 72, true);
        button.show();
        QCoreApplication::processEvents();
        button.controller()->stop();
        for (int i = 0; i <= steps; ++i) {
            button.controller()->setValue(double(i) / steps);
            button.repaint();
        }
    }
}
BENCHMARK(BM_PowerButtonFramesMade)->Unit(benchmark::kMillisecond);

void BM_DashboardFirstFrame(benchmark::State& state)
{
    widgets::AnimationController::setJumpToEnd(true);
    base::rx::Container c(bench::dashboardSeeds());
    widgets::ValueNotifier<bool> newVersion{false};
    for (auto _ : state) {
        auto page = std::make_unique<views::DashboardView>(c, bench::quietDashboardServices(&newVersion));
        page->resize(1200, 800);
        page->show();
        page->repaint();
        state.PauseTiming();
        page.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    widgets::AnimationController::setJumpToEnd(false);
}
BENCHMARK(BM_DashboardFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return corvanta::bench::runBenchmarks(argc, argv, corvanta::bench::BenchApp::widgets);
}
