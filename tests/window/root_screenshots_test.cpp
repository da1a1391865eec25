// The login and home placeholders of the root widget at the three layout
// classes, light and dark: artefacts to look at, not assertions.

#include <QDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "l10n/locale.h"
#include "l10n/message_loader.h"
#include "storage/config_providers.h"
#include "storage/global_state.h"
#include "support/fake_window_manager.h"
#include "support/virtual_clock.h"
#include "widgets/animation_controller.h"
#include "widgets/navigator.h"
#include "widgets/widget_test_support.h"
#include "window/application.h"

using namespace corvanta;
using namespace std::chrono_literals;

// Renders the whole application for each mix of page, theme mode and window size and saves every
// picture as a PNG: 4 pages, 2 modes and 3 sizes give 24 files. Each round builds its own
// container, services and window, so no setting carries over from the one before. The clock has to
// be stepped before the picture is taken, because the layout settles over several frames. At the
// end the language and the animation switch, both process-wide, are put back for later tests.
TEST(Screenshots, RootLoginAndHomePlaceholders)
{
    const QString dir = QStringLiteral(CORVANTA_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    widgets::AnimationController::setJumpToEnd(true);
    storage::globalState().isPreRelease = false;  // as start-up leaves it
    test::VirtualClock clock;
    test::FakeWindowManager wm;
    // The home in the languages with the longest rail labels as well.
    for (const QString& page : {QStringLiteral("login"), QStringLiteral("home"), QStringLiteral("home-ja"),
                                QStringLiteral("home-ru")}) {
        // "home-ja" gives "ja"; plain "login" and "home" are drawn in English.
        const QString tag = page.startsWith(QLatin1String("home-")) ? page.mid(5) : QStringLiteral("en");
        for (const core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
            for (const QSize size : {QSize(400, 700), QSize(680, 580), QSize(1200, 800)}) {
                auto container = std::make_shared<base::rx::Container>();
                // Listening keeps the settings alive, so the theme mode set next is still there
                // when the application reads it.
                auto keep = container->listen(storage::configProvider, [](const core::Config&) {});
                container->notifier(storage::themeSettingProvider).updateThemeSettingState([mode](core::ThemeProps t) {
                    t.themeMode = mode;
                    return t;
                });
                window::ApplicationServices s;
                s.attachController = [](QWidget*, std::shared_ptr<base::rx::Container>) -> QCoro::Task<> { co_return; };
                s.ensureApiConfigured = []() -> QCoro::Task<bool> { co_return true; };
                s.endProcess = [](int) {};
                // The tag is captured by value, as the application keeps this function and calls
                // it later.
                s.systemLocales = [tag] { return QList<l10n::Locale>{*l10n::parseLocale(tag)}; };
                // Declared after the container and so destroyed before it, taking the application
                // along as its child.
                QWidget window;
                auto* layout = new QVBoxLayout(&window);
                layout->setContentsMargins(0, 0, 0, 0);
                auto* app = new window::Application(container, wm, std::move(s));
                layout->addWidget(app);
                ASSERT_TRUE(widgets::test::showWindow(&window, size));
                // The prefix covers the translated homes too. The login page needs no step, being
                // what the application opens with.
                if (page.startsWith(QLatin1String("home")))
                    base::detach(app->navigator()->pushReplacementNamed(QStringLiteral("/home")));
                // The view size, then the layout class and the side width, a frame each.
                for (int frame = 0; frame < 3; ++frame) {
                    clock.advance(0ms);
                    QCoreApplication::processEvents();
                }
                // For example root-home-ja-dark-400.png; the width alone tells the three sizes
                // apart.
                const QString file =
                    QStringLiteral("%1/root-%2-%3-%4.png")
                        .arg(dir, page, mode == core::ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light"))
                        .arg(size.width());
                EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
            }
        }
    }
    l10n::loadLocalizedMessages(*l10n::parseLocale(QStringLiteral("en")));
    widgets::AnimationController::setJumpToEnd(false);
}
