// The login page: the first frame while host discovery is still pending,
// and the frames of a window being resized (the picture scaled once per size).

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "account/auth_page_frame.h"
#include "account/login_page.h"
#include "account/panel_api_service.h"
#include "account/panel_host_resolver.h"
#include "bench/event_loop.h"
#include "demo_panel.h"
#include "platform/preferences_store.h"
#include "platform/secret_store.h"
#include "shell/profile_download.h"
#include "storage/preferences.h"
#include "widgets/theme_scope.h"

namespace corvanta {
namespace {

// Notes the moment the watched widget first paints.
class FirstPaint : public QObject {
public:
    // Started by the owner, before the window is built, so that construction counts towards
    // firstMs.
    QElapsedTimer clock;
    // Negative until the first paint; the benchmark's wait loop depends on that.
    double firstMs = -1;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // A filter sees the event before the widget does, so the time noted is when painting
        // begins, not when it ends. Later paints leave it unchanged.
        if (event->type() == QEvent::Paint && firstMs < 0)
            firstMs = clock.nsecsElapsed() / 1e6;
        // False passes the event on; true would swallow it and the widget would not be painted.
        return false;
    }
};

// The order of the members matters: panel holds a pointer to prefs, and the resolver is given
// addresses of demo, so both are declared after what they use and destroyed before it.
struct Fixture {
    standins::DemoPanel demo;
    storage::Preferences prefs{std::make_shared<platform::MemoryPreferencesStore>(),
                               std::make_shared<platform::MemorySecretStore>()};
    account::PanelApiService panel;
    std::unique_ptr<account::PanelHostResolver> resolver;
    std::shared_ptr<base::rx::Container> container = std::make_shared<base::rx::Container>();

    Fixture()
    {
        panel.setPreferences(&prefs);
        // The configuration source never answers: discovery stays pending.
        demo.server().script("/config/client", standins::PanelScript::neverAnswer());
        // Built here and not in a member initializer, so that the source's script is in place
        // first. The resolvers it gets are the demo panel as well.
        resolver = std::make_unique<account::PanelHostResolver>(std::vector<QString>{demo.configSourceUrl()},
                                                                account::DohResolvers{demo.base(), demo.base()});
    }
    // Hands out raw pointers to panel and resolver, so the fixture has to outlive every page made
    // from it.
    account::LoginEnvironment env() { return {&panel, resolver.get(), container, QString()}; }
};

void BM_LoginFirstFrameWhileDiscoveryPending(benchmark::State& state)
{
    Fixture f;
    double worst = 0, total = 0;
    int runs = 0;
    for (auto _ : state) {
        // Both settings are process-wide. They are cleared so that each of the ten runs starts
        // without a known address or configuration.
        shell::setCurrentApiBaseUrl(std::nullopt);
        account::setCurrentClientConfig(nullptr);
        // Declared before the window, so it is destroyed after it and still exists while the
        // watched frame is being deleted.
        FirstPaint probe;
        probe.clock.start();
        QWidget window;
        new widgets::ThemeScope(&window);
        auto* page = new account::LoginPage(f.env(), true, &window);
        // Watches the page's frame alone; a paint of the bare window does not end the measurement.
        page->frame()->installEventFilter(&probe);
        window.resize(1200, 800);
        page->resize(1200, 800);
        window.show();
        while (probe.firstMs < 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        worst = std::max(worst, probe.firstMs);
        total += probe.firstMs;
        ++runs;
        benchmark::DoNotOptimize(page->state().fields().isLoadingConfig);
    }
    state.counters["first_frame_ms_avg"] = total / runs;
    state.counters["first_frame_ms_max"] = worst;
}
BENCHMARK(BM_LoginFirstFrameWhileDiscoveryPending)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_LoginResizeFrames(benchmark::State& state)
{
    Fixture f;
    QWidget window;
    new widgets::ThemeScope(&window);
    auto* page = new account::LoginPage(f.env(), false, &window);
    window.resize(1200, 800);
    page->resize(1200, 800);
    window.show();
    bench::runLoopFor(50);
    // The first frame at 1200x800 may already have scaled the picture, so only the difference from
    // here on is reported.
    const int scalingsBefore = page->frame()->picture().scalings();
    double worst = 0;
    int step = 0;
    for (auto _ : state) {
        // A drag: every frame a new size, then the frame is painted at once.
        const QSize size(900 + (step % 60) * 8, 700 + (step % 25) * 6);
        // Widths cycle through 900 to 1372 and heights through 700 to 844. Step 25 is 1100x700,
        // and step 60 is 900x760. A pair returns only after 300 steps, so the 120 iterations all
        // have different sizes.
        ++step;
        QElapsedTimer clock;
        clock.start();
        window.resize(size);
        // No layout is set on the window here, so the page does not follow its size by itself.
        page->resize(size);
        // Delivers the posted layout requests now, so that the repaint below draws the new
        // geometry within the same timed frame.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        window.repaint();
        worst = std::max(worst, clock.nsecsElapsed() / 1e6);
    }
    // One scaling per size drawn, never one per paint.
    const int scalings = page->frame()->picture().scalings() - scalingsBefore;
    state.counters["frame_ms_max"] = worst;
    // With 120 different sizes, a count above 120 would mean that some size was scaled more than
    // once.
    state.counters["picture_scalings"] = scalings;
}
BENCHMARK(BM_LoginResizeFrames)->Unit(benchmark::kMillisecond)->Iterations(120);

}  // namespace
}  // namespace corvanta

int main(int argc, char** argv)
{
    return corvanta::bench::runBenchmarks(argc, argv, corvanta::bench::BenchApp::widgets);
}
