// The kit's painting: a page of cards with shadows and icons, and a theme
// switch of the whole gallery; the root's page switch and its relayout across
// the layout classes.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGridLayout>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include "bench_main.h"
#include "storage/config_providers.h"
#include "storage/state_notifiers.h"
#include "support/fake_window_manager.h"
#include "widgets/animation_controller.h"
#include "widgets/app_card.h"
#include "widgets/backdrop_blur.h"
#include "widgets/icons.h"
#include "widgets/kit_gallery.h"
#include "widgets/list_editor.h"
#include "widgets/navigator.h"
#include "widgets/page_route.h"
#include "widgets/shadow.h"
#include "widgets/theme_scope.h"
#include "widgets/view_measures.h"
#include "window/application.h"
#include "window/navigation_shell.h"

using namespace corvanta::widgets;

namespace {

// 200 cards (10 by 20, 120 x 40 each) and 1,000 icons into a 1200 x 800 image.
void BM_PaintCardsAndIcons(benchmark::State& state)
{
    QWidget page;
    new ThemeScope(&page);
    auto* grid = new QGridLayout(&page);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    for (int i = 0; i < 200; ++i)
        grid->addWidget(new AppCard(i % 2 ? CommonCardType::plain : CommonCardType::filled), i / 10, i % 10);
    page.resize(1200, 800);
    page.show();
    const std::vector<IconCode> codes = iconCodes();
    QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
    const QColor color = Theme::of(&page).colors.onSurface;
    for (auto _ : state) {
        image.fill(Qt::white);
        page.render(&image);
        QPainter p(&image);
        for (int i = 0; i < 1000; ++i)
            paintIcon(p, codes[static_cast<std::size_t>(i) % codes.size()],
                      QRectF((i % 40) * 30, (i / 40) * 30, 24, 24), color);
        p.end();
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["shadowPixmaps"] = shadowCacheSize();
}
BENCHMARK(BM_PaintCardsAndIcons)->Unit(benchmark::kMillisecond);

// Switching the whole gallery between light and dark and painting it again.
void BM_GalleryThemeSwitch(benchmark::State& state)
{
    AnimationController::setJumpToEnd(true);
    gallery::GalleryWindow window(QStringLiteral("all"));
    window.resize(1200, 800);
    window.show();
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    window.render(&image);
    bool dark = false;
    for (auto _ : state) {
        dark = !dark;
        window.scope()->setMode(dark ? corvanta::core::ThemeMode::dark : corvanta::core::ThemeMode::light);
        window.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
    AnimationController::setJumpToEnd(false);
}
BENCHMARK(BM_GalleryThemeSwitch)->Unit(benchmark::kMillisecond);

// The repaint alone, for comparison with the switch.
void BM_GalleryRepaint(benchmark::State& state)
{
    AnimationController::setJumpToEnd(true);
    gallery::GalleryWindow window(QStringLiteral("all"));
    window.resize(1200, 800);
    window.show();
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        window.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
    AnimationController::setJumpToEnd(false);
}
BENCHMARK(BM_GalleryRepaint)->Unit(benchmark::kMillisecond);

// One frame of the shared-axis page transition at 1200 x 800 (mid-way, both
// snapshots drawn over the fill).
void BM_PageTransitionFrame(benchmark::State& state)
{
    AnimationController::setJumpToEnd(true);
    gallery::GalleryWindow window(QStringLiteral("card"));
    window.resize(1200, 800);
    window.show();
    const QPixmap below = window.grab();
    const QPixmap page = below;
    QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
    const QColor fill = Theme::of(&window).colors.surface;
    double t = 0.2;
    for (auto _ : state) {
        QPainter p(&image);
        PageRoute::paintFrame(p, image.rect(), PageTransition::sharedAxis, t, below, page, fill);
        p.end();
        t = t > 0.8 ? 0.2 : t + 0.05;
        benchmark::DoNotOptimize(image.bits());
    }
    AnimationController::setJumpToEnd(false);
}
BENCHMARK(BM_PageTransitionFrame)->Unit(benchmark::kMillisecond);

// The backdrop blur of a 1200 x 800 snapshot.
void BM_BackdropBlur(benchmark::State& state)
{
    gallery::GalleryWindow window(QStringLiteral("card"));
    window.resize(1200, 800);
    window.show();
    const QImage shot = window.grab().toImage();
    for (auto _ : state) {
        QImage out = BackdropBlur::instance().apply(shot);
        benchmark::DoNotOptimize(out.bits());
    }
}
BENCHMARK(BM_BackdropBlur)->Unit(benchmark::kMillisecond);

// A cached TextMeasurer read.
void BM_TextMeasurerCachedRead(benchmark::State& state)
{
    TextMeasurer measurer(Theme{}, 1.0);
    measurer.labelSmallHeight();
    for (auto _ : state)
        benchmark::DoNotOptimize(measurer.labelSmallHeight());
}
BENCHMARK(BM_TextMeasurerCachedRead);


QStringList editorItems()
{
    QStringList items;
    for (int i = 0; i < 2000; ++i)
        items << QStringLiteral("host-%1.example.org").arg(i);
    return items;
}

// Building and showing a list editor of 2,000 entries at 400 x 700 (goal:
// under 50 ms).
void BM_ListEditorOpen(benchmark::State& state)
{
    const QStringList items = editorItems();
    QImage image(400, 700, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        ListEditorPage page({.title = QStringLiteral("Bypass"), .items = items});
        page.resize(400, 700);
        page.show();
        page.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_ListEditorOpen)->Unit(benchmark::kMillisecond);

// One scroll frame of that editor: a step of 40 pixels and a repaint (goal:
// under 16 ms).
void BM_ListEditorScrollFrame(benchmark::State& state)
{
    ListEditorPage page({.title = QStringLiteral("Bypass"), .items = editorItems()});
    page.resize(400, 700);
    page.show();
    QImage image(400, 700, QImage::Format_ARGB32_Premultiplied);
    QScrollBar* bar = page.view()->verticalScrollBar();
    for (auto _ : state) {
        bar->setValue(bar->value() + 40 > bar->maximum() ? 0 : bar->value() + 40);
        page.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_ListEditorScrollFrame)->Unit(benchmark::kMillisecond);

// The root on the home route, as the app shows it (every animation at its end).
struct Root {
    std::shared_ptr<corvanta::base::rx::Container> container = std::make_shared<corvanta::base::rx::Container>();
    corvanta::base::rx::Subscription keep =
        container->listen(corvanta::storage::configProvider, [](const corvanta::core::Config&) {});
    corvanta::test::FakeWindowManager wm;
    QWidget window;
    corvanta::window::Application* app;

    explicit Root(QSize size)
    {
        using namespace corvanta;
        AnimationController::setJumpToEnd(true);
        window::ApplicationServices s;
        s.attachController = [](QWidget*, std::shared_ptr<base::rx::Container>) -> QCoro::Task<> { co_return; };
        s.ensureApiConfigured = []() -> QCoro::Task<bool> { co_return true; };
        s.endProcess = [](int) {};
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        app = new window::Application(container, wm, std::move(s));
        layout->addWidget(app);
        window.resize(size);
        window.show();
        base::detach(app->navigator()->pushReplacementNamed(QStringLiteral("/home")));
        settle(QSizeF(size));
    }
    ~Root() { AnimationController::setJumpToEnd(false); }

    // Until the frame after the layout has stored the size.
    void settle(QSizeF size)
    {
        while (container->read(corvanta::storage::viewSizeProvider) != size)
            QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
};

// A page switch from the rail: the new page shown, laid out and painted
// (each page built once, then kept).
void BM_RootPageSwitch(benchmark::State& state)
{
    using corvanta::core::PageLabel;
    Root root(QSize(1200, 800));
    QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
    bool plans = false;
    for (auto _ : state) {
        plans = !plans;
        corvanta::window::switchToPage(*root.container, plans ? PageLabel::plans : PageLabel::dashboard);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        root.window.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_RootPageSwitch)->Unit(benchmark::kMillisecond);

// A resize between 560 and 900 wide: across 600 (the rail comes and goes) and
// 840, through the frame that stores the size, relaid out and painted.
void BM_RootResizeAcrossLayoutClasses(benchmark::State& state)
{
    Root root(QSize(900, 700));
    QImage image(900, 700, QImage::Format_ARGB32_Premultiplied);
    bool narrow = false;
    for (auto _ : state) {
        narrow = !narrow;
        const QSize size(narrow ? 560 : 900, 700);
        root.window.resize(size);
        root.settle(QSizeF(size));
        image.fill(Qt::transparent);
        root.window.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_RootResizeAcrossLayoutClasses)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return corvanta::bench::runBenchmarks(argc, argv, corvanta::bench::BenchApp::widgets);
}
