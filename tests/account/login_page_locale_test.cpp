// The login page follows a language loaded while it is shown: the language
// menu of its own corner loads one without leaving the page.

#include <QAbstractButton>
#include <QLabel>
#include <gtest/gtest.h>

#include "account/auth_page_frame.h"
#include "account/login_page.h"
#include "account/panel_api_service.h"
#include "account/panel_host_resolver.h"
#include "l10n/locale.h"
#include "l10n/message_loader.h"
#include "platform/preferences_store.h"
#include "platform/secret_store.h"
#include "storage/preferences.h"
#include "widgets/button.h"
#include "widgets/check_box.h"

namespace corvanta::account {
namespace {

l10n::LocalizedMessages load(const char* locale)
{
    return l10n::loadLocalizedMessages(*l10n::parseLocale(QString::fromLatin1(locale)));
}

// Every text the page shows, tool tips included.
QStringList shownTexts(const LoginPage& page)
{
    QStringList texts;
    for (const QLabel* label : page.findChildren<QLabel*>())
        texts << label->text();
    for (const QAbstractButton* button : page.findChildren<QAbstractButton*>())
        texts << button->text() << button->toolTip();
    texts.removeAll(QString());
    return texts;
}

// The texts, read while their locale is the active one.
QStringList pageTexts()
{
    const l10n::LocalizedMessages m;
    return {m.login(), m.welcomeBackPleaseLoginYourAccount(), m.registerAccount(), m.forgotPassword(),
            m.language(), m.themeMode(), m.email(), m.rememberMe()};
}

TEST(LoginPageLocale, TextsFollowALanguageLoadedWhileShown)
{
    load("en");
    const QStringList english = pageTexts();
    storage::Preferences prefs{std::make_shared<platform::MemoryPreferencesStore>(),
                               std::make_shared<platform::MemorySecretStore>()};
    PanelApiService panel;
    panel.setPreferences(&prefs);
    PanelHostResolver resolver(std::vector<QString>{}, DohResolvers{});
    LoginPage page(LoginEnvironment{&panel, &resolver, std::make_shared<base::rx::Container>(), QString()}, false);
    page.resize(680, 580);
    page.show();

    load("ja");
    const QStringList japanese = pageTexts();
    EXPECT_EQ(page.loginButton()->text(), japanese[0]);
    EXPECT_EQ(page.rememberBox()->text(), japanese[7]);
    QStringList shown = shownTexts(page);
    for (int i = 0; i < english.size(); ++i) {
        EXPECT_FALSE(shown.contains(english[i])) << english[i].toStdString();
        EXPECT_TRUE(shown.contains(japanese[i])) << japanese[i].toStdString();
    }

    // Back again, in the narrow layout, where the field labels float.
    page.resize(400, 700);
    load("en");
    shown = shownTexts(page);
    for (const QString& text : english)
        EXPECT_TRUE(shown.contains(text)) << text.toStdString();
    for (const QString& text : japanese)
        EXPECT_FALSE(shown.contains(text)) << text.toStdString();
}

}  // namespace
}  // namespace corvanta::account
