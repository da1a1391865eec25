// The proxies grid and the latency run: a 2,000-proxy group scrolled top to
// bottom in 200 painted steps (the worst step), a latency run of 2,000
// proxies against the stand-in core with a grid listening (total time and
// the longest event-loop stall), and the node sheet opened on that group to
// its first frame.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "event_loop.h"
#include "core/core_controller.h"
#include "core/core_event_dispatcher.h"
#include "core/core_service.h"
#include "storage/account_state.h"
#include "storage/config_providers.h"
#include "storage/state_notifiers.h"
#include "views/home/node_card.h"
#include "views/proxies/latency_test.h"
#include "views/proxies/proxies_view.h"
#include "views/proxies/proxy_card.h"
#include "widgets/animation_controller.h"
#include "widgets/navigator.h"
#include "widgets/page_route.h"

namespace {

using namespace corvanta;

// Each benchmark puts the same generated group into its own container, so nothing cached by one
// carries over to another. The scroll and sheet runs seed delays themselves, while the latency run
// starts without any and gets its tests through a process-wide hook that Core installs for as long
// as it lives. Layout and first paint happen before the timed loops, and painting is forced with
// repaint(), which draws at once instead of waiting for the event loop.
constexpr int proxyCount = 2000;

core::Group bigGroup()
{
    core::Group g;
    g.name = QStringLiteral("Proxy");
    g.type = core::GroupType::Selector;
    for (int i = 0; i < proxyCount; ++i)
        g.all.push_back(core::Proxy{QStringLiteral("node-%1 Hong Kong").arg(i), QStringLiteral("Shadowsocks"), std::nullopt});
    // The selected proxy sits halfway down the list; the fixed index needs proxyCount to stay
    // above 1000.
    g.now = g.all[1000].name;
    return g;
}

// Gives every third proxy a delay under the test URL currently in the settings and leaves the rest
// without one. Values run from 40 to 439: i = 399 gives 439, i = 402 gives 42.
void fillDelays(base::rx::Container& c, const core::Group& g)
{
    const QString url = c.read(storage::appSettingProvider).testUrl;
    for (int i = 0; i < proxyCount; i += 3)
        c.notifier(storage::delayDataSourceProvider).updateDelay({g.all[static_cast<std::size_t>(i)].name, url, 40 + i % 400});
}

void BM_ScrollGroup2000(benchmark::State& state)
{
    base::rx::Container c;
    const core::Group g = bigGroup();
    c.set(storage::groupsProvider, std::vector<core::Group>{g});
    fillDelays(c, g);
    views::ProxyGroupGrid grid(c, g, 2, core::ProxyCardType::expand);
    grid.resize(680, 580);
    grid.show();
    QCoreApplication::processEvents();
    double worst = 0;
    for (auto _ : state) {
        QScrollBar* bar = grid.verticalScrollBar();
        // Going back to the top is painted before the timer starts, so the long jump from the
        // bottom does not count as step 1.
        bar->setValue(0);
        grid.viewport()->repaint();
        for (int step = 1; step <= 200; ++step) {
            QElapsedTimer t;
            t.start();
            // Multiplying before dividing keeps the integer positions even and ends exactly at the
            // maximum: with 15000, step 1 gives 75 and step 200 gives 15000.
            bar->setValue(bar->maximum() * step / 200);
            grid.viewport()->repaint();
            worst = std::max(worst, static_cast<double>(t.nsecsElapsed()) / 1e6);
        }
    }
    state.counters["worst_step_ms"] = worst;
}
BENCHMARK(BM_ScrollGroup2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Members are destroyed in reverse order, so the controller goes before the service it refers to,
// and the service before the dispatcher it was given a pointer to.
struct Core {
    QTemporaryDir dir;
    core::CoreEventDispatcher dispatcher;
    std::unique_ptr<core::CoreService> service;
    std::unique_ptr<core::CoreController> controller;

    Core()
    {
        qunsetenv("TESSAVO_SCENARIO");
        core::CoreServiceOptions options;
        options.corePath = QStringLiteral(TESSAVO_CORE_PATH);
        options.socketPath = dir.filePath(QStringLiteral("core.sock"));
        options.dispatcher = &dispatcher;
        service = std::make_unique<core::CoreService>(options);
        controller = std::make_unique<core::CoreController>(*service);
        bench::await(service->startCoreService());
        // The hook captures this and is global, so the destructor has to clear it before the
        // controller goes away.
        views::setDelayTest([this](QString url, QString name) { return controller->testDelay(url, name); });
    }
    ~Core()
    {
        views::setDelayTest({});
        bench::await(service->shutdownCore());
        // Events keep running while waiting, and the temporary directory with the socket is
        // removed only after the last process is gone.
        while (service->liveProcessCount() > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
};

void BM_LatencyRun2000(benchmark::State& state)
{
    // Declared first and so destroyed last, after the grid and the container.
    Core core;
    base::rx::Container c;
    const core::Group g = bigGroup();
    c.set(storage::groupsProvider, std::vector<core::Group>{g});
    std::unique_ptr<views::ProxyGroupGrid> grid;
    if (state.range(0)) {
        grid = std::make_unique<views::ProxyGroupGrid>(c, g, 2, core::ProxyCardType::expand);
        grid->resize(680, 580);
        grid->show();
    }
    bench::StallMeter stalls;
    for (auto _ : state) {
        stalls.start();
        bench::awaitDone(views::testProxiesDelay(c, g.all, std::nullopt));
        // Work queued by the last results still runs under the stall meter; this wait is part of
        // the reported time.
        bench::runLoopFor(30);
        stalls.stop();
    }
    state.counters["max_stall_ms"] = stalls.maxStallMs();
    state.counters["sort_bumps"] = c.read(storage::sortNumProvider);
}
BENCHMARK(BM_LatencyRun2000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_OpenNodeSheet2000(benchmark::State& state)
{
    // A static switch, so it is turned off again at the end for later benchmarks.
    widgets::AnimationController::setJumpToEnd(true);
    base::rx::Container c;
    const core::Group g = bigGroup();
    c.set(storage::groupsProvider, std::vector<core::Group>{g});
    c.notifier(storage::accountStatusProvider).setStatus(storage::AccountStatus::usable());
    fillDelays(c, g);
    auto* nav = new widgets::Navigator;
    views::NodeCard* card = nullptr;
    corvanta::base::detach(nav->push<int>(new widgets::PageRoute(
        [&] {
            card = new views::NodeCard(c);
            return card;
        },
        widgets::PageTransition::fade)));
    nav->resize(680, 580);
    nav->show();
    bench::runLoopFor(50);
    for (auto _ : state) {
        auto* home = nav->top();
        QElapsedTimer t;
        t.start();
        card->showNodeSelection();
        while (nav->top() == home)
            QCoreApplication::processEvents();
        // Pending layout is applied first, so the repaint draws the sheet at its final geometry.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        nav->repaint();
        state.SetIterationTime(static_cast<double>(t.nsecsElapsed()) / 1e9);
        nav->pop();
        bench::runLoopFor(50);
    }
    // The pages refer to the container, so they are deleted while it still exists.
    delete nav;
    widgets::AnimationController::setJumpToEnd(false);
}
BENCHMARK(BM_OpenNodeSheet2000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) { return corvanta::bench::runBenchmarks(argc, argv, corvanta::bench::BenchApp::widgets); }
