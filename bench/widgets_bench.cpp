// The kit's painting: a page of cards with shadows and icons, and a theme
// switch of the whole gallery.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGridLayout>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include "widgets/kit_gallery.h"
#include "widgets/animation_controller.h"
#include "widgets/app_card.h"
#include "widgets/backdrop_blur.h"
#include "widgets/list_editor.h"
#include "widgets/page_route.h"
#include "widgets/view_measures.h"
#include "widgets/icons.h"
#include "widgets/shadow.h"
#include "widgets/theme_scope.h"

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

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
