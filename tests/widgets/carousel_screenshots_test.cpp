// The banner carousel on a page: two loaded banners with their dots, and
// below it a single banner whose picture was refused (the plain tile).

#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include "demo_panel.h"
#include "support/run_task.h"
#include "widgets/animation_controller.h"
#include "widgets/banner_carousel.h"
#include "widgets/remote_image.h"
#include "widgets/theme_scope.h"

namespace corvanta::widgets {
namespace {

// A bare page that fills its own background with the surface colour of its theme, so that light
// and dark differ behind the carousels too.
class CarouselPage : public QWidget {
public:
    // The scope is a child of the page, which frees it; a mode set on it is meant for this page
    // alone.
    CarouselPage() : scope_(new ThemeScope(this)) {}
    ThemeScope* scope() const { return scope_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Theme::of(this).colors.surface);
    }

private:
    ThemeScope* scope_;
};

TEST(Screenshots, Carousel)
{
    // Keeps a half-run animation out of the pictures.
    AnimationController::setJumpToEnd(true);
    standins::DemoPanel panel;
    RemoteImageLoader loader;
    RemoteImageLoader* previous = setRemoteImageLoader(&loader);
    const QString dir = QStringLiteral(CORVANTA_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    // Two sizes in two modes make four pictures.
    for (const QSize size : {QSize(680, 580), QSize(1200, 800)}) {
        for (core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
            // New for each picture. The page owns the layout and both carousels, so all of them go
            // at the end of the pass.
            CarouselPage page;
            page.scope()->setMode(mode);
            auto* column = new QVBoxLayout(&page);
            column->setContentsMargins(spacing::l, spacing::l, spacing::l, spacing::l);
            column->setSpacing(spacing::l);
            auto* banners = new BannerCarousel({{panel.url(QStringLiteral("/images/banner-1.png")), panel.base()},
                                                {panel.url(QStringLiteral("/images/banner-2.png")), {}}});
            auto* refused = new BannerCarousel({{panel.url(QStringLiteral("/images/huge.png")), {}}});
            column->addWidget(banners);
            column->addWidget(refused);
            column->addStretch();
            page.resize(size);
            page.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
            // The refused picture never becomes loaded, so for it the wait ends when loading does.
            // The second banner is not waited for, as the carousel starts on the first.
            ASSERT_TRUE(test::processEventsUntil([&] {
                return banners->imageAt(0).isLoaded() && !refused->imageAt(0).isLoading();
            }));
            // Gives names such as carousel-dark-680.png. Only the width tells the sizes apart, so
            // two sizes of equal width would overwrite each other.
            const QString file = QStringLiteral("%1/carousel-%2-%3.png")
                                     .arg(dir, mode == core::ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                     .arg(size.width());
            EXPECT_TRUE(page.grab().save(file)) << file.toStdString();
        }
    }
    // The loader is a local of this test, so the pointer to it must not stay installed afterwards.
    setRemoteImageLoader(previous);
    AnimationController::setJumpToEnd(false);
}

}  // namespace
}  // namespace corvanta::widgets
