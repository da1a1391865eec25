// The home page, its Feature sheet and the notice dialog in both themes at
// the two window sizes: artefacts to look at, not compared.

#include <QDir>
#include <gtest/gtest.h>

#include "commerce/rich_text/rich_text_view.h"
#include "storage/global_state.h"
#include "support/screenshot_support.h"
#include "views/dashboard_fixture.h"
#include "views/home/dashboard_notices.h"
#include "widgets/notice_popup_dialog.h"
#include "widgets/theme_scope.h"

namespace corvanta::views {
namespace {

using namespace std::chrono_literals;
using base::Json;

// Sets the container up for the named scene, opens the page and, for two of the names, puts a
// sheet or dialog over it. A name without a branch, such as "dashboard-stopped", gives the plain
// page with the core connected.
void openDashboardScene(const QString& name, test::DashboardWindow& w)
{
    // The scenes run many times in one process, so the global state may already hold these same
    // values; a std::logic_error from setting them again is dropped on purpose.
    try {
        storage::globalState().setPackageInfo({.appName = QStringLiteral("Corvanta"), .version = QStringLiteral("1.4.2")});
    } catch (const std::logic_error&) {
    }
    // Has to follow the construction of the window, which clears this memory.
    dashboardNoticeMemory().notices = {
        {{"title", "Maintenance on Sunday"}, {"content", "<p>Node HK 01 restarts.</p>"}, {"show", 1}},
        {{"title", "New nodes in Tokyo"}, {"content", "<p>Two more.</p>"}, {"show", 1}, {"tags", {"popup"}}},
    };
    // The second notice carries the popup tag; marking the popup as shown keeps it from covering
    // the other scenes.
    dashboardNoticeMemory().popupNoticeShown = true;
    w.c.set(storage::coreStatusProvider,
            name == QStringLiteral("core-status-disconnected") ? core::CoreStatus::disconnected
                                                                : core::CoreStatus::connected);
    if (name == QStringLiteral("dashboard-started")) {
        w.newVersion.set(true);
        w.c.set(storage::runTimeProvider, std::optional<std::int64_t>(3'725'000));
        // 20480 is 20 × 1024 and 1572864 is 1.5 × 1024 × 1024, so both are round in binary units.
        w.c.notifier(storage::trafficsProvider).add(core::Traffic{base::Number(20480), base::Number(1572864)});
        w.c.notifier(storage::patchClashConfigProvider).updatePatchClashConfigState([](core::ClashConfig r) {
            r.mode = core::Mode::global;
            return r;
        });
    }
    w.c.set(storage::localIpProvider, std::optional<QString>(QStringLiteral("192.168.1.20")));
    // Opened only after the providers are set, so the page is built with the values of the scene.
    DashboardView* page = w.open();
    if (name == QStringLiteral("feature-sheet")) {
        page->state()->openFeatureSheet();
    } else if (name == QStringLiteral("notice-popup")) {
        // As the application shows it: through the notice renderer.
        widgets::setNoticeContentMaker([](const QString& content) -> QWidget* {
            return commerce::buildNoticeRichText(content);
        });
        // Detached rather than awaited, as the dialog has to stay up for the shot.
        base::detach(widgets::showNoticePopup(
            w.window.nav, QStringLiteral("New nodes in Tokyo"),
            QStringLiteral("<p>Two more nodes are up in <b>Tokyo</b>.</p><ul><li>JP 04</li><li>JP 05</li></ul>"
                           "<p>See <a href=\"https://example.test/news\">the news page</a>.</p>")));
    }
    // The second round picks up work that the first one queued.
    w.window.settle();
    w.window.settle();
    // The maker is shared by the whole process, so it is cleared for the next scene, but only
    // after settling, when the dialog has had time to build its content.
    widgets::setNoticeContentMaker(nullptr);
}

// Five scenes at two sizes in two themes make 20 files, and the extra width of the feature sheet
// adds two, 22 in all.
TEST(Screenshots, Dashboard)
{
    const QString dir = QStringLiteral(CORVANTA_SCREENSHOT_DIR);
    // Also succeeds when the directory exists, so a repeated run writes over the earlier shots.
    ASSERT_TRUE(QDir().mkpath(dir));
    const QStringList names{"dashboard-stopped", "dashboard-started", "feature-sheet", "notice-popup",
                            "core-status-disconnected"};
    for (const QString& name : names) {
        std::vector<QSize> sizes{QSize(680, 580), QSize(1200, 800)};
        // 680 is past the mobile view: the bottom sheet shows at 600.
        if (name == QStringLiteral("feature-sheet"))
            sizes.push_back(QSize(600, 580));
        for (const QSize size : sizes) {
            for (core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
                // A new window for each shot, so no provider value or open sheet carries over.
                test::DashboardWindow w(size);
                auto* scope = new widgets::ThemeScope(w.window.host);
                // Set before the scene opens, so the page is built in the right theme.
                scope->setMode(mode);
                openDashboardScene(name, w);
                // Only the width enters the name, for example "feature-sheet-dark-600.png"; sizes
                // of one scene therefore need different widths.
                const QString file = corvanta::test::screenshotFile(dir, name, mode, size);
                // An expectation, not an assertion: one shot that cannot be saved does not stop
                // the rest.
                EXPECT_TRUE(w.window.host->grab().save(file)) << file.toStdString();
            }
        }
    }
}

}  // namespace
}  // namespace corvanta::views
