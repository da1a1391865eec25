// The page frame's search mode and keyword chips, the adaptive sheet frame,
// the side sheet and the adaptive page opener.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTest>

#include "l10n/locale.h"
#include "l10n/message_loader.h"
#include "support/run_task.h"
#include "support/virtual_clock.h"
#include "widget_test_support.h"
#include "widgets/animation_controller.h"
#include "widgets/chips.h"
#include "widgets/dialogs.h"
#include "widgets/list_editor.h"
#include "widgets/text_field.h"
#include "widgets/page_pop_guard.h"
#include "widgets/page_route.h"
#include "widgets/page_scaffold.h"
#include "widgets/setting_tile.h"
#include "widgets/sheet_props.h"
#include "widgets/theme_scope.h"

namespace corvanta::widgets {
namespace {

using namespace std::chrono_literals;

// Exercises page frames, sheets, setting tiles and editors by opening, clicking, typing and
// popping, then checks their state and the values they report. FrameTest owns the navigator:
// showNav() creates it with a home route at depth 1, and tests that need just one widget leave it
// null. The window size matters, because openAdaptivePage() picks a page or a side sheet by width.
// Results arrive through callbacks or awaited tasks that write into locals, so tests run the event
// loop after closing a route and before reading them.
template <typename T>
void start(QCoro::Task<T> task)
{
    // The wrapper coroutine owns the task as a parameter, so the task stays alive in the
    // coroutine's frame after start() has returned.
    [](QCoro::Task<T> t) -> QCoro::Task<> { co_await std::move(t); }(std::move(task));
}

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AnimationController::setJumpToEnd(true);
        // The app loads its texts before any page exists.
        l10n::loadLocalizedMessages(*l10n::parseLocale(QStringLiteral("en")));
    }
    void TearDown() override
    {
        // Null when a test never called showNav() or has already destroyed the navigator itself;
        // deleting null does nothing.
        delete nav;
        QCoreApplication::processEvents();
        AnimationController::setJumpToEnd(false);
        // The padding is not tied to a widget, so the 34 set by the sheet test would otherwise
        // carry over into later tests.
        setViewPaddingBottom(0);
    }
    void showNav(QSize size)
    {
        // Replaces the pointer without deleting an earlier navigator, so a test that calls this in
        // a loop has to delete nav at the end of each round.
        nav = new Navigator;
        start(nav->push<int>(new PageRoute([] { return new QLabel("home"); }, PageTransition::fade)));
        ASSERT_TRUE(test::showWindow(nav, size));
    }
    Navigator* nav = nullptr;
};

PageScaffold* searchPage(QStringList* calls)
{
    PageScaffoldOptions o;
    o.title = "Logs";
    o.body = new QLabel("body");
    core::AppBarSearchState s;
    // The handler keeps the raw pointer, so the caller's list must still exist whenever the page
    // reports a query.
    s.onSearch = [calls](const QString& q) { calls->push_back(q); };
    o.searchState = s;
    return new PageScaffold(std::move(o));
}

TEST_F(FrameTest, SearchOpensTypesClearsAndCloses)
{
    QStringList calls;
    std::unique_ptr<PageScaffold> page(searchPage(&calls));
    ASSERT_TRUE(test::showWindow(page.get(), {400, 600}));
    EXPECT_FALSE(page->isSearching());
    ASSERT_NE(page->searchAction(), nullptr);
    page->searchAction()->click();
    EXPECT_TRUE(page->isSearching());  // an empty query is searching
    EXPECT_EQ(page->appBarState().value().searchState->query, QString());
    ASSERT_NE(page->searchField(), nullptr);
    QTest::keyClicks(page->searchField(), "ab");
    // Each key reports the whole text so far. Opening the search reported nothing, or an empty
    // entry would come first.
    EXPECT_EQ(calls, QStringList({"a", "ab"}));
    // Clear with text: the field empties, the search stays open.
    page->clearButton()->click();
    EXPECT_TRUE(page->isSearching());
    EXPECT_EQ(page->searchField()->text(), QString());
    EXPECT_EQ(calls.back(), QString());
    // Clear on an empty field closes.
    calls.clear();
    page->clearButton()->click();
    EXPECT_FALSE(page->isSearching());
    // Closing reports an empty query once, even though the field was empty already.
    EXPECT_EQ(calls, QStringList({""}));
    // The query is optional and tells the states apart: an empty string is an open search with
    // nothing typed, nullopt is a closed one.
    EXPECT_FALSE(page->appBarState().value().searchState->query.has_value());
    EXPECT_NE(page->searchAction(), nullptr);
}

TEST_F(FrameTest, BackWhileSearchingClosesTheSearchAndKeepsThePage)
{
    showNav({400, 600});
    QStringList calls;
    PageScaffold* page = nullptr;
    start(nav->push<int>(new PageRoute(
        [&] {
            page = searchPage(&calls);
            return page;
        },
        PageTransition::fade)));
    ASSERT_EQ(nav->depth(), 2);
    page->openSearch();
    QTest::keyClicks(page->searchField(), "x");
    // The open search uses up the first back request: the pop is refused, the search closes and
    // reports an empty query. The second request finds no search and pops the page.
    auto popped = corvanta::test::runTask(nav->maybePop());
    EXPECT_FALSE(popped);
    EXPECT_EQ(nav->depth(), 2);
    EXPECT_FALSE(page->isSearching());
    EXPECT_EQ(calls, QStringList({"x", ""}));
    popped = corvanta::test::runTask(nav->maybePop());
    EXPECT_TRUE(popped);
}

TEST_F(FrameTest, ANewSearchStateIsCopiedInAndTheActionsStay)
{
    QStringList calls;
    std::unique_ptr<PageScaffold> page(searchPage(&calls));
    // This is a copy, so the added action reaches the page only through the set() call below.
    core::AppBarState state = page->appBarState().value();
    state.actions.push_back([](QWidget* parent) { return new QLabel("act", parent); });
    page->appBarState().set(state);
    core::AppBarSearchState next;
    next.autoAddSearch = false;
    // Replaces the search part alone. The action added before survives, and with autoAddSearch off
    // the search button disappears.
    page->setSearchState(next);
    EXPECT_EQ(page->appBarState().value().actions.size(), 1u);
    EXPECT_FALSE(page->appBarState().value().searchState->autoAddSearch);
    EXPECT_EQ(page->searchAction(), nullptr);
}

TEST_F(FrameTest, SearchHeaderColoursInBothSchemes)
{
    for (core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
        QWidget root;
        auto* scope = new ThemeScope(&root);
        scope->setMode(mode);
        QStringList calls;
        PageScaffold* page = searchPage(&calls);
        // The page goes under the root that holds the theme scope before the search opens, so the
        // search colours follow the mode of this round. The root then also deletes the page.
        page->setParent(&root);
        page->openSearch();
        // Only the background depends on the mode; the icon colour below is the same grey in both.
        const QColor want = mode == core::ThemeMode::dark ? QColor(0xFF212121) : QColor(Qt::white);
        EXPECT_EQ(page->ownAppBar()->backgroundColor(), want);
        EXPECT_EQ(page->ownAppBar()->look()->iconColor, QColor(0xFF9E9E9E));
        EXPECT_FALSE(page->ownAppBar()->look()->fieldBorder);
        page->closeSearch();
        // Closing drops the special look altogether; it does not swap in another one.
        EXPECT_FALSE(page->ownAppBar()->look().has_value());
    }
}

TEST_F(FrameTest, DeletingAChipStoresACopyAndReportsAfterTheFrame)
{
    // Created before the page, because the first report is already scheduled while the page is
    // being constructed.
    corvanta::test::VirtualClock clock;
    std::vector<QStringList> reports;
    PageScaffoldOptions o;
    o.keywords = {"a", "b", "c"};
    o.onKeywordsUpdate = [&](const QStringList& k) { reports.push_back(k); };
    PageScaffold page(std::move(o));
    EXPECT_TRUE(reports.empty());  // after the frame, not during the build
    clock.advance(1ms);
    ASSERT_EQ(reports.size(), 1u);
    auto chips = page.keywordRow()->findChildren<CommonChip*>();
    ASSERT_EQ(chips.size(), 3);
    // Index 1 is the chip "b". The stored keywords become {"a", "c"} at once, but the second
    // report waits until the clock moves.
    chips[1]->click();
    EXPECT_EQ(page.keywords().value(), QStringList({"a", "c"}));
    clock.advance(1ms);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports.back(), QStringList({"a", "c"}));
    // The chips are looked up again because the row changes with the keywords; the pointers found
    // earlier may no longer be valid.
    EXPECT_EQ(page.keywordRow()->findChildren<CommonChip*>().size(), 2);
    // The chips reach their frame (and its keywords) through the lookup.
    EXPECT_EQ(findPageScaffoldState(page.keywordRow()->findChildren<CommonChip*>()[0]), &page);
    QWidget outside;
    EXPECT_EQ(findPageScaffoldState(&outside), nullptr);
}

TEST_F(FrameTest, SheetFramesForEachKind)
{
    // Set before the sheet is built; the inset box at its bottom edge has to come out exactly this
    // high.
    setViewPaddingBottom(34);
    // Feature sheet as a bottom sheet.
    SheetProps bottom(SheetType::bottomSheet, new QLabel("body"), "Feature");
    bottom.resize(400, 300);
    bottom.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(bottom.header()->titleCentered());
    EXPECT_TRUE(bottom.header()->isTransparent());
    EXPECT_EQ(bottom.header()->leading(), nullptr);
    ASSERT_EQ(bottom.header()->actions().size(), 1u);
    // The only action is a gap 8 wide, not a control.
    EXPECT_EQ(bottom.header()->actions()[0]->width(), 8);
    EXPECT_EQ(bottom.handle()->size(), QSize(32, 4));
    EXPECT_EQ(bottom.handle()->mapTo(&bottom, QPoint(0, 0)).y(), 16);
    EXPECT_EQ(bottom.insetBox()->height(), 34);
    EXPECT_EQ(bottom.insetBox()->mapTo(&bottom, QPoint(0, 0)).y() + 34, bottom.height());
    EXPECT_EQ(bottom.scaffold(), nullptr);

    // The same as a side sheet: a close button, no leading control.
    bottom.setType(SheetType::sideSheet);
    // Changing the type builds a different frame around the same body. The scaffold exists for the
    // side sheet but was null for the bottom sheet.
    ASSERT_NE(bottom.scaffold(), nullptr);
    EXPECT_FALSE(bottom.header()->titleCentered());
    EXPECT_FALSE(bottom.header()->automaticLeading());
    ASSERT_EQ(bottom.header()->actions().size(), 2u);
    EXPECT_NE(qobject_cast<QAbstractButton*>(bottom.header()->actions()[0]), nullptr);
    EXPECT_EQ(bottom.scaffold()->appBar(), bottom.header());
    // The body has to move into the new frame with the switch and still belong to this window.
    EXPECT_EQ(bottom.body()->parentWidget()->window(), &bottom);

    // A side sheet with one action: the action, 8 of space, the leading control.
    auto* action = new QLabel("act");
    SheetProps side(SheetType::sideSheet, new QLabel("body"), "Pick", {action});
    ASSERT_EQ(side.header()->actions().size(), 2u);
    EXPECT_EQ(side.header()->actions()[0], action);
    EXPECT_TRUE(side.header()->automaticLeading());

    // A page and a bottom sheet with actions.
    SheetProps page(SheetType::page, new QLabel("body"), "Page");
    EXPECT_TRUE(page.header()->automaticLeading());
    EXPECT_FALSE(page.header()->titleCentered());
    SheetProps withActions(SheetType::bottomSheet, new QLabel("body"), "Pick", {new QLabel("a")});
    // A bottom sheet centres its title only while it has no actions: the first sheet in this test
    // had none and was centred.
    EXPECT_FALSE(withActions.header()->titleCentered());
}

TEST_F(FrameTest, AdaptivePageByWidthAndTheSideSheetResult)
{
    // The two sides of the limit: 600 is the last width that gets a page, 601 the first that gets
    // a side sheet.
    for (int width : {600, 601}) {
        showNav({width, 700});
        std::optional<SheetType> given;
        QWidget* built = nullptr;
        std::optional<std::any> result;
        bool done = false;
        // The coroutine takes pointers as parameters because it outlives the lambda object. It
        // runs up to its first wait before returning, so the route is already pushed and given is
        // set on the next line.
        [](Navigator* n, std::optional<SheetType>* g, QWidget** b, std::optional<std::any>* r,
           bool* d) -> QCoro::Task<> {
            auto task = openAdaptivePage(n, [g, b](SheetType t) {
                *g = t;
                *b = new QLabel("page");
                return *b;
            });
            *r = co_await task;
            *d = true;
        }(nav, &given, &built, &result, &done);
        ASSERT_TRUE(given.has_value());
        ASSERT_EQ(nav->depth(), 2);
        if (width == 600) {
            EXPECT_EQ(*given, SheetType::page) << width;
            EXPECT_NE(dynamic_cast<PageRoute*>(nav->top()), nullptr);
        } else {
            EXPECT_EQ(*given, SheetType::sideSheet) << width;
            auto* side = dynamic_cast<SideSheetRoute*>(nav->top());
            ASSERT_NE(side, nullptr);
            const QRect g = side->panel()->geometry();
            EXPECT_EQ(g.width(), 360);
            // QRect::right() is left + width - 1. In a window 601 wide, a panel of 360 at the
            // right edge spans 241 to 600.
            EXPECT_EQ(g.right(), width - 1);  // at the end edge
        }
        // Finds the route from the widget inside it, so the same call closes either kind of route.
        Route::of(built)->closeWith(QString("done"));
        QCoreApplication::processEvents();
        ASSERT_TRUE(done);
        // any_cast needs the exact type passed to closeWith(); another type would throw.
        EXPECT_EQ(std::any_cast<QString>(*result), "done");
        delete nav;
        nav = nullptr;
        QCoreApplication::processEvents();
    }
}

TEST_F(FrameTest, ListTileOpensASideSheetOrAPageWithTheSecondFlag)
{
    // The window is 1000 wide in both rounds, so the flag alone decides between side sheet and
    // page.
    for (bool asPage : {false, true}) {
        showNav({1000, 700});
        std::vector<std::optional<std::any>> changes;
        ListTileOptions options;
        options.asPage = asPage;
        QWidget* built = nullptr;
        auto* tile = new SettingTile({.title = "Bypass",
                                      .action = std::make_unique<ListTileAction>(
                                          [&] {
                                              built = new QLabel("editor");
                                              return built;
                                          },
                                          options, [&](std::optional<std::any> v) { changes.push_back(v); })});
        start(nav->push<int>(new PageRoute([tile] { return tile; }, PageTransition::fade)));
        ASSERT_NE(tile->container(), nullptr);
        tile->tap();
        // Home, the page with the tile, and the editor.
        ASSERT_EQ(nav->depth(), 3);
        if (asPage)
            EXPECT_NE(dynamic_cast<PageRoute*>(nav->top()), nullptr);
        else
            EXPECT_NE(dynamic_cast<SideSheetRoute*>(nav->top()), nullptr);
        // isChildVisible() tells whether the holder itself was hidden, whatever its parents do.
        // isVisible() would also be false when the whole page is covered.
        EXPECT_FALSE(tile->container()->holder()->isChildVisible());
        Route::of(built)->closeWith(QStringList{"a"});
        QCoreApplication::processEvents();
        // Closing the editor reports exactly once, with the value given to closeWith().
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(std::any_cast<QStringList>(*changes[0]), QStringList{"a"});
        EXPECT_TRUE(tile->container()->holder()->isChildVisible());
        delete nav;
        nav = nullptr;
        QCoreApplication::processEvents();
    }
}


// Searches only the top route, so a dialog covered by another is not found. Gives null when there
// is no route, no widget or no match below that widget; the widget itself is not considered.
template <typename W>
W* topOf(Navigator* nav)
{
    return nav->top() && nav->top()->widget() ? nav->top()->widget()->findChild<W*>() : nullptr;
}

TEST_F(FrameTest, TileActionsAndTheirInsets)
{
    showNav({1000, 700});
    std::vector<bool> switched;
    std::vector<std::optional<int>> picked;
    std::vector<std::optional<QString>> typed;
    auto* sw = new SettingTile(
        {.title = "Allow LAN", .action = std::make_unique<SwitchTileAction>(false, [&](bool on) { switched.push_back(on); })});
    auto* options = new SettingTile(
        {.title = "Interval",
         .action = std::make_unique<OptionsTileAction<int>>(
             "Interval", std::vector<int>{10, 20, 30}, 20, [](const int& v) { return QString::number(v); },
             [&](std::optional<int> v) { picked.push_back(v); })});
    TextInputOptions input;
    input.title = "Port";
    input.initial = "7890";
    auto* text = new SettingTile(
        {.title = "Port",
         .action = std::make_unique<InputTileAction>(input, [&](std::optional<QString> v) { typed.push_back(v); })});
    auto* plain = new SettingTile({.title = "Plain", .subtitle = QString("no action")});
    // Only the switch tile has the narrower right inset of 8; the other three use 16 on both
    // sides.
    EXPECT_EQ(sw->insets(), QMargins(16, 0, 8, 0));
    EXPECT_EQ(options->insets(), QMargins(16, 0, 16, 0));
    EXPECT_EQ(text->insets(), QMargins(16, 0, 16, 0));
    EXPECT_EQ(plain->insets(), QMargins(16, 0, 16, 0));
    // A switch opens no page, so it has no container, unlike the list tile in the test before.
    EXPECT_EQ(sw->container(), nullptr);
    // The column takes the four tiles into the page; the test keeps its own pointers only to tap
    // them.
    start(nav->push<int>(new PageRoute([&] { return settingsColumn({sw, options, text, plain}); }, PageTransition::fade)));

    // The tile keeps its own value: it starts at false, and two taps report true and then false
    // although the callback passes nothing back.
    sw->tap();
    sw->tap();
    EXPECT_EQ(switched, (std::vector<bool>{true, false}));

    options->tap();
    auto* dialog = topOf<OptionsDialog>(nav);
    ASSERT_NE(dialog, nullptr);
    // Row 2 counts from zero and stands for 30.
    QTest::mouseClick(dialog->rows()[2], Qt::LeftButton);
    QCoreApplication::processEvents();
    options->tap();
    // This point lies outside the dialog, so the click dismisses it. The callback still runs, with
    // nullopt, which makes the second entry in picked.
    test::clickAt(nav, {4, 4});
    QCoreApplication::processEvents();
    EXPECT_EQ(picked, (std::vector<std::optional<int>>{30, std::nullopt}));

    text->tap();
    auto* field = topOf<TextInputDialog>(nav);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->field()->text(), "7890");
    field->field()->setText("7891");
    field->confirm();
    QCoreApplication::processEvents();
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(typed[0], QString("7891"));
    plain->tap();  // nothing to do, nothing breaks
}


TEST_F(FrameTest, ListEditorEditsAndResolvesToTheShownOrder)
{
    showNav({1000, 700});
    ListEditorPage* page = nullptr;
    std::optional<std::any> result;
    bool done = false;
    [](Navigator* n, ListEditorPage** p, std::optional<std::any>* r, bool* d) -> QCoro::Task<> {
        auto task = openAdaptivePage(n, [p](SheetType) {
            *p = new ListEditorPage({.title = "Bypass", .items = {"a", "b", "c"}, .titleBuilder = {}, .tips = {"E", "X"}});
            return *p;
        });
        *r = co_await task;
        *d = true;
    }(nav, &page, &result, &done);
    ASSERT_NE(page, nullptr);
    QCoreApplication::processEvents();
    // A null refusal means that the step was accepted. after is the whole list once the step has
    // run, so a refused step repeats the list before it.
    struct Case {
        const char* name;
        std::function<std::optional<QString>()> step;
        std::optional<QString> refusal;
        QStringList after;
    };
    // All steps act on the same page, so their order matters: each expected list builds on the one
    // before. Two spaces count as empty, an item may be edited to its own text, and move(0, 2)
    // takes "B" out of {"B", "c", "d"} and puts it last.
    const std::vector<Case> cases{
        {"add", [&] { return page->add("d"); }, std::nullopt, {"a", "b", "c", "d"}},
        {"add empty", [&] { return page->add("  "); }, QString("E"), {"a", "b", "c", "d"}},
        {"add duplicate", [&] { return page->add("b"); }, QString("X"), {"a", "b", "c", "d"}},
        {"edit to itself", [&] { return page->edit(1, "b"); }, std::nullopt, {"a", "b", "c", "d"}},
        {"edit to another's", [&] { return page->edit(1, "c"); }, QString("X"), {"a", "b", "c", "d"}},
        {"edit", [&] { return page->edit(1, "B"); }, std::nullopt, {"a", "B", "c", "d"}},
        {"delete", [&] { page->remove(0); return std::optional<QString>(); }, std::nullopt, {"B", "c", "d"}},
        {"move down", [&] { page->move(0, 2); return std::optional<QString>(); }, std::nullopt, {"c", "d", "B"}},
    };
    for (const Case& c : cases) {
        // The step runs in this check, so it has to come before the list is read.
        EXPECT_EQ(c.step(), c.refusal) << c.name;
        EXPECT_EQ(page->items(), c.after) << c.name;
    }
    // Deleting through the row's button.
    const QRect row = page->view()->visualRect(page->model()->index(0, 0));
    // The delete button is painted by the view and is not a widget, so its place is computed from
    // the row and clicked in viewport coordinates. Row 0 is "c" by now, which leaves {"d", "B"}.
    const QPoint del = EditorListView::deleteBox(row).center();
    QTest::mouseClick(page->view()->viewport(), Qt::LeftButton, {}, del);
    EXPECT_EQ(page->items(), QStringList({"d", "B"}));
    // Left through the barrier: resolves to the list shown.
    test::clickAt(nav, {4, 4});
    QCoreApplication::processEvents();
    ASSERT_TRUE(done);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(std::any_cast<QStringList>(*result), QStringList({"d", "B"}));
}

TEST_F(FrameTest, ListEditorAddsThroughTheDialogAndAnUnchangedListComesBackEqual)
{
    // At a width of 400 the editor opens as a page, not as a side sheet.
    showNav({400, 700});
    ListEditorPage* page = nullptr;
    std::optional<std::any> result;
    [](Navigator* n, ListEditorPage** p, std::optional<std::any>* r) -> QCoro::Task<> {
        auto task = openAdaptivePage(n, [p](SheetType) {
            *p = new ListEditorPage({.title = "Bypass", .items = {"x", "y"}});
            return *p;
        });
        *r = co_await task;
    }(nav, &page, &result);
    ASSERT_NE(page, nullptr);
    QCoreApplication::processEvents();
    page->addInteractive();
    auto* dialog = topOf<TextInputDialog>(nav);
    ASSERT_NE(dialog, nullptr);
    dialog->field()->setText("x");
    dialog->confirm();  // a duplicate: refused, the dialog stays
    EXPECT_TRUE(dialog->field()->error().has_value());
    dialog->field()->setText("");
    dialog->confirm();
    EXPECT_TRUE(dialog->field()->error().has_value());
    // Pops the dialog without a value, so nothing is added and the editor is the top route again.
    nav->pop();
    QCoreApplication::processEvents();
    EXPECT_EQ(page->items(), QStringList({"x", "y"}));
    auto popped = corvanta::test::runTask(nav->maybePop());
    EXPECT_TRUE(popped);
    // Leaving without a change still gives the full list, not nullopt.
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(std::any_cast<QStringList>(*result), QStringList({"x", "y"}));
}

TEST_F(FrameTest, MapEditorKeepsInsertionOrderAndRefusesEmptyAndDuplicateKeys)
{
    TextMap start{{"b", "2"}, {"a", "1"}};
    MapEditorPage page({.title = "Policy", .items = start, .titleBuilder = {}, .subtitleBuilder = {},
                        .tips = {"E", "X"}});
    EXPECT_EQ(page.items(), start);
    EXPECT_EQ(page.model()->item(0)->text(), "b");
    EXPECT_EQ(page.add("", "v"), QString("E"));
    EXPECT_EQ(page.add("a", "v"), QString("X"));
    EXPECT_EQ(page.add("c", "3"), std::nullopt);
    // Row 0 holds "b", and "a" is the key of another row, so the edit is refused and nothing
    // changes.
    EXPECT_EQ(page.edit(0, "a", "9"), QString("X"));
    // A renamed key keeps its place: "B" stays first. Removing row 1 then drops "a", which leaves
    // "B" and "c".
    EXPECT_EQ(page.edit(0, "B", "20"), std::nullopt);
    page.remove(1);
    const TextMap out = page.items();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out.keys(), (std::vector<QString>{"B", "c"}));
    EXPECT_EQ(out.at("B"), "20");
}


// Without texts of its own an editor refuses in the catalogue's words about
// its title.
TEST_F(FrameTest, EditorsRefuseInTheCataloguesWordsByDefault)
{
    ListEditorPage list({.title = "Bypass", .items = {"a"}, .titleBuilder = {}, .tips = {}});
    // The title is placed into the text, and the wording comes from the English catalogue that
    // SetUp loads.
    EXPECT_EQ(list.add(""), QString("Bypass cannot be empty"));
    EXPECT_EQ(list.add("a"), QString("Current Bypass already exists"));
    MapEditorPage map({.title = "Hosts", .items = {{"k", "v"}}, .titleBuilder = {}, .subtitleBuilder = {},
                       .tips = {}});
    EXPECT_EQ(map.add("k", "w"), QString("Current Hosts already exists"));
}

TEST_F(FrameTest, APageGuardAroundTheFrameIsAskedOnlyOnceTheSearchIsClosed)
{
    showNav({400, 600});
    QStringList calls;
    PageScaffold* page = nullptr;
    int asked = 0;
    start(nav->push<int>(new PageRoute(
        [&] {
            page = searchPage(&calls);
            // The guard wraps the frame, yet the open search inside is handled first. The first
            // back request closes it without asking the guard; the second asks once and pops.
            return new PagePopGuard(page, [&asked]() -> QCoro::Task<bool> {
                ++asked;
                co_return true;
            });
        },
        PageTransition::fade)));
    page->openSearch();
    EXPECT_FALSE(corvanta::test::runTask(nav->maybePop()));
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(page->isSearching());
    EXPECT_TRUE(corvanta::test::runTask(nav->maybePop()));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(nav->depth(), 1);
}


TEST_F(FrameTest, MapEditorAddsAndEditsKeyThenValueThroughTheDialogs)
{
    showNav({400, 700});
    MapEditorPage* page = nullptr;
    start(nav->push<int>(new PageRoute(
        [&] {
            page = new MapEditorPage({.title = "Hosts", .items = {{"a.lan", "10.0.0.1"}}});
            return page;
        },
        PageTransition::fade)));
    page->addInteractive();
    auto* key = topOf<TextInputDialog>(nav);
    ASSERT_NE(key, nullptr);
    key->field()->setText("a.lan");
    key->confirm();  // taken: the dialog stays with the error
    EXPECT_TRUE(key->field()->error().has_value());
    key->field()->setText("b.lan");
    key->confirm();
    // The value dialog opens only after the key dialog's result has been delivered, which needs a
    // turn of the event loop.
    QCoreApplication::processEvents();
    auto* value = topOf<TextInputDialog>(nav);
    ASSERT_NE(value, nullptr);
    ASSERT_NE(value, key);
    value->field()->setText("10.0.0.2");
    value->confirm();
    QCoreApplication::processEvents();
    EXPECT_EQ(page->items().keys(), (std::vector<QString>{"a.lan", "b.lan"}));

    // Editing runs through the same two dialogs, each filled with the current text. Confirming the
    // key unchanged moves on to the value.
    page->editInteractive(0);  // its own key is not a duplicate
    key = topOf<TextInputDialog>(nav);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->field()->text(), "a.lan");
    key->confirm();
    QCoreApplication::processEvents();
    value = topOf<TextInputDialog>(nav);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->field()->text(), "10.0.0.1");
    value->field()->setText("10.0.0.9");
    value->confirm();
    QCoreApplication::processEvents();
    EXPECT_EQ(page->items().at("a.lan"), "10.0.0.9");
    // The entry is changed in place, so it is still the first key.
    EXPECT_EQ(page->items().keys().front(), "a.lan");
}

}  // namespace
}  // namespace corvanta::widgets
