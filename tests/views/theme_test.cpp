// The appearance page: the colour actions on a test container, the grid and
// percentage rules, the delete mode's back rule and the palette dialog.

#include <deque>

#include <QTest>
#include <gtest/gtest.h>

#include "storage/config_providers.h"
#include "support/run_task.h"
#include "views/theme/palette_dialog.h"
#include "views/theme/theme_state.h"
#include "views/theme/theme_view.h"
#include "views/views_fixture.h"
#include "widgets/boxes.h"
#include "widgets/button.h"
#include "widgets/color_scheme_box.h"
#include "widgets/color_wheel.h"
#include "widgets/icon_button.h"
#include "widgets/navigator.h"
#include "widgets/setting_tile.h"
#include "widgets/text_label.h"

namespace corvanta::views {
namespace {

using core::ThemeProps;

// Scripted answers for the dialogs, and what was shown.
struct FakeAsks {
    // Answers for pickColor, used up from the front, one for each call. An empty queue answers
    // like a cancelled pick.
    std::deque<std::optional<std::uint32_t>> colors;
    bool confirmAnswer = true;
    // Empty stands for a variant dialog closed without a choice. Unlike the colours, this answer
    // stays until a test changes it.
    std::optional<core::DynamicSchemeVariant> variant;
    QStringList confirmTexts, messages;

    // The functions handed out capture this object, so it must stay in place and alive for as long
    // as they may be called. Answers are read at call time, which lets a test change them between
    // two actions.
    ThemeAsks asks()
    {
        ThemeAsks a;
        a.pickColor = [this]() -> QCoro::Task<std::optional<std::uint32_t>> {
            // The value is copied out first, since pop_front destroys the element that front
            // refers to.
            std::optional<std::uint32_t> c = colors.empty() ? std::nullopt : colors.front();
            if (!colors.empty())
                colors.pop_front();
            co_return c;
        };
        a.confirm = [this](QString text) -> QCoro::Task<bool> {
            confirmTexts << text;
            co_return confirmAnswer;
        };
        // The current variant passed in is ignored; the answer comes from the script alone.
        a.chooseVariant = [this](core::DynamicSchemeVariant) -> QCoro::Task<std::optional<core::DynamicSchemeVariant>> {
            std::optional<core::DynamicSchemeVariant> v = variant;
            co_return v;
        };
        a.message = [this](QString text) { messages << text; };
        return a;
    }
};

// Runs the colour actions with no window: a test stores a setting, calls an action on state, then
// reads the container back through props and looks at the texts the fake collected.
class ThemeStateTest : public ::testing::Test {
protected:
    ThemeProps props() { return c.read(storage::themeSettingProvider); }
    void setProps(ThemeProps p)
    {
        // The updater ignores the old value, so the whole setting is replaced and nothing from an
        // earlier step remains.
        c.notifier(storage::themeSettingProvider).updateThemeSettingState([p](ThemeProps) { return p; });
    }

    // Members are initialised in the order they are declared. The container and the fake come
    // before state, whose initialiser uses both.
    base::rx::Container c;
    FakeAsks fake;
    ThemeColorState state{c, fake.asks()};
};

// The factory setting is a match of several parts at once, so each counterexample departs from it
// in one part only.
TEST_F(ThemeStateTest, FactorySettingIsTheExactListInOrderWithTheSeedAndContent)
{
    EXPECT_TRUE(themeColorViewOf(ThemeProps{.primaryColor = factoryPrimaryColor}).isFactory);
    ThemeProps reordered{.primaryColor = factoryPrimaryColor};
    // The same colours in another order are enough to stop the setting from counting as factory.
    std::swap(reordered.primaryColors[0], reordered.primaryColors[1]);
    ThemeProps otherSeed{.primaryColor = 0xFF795548};
    // Without a primaryColor the selection is the system colour, which differs from having the
    // factory seed selected.
    ThemeProps system{};
    ThemeProps variant{.primaryColor = factoryPrimaryColor, .schemeVariant = core::DynamicSchemeVariant::vibrant};
    for (const ThemeProps& p : {reordered, otherSeed, system, variant})
        EXPECT_FALSE(themeColorViewOf(p).isFactory) << base::textForm(p).toStdString();

    // Starting from the reordered list shows that a reset puts back the order of the colours, as
    // the seed was right already.
    setProps(reordered);
    corvanta::test::runTask(state.handleResetTheme());
    EXPECT_EQ(fake.confirmTexts, QStringList{QStringLiteral("Make sure to reset")});
    EXPECT_TRUE(themeColorViewOf(props()).isFactory);
}

// A reset covers the colour choices only. The same setting goes through a refused and then a
// confirmed reset, so the second starts from values known to be untouched.
TEST_F(ThemeStateTest, ResetKeepsModePureBlackAndTextScaleAndAskingNoChangesNothing)
{
    ThemeProps p{.primaryColor = 0xFF665390, .themeMode = core::ThemeMode::dark, .pureBlack = true,
                 .textScale = {true, 1.2}};
    setProps(p);
    fake.confirmAnswer = false;
    corvanta::test::runTask(state.handleResetTheme());
    // Comparing the whole record catches a change to any field, not just to the colours.
    EXPECT_EQ(props(), p);
    fake.confirmAnswer = true;
    corvanta::test::runTask(state.handleResetTheme());
    EXPECT_EQ(props().themeMode, core::ThemeMode::dark);
    EXPECT_TRUE(props().pureBlack);
    EXPECT_EQ(props().textScale, (core::TextScale{true, 1.2}));
    EXPECT_EQ(props().primaryColor, factoryPrimaryColor);
}

// Deleting takes two steps: a long press marks a colour, then handleDeleteColor asks and removes
// the marked one. The selection has to move only when it was the colour removed.
TEST_F(ThemeStateTest, DeletingTheSelectedColourFallsBackToTheFactorySeedOrTheSystemColour)
{
    struct Case {
        const char* name;
        SeedColor selected;
        std::int64_t deleted;
        SeedColor expectedSelection;
    };
    // In the first row the selected 0xFF795548 goes while the factory seed is still listed, so the
    // seed takes over. In the second the seed itself goes, which leaves the system colour, an
    // empty selection. In the third another colour goes and 0xFF665390 stays selected.
    const Case cases[] = {
        {"selected, factory seed left", 0xFF795548, 0xFF795548, factoryPrimaryColor},
        {"the factory seed itself", factoryPrimaryColor, factoryPrimaryColor, std::nullopt},
        {"not selected", 0xFF665390, 0xFF795548, 0xFF665390},
    };
    for (const Case& k : cases) {
        // Storing a new ThemeProps also brings back the full colour list, from which the round
        // before removed one.
        setProps(ThemeProps{.primaryColor = k.selected});
        state.longPressTile(k.deleted);
        ASSERT_TRUE(state.inDeleteMode());
        corvanta::test::runTask(state.handleDeleteColor());
        EXPECT_EQ(props().primaryColor, k.expectedSelection) << k.name;
        // The expected list is the factory list less one colour, so the comparison also proves
        // that the others keep their order.
        auto colors = factoryPrimaryColors();
        std::erase(colors, k.deleted);
        EXPECT_EQ(props().primaryColors, colors) << k.name;
        EXPECT_FALSE(state.inDeleteMode()) << k.name;
    }
    EXPECT_EQ(fake.confirmTexts.front(), QStringLiteral("Are you sure you want to delete the current Color schemes?"));

    setProps(ThemeProps{.primaryColor = 0xFF795548});
    state.longPressTile(0xFF795548);
    fake.confirmAnswer = false;
    corvanta::test::runTask(state.handleDeleteColor());
    // A refusal must leave both the list and the mark alone, so that the user can still choose
    // another action.
    EXPECT_EQ(props().primaryColors, factoryPrimaryColors()) << "not confirmed";
    EXPECT_TRUE(state.inDeleteMode()) << "delete mode stays";
}

TEST_F(ThemeStateTest, AddingAKnownColourShowsExistsTipAndANewOneIsAppendedUnselected)
{
    // One answer for each of the three calls below: a colour already listed, a new one, and a
    // cancelled pick.
    fake.colors = {0xFFFFFF00, 0xFF00897B, std::nullopt};
    corvanta::test::runTask(state.handleAddColor());
    EXPECT_EQ(fake.messages, QStringList{QStringLiteral("Current Color schemes already exists")});
    EXPECT_EQ(props().primaryColors, factoryPrimaryColors());
    corvanta::test::runTask(state.handleAddColor());
    EXPECT_EQ(props().primaryColors.back(), 0xFF00897B);
    EXPECT_EQ(props().primaryColor, std::nullopt) << "the selection stays";
    corvanta::test::runTask(state.handleAddColor());  // cancelled
    // Just the second call added a colour; the known one and the cancelled pick left the size
    // alone.
    EXPECT_EQ(props().primaryColors.size(), factoryPrimaryColors().size() + 1);
}

// An empty colour stands for the system tile. It is not an entry in the list, so there is nothing
// to delete and a long press on it has no effect.
TEST_F(ThemeStateTest, TilesSelectAndTheSystemTileNeverEntersDeleteMode)
{
    state.longPressTile(std::nullopt);
    EXPECT_FALSE(state.inDeleteMode());
    state.longPressTile(0xFF795548);
    // A tap during delete mode does two things: it drops the mark and selects the tapped tile.
    state.tapTile(std::nullopt);
    EXPECT_FALSE(state.inDeleteMode()) << "a tap clears the mark";
    EXPECT_EQ(props().primaryColor, std::nullopt);
    state.tapTile(0xFFABD397);
    EXPECT_EQ(props().primaryColor, 0xFFABD397);
    fake.variant = core::DynamicSchemeVariant::fruitSalad;
    corvanta::test::runTask(state.handleChangeSchemeVariant());
    EXPECT_EQ(props().schemeVariant, core::DynamicSchemeVariant::fruitSalad);
    // With the answer emptied, the dialog counts as dismissed and the variant stored before must
    // survive.
    fake.variant.reset();
    corvanta::test::runTask(state.handleChangeSchemeVariant());
    EXPECT_EQ(props().schemeVariant, core::DynamicSchemeVariant::fruitSalad) << "no choice, no change";
}

TEST(ThemeRules, GridColumnsTileSidesPercentagesAndSchemeNames)
{
    // 288 and 289 lie on either side of the step from three columns to four. Width 0, as before a
    // first layout, still gives three, so a division by the column count stays valid.
    const std::pair<double, int> columns[] = {{200, 3}, {288, 3}, {289, 4}, {300, 4}, {0, 3}};
    for (auto [w, c] : columns)
        EXPECT_EQ(colorGridColumns(w), c) << w;
    // Both sides agree with gaps of 16 between the tiles: (300 - 3 * 16) / 4 = 63 and (200 - 2 *
    // 16) / 3 = 56.
    EXPECT_DOUBLE_EQ(colorTileSide(300, 4), 63);
    EXPECT_DOUBLE_EQ(colorTileSide(200, 3), 56);
    // 1.125 is exactly 112.5 percent and must round up to 113, not be cut to 112.
    const std::pair<double, const char*> percents[] = {{1.125, "113%"}, {0.8, "80%"}, {1.4, "140%"}, {1.0, "100%"}};
    for (auto [s, text] : percents)
        EXPECT_EQ(textScalePercent(s), QString::fromLatin1(text)) << s;
    EXPECT_EQ(schemeVariantText(core::DynamicSchemeVariant::tonalSpot), QStringLiteral("TonalSpot"));
    EXPECT_EQ(schemeVariantText(core::DynamicSchemeVariant::fruitSalad), QStringLiteral("FruitSalad"));
}

TEST(ThemeSectionWidget, DeleteModeHidesTheHeaderButtonsAndBackLeavesItFirst)
{
    test::ViewsWindow window;
    // The factory seed is stored before the section is built; the default setting has the system
    // colour selected, for which Reset would be offered.
    window.container.notifier(storage::themeSettingProvider).updateThemeSettingState([](ThemeProps p) {
        p.primaryColor = factoryPrimaryColor;
        return p;
    });
    FakeAsks fake;
    ThemeColorSection* section = window.open<ThemeColorSection>(
        [&] { return new ThemeColorSection(window.container, fake.asks()); });
    ASSERT_TRUE(section);
    window.settle();
    ASSERT_TRUE(section->schemeButton());
    EXPECT_EQ(section->schemeButton()->text(), QStringLiteral("Content"));
    EXPECT_FALSE(section->resetButton()) << "factory setting";
    EXPECT_TRUE(section->addButton());
    EXPECT_EQ(section->grid()->tiles().size(), factoryPrimaryColors().size() + 2) << "system, colours, add";

    // The state is driven directly, without the mouse. Settling lets the section rebuild before
    // its buttons are looked up again.
    section->state().tapTile(0xFF795548);
    window.settle();
    ASSERT_TRUE(section->resetButton()) << "a changed seed offers Reset";
    EXPECT_TRUE(section->tileOf(0xFF795548)->isSelected());

    // The marked colour is not the selected one, and the seed still differs from the factory one,
    // so Reset is missing because of delete mode alone.
    section->state().longPressTile(0xFF665390);
    window.settle();
    EXPECT_FALSE(section->schemeButton());
    EXPECT_FALSE(section->resetButton());
    EXPECT_FALSE(section->addButton());
    EXPECT_TRUE(section->cancelButton());
    EXPECT_TRUE(section->deleteButton());

    // Home and the section make two routes. The depth is checked first, so that the same depth
    // after the first back proves the page stayed.
    ASSERT_EQ(window.nav->depth(), 2);
    // maybePop gives false because leaving delete mode used up the back request. With the mark
    // gone, nothing holds the next one.
    EXPECT_FALSE(corvanta::test::runTask(window.nav->maybePop())) << "back leaves delete mode";
    window.settle();
    EXPECT_EQ(window.nav->depth(), 2);
    EXPECT_FALSE(section->state().inDeleteMode());
    EXPECT_TRUE(section->addButton());
    EXPECT_TRUE(corvanta::test::runTask(window.nav->maybePop())) << "a second back closes the page";
}

TEST(ThemeSectionWidget, TextScalingOffKeepsTheStoredScaleGreyAndInert)
{
    test::ViewsWindow window;
    // A scale other than 1.0 is stored with the switch off, so that losing it at any step would
    // show.
    window.container.notifier(storage::themeSettingProvider).updateThemeSettingState([](ThemeProps p) {
        p.textScale = {false, 1.125};
        return p;
    });
    TextScaleSection* section = window.open<TextScaleSection>([&] { return new TextScaleSection(window.container); });
    EXPECT_EQ(section->percent()->text(), QStringLiteral("113%"));
    EXPECT_DOUBLE_EQ(section->slider()->value(), 1.125);
    EXPECT_FALSE(section->disabledBox()->isInputEnabled());
    EXPECT_TRUE(section->greyscaleBox()->isGreyscale());
    // Through the window's hit testing, as a user's click.
    widgets::test::clickAt(window.host, section->slider()->mapTo(window.host, QPoint(5, 22)));
    // The stored scale is compared, not the slider's own value, to show that the click never
    // reached the setting.
    EXPECT_DOUBLE_EQ(window.container.read(storage::themeSettingProvider).textScale.scale, 1.125) << "inert";

    section->tile()->tap();
    const core::TextScale on = window.container.read(storage::themeSettingProvider).textScale;
    EXPECT_EQ(on, (core::TextScale{true, 1.125})) << "switching on restores the stored value";
    EXPECT_TRUE(section->disabledBox()->isInputEnabled());
    // The last pixel column stands for the slider's upper end, so the scale becomes 1.4 and the
    // label 140%.
    QTest::mouseClick(section->slider(), Qt::LeftButton, {}, QPoint(section->slider()->width() - 1, 22));
    EXPECT_DOUBLE_EQ(window.container.read(storage::themeSettingProvider).textScale.scale, 1.4);
    EXPECT_EQ(section->percent()->text(), QStringLiteral("140%"));
}

TEST(PaletteDialogWidget, ConfirmWaitsForTheWheelAndTheLabelFollowsTheColour)
{
    test::ViewsWindow window;
    // The label drops the alpha byte: 0xFF1976D2 becomes #1976D2.
    EXPECT_EQ(PaletteDialog::hexText(0xFF1976D2), QStringLiteral("#1976D2"));
    // The task stays pending while the dialog is open, so it is watched rather than run to its
    // end; the test has to work the dialog meanwhile.
    auto result = widgets::test::watch(showPaletteDialog(window.nav, window.container));
    window.settle();
    auto* dialog = window.topDialog<PaletteDialog>();
    ASSERT_TRUE(dialog);
    // The dialog starts with alpha 0. Its label reads #000000 all the same, so only the disabled
    // button tells this from a real black.
    EXPECT_EQ(dialog->color().rgba(), 0x00000000u);
    EXPECT_FALSE(dialog->confirmButton()->isEnabled()) << "no transparent seed can be confirmed";
    EXPECT_EQ(dialog->colorButton()->text(), QStringLiteral("#000000"));

    // A point on the rim at the right: hue 0, full saturation.
    QTest::mouseClick(dialog->wheel(), Qt::LeftButton, {}, QPoint(dialog->wheel()->width() - 2, 125));
    // Kept by value, since the dialog closes before the result is compared with it.
    const QColor picked = dialog->color();
    EXPECT_EQ(picked.alpha(), 255);
    EXPECT_GT(picked.valueF(), 0.9) << "the wheel starts at full brightness";
    EXPECT_EQ(dialog->colorButton()->text(), PaletteDialog::hexText(picked.rgba()));
    ASSERT_TRUE(dialog->confirmButton()->isEnabled());
    dialog->confirmButton()->click();
    window.settle();
    // The value means something only once the task has ended, so this stops the test before the
    // comparison.
    ASSERT_TRUE(result->done);
    EXPECT_EQ(result->value, std::optional<std::uint32_t>(picked.rgba()));
}

}  // namespace
}  // namespace corvanta::views
