// The measures' cache rule, the text heights at a scale, the shaded colours,
// and which page route the view width picks.

#include <gtest/gtest.h>

#include <QLabel>

#include "storage/color_scheme.h"
#include "widgets/page_route.h"
#include "widgets/view_measures.h"

namespace corvanta::widgets {
namespace {

Theme lightTheme()
{
    return buildTheme(storage::generateColorScheme(0xFF1976D2, core::Brightness::light, core::DynamicSchemeVariant::tonalSpot), core::Brightness::light, false,
                      1.0);
}

TEST(TextMeasurerTest, LaysOutOncePerObjectAndAgainAtANewScale)
{
    const Theme theme = lightTheme();
    TextMeasurer normal(theme, 1.0);
    const int before = TextMeasurer::layoutCount();
    const double h = normal.labelSmallHeight();
    EXPECT_EQ(normal.labelSmallHeight(), h);
    EXPECT_EQ(TextMeasurer::layoutCount(), before + 1);
    EXPECT_DOUBLE_EQ(h, 16);
    // The wrapper's rebuild after a scale change makes a new measurer.
    TextMeasurer larger(theme, 1.4);
    EXPECT_GT(larger.labelSmallHeight(), h);
    EXPECT_EQ(TextMeasurer::layoutCount(), before + 2);
    // A theme already scaled is not scaled twice.
    const Theme scaled = buildTheme(theme.colors, core::Brightness::light, false, 1.4);
    EXPECT_DOUBLE_EQ(TextMeasurer(scaled, 1.4).labelSmallHeight(), larger.labelSmallHeight());
}

TEST(ViewMeasureTest, ShadesTowardsBlackInLightAndWhiteInDark)
{
    Theme theme = lightTheme();
    theme.colors.secondaryContainer = QColor();  // a scheme that sets none
    theme.colors.secondary = QColor(100, 200, 50);
    theme.colors.primaryContainer = QColor(Qt::black);
    ViewMeasure light(theme, 1.0);
    EXPECT_EQ(light.darken2SecondaryContainer(), lerpColor(QColor(100, 200, 50), Qt::black, 0.2));
    EXPECT_EQ(light.darken3PrimaryContainer(), QColor(Qt::black));

    theme.colors.brightness = core::Brightness::dark;
    ViewMeasure dark(theme, 1.2);
    const QColor grey = dark.darken3PrimaryContainer();
    EXPECT_NEAR(grey.redF(), 0.3, 1e-4);
    EXPECT_NEAR(grey.greenF(), 0.3, 1e-4);
    EXPECT_NEAR(grey.blueF(), 0.3, 1e-4);
    EXPECT_EQ(grey.alpha(), 255);
    EXPECT_DOUBLE_EQ(dark.textScale(), 1.2);
    // Cached: a later change of the scheme does not reach this object.
    EXPECT_EQ(dark.getOrCompute("darken3PrimaryContainer", [] { return std::optional<QColor>(Qt::red); }), grey);
}

TEST(PageRouteKindTest, MobileViewSlidesAlongTheSharedAxisWideViewFades)
{
    for (auto [width, kind] : {std::pair{600.0, PageTransition::sharedAxis}, std::pair{601.0, PageTransition::fade}}) {
        std::unique_ptr<Route> route(pageRouteFor([] { return new QLabel; }, width));
        auto* page = dynamic_cast<PageRoute*>(route.get());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->transition(), kind) << width;
    }
}

}  // namespace
}  // namespace corvanta::widgets
