// The home frame with six pages of settings tiles: how long the event loop
// is held while a page slides in (the mobile view's 300 ms animation) or
// jumps (the wide view), and while the "Getting line..." overlay shows and
// goes. A held loop longer than 16 ms is a dropped frame.

#include <QApplication>
#include <QFile>
#include <benchmark/benchmark.h>

#include "account/home_shell.h"
#include "bench_main.h"
#include "event_loop.h"
#include "l10n/message_loader.h"
#include "resident_memory.h"
#include "storage/config_providers.h"
#include "storage/navigation_state.h"
#include "storage/state_notifiers.h"
#include "views/settings/settings_pages.h"
#include "widgets/theme_scope.h"
#include "window/navigation_shell.h"

namespace {

using namespace corvanta;
using core::PageLabel;

// Six entries in both views, each a real settings page.
class SixPages final : public storage::NavigationSource {
public:
    explicit SixPages(base::rx::Container& c) : c_(c) {}
    std::vector<core::NavigationItem> buildNavigationItems(bool, bool) const override
    {
        using M = core::NavigationItemMode;
        base::rx::Container* c = &c_;
        const std::vector<std::pair<PageLabel, QWidget* (*)(base::rx::Container&)>> pages{
            {PageLabel::dashboard, views::newApplicationSettingsView}, {PageLabel::proxies, views::newBasicConfigView},
            {PageLabel::logs, views::newNetworkSettingsView},          {PageLabel::resources, views::newDnsSettingsView},
            {PageLabel::plans, views::newConfigOverviewView},           {PageLabel::profile, views::newBasicConfigView},
        };
        std::vector<core::NavigationItem> items;
        for (const auto& [label, build] : pages) {
            core::NavigationItem item;
            item.icon = 0xE88A;
            item.label = label;
            item.modes = {M::mobile, M::desktop};
            auto make = build;
            item.builder = [c, make](QWidget*) { return make(*c); };
            items.push_back(std::move(item));
        }
        return items;
    }

private:
    base::rx::Container& c_;
};

account::HomeShellServices quietServices()
{
    account::HomeShellServices s;
    s.requestOnFirstFrame = false;
    s.sync.isOffline = [] { return true; };
    s.sync.readAuthToken = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    s.sync.applyProfile = []() -> QCoro::Task<> { co_return; };
    s.windowClose = []() -> QCoro::Task<> { co_return; };
    return s;
}

struct Screen {
    base::rx::Container c;
    base::rx::Subscription keep = c.listen(storage::configProvider, [](const core::Config&) {});
    QWidget window;
    account::HomeFrame* frame = nullptr;

    explicit Screen(QSize size, bool withOverlay = false)
    {
        l10n::loadLocalizedMessages(l10n::Locale{QStringLiteral("en"), {}, {}});
        c.set(storage::navigationSourceProvider, std::shared_ptr<const storage::NavigationSource>(new SixPages(c)));
        c.set(storage::viewSizeProvider, QSizeF(size));
        new widgets::ThemeScope(&window);
        frame = new account::HomeFrame(c, quietServices(), &window);
        window.resize(size);
        frame->resize(size);
        window.show();
        if (!withOverlay)
            frame->shell()->sync().dismissLoading();
        bench::runLoopFor(100);
    }
};

// Each iteration switches to the next page and lets the slide run out.
void BM_PageSwitchSixPages(benchmark::State& state)
{
    const bool mobile = state.range(0) == 1;
    Screen screen(mobile ? QSize(400, 700) : QSize(1200, 800));
    account::HomeShell* shell = screen.frame->shell();
    double worst = 0, worstFirstVisit = 0;
    int next = 1;
    for (auto _ : state) {
        bench::StallMeter meter;
        meter.start();
        const auto items = screen.c.read(storage::currentNavigationItemsStateProvider).value;
        window::switchToPage(screen.c, items[std::size_t(next % int(items.size()))].label);
        bench::runLoopFor(mobile ? 360 : 60);
        meter.stop();
        // The first round shows each page for the first time (its first
        // layout and polish); later rounds show pages already laid out.
        (next < shell->pageCount() ? worstFirstVisit : worst) =
            std::max(next < shell->pageCount() ? worstFirstVisit : worst, meter.maxStallMs());
        ++next;
    }
    state.counters["pages"] = shell->pageCount();
    state.counters["first_visit_held_ms"] = worstFirstVisit;
    state.counters["worst_held_ms"] = worst;
}
BENCHMARK(BM_PageSwitchSixPages)->Arg(1)->Arg(0)->ArgName("mobile")->Iterations(24)->Unit(benchmark::kMillisecond);

// The overlay over the frame while the sync runs (its ring turning), then
// a tap beside the card hides it.
void BM_OverlayShowAndDismiss(benchmark::State& state)
{
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Screen screen(QSize(1200, 800), true);
        state.ResumeTiming();
        bench::StallMeter meter;
        meter.start();
        bench::runLoopFor(300);
        screen.frame->shell()->sync().dismissLoading();
        bench::runLoopFor(100);
        meter.stop();
        worst = std::max(worst, meter.maxStallMs());
    }
    state.counters["worst_held_ms"] = worst;
}
BENCHMARK(BM_OverlayShowAndDismiss)->Iterations(5)->Unit(benchmark::kMillisecond);

// One full repaint of the frame showing a settings page: the floor under
// every frame of a switch.
void BM_RepaintFrame(benchmark::State& state)
{
    const bool mobile = state.range(0) == 1;
    Screen screen(mobile ? QSize(400, 700) : QSize(1200, 800));
    for (auto _ : state)
        screen.frame->repaint();
}
BENCHMARK(BM_RepaintFrame)->Arg(1)->Arg(0)->ArgName("mobile")->Unit(benchmark::kMillisecond);

// 1,000 wide switches after every page was shown once: what the process
// holds more at the end (goal: nothing that grows with the switches).
void BM_PageSwitchMemory(benchmark::State& state)
{
    Screen screen(QSize(1200, 800));
    const auto items = screen.c.read(storage::currentNavigationItemsStateProvider).value;
    std::size_t next = 0;
    auto switchPages = [&](int count) {
        for (int i = 0; i < count; ++i) {
            window::switchToPage(screen.c, items[next++ % items.size()].label);
            bench::runLoopFor(2);
        }
    };
    switchPages(int(items.size()) * 4);
    const double before = bench::residentMb();
    for (auto _ : state)
        switchPages(1000);
    state.counters["growth_mb"] = bench::residentMb() - before;
}
BENCHMARK(BM_PageSwitchMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// The work of one wide jump on its own: the label's listeners, the page
// shown and its first paint, without waiting on timers.
void BM_WideJumpWork(benchmark::State& state)
{
    Screen screen(QSize(1200, 800));
    const auto items = screen.c.read(storage::currentNavigationItemsStateProvider).value;
    for (std::size_t i = 0; i < items.size(); ++i) {  // every page laid out once
        window::switchToPage(screen.c, items[i].label);
        bench::runLoopFor(20);
    }
    std::size_t next = 0;
    for (auto _ : state) {
        window::switchToPage(screen.c, items[next++ % items.size()].label);
        screen.frame->repaint();
    }
}
BENCHMARK(BM_WideJumpWork)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return corvanta::bench::runBenchmarks(argc, argv, corvanta::bench::BenchApp::widgets);
}
