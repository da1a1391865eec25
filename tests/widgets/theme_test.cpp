// Theme: pure black, the type scale times the text scale, the scope's mode
// and the lookup up the parent chain.

#include <gtest/gtest.h>

#include <functional>

#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>

#include "shell/shell_utils.h"
#include "storage/state_notifiers.h"
#include "widgets/app_scrollbar.h"
#include "widgets/text_field.h"
#include "widgets/theme.h"
#include "widgets/theme_scope.h"

namespace corvanta::widgets {
namespace {

// Builds light and dark themes from generated colour schemes, checks their values, then hands them
// to a ThemeScope and checks what the widgets below it receive. The scope test runs as one long
// sequence in which later steps depend on the mode and brightness left by earlier ones. Stock
// widgets get a style sheet when polished and new palettes on a switch. This filter calls back for
// each event of one type, so the test can prove that a switch polishes nothing again.
class EventCounter : public QObject {
public:
    EventCounter(QEvent::Type type, std::function<void()> seen) : type_(type), seen_(std::move(seen)) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == type_)
            seen_();
        // Returning false lets the watched widget still handle the event.
        return false;
    }

private:
    QEvent::Type type_;
    std::function<void()> seen_;
};

// Both brightnesses come from the same seed colour and variant, so the tests differ only in what
// they pass on.
ColorScheme scheme(core::Brightness b)
{
    return storage::generateColorScheme(0xFF1976D2, b, core::DynamicSchemeVariant::content);
}

TEST(Theme, PureBlackChangesOnlyTheDarkSurfaceAndContainer)
{
    struct Case {
        core::Brightness brightness;
        bool pureBlack;
    };
    for (const Case c : {Case{core::Brightness::dark, true}, Case{core::Brightness::dark, false},
                         Case{core::Brightness::light, true}, Case{core::Brightness::light, false}}) {
        const ColorScheme s = scheme(c.brightness);
        const Theme t = buildTheme(s, c.brightness, c.pureBlack, 1.0);
        // Starts from the input and changes just the colours that may differ, so the comparison at
        // the end also catches any other colour that moved. In three of the four cases nothing may
        // change.
        ColorScheme expected = s;
        if (c.brightness == core::Brightness::dark && c.pureBlack) {
            expected.surface = QColor::fromRgbF(0, 0, 0, 1);
            expected.surfaceContainer = shell::darken(s.surfaceContainer, 5);
            EXPECT_EQ(t.colors.surface, QColor(0, 0, 0));
            EXPECT_NEAR(t.colors.surfaceContainer.hslHueF(), s.surfaceContainer.hslHueF(), 0.02);
            // Darkening by 5 takes 0.05 off the lightness; the tolerance covers rounding in the
            // colour conversion.
            EXPECT_NEAR(t.colors.surfaceContainer.lightnessF(), s.surfaceContainer.lightnessF() - 0.05, 0.005);
        }
        EXPECT_EQ(t.colors, expected) << static_cast<int>(c.brightness) << c.pureBlack;
    }
}

TEST(Theme, PureBlackDarkensTheSurfaceWhereNoContainerIsSet)
{
    ColorScheme s = scheme(core::Brightness::dark);
    // An invalid QColor means that no container colour is set.
    s.surfaceContainer = QColor();
    const ColorScheme black = applyPureBlack(s);
    // The container comes from the surface as it was before blackening. Derived afterwards, it
    // would start from black and could get no darker.
    EXPECT_EQ(black.surfaceContainer, shell::darken(s.surface, 5));
    EXPECT_EQ(black.surface, QColor(0, 0, 0));
}

TEST(Theme, SurfaceContainersStepFromTheSurfaceTowardsTheOnSurface)
{
    for (auto b : {core::Brightness::light, core::Brightness::dark}) {
        const ColorScheme s = scheme(b);
        const std::vector<QColor> steps = {s.surfaceContainerLowest, s.surfaceContainerLow, s.surfaceContainer,
                                           s.surfaceContainerHigh, s.surfaceContainerHighest};
        // Strict comparisons, so two equal neighbours fail too. Towards the highest container the
        // colours get darker in a light scheme and lighter in a dark one.
        for (std::size_t i = 1; i < steps.size(); ++i) {
            if (b == core::Brightness::light)
                EXPECT_LT(steps[i].lightnessF(), steps[i - 1].lightnessF()) << i;
            else
                EXPECT_GT(steps[i].lightnessF(), steps[i - 1].lightnessF()) << i;
        }
    }
}

TEST(Theme, TextStylesScaleWithTheTextScale)
{
    const ColorScheme s = scheme(core::Brightness::light);
    const Theme normal = buildTheme(s, core::Brightness::light, false, 1.0);
    const Theme large = buildTheme(s, core::Brightness::light, false, 1.4);
    EXPECT_DOUBLE_EQ(normal.text.bodyMedium.size, 14);
    EXPECT_DOUBLE_EQ(normal.text.titleLarge.size, 22);
    EXPECT_DOUBLE_EQ(large.text.bodyMedium.size, 14 * 1.4);
    EXPECT_DOUBLE_EQ(large.text.displayLarge.lineHeight, 64 * 1.4);
    // A QFont's pixel size is a whole number, while the style itself keeps fractions such as 14 *
    // 1.4 = 19.6. The weight does not scale.
    EXPECT_EQ(large.text.labelLarge.font().pixelSize(), 20);
    EXPECT_EQ(large.text.labelLarge.weight, QFont::Medium);
}

TEST(ThemeScope, ModeAndSystemBrightnessPickTheThemeFoundUpTheParentChain)
{
    QWidget window;
    auto* scope = new ThemeScope(&window);
    const Theme light = buildTheme(scheme(core::Brightness::light), core::Brightness::light, false, 1.0);
    // Built with pure black, so the two themes differ clearly in their surface colour.
    const Theme dark = buildTheme(scheme(core::Brightness::dark), core::Brightness::dark, true, 1.0);
    scope->setThemes(light, dark);
    // Two levels below the window, so the lookup has to climb past a parent that has no scope of
    // its own.
    auto* inner = new QWidget(new QWidget(&window));
    auto* edit = new QLineEdit(inner);
    edit->ensurePolished();
    auto* view = new QListView(inner);
    // The window is never shown, so polishing, which brings in the sheets, has to be asked for.
    // The scroll bar is a widget of its own and needs its own call.
    view->ensurePolished();
    view->verticalScrollBar()->ensurePolished();
    const QString editSheet = edit->styleSheet();
    ASSERT_FALSE(editSheet.isEmpty());
    // A re-polished item view lays all its rows out again: a switch must
    // only change palettes under edits and views.
    int repolished = 0;
    // Installed after the first polish, so only style changes caused by later switches are
    // counted.
    EventCounter styleChanges(QEvent::StyleChange, [&] { ++repolished; });
    edit->installEventFilter(&styleChanges);
    view->installEventFilter(&styleChanges);
    int changes = 0;
    QObject::connect(scope, &ThemeScope::themeChanged, [&] { ++changes; });

    struct Case {
        core::ThemeMode mode;
        core::Brightness system;
        bool dark;
    };
    // Follows the effective theme through light, dark, light, dark. The last two cases set the
    // system to the opposite brightness to show that a fixed mode ignores it.
    for (const Case c : {Case{core::ThemeMode::system, core::Brightness::light, false},
                         Case{core::ThemeMode::system, core::Brightness::dark, true},
                         Case{core::ThemeMode::light, core::Brightness::dark, false},
                         Case{core::ThemeMode::dark, core::Brightness::light, true}}) {
        scope->setMode(c.mode);
        scope->setSystemBrightness(c.system);
        EXPECT_EQ(Theme::of(inner).dark(), c.dark);
        EXPECT_EQ(colorSchemeOf(edit).surface, c.dark ? dark.colors.surface : light.colors.surface);
        const Theme& expected = c.dark ? dark : light;
        EXPECT_EQ(window.palette().color(QPalette::Text), expected.colors.onSurface);
        EXPECT_EQ(edit->palette().color(QPalette::Text), expected.colors.onSurface);
        EXPECT_EQ(edit->palette().color(QPalette::Highlight), expected.colors.primary);
        EXPECT_EQ(edit->palette().color(QPalette::PlaceholderText), withAlpha(expected.colors.onSurface, 128 / 255.0))
            << "the placeholder a sheet's colour gives";
        EXPECT_EQ(view->palette().color(QPalette::Text), expected.colors.onSurface);
        // Views mark their selection with the secondary container, while edits use the primary
        // colour.
        EXPECT_EQ(view->palette().color(QPalette::Highlight), expected.colors.secondaryContainer);
        EXPECT_EQ(view->palette().color(QPalette::HighlightedText), expected.colors.onSecondaryContainer);
        // The scroll bar's sheet does change with the theme, unlike the edit's, which must stay
        // the one recorded before the loop.
        EXPECT_EQ(view->verticalScrollBar()->styleSheet(), ThemeScope::styleSheetFor(expected));
        EXPECT_EQ(edit->styleSheet(), editSheet);
        EXPECT_TRUE(inner->styleSheet().isEmpty()) << "the sheets go on the stock widgets alone";
    }
    // The first case stays on the light theme the scope began with, and each of the other three
    // flips it once: 0 + 1 + 1 + 1.
    EXPECT_EQ(changes, 3) << "only a change of the effective theme is applied";
    EXPECT_EQ(repolished, 0);

    // A child polished under the light sheet (its size hint asked for) before
    // the window was shown takes the dark one once shown.
    QWidget second;
    auto* secondScope = new ThemeScope(&second);
    secondScope->setThemes(light, dark);
    secondScope->setMode(core::ThemeMode::light);
    auto* layout = new QVBoxLayout(&second);
    auto* early = new TextField;
    layout->addWidget(early);
    // The mode turns dark after the field has joined the window but before the first show, so
    // colours taken early would be the wrong ones.
    secondScope->setMode(core::ThemeMode::dark);
    second.show();
    EXPECT_EQ(early->lineEdit()->palette().color(QPalette::Text), dark.colors.onSurface);

    // The system mode follows systemBrightnessProvider once bound.
    base::rx::Container container;
    // The loop ended in the fixed dark mode, in which the provider's value would have no effect.
    scope->setMode(core::ThemeMode::system);
    scope->followSystemBrightness(container);
    container.set(storage::systemBrightnessProvider, core::Brightness::light);
    EXPECT_FALSE(Theme::of(inner).dark());
    // This leaves the scope dark, and the scroll bar checks below rely on that.
    container.set(storage::systemBrightnessProvider, core::Brightness::dark);
    EXPECT_TRUE(Theme::of(inner).dark());

    // A scroll area with a sheet of its own still gets the slim bars; the
    // kit's own bar paints itself and is left alone.
    auto* styled = new QScrollArea(inner);
    styled->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // Polished by hand, area and bar separately, since neither is shown.
    styled->ensurePolished();
    styled->verticalScrollBar()->ensurePolished();
    EXPECT_EQ(styled->verticalScrollBar()->styleSheet(), ThemeScope::styleSheetFor(dark));
    auto* plain = new QScrollArea(inner);
    plain->ensurePolished();
    plain->verticalScrollBar()->ensurePolished();
    EXPECT_TRUE(plain->styleSheet().isEmpty()) << "the sheet never goes over the page an area holds";
    EXPECT_EQ(plain->verticalScrollBar()->styleSheet(), ThemeScope::styleSheetFor(dark));
    auto* kit = new KitScrollBar(Qt::Vertical, inner);
    kit->ensurePolished();
    EXPECT_TRUE(kit->styleSheet().isEmpty());

    // It has no scope above it, and the scopes elsewhere are dark by now, so the light result
    // shows that the lookup follows parents and not some shared current theme.
    QWidget outside;
    EXPECT_FALSE(Theme::of(&outside).dark()) << "outside any scope: the default light theme";
}

}  // namespace
}  // namespace corvanta::widgets
