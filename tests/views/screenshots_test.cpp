// The appearance, resources and logs pages in both themes at the two window
// sizes: artefacts to look at, not compared.

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/core_controller.h"
#include "platform/app_paths.h"
#include "storage/config_providers.h"
#include "storage/state_notifiers.h"
#include "support/run_task.h"
#include "support/scoped_locale.h"
#include "support/screenshot_support.h"
#include "views/logs/log_list.h"
#include "views/logs/logs_view.h"
#include "views/resources/resources_view.h"
#include "views/settings/settings_pages.h"
#include "views/tools/about_view.h"
#include "views/tools/developer_view.h"
#include "views/tools/tools_view.h"
#include "widgets/sheet_props.h"
#include "widgets/text_field.h"
#include "views/theme/palette_dialog.h"
#include "views/theme/theme_view.h"
#include "views/views_fixture.h"
#include "widgets/page_scaffold.h"
#include "widgets/theme_scope.h"

namespace corvanta::views {
namespace {

void addSampleLogs(base::rx::Container& c)
{
    // The list mixes all four levels used here with short and long texts, so that one picture
    // shows how they sit together.
    const std::pair<core::LogLevel, const char*> lines[] = {
        {core::LogLevel::info, "[Config] initial compatible provider default"},
        {core::LogLevel::debug, "[DNS] cache hit www.example.org --> 93.184.216.34"},
        {core::LogLevel::info, "[TCP] 192.168.1.20:53122 --> api.example.com:443 match DomainSuffix(example.com) using Proxy[HK 01]"},
        {core::LogLevel::warning, "[DNS] resolve q7x2k9m4v8.xyz --> 203.0.113.77 took 2140ms, a slow answer from the upstream resolver that is longer than two lines at the narrow width of the page"},
        {core::LogLevel::error, "[TCP] dial Proxy[JP 03] (match Match/) 192.168.1.20:53190 --> 198.51.100.23:443 error: connect timeout"},
        {core::LogLevel::info, "[UDP] 192.168.1.20:5353 --> 224.0.0.251:5353 match Match using DIRECT"},
        {core::LogLevel::warning, "[Provider] geosite pull failed, keeping the local copy"},
        {core::LogLevel::info, "[TCP] 192.168.1.20:53201 --> cdn.example.net:443 match GeoSite(cdn) using Proxy[SG 02]"},
    };
    // Counts on across the rounds, so the times keep rising through all 24 records. With 7 seconds
    // between them, the second is at 10:00:07 and the last, at 161 seconds, at 10:02:41.
    int second = 0;
    for (int round = 0; round < 3; ++round) {
        for (auto [level, text] : lines) {
            c.notifier(storage::logsProvider)
                .add(core::Log{level, QString::fromUtf8(text),
                               QStringLiteral("2026-01-01 10:%1:%2")
                                   .arg(second / 60, 2, 10, QLatin1Char('0'))
                                   .arg(second % 60, 2, 10, QLatin1Char('0'))});
            second += 7;
        }
    }
}

// The settings and tools pages, opened as the tools page opens them.
bool openSettingsScene(const QString& name, test::ViewsWindow& w)
{
    // A plain pointer is copied into the builders below, since they may run after this function's
    // locals are gone. It stays good as long as the window does.
    base::rx::Container* c = &w.container;
    // Opens a page through the adaptive route and lets it appear. The inner lambda holds its own
    // copy of build, so it does not depend on this call's parameter staying alive.
    auto adaptive = [&w](std::function<QWidget*()> build, int width) {
        base::detach(widgets::openAdaptivePage(w.nav, [build](widgets::SheetType) { return build(); }, width));
        w.settle();
    };
    if (name == QStringLiteral("application")) {
        adaptive([c] { return newApplicationSettingsView(*c); }, 400);
    } else if (name == QStringLiteral("basic-config")) {
        adaptive([c] { return newBasicConfigView(*c); }, 400);
    } else if (name.startsWith(QStringLiteral("ports-dialog"))) {
        base::detach(openPortsDialog(w.nav, *c));
        w.settle();
        // The plain "ports-dialog" scene stops at the opened dialog. The longer name with the
        // ending "error" shares the branch and goes on to fill in a conflict.
        if (name.endsWith(QStringLiteral("error"))) {
            auto* dialog = w.topDialog<PortsDialog>();
            dialog->setExpanded(true);
            // 7892 is also the default of the mixed port in field 0, so the two fields now hold
            // the same port.
            dialog->field(2)->setText(QStringLiteral("7892"));
        }
    } else if (name == QStringLiteral("network")) {
        adaptive([c] { return new widgets::ListSection(QStringLiteral("Network"), newNetworkSettingsView(*c)); }, 400);
    } else if (name == QStringLiteral("dns")) {
        adaptive([c] { return new widgets::ListSection(QStringLiteral("DNS"), newDnsSettingsView(*c)); }, 400);
    } else if (name.startsWith(QStringLiteral("tools-sheet"))) {
        // As the account centre's tools row opens it.
        adaptive([c] { return new ToolsView(*c); }, 350);
    } else if (name.startsWith(QStringLiteral("tools"))) {
        // The sheet names also begin with "tools", so the branch above has to stay ahead of this
        // one. Developer mode is set before the page opens, which gives its first build the extra
        // entry.
        if (name == QStringLiteral("tools-developer"))
            c->notifier(storage::appSettingProvider).updateAppSettingState([](core::AppSettingProps p) {
                p.developerMode = true;
                return p;
            });
        w.open<ToolsView>([c] { return new ToolsView(*c); });
    } else if (name == QStringLiteral("developer")) {
        adaptive([c] { return new DeveloperView(*c); }, 400);
    } else if (name == QStringLiteral("about")) {
        adaptive([c] { return new AboutView(*c); }, 350);
    } else {
        // Tells openScene that the name is not one of these, so that it goes on to the resources
        // and logs scenes.
        return false;
    }
    return true;
}

void openScene(const QString& name, test::ViewsWindow& w)
{
    if (name.startsWith(QStringLiteral("theme")) || name == QStringLiteral("palette-dialog")) {
        // The stored theme is changed before the view opens, so the page is built with this colour
        // and text scale from the start.
        w.container.notifier(storage::themeSettingProvider).updateThemeSettingState([](core::ThemeProps p) {
            p.primaryColor = 0xFF795548;
            p.textScale = {false, 1.1};
            return p;
        });
        base::detach(openThemeView(w.nav, w.container));
        w.settle();
        if (name == QStringLiteral("theme-delete-mode")) {
            auto* section = w.nav->top()->widget()->findChild<ThemeColorSection*>();
            // Delete mode is entered through the section's state, with the tile named by its
            // colour value, so no mouse press has to be timed.
            section->state().longPressTile(0xFFABD397);
        } else if (name == QStringLiteral("palette-dialog")) {
            // The palette opens over the theme page, which therefore shows behind it in the
            // picture.
            base::detach(showPaletteDialog(w.nav, w.container));
        }
    } else if (openSettingsScene(name, w)) {
    } else if (name == QStringLiteral("resources")) {
        w.open<ResourcesView>([&w] { return new ResourcesView(w.container, core::coreController()); });
        auto* page = w.nav->top()->widget()->findChild<ResourcesView*>();
        // The file lines come in after the page is shown. Without this wait the picture could be
        // taken before sizes and ages are there.
        corvanta::test::processEventsUntil([page] {
            for (auto* item : page->items())
                if (!item->fileLine())
                    return false;
            return true;
        });
    } else {
        // This last branch takes any name that nothing above recognised, so a mistyped scene name
        // gives the logs page with its samples.
        if (name != QStringLiteral("logs-empty"))
            addSampleLogs(w.container);
        auto* page = w.open<LogsView>([&w] { return new LogsView(w.container); });
        if (name == QStringLiteral("logs-filtered")) {
            page->addKeyword(QStringLiteral("info"));
            // The search is opened before its field is asked for and filled. With the keyword
            // above, the picture shows both kinds of filter at once.
            page->scaffold()->openSearch();
            page->scaffold()->searchField()->setText(QStringLiteral("tcp"));
        }
    }
    // The palette dialog, the port conflict and the log filters were set off without a turn of
    // their own, so they get to the screen here.
    w.settle();
    w.settle();
}

// The scene at both widths, in both themes.
void shootScene(const QString& dir, const QString& name)
{
    // Two sizes and two modes make four pictures for each scene name.
    for (const QSize size : {QSize(680, 580), QSize(1200, 800)}) {
        for (core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
            // A new window and container for each picture, so that added logs, delete mode or
            // developer mode do not carry over into the next one.
            test::ViewsWindow w(size);
            auto* scope = new widgets::ThemeScope(w.host);
            // The mode is set before the scene is opened, so the pages are built in the theme they
            // are shown in.
            scope->setMode(mode);
            openScene(name, w);
            const QString file = corvanta::test::screenshotFile(dir, name, mode, size);
            // A picture that cannot be saved is reported by its file name, and the remaining ones
            // are still taken.
            EXPECT_TRUE(w.host->grab().save(file)) << file.toStdString();
        }
    }
}

TEST(Screenshots, AppearanceResourcesAndLogs)
{
    const QString dir = QStringLiteral(CORVANTA_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    QTemporaryDir home;
    // Set before any scene is opened, so the resources page reads the sample files made below.
    platform::AppPaths::setHomeOverride(home.path());
    const std::pair<const char*, int> files[] = {
        {"GEOIP.dat", 5'662'310}, {"GEOSITE.dat", 2'097'152}, {"GEOIP.metadb", 7'340'032}, {"ASN.mmdb", 9'961'472}};
    for (auto [name, size] : files) {
        QFile f(home.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Only the length matters to the page, so the file is stretched without writing content.
        // With 1'048'576 bytes to the megabyte the four come to 5.4, 2, 7 and 9.5.
        f.resize(size);
    }
    // Each name both picks the scene in openScene and goes into the file name. A name added here
    // needs a branch there, or it shows the logs page. The 18 names give 72 pictures.
    const QStringList names{"theme", "theme-delete-mode", "palette-dialog", "resources",
                            "logs",  "logs-empty",        "logs-filtered",
                            "application", "basic-config", "ports-dialog", "ports-dialog-expanded-error",
                            "network", "dns", "tools", "tools-sheet", "tools-developer", "developer", "about"};
    for (const QString& name : names) {
        shootScene(dir, name);
    }
    platform::AppPaths::setHomeOverride({});
}

// The tools sheet in the languages with the longest texts.
TEST(Screenshots, ToolsSheetInJapaneseAndRussian)
{
    const QString dir = QStringLiteral(CORVANTA_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    for (const char* tag : {"ja", "ru"}) {
        // The language holds for one round and is in force before the page is built.
        const corvanta::test::ScopedLocale locale(QString::fromLatin1(tag));
        // "tools-sheet-ja" still begins with "tools-sheet", so it opens the same scene but is
        // saved under a name of its own.
        const QString name = QStringLiteral("tools-sheet-%1").arg(QLatin1String(tag));
        shootScene(dir, name);
    }
}

}  // namespace
}  // namespace corvanta::views
