// The knowledge list at its largest expected size: 2,000 articles in 40
// categories, and the traffic log of 5,000 records. Opening (model fill and
// the first paint at 1200x800) and scrolling by a page, each paint timed as
// one frame (goal: none over 16 ms).

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "commerce/knowledge/knowledge_pages.h"
#include "commerce/traffic/traffic_detail_page.h"
#include "commerce/traffic/traffic_log_list.h"

namespace {

using namespace corvanta;

account::KnowledgeListResponse bigList()
{
    account::KnowledgeListResponse r;
    for (int c = 0; c < 40; ++c) {
        std::vector<account::KnowledgeListItem> items;
        for (int i = 0; i < 50; ++i) {
            account::KnowledgeListItem item;
            // Ids stay unique because i is below 100: article 7 of category 3 gets 307.
            item.id = c * 100 + i;
            item.category = QStringLiteral("Category %1").arg(c);
            item.title = QStringLiteral("How to set up feature %1 of area %2 on every device").arg(i).arg(c);
            // Every fifth article, starting with the first, has no update time, so the list also
            // holds rows without one.
            if (i % 5)
                item.updatedAt = 1'767'000'000 - i * 3600;
            items.push_back(std::move(item));
        }
        r.data[QStringLiteral("Category %1").arg(c)] = std::move(items);
    }
    return r;
}

commerce::KnowledgeServices services()
{
    commerce::KnowledgeServices s;
    s.storedLocale = [] { return std::optional<QString>(QStringLiteral("en")); };
    // The list is built anew inside each fetch, so an opening that is timed pays for building it
    // too. The lambda captures nothing, so the coroutine doesn't depend on the lambda object
    // staying alive.
    s.fetchList = [](QString) -> QCoro::Task<account::KnowledgeListResponse> {
        account::KnowledgeListResponse r = bigList();
        co_return r;
    };
    return s;
}

void BM_KnowledgeListOpens(benchmark::State& state)
{
    // The page lives inside the loop body, so its construction and destruction both count in the
    // iteration's time.
    for (auto _ : state) {
        commerce::KnowledgeCenterPage page(services());
        page.resize(1200, 800);
        page.show();
        QCoreApplication::processEvents();
        if (!page.list())
            state.SkipWithError("the list did not load");
        else
            page.list()->viewport()->repaint();
    }
}
BENCHMARK(BM_KnowledgeListOpens)->Unit(benchmark::kMillisecond);

void BM_KnowledgeListScrollsAPage(benchmark::State& state)
{
    commerce::KnowledgeCenterPage page(services());
    page.resize(1200, 800);
    page.show();
    QCoreApplication::processEvents();
    QListView* list = page.list();
    // The list is reached through a raw pointer below, so a page that has not loaded after one
    // pass of events must end the run here.
    if (!list) {
        state.SkipWithError("the list did not load");
        return;
    }
    QScrollBar* bar = list->verticalScrollBar();
    double worst = 0;
    QElapsedTimer frame;
    for (auto _ : state) {
        frame.start();
        const int next = bar->value() + list->viewport()->height();
        // Wraps to the top instead of stopping at the end, so any number of iterations keeps
        // scrolling. With a maximum of 1000 and a viewport of 600 the bar goes 0, 600, 0.
        bar->setValue(next > bar->maximum() ? 0 : next);
        // repaint() paints before it returns, which puts the paint inside the frame's time;
        // update() would leave it to the event loop.
        list->viewport()->repaint();
        worst = std::max(worst, frame.nsecsElapsed() / 1e6);
    }
    state.counters["worst_frame_ms"] = worst;
}
BENCHMARK(BM_KnowledgeListScrollsAPage)->Unit(benchmark::kMillisecond);

// Five thousand days of traffic, newest first, with a few rates.
std::vector<account::TrafficLog> trafficRecords()
{
    const char* rates[] = {"1.0", "0.5", "2", "1.25"};
    std::vector<account::TrafficLog> logs;
    for (int i = 0; i < 5000; ++i) {
        account::TrafficLog log;
        // The two cycles, 97 and 89 long, share no factor, so a pair of amounts comes back only
        // after 8,633 rows and no two of the 5,000 records carry the same pair.
        log.u = (i % 97 + 1) * 3'145'728LL;
        // The LL suffix is needed: the largest amount, 89 * 52,428,800, is about 4.67 billion and
        // would overflow a 32-bit int.
        log.d = (i % 89 + 1) * 52'428'800LL;
        log.recordAt = 1'767'000'000 - i * 86'400LL;
        log.serverRate = QString::fromLatin1(rates[i % 4]);
        logs.push_back(std::move(log));
    }
    return logs;
}

// Takes the records by value, so the coroutine owns its copy and the caller's vector may go away.
QCoro::Task<std::vector<account::TrafficLog>> answerTraffic(std::vector<account::TrafficLog> logs)
{
    co_return logs;
}

commerce::TrafficServices trafficServices(const std::vector<account::TrafficLog>& logs)
{
    commerce::TrafficServices s;
    // The lambda keeps its own copy and passes a fresh one to each call, so the fetch can be
    // repeated.
    s.fetchTrafficLog = [logs] { return answerTraffic(logs); };
    return s;
}

// The model fill alone: the records handed to a shown list.
void BM_TrafficLogModelFill(benchmark::State& state)
{
    const auto logs = trafficRecords();
    commerce::TrafficLogList list;
    list.resize(1200, 800);
    list.show();
    // Gets the first showing of the empty list over before the timed loop.
    QCoreApplication::processEvents();
    for (auto _ : state) {
        list.setRecords(logs);
        // Work that the fill leaves to the event loop is run here, so that it counts in the same
        // iteration.
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_TrafficLogModelFill)->Unit(benchmark::kMillisecond);

// The page opens on its records: the load's answer, the fill and the first paint.
void BM_TrafficLogOpens(benchmark::State& state)
{
    const auto logs = trafficRecords();
    double worst = 0;
    QElapsedTimer frame;
    for (auto _ : state) {
        // Started before the services are made, so copying the records into them is part of the
        // opening time.
        frame.start();
        commerce::TrafficDetailPage page(widgets::SheetType::page, trafficServices(logs));
        page.resize(1200, 800);
        page.show();
        QCoreApplication::processEvents();
        // Both the view shown and the list pointer are checked, since the repaint below needs a
        // list that is there and in front.
        if (page.view() != commerce::TrafficDetailPage::View::list || !page.list()) {
            state.SkipWithError("the list did not load");
            break;
        }
        page.list()->viewport()->repaint();
        worst = std::max(worst, frame.nsecsElapsed() / 1e6);
        // Hiding is kept off the clock. The page's destructor runs after timing resumes, so it
        // counts in the iteration's time but not in worst_open_ms.
        state.PauseTiming();
        page.hide();
        state.ResumeTiming();
    }
    state.counters["worst_open_ms"] = worst;
}
BENCHMARK(BM_TrafficLogOpens)->Unit(benchmark::kMillisecond);

void BM_TrafficLogScrollsAPage(benchmark::State& state)
{
    const auto logs = trafficRecords();
    // One page serves all iterations, so the load and first showing stay out of the frame times.
    commerce::TrafficDetailPage page(widgets::SheetType::page, trafficServices(logs));
    page.resize(1200, 800);
    page.show();
    QCoreApplication::processEvents();
    QListView* list = page.list();
    if (!list) {
        state.SkipWithError("the list did not load");
        return;
    }
    QScrollBar* bar = list->verticalScrollBar();
    double worst = 0;
    QElapsedTimer frame;
    for (auto _ : state) {
        frame.start();
        const int next = bar->value() + list->viewport()->height();
        bar->setValue(next > bar->maximum() ? 0 : next);
        list->viewport()->repaint();
        worst = std::max(worst, frame.nsecsElapsed() / 1e6);
    }
    state.counters["worst_frame_ms"] = worst;
}
BENCHMARK(BM_TrafficLogScrollsAPage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The widgets kind is required: the pages are QWidgets and need a QApplication before the
    // first is built.
    return corvanta::bench::runBenchmarks(argc, argv, corvanta::bench::BenchApp::widgets);
}
