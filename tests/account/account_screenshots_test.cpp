// The login page in its three states, both themes and four window
// sizes: artefacts to look at, not assertions.

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "account/auth_page_frame.h"
#include "account/change_password_page.h"
#include "account/login_page.h"
#include "account/register_page.h"
#include "account/panel_api_service.h"
#include "account/panel_host_resolver.h"
#include "l10n/localized_messages.h"
#include "platform/preferences_store.h"
#include "platform/secret_store.h"
#include "storage/config_providers.h"
#include "storage/preferences.h"
#include "widgets/navigator.h"
#include "widgets/page_route.h"
#include "widgets/sheet_props.h"
#include "widgets/theme_scope.h"
#include "support/fake_clipboard.h"
#include "support/run_task.h"
#include "support/scoped_locale.h"
#include "support/screenshot_support.h"

namespace corvanta::account {
namespace {

// Three states, two themes and four sizes give 24 pictures. Their content is not compared; the
// test fails only if the folder, the window or a file cannot be made.
TEST(Screenshots, LoginPage)
{
    const QString dir = QStringLiteral(CORVANTA_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    // The panel is given the address of these preferences, so they are declared first and
    // destroyed after it.
    storage::Preferences prefs(std::make_shared<platform::MemoryPreferencesStore>(),
                               std::make_shared<platform::MemorySecretStore>());
    PanelApiService panel;
    panel.setPreferences(&prefs);
    PanelHostResolver resolver(std::vector<QString>{}, DohResolvers{});
    auto container = std::make_shared<base::rx::Container>();
    const l10n::LocalizedMessages m;
    // Each entry edits the fields of a newly built page, so nothing carries over from one state to
    // the next. The retry numbers are fixed to give the same text in each run.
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
                // The window lives for one picture. The scope and the page are created with it as
                // parent, and go with it.
                QWidget window;
                auto* scope = new widgets::ThemeScope(&window);
                scope->setMode(mode);
                auto* page = new LoginPage(LoginEnvironment{&panel, &resolver, container, QString()}, false, &window);
                window.resize(size);
                // No layout is set on the window here, so the page does not follow its size and
                // has to be resized as well.
                page->resize(size);
                window.show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
                // The state is applied once the window is on screen, over what the page has set up
                // for itself by then.
                page->state().updateLoginState(state.apply);
                // The wait runs the event loop, so that pending layout and paint work is done
                // before the grab.
                QTest::qWait(30);
                // The name holds the width but not the height, as in login-failed-dark-680.png.
                // Two sizes of equal width would overwrite each other's picture.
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

// A failed sign-in in the languages with the longest texts, the language
// button showing its name: the form at the top and scrolled to its end.
TEST(Screenshots, LoginFailedInJapaneseAndRussian)
{
    const QString dir = QStringLiteral(CORVANTA_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    storage::Preferences prefs(std::make_shared<platform::MemoryPreferencesStore>(),
                               std::make_shared<platform::MemorySecretStore>());
    PanelApiService panel;
    panel.setPreferences(&prefs);
    PanelHostResolver resolver(std::vector<QString>{}, DohResolvers{});
    auto container = std::make_shared<base::rx::Container>();
    // The empty listener is held until the test ends, so the setting stays listened to while
    // languages change and pages come and go.
    auto keep = container->listen(storage::appSettingProvider, [](const core::AppSettingProps&) {});
    for (const QString tag : {QStringLiteral("ja"), QStringLiteral("ru")}) {
        const test::ScopedLocale locale(tag);
        // The tag goes into the app settings as well as the scoped locale. The callback changes a
        // copy of the current settings and returns it, so the other settings are kept.
        container->notifier(storage::appSettingProvider).updateAppSettingState([tag](core::AppSettingProps p) {
            p.locale = tag;
            return p;
        });
        for (const bool scrolled : {false, true}) {
            for (core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
                for (QSize size : {QSize(680, 580), QSize(1200, 800)}) {
                    QWidget window;
                    auto* scope = new widgets::ThemeScope(&window);
                    scope->setMode(mode);
                    auto* page = new LoginPage(LoginEnvironment{&panel, &resolver, container, QString()}, false, &window);
                    window.resize(size);
                    page->resize(size);
                    window.show();
                    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
                    page->state().updateLoginState([](LoginFields& f) {
                        // The messages object is created here, while the locale of this round is
                        // in force.
                        f.errorMessage = l10n::LocalizedMessages().cannotGetConfig();
                        f.offlineAvailable = true;
                    });
                    QTest::qWait(30);
                    // Scrolling comes after the wait because the maximum of a scroll bar is known
                    // only once the form has been laid out. An area that fits has nothing to
                    // scroll and stays where it is.
                    if (scrolled) {
                        for (auto* area : page->frame()->findChildren<QScrollArea*>())
                            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
                    }
                    const QString name = QStringLiteral("login-failed%1-%2").arg(QLatin1String(scrolled ? "-scrolled" : ""), tag);
                    EXPECT_TRUE(window.grab().save(test::screenshotFile(dir, name, mode, size)));
                }
            }
        }
    }
}

// Each page in a navigator inside a themed window, in both themes and the
// three window sizes.
void shootPages(const QString& name, const std::function<QWidget*(widgets::Navigator&)>& open,
                const std::function<void(QWidget*)>& prepare = {})
{
    const QString dir = QStringLiteral(CORVANTA_SCREENSHOT_DIR);
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller goes on
    // with its next set of pictures.
    ASSERT_TRUE(QDir().mkpath(dir));
    for (core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
        for (QSize size : {QSize(400, 700), QSize(680, 580), QSize(1200, 800)}) {
            QWidget window;
            auto* scope = new widgets::ThemeScope(&window);
            scope->setMode(mode);
            auto* nav = new widgets::Navigator(&window);
            window.resize(size);
            nav->resize(size);
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            // The callback runs once for each theme and size, six times in all, and must build a
            // new page each time because the previous one belonged to a window that is gone.
            QWidget* page = open(*nav);
            // The first wait gives the page transition time to run; the one after prepare lets its
            // changes reach the screen.
            QTest::qWait(150);
            // An empty std::function tests as false, so prepare may be left out.
            if (prepare)
                prepare(page);
            QTest::qWait(150);
            const QString file = QStringLiteral("%1/%2-%3-%4.png")
                                     .arg(dir, name,
                                          mode == core::ThemeMode::light ? QStringLiteral("light") : QStringLiteral("dark"))
                                     .arg(size.width());
            EXPECT_TRUE(window.grab().save(file));
        }
    }
}

// Pushes a page and hands it back with its own type, so that callers can reach its state.
template <typename Page>
Page* pushPage(widgets::Navigator& nav, std::function<Page*()> make)
{
    Page* page = nullptr;
    // The builder refers to local variables, so pushRoute has to call it before returning. Run
    // later, it would leave the result null and write through dead references.
    nav.pushRoute(new widgets::PageRoute(
        [&]() -> QWidget* {
            page = make();
            return page;
        },
        widgets::PageTransition::fade, QStringLiteral("/page")));
    return page;
}

// One set of services serves all pictures of a test. The panel keeps the address of prefs, so
// prefs stands before it, and a copied Services would still point to the first one's preferences.
struct Services {
    storage::Preferences prefs{std::make_shared<platform::MemoryPreferencesStore>(),
                               std::make_shared<platform::MemorySecretStore>()};
    PanelApiService panel;
    PanelHostResolver resolver{std::vector<QString>{}, DohResolvers{}};
    test::FakeClipboard clipboard;
    Services() { panel.setPreferences(&prefs); }
};

// Each state is applied as soon as the page is pushed, before the waits in shootPages. Three
// states with six pictures each give 18 files, such as register-suffix-light-400.png.
TEST(Screenshots, RegisterPage)
{
    Services s;
    const l10n::LocalizedMessages m;
    const struct {
        const char* name;
        std::function<void(RegisterPageState&)> apply;
    } states[] = {
        {"register-loading", [](RegisterPageState&) {}},
        {"register-suffix",
         [](RegisterPageState& st) {
             // The answer turns on email verification and the forced invite and lists two
             // suffixes, so that the page shows its extra inputs together. The loading flag is
             // cleared separately, then the countdown is started.
             st.applyGuestConfig(base::Json::parse(
                 R"({"is_email_verify": 1, "is_invite_force": 1, "email_whitelist_suffix": ["@demo.test", "@mail.test"]})"));
             st.update([](RegisterFields& f) { f.isLoadingConfig = false; });
             st.startEmailCodeCountdown();
         }},
        {"register-error",
         [&](RegisterPageState& st) {
             st.update([&](RegisterFields& f) {
                 f.isLoadingConfig = false;
                 // This message is a literal text and stays Chinese in whatever language the rest
                 // of the page is shown; the field errors below come from the localized messages.
                 f.errorMessage = QStringLiteral("获取配置失败，请稍后重试");
                 f.errors.email = m.pleaseInputEmail();
                 f.errors.password = m.passwordInputMustBeAtLeast8Characters();
             });
         }},
    };
    for (const auto& state : states) {
        // Capturing by reference works because shootPages has finished with the callback when it
        // returns, while state and the services are still alive.
        shootPages(QString::fromLatin1(state.name), [&](widgets::Navigator& nav) -> QWidget* {
            auto* page = pushPage<RegisterPage>(nav, [&] {
                return new RegisterPage(RegisterEnvironment{&s.panel, &s.resolver, &s.clipboard}, false);
            });
            state.apply(page->state());
            return page;
        });
    }
}

TEST(Screenshots, ResetPasswordPage)
{
    Services s;
    const l10n::LocalizedMessages m;
    shootPages(QStringLiteral("reset"), [&](widgets::Navigator& nav) -> QWidget* {
        auto* page = pushPage<ResetPasswordPage>(nav, [&] { return new ResetPasswordPage(&s.panel, nullptr); });
        // The general message and a field error are set together, so one picture shows both places
        // where errors appear.
        page->state().update([&](ResetPasswordFields& f) {
            f.errorMessage = QStringLiteral("邮箱验证码有误");
            f.errors.newPassword = m.newPassword();
        });
        return page;
    });
}

// The same form is taken twice, as a full page and through the adaptive opener, under two names so
// that neither set overwrites the other.
TEST(Screenshots, ChangePasswordPage)
{
    Services s;
    const l10n::LocalizedMessages m;
    shootPages(QStringLiteral("change-password-page"), [&](widgets::Navigator& nav) -> QWidget* {
        auto* page = pushPage<ChangePasswordPage>(
            nav, [&] { return new ChangePasswordPage(&s.panel, ChangePasswordHooks{}, widgets::SheetType::page); });
        // Five characters are one short of the six that the error asks for, so the input and the
        // message agree. The error is set after the text and is the last change made.
        page->state().setNewPassword(QStringLiteral("12345"));
        page->state().update([&](ChangePasswordFields& f) { f.errors.newPassword = m.passwordLengthCannotBeLessThan6(); });
        return page;
    });
    shootPages(QStringLiteral("change-password-sheet"), [&](widgets::Navigator& nav) -> QWidget* {
        // The opener needs a widget to start from, so a blank page is pushed first.
        auto* base = pushPage<QWidget>(nav, [] { return new QWidget; });
        // The opener picks the sheet type and passes it to the builder. Its task is detached
        // because the callback has to return while the form is still open, for the waits and the
        // grab to follow.
        base::detach(widgets::openAdaptivePage(base, [&](widgets::SheetType type) -> QWidget* {
            return new ChangePasswordPage(&s.panel, ChangePasswordHooks{}, type);
        }));
        return base;
    });
}

}  // namespace
}  // namespace corvanta::account
