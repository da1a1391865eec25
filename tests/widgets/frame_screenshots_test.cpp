// The page frame, the settings tiles, the editors and the adaptive sheet, in
// both themes at the three window sizes: artefacts to look at.

#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QStringListModel>
#include <QTest>
#include <QVBoxLayout>

#include "base/coro.h"
#include "support/run_task.h"
#include "widgets/animation_controller.h"
#include "widgets/bottom_sheet.h"
#include "widgets/icons.h"
#include "widgets/list_editor.h"
#include "widgets/page_route.h"
#include "widgets/page_scaffold.h"
#include "widgets/refresh_indicator.h"
#include "widgets/setting_tile.h"
#include "widgets/sheet_props.h"
#include "widgets/text_label.h"
#include "widgets/theme_scope.h"

namespace corvanta::widgets {
namespace {

// Draws six named scenes in three window sizes and two themes and saves each as a picture, 36 in
// all, for a person to look at. Builder functions make the pages and the sheet content, openScene
// puts one of them over a home page, and the test grabs the window. The checks cover only the
// folder, the window being exposed and the saving, not how the pictures look. The refresh scene
// depends on shared state: refreshRun must point to a live completion before that page is built,
// and the completion must outlast the page.
QWidget* settingsPage()
{
    std::vector<QWidget*> rows;
    rows.push_back(new SectionHeader("General"));
    rows.push_back(new SettingTile({.title = "Allow LAN",
                                    .subtitle = QString("Let other devices use the proxy"),
                                    .leading = new MaterialIcon(0xE366),
                                    .action = std::make_unique<SwitchTileAction>(true, nullptr)}));
    rows.push_back(new SettingTile(
        {.title = "Log level",
         .subtitle = QString("info"),
         .leading = new MaterialIcon(0xE661),
         .action = std::make_unique<OptionsTileAction<QString>>(
             "Log level", std::vector<QString>{"debug", "info", "error"}, QString("info"),
             [](const QString& s) { return s; }, nullptr)}));
    TextInputOptions port;
    port.title = "Mixed port";
    port.initial = "7890";
    rows.push_back(new SettingTile({.title = "Mixed port",
                                    .subtitle = QString("7890"),
                                    .leading = new MaterialIcon(0xE380),
                                    .action = std::make_unique<InputTileAction>(port, nullptr)}));
    rows.push_back(new SectionHeader("Network"));
    // The editor page is given as a function, so none is created while the tile is merely drawn.
    rows.push_back(new SettingTile(
        {.title = "Bypass domains",
         .subtitle = QString("Hosts that skip the proxy"),
         .leading = new MaterialIcon(0xEFD4),
         .action = std::make_unique<ListTileAction>([] { return new ListEditorPage({.title = "Bypass domains"}); })}));
    rows.push_back(new SettingTile({.title = "About", .leading = new MaterialIcon(0xE4F3), .onTap = [] {}}));
    PageScaffoldOptions o;
    o.title = "Settings";
    o.body = settingsColumn(rows);
    return new PageScaffold(std::move(o));
}

QWidget* searchPage()
{
    PageScaffoldOptions o;
    o.title = "Logs";
    core::AppBarSearchState s;
    // Typing filters nothing here: the handler is empty and the body lines are fixed, so all three
    // stay in the picture beside the typed text.
    s.onSearch = [](const QString&) {};
    s.query = QString();
    o.searchState = s;
    o.keywords = {"DNS", "rule", "timeout"};
    o.isLoading = true;
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 8, 16, 8);
    for (const char* line : {"[info] DNS lookup example.org", "[warn] rule set refreshed", "[error] timeout to 1.1.1.1"})
        column->addWidget(new TextLabel(line, &TextTheme::bodyMedium, &ColorScheme::onSurface));
    // Takes up the spare height, which keeps the lines together at the top in taller windows.
    column->addStretch(1);
    o.body = body;
    auto* page = new PageScaffold(std::move(o));
    // Only possible once the scaffold exists, since the search field is reached through the page.
    page->searchField()->setText("time");
    return page;
}

// Content shared by the bottom sheet and the side sheet; the stretch at the end absorbs whatever
// extra height either one gives it.
QWidget* sheetBody()
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(12);
    for (const char* text : {"TUN mode", "System proxy", "Auto launch"})
        column->addWidget(new TextLabel(text, &TextTheme::bodyLarge, &ColorScheme::onSurface));
    column->addStretch(1);
    return box;
}

// Held open while the shot is taken, then let go.
base::Completion<void>* refreshRun = nullptr;

QWidget* refreshPage()
{
    std::vector<QWidget*> rows;
    for (const char* t : {"#1042 Payment pending", "#1037 Node slow", "#1020 Login issue"})
        rows.push_back(new SettingTile({.title = t, .subtitle = QString("Updated today")}));
    auto* view = static_cast<QAbstractScrollArea*>(settingsColumn(rows));
    // The callback captures nothing and reads the global instead, so the suspended coroutine does
    // not depend on the lambda object staying alive. The waiter is a named local and thus lives in
    // the coroutine frame across the suspension.
    auto* refresh = new RefreshIndicator(view, []() -> QCoro::Task<> {
        auto waiter = refreshRun->wait();
        co_await waiter;
    });
    // Starts the refresh while the page is being built, so the indicator is already busy when the
    // picture is taken.
    refresh->refresh();
    PageScaffoldOptions o;
    o.title = "Tickets";
    o.body = refresh;
    return new PageScaffold(std::move(o));
}

// Any name not listed ends up in the sheet branches, so a new scene needs its own case before
// them. The width matters only there: 400 opens the bottom sheet, 680 and 1200 the side sheet.
void openScene(const QString& name, Navigator* nav, int width)
{
    if (name == "pull-to-refresh") {
        test::startTask(nav->push<int>(new PageRoute(refreshPage, PageTransition::fade)));
    } else if (name == "settings-page") {
        test::startTask(nav->push<int>(new PageRoute(settingsPage, PageTransition::fade)));
    } else if (name == "search-page") {
        test::startTask(nav->push<int>(new PageRoute(searchPage, PageTransition::fade)));
    } else if (name == "list-editor") {
        test::startTask(nav->push<int>(new PageRoute(
            [] {
                return new ListEditorPage(
                    {.title = "Bypass domains", .items = {"localhost", "*.lan", "127.0.0.1/8", "192.168.0.0/16"}});
            },
            PageTransition::fade)));
    } else if (name == "map-editor") {
        test::startTask(nav->push<int>(new PageRoute(
            [] {
                return new MapEditorPage({.title = "Nameserver policy",
                                          .items = {{"+.example.org", "1.1.1.1"}, {"geosite:cn", "223.5.5.5"}}});
            },
            PageTransition::fade)));
    } else if (width <= 600) {  // sheet-props
        SheetOptions options;
        // With a transparent sheet background, the surface seen in the picture has to come from
        // SheetProps.
        options.backgroundColor = QColor(Qt::transparent);
        test::startTask(showModalSheet<int>(
            nav, [] { return new SheetProps(SheetType::bottomSheet, sheetBody(), "Feature"); }, options));
    } else {
        BoxConstraints c;
        // Caps the side sheet well below both window widths that reach this branch, so the page
        // behind it stays in view.
        c.maxWidth = 360;
        test::startTask(showSideSheet(nav, [] { return new SheetProps(SheetType::sideSheet, sheetBody(), "Feature"); }, c));
    }
}

TEST(Screenshots, FramesTilesEditorsAndSheets)
{
    // Lets transitions reach their end state at once, so the pictures do not catch a page halfway
    // in.
    AnimationController::setJumpToEnd(true);
    // QStringLiteral needs a string literal, so the build has to define this macro with its
    // quotes.
    const QString dir = QStringLiteral(CORVANTA_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    const QStringList names{"settings-page", "search-page", "list-editor", "map-editor", "sheet-props",
                            "pull-to-refresh"};
    for (const QString& name : names) {
        for (const QSize size : {QSize(400, 700), QSize(680, 580), QSize(1200, 800)}) {
            for (core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
                // A new navigator for each picture keeps routes and theme of the previous scene
                // out of the next one.
                auto nav = std::make_unique<Navigator>();
                auto* scope = new ThemeScope(nav.get());
                // Set before the first push, so the home page is already built under the chosen
                // theme.
                scope->setMode(mode);
                test::startTask(nav->push<int>(new PageRoute(
                    [] {
                        auto* home = new TextLabel("Home", &TextTheme::headlineSmall, &ColorScheme::onSurface);
                        home->setAlignment(Qt::AlignCenter);
                        return home;
                    },
                    PageTransition::fade)));
                base::Completion<void> run;
                // Has to happen before openScene, because building the refresh page starts the
                // callback that reads this pointer.
                refreshRun = &run;
                nav->resize(size);
                nav->show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(nav.get()));
                openScene(name, nav.get(), size.width());
                // The first pass may post further events, such as layout or repaint requests; the
                // second handles those before the grab.
                QCoreApplication::processEvents();
                QCoreApplication::processEvents();
                // The dark settings page at 400 px ends in settings-page-dark-400.png. The height
                // is left out, so two sizes of equal width would overwrite each other.
                const QString file = QStringLiteral("%1/%2-%3-%4.png")
                                         .arg(dir, name,
                                              mode == core::ThemeMode::dark ? QStringLiteral("dark")
                                                                            : QStringLiteral("light"))
                                         .arg(size.width());
                EXPECT_TRUE(nav->grab().save(file)) << file.toStdString();
                // Releases the waiting refresh while its page still exists; in the other scenes
                // nothing waits on it.
                run.set({});
                // Destroyed by hand because run was declared after nav and would otherwise go
                // first, leaving the page with a completion that no longer exists.
                nav.reset();
                QCoreApplication::processEvents();
            }
        }
    }
    AnimationController::setJumpToEnd(false);
}

}  // namespace
}  // namespace corvanta::widgets
