// The sign-in pages' main button: its text stays readable on the primary
// fill in both themes (the dark scheme's primary is a light colour).

#include <cmath>

#include <QWidget>
#include <gtest/gtest.h>

#include "account/auth_page_frame.h"
#include "widgets/theme.h"
#include "widgets/theme_scope.h"

namespace corvanta::account {
namespace {

double luminance(const QColor& c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(AuthMainButton, ItsContentStandsOutFromThePrimaryFillInBothThemes)
{
    for (core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
        SCOPED_TRACE(mode == core::ThemeMode::light ? "light" : "dark");
        QWidget window;
        auto* scope = new widgets::ThemeScope(&window);
        scope->setMode(mode);
        auto* button = new AuthMainButton(QStringLiteral("Register"), std::nullopt, &window);
        const widgets::Theme& theme = widgets::Theme::of(button);
        ASSERT_EQ(theme.dark(), mode == core::ThemeMode::dark);
        // 4.5 : 1, the ratio for text of this size.
        EXPECT_GE(contrast(button->contentColor(), theme.colors.primary), 4.5);
        if (mode == core::ThemeMode::light) {
            EXPECT_EQ(button->contentColor(), QColor(Qt::white));
        }
    }
}

}  // namespace
}  // namespace corvanta::account
