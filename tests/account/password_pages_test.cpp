// The registration, reset and change-password widgets offscreen against the
// demo panel: a registration with the e-mail code, the reset's message over
// the login page, and the change page's own visibility toggles.

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "account/auth_page_frame.h"
#include "account/change_password_page.h"
#include "account/panel_api_service.h"
#include "account/panel_host_resolver.h"
#include "account/register_page.h"
#include "demo_panel.h"
#include "l10n/localized_messages.h"
#include "platform/preferences_store.h"
#include "platform/secret_store.h"
#include "shell/profile_download.h"
#include "storage/preferences.h"
#include "support/fake_clipboard.h"
#include "support/run_task.h"
#include "support/scoped_locale.h"
#include "widgets/button.h"
#include "widgets/icon_button.h"
#include "widgets/navigator.h"
#include "widgets/page_route.h"
#include "widgets/tab_bar.h"
#include "widgets/text_field.h"

namespace corvanta::account {
namespace {

using base::Json;
using standins::PanelScript;

// Puts real pages on a navigator in a shown window and works them with simulated keys and clicks,
// while the demo panel answers over real time. Each test pushes one page above the blank root
// route, acts on its widgets, then pumps events until the state or the navigation stack shows the
// result. The language tests also switch the locale while a page is open and compare its texts
// before, during and after. The API base is global, so SetUp sets it before a page is built and
// TearDown clears it.
struct Widgets : ::testing::Test {
    standins::DemoPanel demo;
    storage::Preferences prefs{std::make_shared<platform::MemoryPreferencesStore>(),
                               std::make_shared<platform::MemorySecretStore>()};
    PanelApiService panel;
    PanelHostResolver resolver{std::vector<QString>{}, DohResolvers{}};
    test::FakeClipboard clipboard;
    widgets::Navigator nav;
    const l10n::LocalizedMessages m{};

    void SetUp() override
    {
        shell::setCurrentApiBaseUrl(demo.apiBase());
        panel.setPreferences(&prefs);
        // Registration ends on /home and the reset falls back to /, so both names need a route;
        // blank widgets are enough because only names and depth are checked.
        nav.setRouteTable({{QStringLiteral("/home"), [] { return new QWidget; }},
                           {QStringLiteral("/"), [] { return new QWidget; }}});
        nav.resize(1200, 800);
        nav.show();
        // isVisible is true only when the parents are shown as well, so the visibility checks need
        // the window up before a page is pushed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&nav));
        nav.pushRoute(nav.routeNamed(QStringLiteral("/")));
    }
    void TearDown() override { shell::setCurrentApiBaseUrl(std::nullopt); }

    // The route's builder refers to the local variables page and make, so it has to run inside
    // pushRoute. The returned pointer is owned by the navigator's side and becomes invalid once
    // the route is gone.
    template <typename Page>
    Page* push(std::function<Page*()> make, const QString& name)
    {
        Page* page = nullptr;
        nav.pushRoute(new widgets::PageRoute(
            [&]() -> QWidget* {
                page = make();
                return page;
            },
            widgets::PageTransition::fade, name));
        return page;
    }
};

// Follows a registration from loading the configuration to the home route, with the button states
// in between.
TEST_F(Widgets, ARegistrationWithTheMailedCodeEndsOnHomeAlone)
{
    // Set before the page exists, because the page starts loading its configuration when built and
    // shows the loading view until the answer arrives.
    demo.state().guestConfig = Json::parse(R"({"is_email_verify": 1, "email_whitelist_suffix": ["@demo.test"]})");
    // There is no virtual clock here, so this is a real 300 ms, long enough to see the busy button
    // after the click.
    demo.scriptApi("/passport/comm/sendEmailVerify", PanelScript::delay(std::chrono::milliseconds(300)));
    auto* page = push<RegisterPage>(
        [&] { return new RegisterPage(RegisterEnvironment{&panel, &resolver, &clipboard}, true); },
        QStringLiteral("/register"));
    EXPECT_TRUE(page->loadingView()->isVisible());
    ASSERT_TRUE(test::processEventsUntil([&] { return !page->state().fields().isLoadingConfig; }));
    EXPECT_FALSE(page->loadingView()->isVisible());
    EXPECT_TRUE(page->suffixSelector()->isVisible());
    EXPECT_EQ(page->suffixSelector()->currentText(), QStringLiteral("@demo.test"));
    EXPECT_TRUE(page->emailCodeField()->isVisible());

    QTest::keyClicks(page->emailField()->lineEdit(), QStringLiteral("fresh"));
    QTest::keyClicks(page->passwordField()->lineEdit(), QStringLiteral("fresh-pass-1"));
    QTest::mouseClick(page->codeButton(), Qt::LeftButton);
    EXPECT_EQ(page->mainButton()->mode(), AuthMainButton::Mode::busy) << "busy during the code request";
    // The countdown starts once the panel has answered, so waiting for it also makes sure that the
    // code exists before it is read and typed.
    ASSERT_TRUE(test::processEventsUntil([&] { return page->state().isCountingDown(); }));
    EXPECT_EQ(page->codeButton()->text(), QStringLiteral("60") + m.seconds());
    EXPECT_FALSE(page->codeButton()->isEnabled());
    QTest::keyClicks(page->emailCodeField()->lineEdit(),
                     demo.state().emailCodes.at(QStringLiteral("fresh@demo.test")));
    QTest::mouseClick(page->mainButton(), Qt::LeftButton);
    ASSERT_TRUE(test::processEventsUntil([&] { return nav.top() && nav.top()->name() == QStringLiteral("/home"); }));
    // Waited for separately, since home can be on top while the routes below it are still being
    // removed. A depth of 1 means that going back cannot reach the registration form.
    ASSERT_TRUE(test::processEventsUntil([&] { return nav.depth() == 1; }));
    EXPECT_TRUE(test::runTask(panel.readAuthToken()).has_value());
}

TEST_F(Widgets, TheResetMessageStaysOverTheLoginPage)
{
    demo.signUp(QStringLiteral("user@demo.test"), QStringLiteral("secret-pass"));
    auto* page = push<ResetPasswordPage>([&] { return new ResetPasswordPage(&panel, nullptr); },
                                         QStringLiteral("/reset_password"));
    QTest::keyClicks(page->emailField()->lineEdit(), QStringLiteral("user@demo.test"));
    QTest::mouseClick(page->codeButton(), Qt::LeftButton);
    ASSERT_TRUE(test::processEventsUntil([&] { return page->state().isCountingDown(); }));
    QTest::keyClicks(page->emailCodeField()->lineEdit(),
                     demo.state().emailCodes.at(QStringLiteral("user@demo.test")));
    QTest::keyClicks(page->newPasswordField()->lineEdit(), QStringLiteral("fresh-pass-1"));
    // Becomes null when the page is destroyed, which is the sign that the reset has closed it. The
    // plain pointer must not be used after that.
    QPointer<ResetPasswordPage> guard(page);
    // Pressing Return in the password field submits the form, so the main button is not needed.
    QTest::keyClick(page->newPasswordField()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(test::processEventsUntil([&] { return guard.isNull(); }));
    EXPECT_EQ(nav.top()->name(), QStringLiteral("/"));
    // The bar is searched among the navigator's direct children because it must not belong to the
    // page; as a child of the page it would have been destroyed with it.
    QWidget* bar = nav.findChild<QWidget*>(QStringLiteral("corvantaSnackBar"), Qt::FindDirectChildrenOnly);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    const QList<QLabel*> labels = bar->findChildren<QLabel*>();
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels[0]->text(), m.resetPasswordSuccess());
}

// Clicking the middle field's eye reveals that field alone; the ones on either side stay masked.
TEST_F(Widgets, EachChangeFieldHasItsOwnToggle)
{
    auto* page = push<ChangePasswordPage>(
        [&] { return new ChangePasswordPage(&panel, ChangePasswordHooks{}, widgets::SheetType::page); },
        QStringLiteral("/change_password"));
    QTest::mouseClick(page->eye(1), Qt::LeftButton);
    EXPECT_EQ(page->field(0)->lineEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(page->field(1)->lineEdit()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(page->field(2)->lineEdit()->echoMode(), QLineEdit::Password);
    // The end colour adds 40 to blue and caps it at 255: 230 would give 270 and becomes 255, while
    // 30 gives 70. Red and green stay as they are.
    EXPECT_EQ(gradientEndColor(QColor(10, 20, 230)), QColor(10, 20, 255));
    EXPECT_EQ(gradientEndColor(QColor(10, 20, 30)), QColor(10, 20, 70));
}

TEST_F(Widgets, TheChangePageAndItsErrorsFollowALanguageChange)
{
    auto* page = push<ChangePasswordPage>(
        [&] { return new ChangePasswordPage(&panel, ChangePasswordHooks{}, widgets::SheetType::page); },
        QStringLiteral("/change_password"));
    // Nothing typed: each field says what it wants.
    QTest::mouseClick(page->confirmButton(), Qt::LeftButton);
    ASSERT_EQ(page->field(0)->error(), m.pleaseInputCurrentPassword());
    // Collects the label texts anew at each call, so the same helper sees the wording before and
    // after a switch.
    const auto labels = [page] {
        QStringList texts;
        for (const QLabel* label : page->findChildren<QLabel*>())
            texts << label->text();
        return texts;
    };
    {
        const test::ScopedLocale japanese(QStringLiteral("ja"));
        // Guards the test itself: if the Japanese text equalled the English one, the comparisons
        // below would pass without any retranslation.
        ASSERT_NE(m.changePassword(), QStringLiteral("Change password"));
        EXPECT_EQ(page->confirmButton()->text(), m.confirmModify());
        EXPECT_EQ(page->field(0)->error(), m.pleaseInputCurrentPassword());
        EXPECT_TRUE(labels().contains(m.changePassword())) << labels().join(u',').toStdString();
        EXPECT_TRUE(labels().contains(m.pleaseInputCurrentAndNewPassword())) << labels().join(u',').toStdString();
        // The errors the state kept since before the change, shown again.
        QTest::keyClicks(page->field(2)->lineEdit(), QStringLiteral("x"));
        // Typing and toggling refresh the page from its state. The errors date from the click made
        // in English, so they must be kept in a form that is worded when shown, not as finished
        // text.
        QTest::mouseClick(page->eye(0), Qt::LeftButton);
        EXPECT_EQ(page->field(0)->error(), m.pleaseInputCurrentPassword());
        EXPECT_EQ(page->field(1)->error(), m.pleaseInputNewPassword());
    }
    // The locale returns at the end of the block, and the page must follow that change too,
    // without any input.
    EXPECT_EQ(page->confirmButton()->text(), QStringLiteral("Confirm modify"));
    EXPECT_EQ(page->field(0)->error(), m.pleaseInputCurrentPassword());
}

TEST_F(Widgets, TheResetFormFollowsALanguageChange)
{
    auto* page = push<ResetPasswordPage>([&] { return new ResetPasswordPage(&panel, nullptr); },
                                         QStringLiteral("/reset_password"));
    // Submitting the empty form produces the email error whose wording is followed through the
    // switch.
    QTest::mouseClick(page->mainButton(), Qt::LeftButton);
    ASSERT_TRUE(page->emailField()->error());
    // Copied as text in the first language, so it can be compared inside the block, where it must
    // differ, and after it, where it must match again.
    const QString emailError = *page->emailField()->error();
    const auto labels = [page] {
        QStringList texts;
        for (const QLabel* label : page->findChildren<QLabel*>())
            texts << label->text();
        return texts;
    };
    EXPECT_TRUE(labels().contains(m.retrievePassword()));
    {
        const test::ScopedLocale russian(QStringLiteral("ru"));
        ASSERT_NE(m.retrievePassword(), QStringLiteral("Retrieve password"));
        EXPECT_TRUE(labels().contains(m.retrievePassword())) << labels().join(u',').toStdString();
        EXPECT_TRUE(labels().contains(m.rememberPassword())) << labels().join(u',').toStdString();
        EXPECT_EQ(page->mainButton()->text(), m.resetPassword());
        EXPECT_EQ(page->backToLoginLink()->text(), m.backToLogin());
        ASSERT_TRUE(page->emailField()->error());
        EXPECT_NE(*page->emailField()->error(), emailError);
    }
    EXPECT_EQ(page->emailField()->error(), emailError);
}

}  // namespace
}  // namespace corvanta::account
