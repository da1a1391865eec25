// The tray menu, stopped and running, in both themes, drawn by the real tray
// from the service's menu: artefacts to look at, not assertions.

#include <QDir>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/tray.h"
#include "shell/tray_service.h"
#include "storage/config_providers.h"
#include "core/config.h"
#include "storage/state_notifiers.h"
#include "support/run_task.h"
#include "widgets/theme_scope.h"

using namespace corvanta;

// Saves the tray menu as four PNG files, one for each pairing of stopped or running with light or
// dark. Values set in the container decide what the menu contains, updateTray brings the tray up
// to date, and ThemeScope supplies the palette and style sheet put on the menu. The setup must be
// registered before the first updateTray, which creates the tray through it, and it is cleared at
// the end because its factory refers to a local variable.
TEST(Screenshots, TrayMenuStoppedAndRunning)
{
    const QString dir = QStringLiteral(CORVANTA_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    platform::QtTray* tray = nullptr;
    shell::TraySetup setup;
    // The service takes ownership of the tray; the local pointer only gives access to its menu.
    setup.makeTray = [&tray] {
        auto made = std::make_unique<platform::QtTray>();
        tray = made.get();
        return std::unique_ptr<platform::Tray>(std::move(made));
    };
    shell::setTraySetup(std::move(setup));
    base::rx::Container c;
    // Keeps the settings alive, as the app's auto-save does.
    auto keep = c.listen(storage::configProvider, [](const core::Config&) {});
    c.notifier(storage::appSettingProvider).updateAppSettingState([](core::AppSettingProps a) {
        a.showTrayTitle = true;
        return a;
    });
    QWidget host;
    auto* scope = new widgets::ThemeScope(&host);
    for (const bool running : {false, true}) {
        c.set(storage::runTimeProvider, running ? std::optional<std::int64_t>(1) : std::nullopt);
        test::runTask(shell::updateTray(c));
        ASSERT_NE(tray, nullptr);
        for (const core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
            scope->setMode(mode);
            QMenu* menu = tray->menu();
            menu->setPalette(widgets::ThemeScope::paletteFor(scope->current()));
            menu->setStyleSheet(widgets::ThemeScope::styleSheetFor(scope->current()));
            menu->popup(QPoint(0, 0));
            // The picture is taken only once the popup is really on screen.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
            // The first arg call fills %1 to %3 in one pass and leaves %4 for the menu's width, as
            // in tray-menu-running-dark-<width>.png.
            const QString file = QStringLiteral("%1/tray-menu-%2-%3-%4.png")
                                     .arg(dir, running ? QStringLiteral("running") : QStringLiteral("stopped"),
                                          mode == core::ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                     .arg(menu->width());
            EXPECT_TRUE(menu->grab().save(file)) << file.toStdString();
            menu->hide();
        }
    }
    shell::resetTrayService();
    shell::setTraySetup({});
}
