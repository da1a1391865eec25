// The links page with a document of 30 groups of 20 tiles: from its
// construction to the first painted frame, and the longest frame while it
// scrolls through the page as its 600 images arrive from the demo panel
// (decoded on workers).

#include <algorithm>

#include <QApplication>
#include <QBuffer>
#include <QScrollArea>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include "account/more_links_page.h"
#include "bench_main.h"
#include "demo_panel.h"
#include "event_loop.h"
#include "widgets/animation_controller.h"
#include "widgets/refresh_indicator.h"
#include "widgets/remote_image.h"

namespace {

using namespace corvanta;

// The document() loops and the serving loop both use these, so each tile has a picture served for
// it: 30 * 20 = 600, numbered 0 to 599.
constexpr int groups = 30, perGroup = 20;

// Takes a copy, since nth_element reorders what it works on. For an even count the result is the
// upper of the two middle values: of 726 frames it is index 363, the 364th smallest.
double median(std::vector<double> values)
{
    // With no values the index below would be 0 in an empty vector.
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// An empty imageBase gives tiles with an empty image address, which the paint-only run relies on.
// Otherwise each tile gets an address of its own: group 2, link 5 asks for 2 * 20 + 5, "/45.png".
account::MoreLinks document(const QString& imageBase)
{
    account::MoreLinks links;
    for (int g = 0; g < groups; ++g) {
        account::MoreLinkGroup group{QStringLiteral("Group %1").arg(g), {}};
        for (int i = 0; i < perGroup; ++i)
            group.list.push_back({QStringLiteral("Link %1 of group %2").arg(i).arg(g),
                                  imageBase.isEmpty() ? QString() : imageBase + QStringLiteral("/%1.png").arg(g * perGroup + i),
                                  QStringLiteral("https://a.example/%1").arg(i), true});
        links.groups.push_back(std::move(group));
    }
    return links;
}

// Answers the page from memory. Both configuration callbacks share one ClientConfig, kept alive by
// the shared_ptr in their captures, and the links are captured by value, so the environment may
// outlive the caller's document.
account::MoreLinksEnvironment environmentFor(account::MoreLinks links)
{
    auto config = std::make_shared<account::ClientConfig>();
    config->more = QStringLiteral("https://links.example/more.json");
    return {
        .currentClientConfig = [config] { return std::shared_ptr<const account::ClientConfig>(config); },
        .getClientConfig = [config]() -> QCoro::Task<account::ClientConfig> {
            account::ClientConfig copy = *config;
            co_return copy;
        },
        .fetchMoreLinks = [links](QString) -> QCoro::Task<std::optional<account::MoreLinks>> {
            // The address passed in is ignored, so nothing is fetched. There is no co_await in
            // either coroutine, so each has its result as soon as its body runs.
            std::optional<account::MoreLinks> copy = links;
            co_return copy;
        },
    };
}

// Construction, both loads (answered at once) and the first paint, images
// not yet in: what the user waits for.
void BM_LinksPageOpen(benchmark::State& state)
{
    // A static switch that outlasts this function, so it is put back to false at the end;
    // otherwise the benchmarks that run later in this process would inherit it.
    widgets::AnimationController::setJumpToEnd(true);
    const account::MoreLinks links = document(QStringLiteral("https://img.invalid"));
    for (auto _ : state) {
        widgets::RemoteImageLoader loader;
        // The loader is installed process-wide while it lives on this iteration's stack, so the
        // previous one has to be put back before the scope ends.
        widgets::RemoteImageLoader* previous = widgets::setRemoteImageLoader(&loader);
        auto page = std::make_unique<account::MoreLinksPage>(environmentFor(links), true);
        page->resize(1200, 800);
        page->show();
        // repaint() paints before it returns, whereas update() would only post a request that
        // falls outside the timed part.
        page->repaint();
        // Tearing the page down is not part of what the user waits for. The page goes first and
        // pending events are handled while its loader is still installed; only then does the
        // previous loader return.
        state.PauseTiming();
        page.reset();
        QCoreApplication::processEvents();
        widgets::setRemoteImageLoader(previous);
        state.ResumeTiming();
    }
    widgets::AnimationController::setJumpToEnd(false);
}
BENCHMARK(BM_LinksPageOpen)->Unit(benchmark::kMillisecond);

// Scrolls down and up again, one step per frame, while the images load.
void BM_LinksPageScrollWhileImagesLoad(benchmark::State& state)
{
    widgets::AnimationController::setJumpToEnd(true);
    // Declared outside the loop so that it outlives every page and loader that asks it for
    // pictures.
    standins::DemoPanel panel;
    QImage icon(128, 128, QImage::Format_RGB32);
    icon.fill(QColor(0x4C, 0xAF, 0x50));
    QByteArray png;
    {
        // The buffer writes straight into png and is closed at the end of this block, before the
        // bytes are handed to the server.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        icon.save(&buffer, "PNG");
    }
    // The same PNG under 600 paths: the picture is encoded once, but the page sees 600 different
    // addresses.
    for (int i = 0; i < groups * perGroup; ++i)
        panel.server().serve(QStringLiteral("/bench/%1.png").arg(i).toUtf8(), {200, png, {{"Content-Type", "image/png"}}});
    const account::MoreLinks links = document(panel.url(QStringLiteral("/bench")));
    double worstFrame = 0, stall = 0;
    // Gathered over all iterations: 3 runs of 2 passes of 121 steps make 726 frames.
    std::vector<double> frames;
    for (auto _ : state) {
        widgets::RemoteImageLoader loader;
        widgets::RemoteImageLoader* previous = widgets::setRemoteImageLoader(&loader);
        account::MoreLinksPage page(environmentFor(links), true);
        page.resize(1200, 800);
        page.show();
        // The page has to be shown and laid out before its scroll bar has a range to step through.
        QCoreApplication::processEvents();
        auto* area = qobject_cast<QScrollArea*>(page.refreshIndicator()->area());
        QScrollBar* bar = area->verticalScrollBar();
        bench::StallMeter meter;
        meter.start();
        QElapsedTimer frame;
        for (int pass = 0; pass < 2; ++pass) {
            for (int step = 0; step <= 120; ++step) {
                // Multiplies before it divides, so the integer steps spread evenly and step 120
                // lands exactly on the maximum. With a maximum of 6000, step 30 gives 1500 on the
                // way down and 4500 on the way up. The maximum is read anew at each step, so a
                // range that changes during the scroll is followed.
                const int value = bar->maximum() * (pass == 0 ? step : 120 - step) / 120;
                frame.start();
                bar->setValue(value);
                // The frame as the app makes it: the scrolled strip painted, what arrived handled.
                QCoreApplication::processEvents();
                // Read before the 4 ms of loop below, so that pause is not counted in the frame.
                // The stall meter, however, runs across both.
                frames.push_back(frame.nsecsElapsed() / 1e6);
                worstFrame = std::max(worstFrame, frames.back());
                bench::runLoopFor(4);
            }
        }
        meter.stop();
        stall = std::max(stall, meter.maxStallMs());
        // The page is declared after the loader and is therefore destroyed before it when the
        // iteration ends.
        widgets::setRemoteImageLoader(previous);
    }
    state.counters["worst_frame_ms"] = worstFrame;
    state.counters["max_stall_ms"] = stall;
    state.counters["median_frame_ms"] = median(frames);
    // At 60 Hz a frame has about 16.7 ms, so these are roughly the frames that would come late. It
    // is a total over all iterations, not a figure per pass.
    state.counters["frames_over_16ms"] = double(std::count_if(frames.begin(), frames.end(), [](double f) { return f > 16; }));
    widgets::AnimationController::setJumpToEnd(false);
}
BENCHMARK(BM_LinksPageScrollWhileImagesLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same pass over tiles without pictures: the painting alone.
void BM_LinksPageScrollPaintOnly(benchmark::State& state)
{
    widgets::AnimationController::setJumpToEnd(true);
    // No image addresses, so this run needs neither a panel nor a loader of its own.
    const account::MoreLinks links = document(QString());
    double worstFrame = 0;
    std::vector<double> frames;
    for (auto _ : state) {
        account::MoreLinksPage page(environmentFor(links), true);
        page.resize(1200, 800);
        page.show();
        QCoreApplication::processEvents();
        QScrollBar* bar = qobject_cast<QScrollArea*>(page.refreshIndicator()->area())->verticalScrollBar();
        QElapsedTimer frame;
        // One pass down with no pause between the steps: 121 frames an iteration, 363 over the
        // three.
        for (int step = 0; step <= 120; ++step) {
            frame.start();
            bar->setValue(bar->maximum() * step / 120);
            QCoreApplication::processEvents();
            frames.push_back(frame.nsecsElapsed() / 1e6);
            worstFrame = std::max(worstFrame, frames.back());
        }
    }
    state.counters["worst_frame_ms"] = worstFrame;
    state.counters["median_frame_ms"] = median(frames);
    state.counters["frames_over_16ms"] = double(std::count_if(frames.begin(), frames.end(), [](double f) { return f > 16; }));
    widgets::AnimationController::setJumpToEnd(false);
}
BENCHMARK(BM_LinksPageScrollPaintOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return corvanta::bench::runBenchmarks(argc, argv, corvanta::bench::BenchApp::widgets);
}
