// Panel texts: classification on hostile input, a 20 KB Markdown article
// with 150 tables converted and laid out (goal: under 80 ms), and 50 short
// plan descriptions laid out (goal: under 5 ms); the orders page with 1,000
// orders; the plans page with 50 plans.

#include <memory>
#include <vector>

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include "bench_main.h"
#include "commerce/orders/orders_page.h"
#include "commerce/plans/plans_view.h"
#include "widgets/icons.h"
#include "widgets/theme.h"
#include "widgets/page_view.h"
#include "commerce/rich_text/rich_text_source.h"
#include "commerce/rich_text/rich_text_view.h"
#include "event_loop.h"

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

// The orders page with 1,000 orders: the model reset, the first paint and a
// scroll from top to bottom, each without an event-loop stall over 16 ms;
// one card's paint well under 1 ms.

std::vector<account::Order> thousandOrders()
{
    const char* periods[] = {"month_price", "quarter_price", "year_price", "onetime_price", "reset_price"};
    auto plan = std::make_shared<account::Plan>();
    plan->id = 1;
    plan->name = QStringLiteral("Premium plan with a long name");
    std::vector<account::Order> orders;
    for (int i = 0; i < 1000; ++i) {
        account::Order o;
        o.tradeNo = QStringLiteral("20240801%1").arg(i, 11, 10, QLatin1Char('0'));
        o.status = i % 5;
        o.period = QString::fromLatin1(periods[i % 5]);
        o.totalAmount = 1990 + i;
        o.createdAt = 1'720'000'000 + i * 3600;
        if (o.status == 3)
            o.paidAt = o.createdAt + 60;
        o.plan = plan;
        orders.push_back(std::move(o));
    }
    return orders;
}

QCoro::Task<account::OrderResponse> answerWith(std::vector<account::Order> orders)
{
    co_return account::OrderResponse{std::move(orders)};
}

OrdersServices benchServices(const std::vector<account::Order>& orders)
{
    OrdersServices s;
    s.fetchOrders = [orders] { return answerWith(orders); };
    return s;
}

// The longest stall of a page created in window, its orders listed and its
// first frame painted.
double openOrdersPageStall(QWidget& window, const std::vector<account::Order>& orders)
{
    bench::StallMeter meter;
    meter.start();
    auto* page = new OrdersPage(benchServices(orders), &window);
    page->setGeometry(window.rect());
    page->show();
    window.repaint();
    bench::runLoopFor(0);
    meter.stop();
    const bool listed = page->model() && page->model()->rowCount() == int(orders.size());
    delete page;
    return listed ? meter.maxStallMs() : -1;
}

// Page created in a shown window, orders in the model, first frame painted.
// The app has drawn its pages before it opens this one: a first page of ten
// orders loads the process's fonts and is reported on its own (run this
// benchmark alone for a fresh process's figure). The icon font is warmed
// first, and then the fonts of the type scale, as the app does after its
// first frame, each timed on its own.
void BM_OrdersFillAndFirstPaint(benchmark::State& state)
{
    const auto orders = thousandOrders();
    QWidget window;
    window.resize(680, 580);
    window.show();
    bench::runLoopFor(0);
    QElapsedTimer warming;
    warming.start();
    widgets::warmIconFont();
    state.counters["iconFontWarmMs"] = double(warming.nsecsElapsed()) / 1e6;
    warming.restart();
    widgets::warmTextFonts(widgets::Theme::of(&window).text);
    state.counters["textFontsWarmMs"] = double(warming.nsecsElapsed()) / 1e6;
    state.counters["coldProcessFirstStallMs"] =
        openOrdersPageStall(window, std::vector<account::Order>(orders.begin(), orders.begin() + 10));
    double worst = 0;
    for (auto _ : state) {
        bench::StallMeter meter;
        meter.start();
        auto* page = new OrdersPage(benchServices(orders), &window);
        page->setGeometry(window.rect());
        page->show();
        window.repaint();
        bench::runLoopFor(0);
        meter.stop();
        worst = std::max(worst, meter.maxStallMs());
        if (!page->model() || page->model()->rowCount() != 1000)
            state.SkipWithError("orders not listed");
        state.PauseTiming();
        delete page;
        state.ResumeTiming();
    }
    state.counters["maxStallMs"] = worst;
}
BENCHMARK(BM_OrdersFillAndFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);

// A reload of the shown list: the model reset alone.
void BM_OrdersModelReset(benchmark::State& state)
{
    const auto orders = thousandOrders();
    auto* page = new OrdersPage(benchServices(orders));
    page->resize(680, 580);
    page->show();
    bench::runLoopFor(0);
    for (auto _ : state) {
        page->model()->setOrders(orders);
        page->list()->viewport()->repaint();
    }
    delete page;
}
BENCHMARK(BM_OrdersModelReset)->Unit(benchmark::kMillisecond);

// Top to bottom a page at a time, each step painted, the loop running between.
void BM_OrdersScrollTopToBottom(benchmark::State& state)
{
    const auto orders = thousandOrders();
    auto* page = new OrdersPage(benchServices(orders));
    page->resize(680, 580);
    page->show();
    bench::runLoopFor(0);
    QScrollBar* bar = page->list()->verticalScrollBar();
    double worst = 0;
    int steps = 0;
    for (auto _ : state) {
        bar->setValue(0);
        bench::StallMeter meter;
        meter.start();
        steps = 0;
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + bar->pageStep());
            page->list()->viewport()->repaint();
            QCoreApplication::processEvents();
            ++steps;
        }
        meter.stop();
        worst = std::max(worst, meter.maxStallMs());
    }
    state.counters["maxStallMs"] = worst;
    state.counters["pages"] = steps;
    delete page;
}
BENCHMARK(BM_OrdersScrollTopToBottom)->Unit(benchmark::kMillisecond)->Iterations(5);

// One card (a waiting order: every row and both buttons) painted into an image.
void BM_OrderCardPaint(benchmark::State& state)
{
    const auto orders = thousandOrders();
    auto* page = new OrdersPage(benchServices(orders));
    page->resize(680, 580);
    page->show();
    bench::runLoopFor(0);
    QListView* list = page->list();
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.widget = list;
    const QModelIndex index = page->model()->index(5);
    option.rect = QRect(QPoint(0, 0), QSize(list->viewport()->width(), page->delegate()->sizeHint(option, index).height()));
    QImage image(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&image);
        page->delegate()->paint(&p, option, index);
    }
    delete page;
}
BENCHMARK(BM_OrderCardPaint)->Unit(benchmark::kMicrosecond);


// The plans page with 50 plans (feature lists and HTML descriptions, in all
// three categories), in the narrow (680) and the wide (1200) layout: the
// longest event-loop stall from the answer to the last card of the page
// shown, over a round of category switches until each page is complete, and
// while scrolling the list to its end a page at a time. Goal: none over 16 ms.

std::vector<account::PlanRef> fiftyPlans()
{
    std::vector<account::PlanRef> plans;
    for (int i = 0; i < 50; ++i) {
        auto p = std::make_shared<account::Plan>();
        p->id = i + 1;
        p->name = QStringLiteral("Plan %1").arg(i + 1);
        p->transferEnable = 100 * (i % 7);
        p->deviceLimit = i % 4 == 0 ? std::nullopt : std::optional<std::int64_t>(i % 6 + 1);
        if (i % 3 == 2)
            p->onetimePrice = 1000 + i;
        else
            p->monthPrice = 1500 + i;
        if (i % 5 == 0)
            p->resetPrice = 500;
        if (i % 2 == 0)
            p->content = QStringLiteral(R"([{"feature":"%1 GB a month","support":true},{"feature":"Every region","support":true},)"
                                        R"({"feature":"Streaming on %2 devices at once, with a line long enough to wrap","support":%3}])")
                             .arg(100 + i)
                             .arg(i % 5 + 1)
                             .arg(i % 4 == 0 ? "false" : "true");
        else
            p->content = QStringLiteral("<p><strong>%1 GB</strong> a month</p><ul><li>All regions</li><li>%2 devices</li></ul>")
                             .arg(100 + i)
                             .arg(i % 5 + 1);
        plans.push_back(std::move(p));
    }
    return plans;
}

QCoro::Task<account::PlanListResponse> plansAnswer(std::vector<account::PlanRef> plans)
{
    co_return account::PlanListResponse{std::move(plans)};
}

PlansServices plansServices(const std::vector<account::PlanRef>& plans)
{
    PlansServices s;
    s.getPlans = [plans] { return plansAnswer(plans); };
    return s;
}

// Runs the loop until page is complete and the pager rests.
bool settlePlans(PlansView* view, int index)
{
    for (int i = 0; i < 2000; ++i) {
        if (view->categoryPage(index)->isComplete() && !view->pager()->isAnimating())
            return true;
        bench::runLoopFor(1);
    }
    return false;
}

struct PlansWindow {
    // The fonts and shadows the cards need, loaded once as the running
    // application has long done before its plans page opens.
    explicit PlansWindow(int width)
    {
        window.resize(width, width > 680 ? 800 : 580);
        window.show();
        bench::runLoopFor(0);
        PlansView* warm = open(fiftyPlans());
        settlePlans(warm, 0);
        delete warm;
        bench::runLoopFor(0);
    }
    PlansView* open(const std::vector<account::PlanRef>& plans)
    {
        auto* view = new PlansView(plansServices(plans), &window);
        view->setGeometry(window.rect());
        view->show();
        return view;
    }
    QWidget window;
};

void BM_PlansOpen(benchmark::State& state)
{
    const auto plans = fiftyPlans();
    PlansWindow w(int(state.range(0)));
    double worst = 0;
    for (auto _ : state) {
        bench::StallMeter meter;
        meter.start();
        PlansView* view = w.open(plans);
        const bool done = settlePlans(view, 0);
        meter.stop();
        worst = std::max(worst, meter.maxStallMs());
        if (!done || view->categoryPage(0)->cards().size() != 50)
            state.SkipWithError("plans not listed");
        state.PauseTiming();
        delete view;
        bench::runLoopFor(0);
        state.ResumeTiming();
    }
    state.counters["maxStallMs"] = worst;
}
BENCHMARK(BM_PlansOpen)->Arg(680)->Arg(1200)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlansSwitchCategories(benchmark::State& state)
{
    const auto plans = fiftyPlans();
    PlansWindow w(int(state.range(0)));
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PlansView* view = w.open(plans);
        settlePlans(view, 0);
        state.ResumeTiming();
        bench::StallMeter meter;
        meter.start();
        for (int index : {1, 2, 0}) {
            view->state()->onPlanTabChanged(index);
            if (!settlePlans(view, index))
                state.SkipWithError("category not built");
        }
        meter.stop();
        worst = std::max(worst, meter.maxStallMs());
        state.PauseTiming();
        delete view;
        bench::runLoopFor(0);
        state.ResumeTiming();
    }
    state.counters["maxStallMs"] = worst;
}
BENCHMARK(BM_PlansSwitchCategories)->Arg(680)->Arg(1200)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlansScrollToEnd(benchmark::State& state)
{
    const auto plans = fiftyPlans();
    PlansWindow w(int(state.range(0)));
    PlansView* view = w.open(plans);
    settlePlans(view, 0);
    QScrollBar* bar = view->categoryPage(0)->scrollArea()->verticalScrollBar();
    double worst = 0;
    int steps = 0;
    for (auto _ : state) {
        bar->setValue(0);
        bench::runLoopFor(0);
        bench::StallMeter meter;
        meter.start();
        steps = 0;
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + bar->pageStep());
            view->window()->repaint();
            bench::runLoopFor(0);
            ++steps;
        }
        meter.stop();
        worst = std::max(worst, meter.maxStallMs());
    }
    state.counters["maxStallMs"] = worst;
    state.counters["pages"] = steps;
    delete view;
}
BENCHMARK(BM_PlansScrollToEnd)->Arg(680)->Arg(1200)->Unit(benchmark::kMillisecond)->Iterations(5);


// One card (a feature list, and one with an HTML description) painted into an image.
void BM_PlanCardPaint(benchmark::State& state)
{
    const auto plans = fiftyPlans();
    QWidget window;
    window.resize(1200, 800);
    window.show();
    bench::runLoopFor(0);
    PlansViewState plansState(plansServices(plans), &window);
    PlanCard* card = buildPlanCard(plansState, plans[std::size_t(state.range(0))], false, false, &window);
    card->resize(560, card->heightForWidth(560));
    card->show();
    bench::runLoopFor(0);
    QImage image(card->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        card->render(&image);
}
BENCHMARK(BM_PlanCardPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvanta::commerce

int main(int argc, char** argv)
{
    return corvanta::bench::runBenchmarks(argc, argv, corvanta::bench::BenchApp::widgets);
}
