// The login page in its three states, both themes and four window
// sizes: artefacts to look at, not assertions.

#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

#include "account/login_page.h"
#include "account/panel_api_service.h"
#include "account/panel_host_resolver.h"
#include "l10n/localized_messages.h"
#include "platform/preferences_store.h"
#include "platform/secret_store.h"
#include "storage/preferences.h"
#include "widgets/theme_scope.h"

namespace corvanta::account {
namespace {

TEST(Screenshots, LoginPage)
{
    const QString dir = QStringLiteral(CORVANTA_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    storage::Preferences prefs(std::make_shared<platform::MemoryPreferencesStore>(),
                               std::make_shared<platform::MemorySecretStore>());
    PanelApiService panel;
    panel.setPreferences(&prefs);
    PanelHostResolver resolver(std::vector<QString>{}, DohResolvers{});
    auto container = std::make_shared<base::rx::Container>();
    const l10n::LocalizedMessages m;
    const struct {
        const char* name;
        std::function<void(LoginFields&)> apply;
    } states[] = {
        {"loading",
         [](LoginFields& f) {
             f.isLoadingConfig = true;
             f.showConfigRetry = true;
         }},
        {"failed",
         [&](LoginFields& f) {
             f.errorMessage = m.cannotGetConfig();
             f.offlineAvailable = true;
             f.showConfigRetry = true;
             f.isAutoRetrying = true;
             f.retryCount = 1;
             f.retryCountdown = 2;
         }},
        {"filled",
         [](LoginFields& f) {
             f.email = QStringLiteral("user@demo.test");
             f.password = QStringLiteral("secret-pass");
             f.rememberAccountChecked = true;
             f.configReady = true;
             f.showConfigRetry = false;
         }},
    };
    for (const auto& state : states) {
        for (core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
            for (QSize size : {QSize(400, 700), QSize(600, 700), QSize(680, 580), QSize(1200, 800)}) {
                QWidget window;
                auto* scope = new widgets::ThemeScope(&window);
                scope->setMode(mode);
                auto* page = new LoginPage(LoginEnvironment{&panel, &resolver, container, QString()}, false, &window);
                window.resize(size);
                page->resize(size);
                window.show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
                page->state().updateLoginState(state.apply);
                QTest::qWait(30);
                const QString file = QStringLiteral("%1/login-%2-%3-%4.png")
                                         .arg(dir, QLatin1String(state.name),
                                              mode == core::ThemeMode::light ? QStringLiteral("light")
                                                                             : QStringLiteral("dark"))
                                         .arg(size.width());
                EXPECT_TRUE(window.grab().save(file));
            }
        }
    }
}

}  // namespace
}  // namespace corvanta::account
