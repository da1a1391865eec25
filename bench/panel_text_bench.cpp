// Hostile panel texts laid out by the renderers at the notice width: each
// is built and laid out (what the event loop pays when it is shown; goal:
// at most 50 ms), and the memory it holds after, beside its own size
// (goal: at most twice).

#include <QApplication>
#include <QFile>
#include <QTextDocument>
#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "commerce/rich_text/rich_text_view.h"
#include "resident_memory.h"

namespace {

using namespace corvanta;

QString repeated(const QString& part, int times)
{
    return part.repeated(times);
}

struct HostileText {
    const char* name;
    QString text;
    // Returns a new view that the caller owns; the benchmark puts it in a unique_ptr.
    commerce::RichTextView* (*build)(const QString&);
};

commerce::RichTextView* asNotice(const QString& t)
{
    return commerce::buildNoticeRichText(t);
}
commerce::RichTextView* asPlan(const QString& t)
{
    return commerce::buildCompactRichText(t, false);
}
commerce::RichTextView* asArticle(const QString& t)
{
    return commerce::buildArticleRichText(t);
}

// The texts are built once, at the first call, and shared by all runs. The benchmark makes that
// call before its timed loop, so building them is not in the figures. Its argument is an index
// into this list, so a text added here also needs a wider range at the registration.
const std::vector<HostileText>& hostileTexts()
{
    static const std::vector<HostileText> texts = [] {
        std::vector<HostileText> t;
        // One word without a place to break it: 5,242,880 characters.
        t.push_back({"line_5mb", QString(5 * 1024 * 1024, QLatin1Char('x')), &asNotice});
        // 10,000 levels around a single letter, so the cost comes from the depth and not from the
        // content.
        t.push_back({"nested_10000", repeated(QStringLiteral("<div>"), 10'000) + QStringLiteral("d") +
                                         repeated(QStringLiteral("</div>"), 10'000), &asPlan});
        t.push_back({"table_10000_columns", QStringLiteral("<table><tr>") + repeated(QStringLiteral("<td>c</td>"), 10'000) +
                                                QStringLiteral("</tr></table>"),
                     &asPlan});
        // The header, the separator and the one body row all have 10,000 cells, so the row widths
        // agree.
        t.push_back({"markdown_table_10000_columns", QStringLiteral("# Table\n\n") + repeated(QStringLiteral("|a"), 10'000) +
                                                         QStringLiteral("|\n") + repeated(QStringLiteral("|---"), 10'000) +
                                                         QStringLiteral("|\n") + repeated(QStringLiteral("|c"), 10'000) +
                                                         QStringLiteral("|\n"),
                     &asArticle});
        // "A" is a valid base64 character, so the data decodes, to 786,432 zero bytes, but these
        // are not a PNG.
        t.push_back({"data_image_1mb", QStringLiteral("<p>x<img src=\"data:image/png;base64,") +
                                           QString(1024 * 1024, QLatin1Char('A')) + QStringLiteral("\"></p>"),
                     &asNotice});
        t.push_back({"address_300kb", QStringLiteral("<p><a href=\"https://x.test/") +
                                          QString(300 * 1024, QLatin1Char('a')) + QStringLiteral("\">link</a></p>"),
                     &asNotice});
        // Four characters 1,310,720 times, the same 5,242,880 characters as the first text but
        // with a space at every second place.
        t.push_back({"short_words_5mb", repeated(QStringLiteral("| h "), 1024 * 1024 + 256 * 1024), &asNotice});
        // The everyday case, for comparison with the others.
        t.push_back({"ordinary_notice", repeated(QStringLiteral("<p>Node <b>HK 01</b> restarts on Sunday.</p>"), 20),
                     &asNotice});
        return t;
    }();
    return texts;
}

void BM_HostilePanelTextLayout(benchmark::State& state)
{
    const HostileText& text = hostileTexts()[std::size_t(state.range(0))];
    state.SetLabel(text.name);
    double extra = 0;
    for (auto _ : state) {
        // Taken before the view is built, so the difference covers both its construction and its
        // layout.
        const double before = bench::residentMb();
        std::unique_ptr<commerce::RichTextView> view(text.build(text.text));
        // Asking for the height at a width of 312 makes the view lay its text out without being
        // shown.
        benchmark::DoNotOptimize(view->heightForWidth(312));
        state.PauseTiming();
        // Read while the view is still alive, with the clock stopped. The largest of the runs is
        // kept, because a later one may reuse memory the process still holds from an earlier one
        // and so show less growth.
        extra = std::max(extra, bench::residentMb() - before);
        view.reset();
        state.ResumeTiming();
    }
    // A QString holds two bytes per character, so the 5,242,880 characters of the first text count
    // as 10 MB.
    state.counters["text_mb"] = double(text.text.size()) * 2 / (1024.0 * 1024.0);
    state.counters["extra_mb"] = extra;
}
// Both ends of the range are included: 0 to 7 covers the eight texts.
BENCHMARK(BM_HostilePanelTextLayout)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return corvanta::bench::runBenchmarks(argc, argv, corvanta::bench::BenchApp::widgets);
}
