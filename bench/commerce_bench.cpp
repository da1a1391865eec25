// Panel texts: classification on hostile input, a 20 KB Markdown article
// with 150 tables converted and laid out (goal: under 80 ms), and 50 short
// plan descriptions laid out (goal: under 5 ms).

#include <memory>
#include <vector>

#include "bench_main.h"
#include "commerce/rich_text/rich_text_source.h"
#include "commerce/rich_text/rich_text_view.h"

namespace corvanta::commerce {
namespace {

QString articleWithTables()
{
    QString md = QStringLiteral("# Guide\n\n");
    for (int i = 0; md.size() < 20 * 1024 || i < 150; ++i) {
        if (i < 150)
            md += QStringLiteral("| Plan | Price |\n|---|---|\n| P%1 | %2 |\n\n").arg(i).arg(i * 3);
        else
            md += QStringLiteral("Paragraph %1 with **bold** and `code`.\n\n").arg(i);
    }
    return md;
}

void BM_ClassifyHostile(benchmark::State& state)
{
    const QString texts[] = {QStringLiteral("[]").repeated(50000), QStringLiteral("**x").repeated(33334),
                             QStringLiteral("<a").repeated(50000)};
    for (auto _ : state) {
        for (const QString& t : texts) {
            benchmark::DoNotOptimize(looksLikeMarkdown(t));
            benchmark::DoNotOptimize(isArticleMarkdown(t));
            benchmark::DoNotOptimize(looksLikeHtml(t));
        }
    }
}
BENCHMARK(BM_ClassifyHostile)->Unit(benchmark::kMillisecond);

void BM_ArticleConvert(benchmark::State& state)
{
    const QString md = articleWithTables();
    for (auto _ : state)
        benchmark::DoNotOptimize(articleHtml(md));
    state.counters["bytes"] = double(md.toUtf8().size());
}
BENCHMARK(BM_ArticleConvert)->Unit(benchmark::kMillisecond);

void BM_ArticleConvertAndLayout(benchmark::State& state)
{
    const QString md = articleWithTables();
    for (auto _ : state) {
        ArticleRichText article(md);
        benchmark::DoNotOptimize(article.heightForWidth(600));
    }
}
BENCHMARK(BM_ArticleConvertAndLayout)->Unit(benchmark::kMillisecond);

void BM_FiftyCompactDescriptions(benchmark::State& state)
{
    std::vector<QString> texts;
    for (int i = 0; i < 50; ++i)
        texts.push_back(QStringLiteral("<p><strong>%1 GB</strong> a month</p><ul><li>All regions</li><li>%2 devices</li></ul>")
                            .arg(100 + i)
                            .arg(i % 5 + 1));
    for (auto _ : state) {
        std::vector<std::unique_ptr<CompactRichText>> views;
        views.reserve(texts.size());
        for (const QString& t : texts) {
            views.push_back(std::make_unique<CompactRichText>(t, true));
            benchmark::DoNotOptimize(views.back()->sizeHint());
        }
    }
}
BENCHMARK(BM_FiftyCompactDescriptions)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvanta::commerce

int main(int argc, char** argv)
{
    return corvanta::bench::runBenchmarks(argc, argv, corvanta::bench::BenchApp::widgets);
}
