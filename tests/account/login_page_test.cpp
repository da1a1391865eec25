// The login page's widget offscreen: its two layouts, the boxes, the retry
// button, and a sign-in with the demo account that hands over to "/home".

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "account/auth_page_frame.h"
#include "account/login_page.h"
#include "account/panel_api_service.h"
#include "account/panel_host_resolver.h"
#include "demo_panel.h"
#include "platform/preferences_store.h"
#include "platform/secret_store.h"
#include "shell/profile_download.h"
#include "storage/account_state.h"
#include "storage/preferences.h"
#include "support/run_task.h"
#include "support/scoped_locale.h"
#include "widgets/button.h"
#include "widgets/check_box.h"
#include "widgets/icon_button.h"
#include "widgets/navigator.h"
#include "widgets/page_route.h"
#include "widgets/popup_menu.h"
#include "widgets/theme.h"
#include "widgets/theme_scope.h"
#include "l10n/localized_messages.h"
#include "l10n/locale.h"
#include "l10n/message_lookup.h"
#include "storage/config_providers.h"

namespace corvanta::account {
namespace {

// Each test gets its own demo panel, in-memory stores and container, so nothing saved or signed in
// by one test reaches the next. Members are destroyed in reverse order of declaration, so the
// resolver and the panel service go before the preferences and the demo panel they were given.
struct Page : ::testing::Test {
    standins::DemoPanel demo;
    storage::Preferences prefs{std::make_shared<platform::MemoryPreferencesStore>(),
                               std::make_shared<platform::MemorySecretStore>()};
    PanelApiService panel;
    std::unique_ptr<PanelHostResolver> resolver;
    std::shared_ptr<base::rx::Container> container = std::make_shared<base::rx::Container>();

    void SetUp() override
    {
        // The base URL and the client configuration are set through free functions and outlive the
        // fixture. Clearing them here as well as in TearDown gives the same start whatever ran
        // before.
        shell::setCurrentApiBaseUrl(std::nullopt);
        setCurrentClientConfig(nullptr);
        // The service gets a bare pointer. That holds because prefs is declared before panel and
        // is therefore destroyed after it.
        panel.setPreferences(&prefs);
        // Built here rather than as a plain member because its addresses come from the running
        // demo panel. Both DoH resolvers also get the demo panel's base, so a lookup goes there
        // and not to a public resolver.
        resolver = std::make_unique<PanelHostResolver>(std::vector<QString>{demo.configSourceUrl()},
                                                       DohResolvers{demo.base(), demo.base()});
        // The sign-in test types this same address and password. Change them in both places or
        // that test fails.
        demo.signUp(QStringLiteral("user@demo.test"), QStringLiteral("secret-pass"));
    }
    void TearDown() override
    {
        shell::setCurrentApiBaseUrl(std::nullopt);
        setCurrentClientConfig(nullptr);
    }
    // Every call makes a new environment that borrows the panel service and the resolver by bare
    // pointer and shares the container. A page made from it must be gone before the fixture is.
    LoginEnvironment env() { return {&panel, resolver.get(), container, QString()}; }
};

TEST_F(Page, SixHundredIsNarrowSixHundredAndOneIsWide)
{
    LoginPage page(env(), false);
    page.resize(600, 700);
    page.show();
    EXPECT_FALSE(page.frame()->isWide());
    // One pixel past the limit switches the layout. A visible widget gets its resize event inside
    // resize(), so the result can be read on the next line without running the event loop.
    page.resize(601, 700);
    EXPECT_TRUE(page.frame()->isWide());
    // Going back to 600 shows that the layout follows the current width and does not stay wide
    // once it has been wide.
    page.resize(600, 700);
    EXPECT_FALSE(page.frame()->isWide());
}

TEST_F(Page, TheBoxesExcludeEachOtherAndTheRetryButtonWaitsForTheLoad)
{
    LoginPage page(env(), false);
    page.resize(680, 580);
    page.show();
    // The clicks below go to real widget positions, so the window has to be shown and laid out
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QTest::mouseClick(page.rememberBox(), Qt::LeftButton);
    EXPECT_TRUE(page.rememberBox()->isChecked());
    // The remember box is checked at this point. Checking auto login must uncheck it without a
    // click of its own.
    QTest::mouseClick(page.autoLoginBox(), Qt::LeftButton);
    EXPECT_TRUE(page.autoLoginBox()->isChecked());
    EXPECT_FALSE(page.rememberBox()->isChecked());
    // A second click clears auto login and does not bring the remember box back, so having neither
    // box checked is a valid state.
    QTest::mouseClick(page.autoLoginBox(), Qt::LeftButton);
    EXPECT_FALSE(page.autoLoginBox()->isChecked() || page.rememberBox()->isChecked());

    // The flag is set directly in the page's state instead of starting a load. Both sides of the
    // change can then be checked with no timing involved.
    page.state().updateLoginState([](LoginFields& f) { f.isLoadingConfig = true; });
    EXPECT_FALSE(page.retryButton()->isEnabled());
    page.state().updateLoginState([](LoginFields& f) { f.isLoadingConfig = false; });
    EXPECT_TRUE(page.retryButton()->isEnabled());
    // Server texts are shown as they are, never as markup.
    page.state().updateLoginState([](LoginFields& f) { f.errorMessage = QStringLiteral("<b>x</b>"); });
    // The format is checked, not the text: label()->text() would return the same characters for
    // rich text too, although the screen would show a bold x.
    EXPECT_EQ(page.errorBox()->label()->textFormat(), Qt::PlainText);
}

// The narrow card spans the window, so the column scrolls between the corner
// buttons and the retry area instead of running under them.
TEST_F(Page, TheNarrowColumnKeepsClearOfTheCornerAndTheRetryArea)
{
    // 600 is the widest size that still gets the narrow layout, and 400 wraps the error text over
    // more lines.
    for (QSize size : {QSize(400, 700), QSize(600, 700)}) {
        for (bool retrying : {false, true}) {
            LoginPage page(env(), false);
            page.resize(size);
            page.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
            // Fills in the fields that make the form tall: an error, the offline choice and, on
            // the second turn, the retry area with its countdown. The fields are set together in
            // one update.
            page.state().updateLoginState([&](LoginFields& f) {
                f.errorMessage = QStringLiteral("Cannot get config, please check your network");
                f.offlineAvailable = true;
                f.showConfigRetry = retrying;
                f.isAutoRetrying = retrying;
                f.retryCount = 1;
                f.retryCountdown = 2;
            });
            // Squeezed below their height, the wrapped error and the fields clip.
            AuthErrorBox* box = page.errorBox();
            // Being visible is not enough: a box can be shown before the layout has given it a
            // height, and the comparisons below would then measure nothing.
            ASSERT_TRUE(test::processEventsUntil([&] { return box->isVisible() && box->height() > 0; }));
            // Layout changes travel as posted events. Delivering them now, for all receivers,
            // makes the sizes read below the final ones and not those of an earlier pass.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            // The box is asked how tall its text would be at the width it really got. A smaller
            // height would cut off lines of the wrapped error.
            EXPECT_GE(box->height(), box->heightForWidth(box->width())) << size.width();
            EXPECT_GE(page.emailField()->height(), page.emailField()->sizeHint().height()) << size.width();
            // The frame may hold a scroll area that is not on show, and its geometry would say
            // nothing about the layout under test, so the visible one is picked.
            QScrollArea* column = nullptr;
            for (auto* scroll : page.frame()->findChildren<QScrollArea*>())
                if (scroll->isVisible())
                    column = scroll;
            ASSERT_NE(column, nullptr);
            const QRect area = column->geometry();
            // The corner buttons are expected in both cases. The retry pill and button join the
            // list only when retrying, because each entry must be visible below.
            std::vector<QWidget*> overlays{page.languageButton(), page.themeButton()};
            if (retrying)
                overlays.insert(overlays.end(), {page.retryPill(), page.retryButton()});
            for (QWidget* overlay : overlays) {
                ASSERT_TRUE(overlay->isVisible());
                // An overlay may sit several parents deep, where its own pos() would be relative
                // to the nearest one. Mapping its origin to the page gives its place in the page.
                const QRect box(overlay->mapTo(&page, QPoint(0, 0)), overlay->size());
                EXPECT_FALSE(area.intersects(box)) << size.width() << " retrying " << retrying << ": " << area.y()
                                                   << ".." << area.bottom() << " vs " << box.y() << ".." << box.bottom();
            }
        }
    }
}

// Wide, the retry area sits in a band below the panel's column: it covers no
// control, a click on each control reaches it, and a tall window still shows
// the failed form whole.
TEST_F(Page, TheWideRetryAreaCoversNoControl)
{
    // Both widths are above 600 and so get the wide layout. 580 is short enough for the form to
    // scroll, while 800 must hold all of it.
    for (QSize size : {QSize(680, 580), QSize(1200, 800)}) {
        LoginPage page(env(), false);
        page.resize(size);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        page.state().updateLoginState([](LoginFields& f) {
            f.errorMessage = QStringLiteral("Cannot get config, please check your network");
            f.offlineAvailable = true;
            f.showConfigRetry = true;
            f.isAutoRetrying = true;
            f.retryCount = 1;
            f.retryCountdown = 2;
        });
        ASSERT_TRUE(test::processEventsUntil([&] { return page.errorBox()->isVisible(); }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Without this guard a changed width limit could leave the test measuring the narrow
        // layout.
        ASSERT_TRUE(page.frame()->isWide());
        QScrollArea* column = nullptr;
        for (auto* scroll : page.frame()->findChildren<QScrollArea*>())
            if (scroll->isVisible())
                column = scroll;
        ASSERT_NE(column, nullptr);
        // The viewport is the part of the scroll area where the controls actually show, so it is
        // measured instead of the whole area, and in page coordinates like everything it is
        // compared with.
        const QRect area(column->viewport()->mapTo(&page, QPoint(0, 0)), column->viewport()->size());
        auto onPage = [&](QWidget* w) { return QRect(w->mapTo(&page, QPoint(0, 0)), w->size()); };
        const std::vector<QWidget*> overlays{page.retryPill(), page.retryButton()};
        for (QWidget* overlay : overlays) {
            ASSERT_TRUE(overlay->isVisible());
            EXPECT_FALSE(area.intersects(onPage(overlay))) << size.width() << ": " << area.bottom() << " vs "
                                                           << onPage(overlay).y();
        }
        const std::vector<QWidget*> controls{page.errorBox(),    page.offlineButton(), page.emailField(),
                                             page.passwordField(), page.rememberBox(), page.autoLoginBox(),
                                             page.loginButton()};
        for (QWidget* control : controls) {
            // Only the part of a control inside the viewport can be clicked. At 680 x 580 a
            // control may be scrolled out entirely; its intersection is then empty and there is no
            // point to test.
            const QRect shown = onPage(control) & area;
            if (shown.isEmpty()) {
                continue;
            }
            // The centre and both right corners are tried, two pixels in from the edge. A control
            // at x 100 with width 200 has its right edge at 299, so the corner points lie at x
            // 297.
            for (QPoint at : {shown.center(), shown.topRight() + QPoint(-2, 2), shown.bottomRight() - QPoint(2, 2)}) {
                QWidget* hit = page.childAt(at);
                // childAt() returns the deepest widget, which for a composite field is an inner
                // child, so a descendant counts as a hit. If nothing is there it returns null,
                // isAncestorOf(null) is false, and the check fails.
                EXPECT_TRUE(hit == control || control->isAncestorOf(hit))
                    << size.width() << " " << control->metaObject()->className() << " at " << at.x() << "," << at.y();
            }
        }
        // A scroll bar maximum of zero means that the whole form fits. This is asked of the tall
        // window only, since the short one is allowed to scroll.
        if (size.height() >= 800) {
            EXPECT_EQ(column->verticalScrollBar()->maximum(), 0) << "the failed form scrolls at " << size.width();
        }
    }
}

// A failed sign-in makes the wide form taller than a 680 x 580 window: at
// every scroll position no part of it shows under the corner buttons.
TEST_F(Page, TheScrolledWideFormNeverPassesUnderTheCorner)
{
    // Run with and without the retry area, because the band it takes below the column changes how
    // much height is left for the form.
    for (bool retrying : {false, true}) {
        SCOPED_TRACE(retrying);
        LoginPage page(env(), false);
        page.resize(680, 580);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        page.state().updateLoginState([&](LoginFields& f) {
            f.errorMessage = QStringLiteral("Login failed: the email or the password is not right, please try again");
            f.offlineAvailable = true;
            f.showConfigRetry = retrying;
        });
        ASSERT_TRUE(test::processEventsUntil([&] { return page.errorBox()->isVisible(); }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QScrollArea* column = nullptr;
        for (auto* scroll : page.frame()->findChildren<QScrollArea*>())
            if (scroll->isVisible())
                column = scroll;
        ASSERT_NE(column, nullptr);
        QScrollBar* bar = column->verticalScrollBar();
        // If the form fitted, the loop below would test a single position and prove nothing about
        // scrolling.
        ASSERT_GT(bar->maximum(), 0) << "the failed form fits; nothing to scroll";
        auto onPage = [&](const QWidget* w) { return QRect(w->mapTo(&page, QPoint(0, 0)), w->size()); };
        const QRect area = onPage(column->viewport());
        const std::vector<QWidget*> corner{page.languageButton(), page.themeButton()};
        // All descendants are taken, not a chosen list, so labels and inner parts are checked
        // along with the controls.
        const QList<QWidget*> form = column->widget()->findChildren<QWidget*>();
        // Steps 16 pixels at a time and clamps to the end, so the last position is always tested.
        // With a maximum of 40 the values are 0, 16, 32 and 40, and the break at the bottom stops
        // the loop there.
        for (int value = 0;; value = std::min(value + 16, bar->maximum())) {
            bar->setValue(value);
            for (const QWidget* control : form) {
                if (!control->isVisible())
                    continue;
                // Clipping to the viewport leaves what can really be seen. For a control scrolled
                // out of view the result is a null rectangle, which intersects nothing and passes.
                const QRect shown = onPage(control) & area;
                for (const QWidget* button : corner)
                    EXPECT_FALSE(shown.intersects(onPage(button)))
                        << control->metaObject()->className() << " at scroll " << value << ": " << shown.y()
                        << ".." << shown.bottom() << " vs " << onPage(button).bottom();
            }
            if (value == bar->maximum())
                break;
        }
    }
}

// The wide column is wider than the form at 1200: a wrapped error still
// gets the lines it needs, and the fields their height.
TEST_F(Page, TheWideFormIsNeverSqueezed)
{
    for (QSize size : {QSize(680, 580), QSize(1200, 800)}) {
        SCOPED_TRACE(size.width());
        LoginPage page(env(), false);
        page.resize(size);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        page.state().updateLoginState([](LoginFields& f) {
            f.errorMessage = QStringLiteral("Could not get the configuration, please check the network and try again");
            f.offlineAvailable = true;
        });
        AuthErrorBox* box = page.errorBox();
        ASSERT_TRUE(test::processEventsUntil([&] { return box->isVisible() && box->height() > 0; }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The width passed in is the box's own, not the column's. A height worked out for the
        // wider column would count fewer lines and come out too small for this text.
        EXPECT_GE(box->height(), box->heightForWidth(box->width()));
        // The casts give both fields one common type, which the braced list needs before its
        // element type can be worked out.
        for (QWidget* field : {static_cast<QWidget*>(page.emailField()), static_cast<QWidget*>(page.passwordField())})
            EXPECT_GE(field->height(), field->sizeHint().height());
    }
}

// The language button is as wide as the name of the language it shows.
TEST_F(Page, TheLanguageButtonFitsItsTextInEveryLanguage)
{
    // This listener does nothing but has to stay for the whole test: it keeps the settings
    // provider alive, so that the locale written in the loop is still there when the page reads
    // it.
    auto keep = container->listen(storage::appSettingProvider, [](const core::AppSettingProps&) {});
    for (const l10n::Locale& locale : l10n::supportedLocales()) {
        const QString tag = locale.toString();
        // The locale for the messages and the stored setting are two separate things. Both get the
        // same tag, so the page's texts and the language button agree.
        const test::ScopedLocale shown(tag);
        container->notifier(storage::appSettingProvider).updateAppSettingState([tag](core::AppSettingProps p) {
            p.locale = tag;
            return p;
        });
        for (QSize size : {QSize(680, 580), QSize(400, 700)}) {
            LoginPage page(env(), false);
            page.resize(size);
            page.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            auto* name = page.languageButton()->findChild<QLabel*>();
            ASSERT_NE(name, nullptr);
            ASSERT_TRUE(name->isVisible()) << tag.toStdString();
            // This is the full width of the text on one line in the label's own font. A narrower
            // label would cut the name short.
            const int needed = name->fontMetrics().horizontalAdvance(name->text());
            EXPECT_GE(name->width(), needed) << name->text().toStdString() << " at " << size.width();
            // The name must also keep four pixels from every edge of the button. For a button of
            // 120 x 40 the allowed box starts at (4, 4) and measures 112 x 32.
            const QRect box = page.languageButton()->rect().marginsRemoved(QMargins(4, 4, 4, 4));
            EXPECT_TRUE(box.contains(QRect(name->mapTo(page.languageButton(), QPoint(0, 0)), name->size())))
                << name->text().toStdString() << " at " << size.width();
        }
    }
}

// The wide form's own field labels take the theme's text colour.
TEST_F(Page, TheWideFieldLabelsTakeTheThemesTextColour)
{
    const l10n::LocalizedMessages m;
    for (core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
        // The scope and the page are children of this window and are deleted with it at the end of
        // the turn, so the second theme starts from a new page.
        QWidget window;
        auto* scope = new widgets::ThemeScope(&window);
        // The mode is set before the page is built, so the labels are tested as first created, not
        // after a theme change.
        scope->setMode(mode);
        auto* page = new LoginPage(env(), false, &window);
        window.resize(1200, 800);
        // The window has no layout that would pass its size on, so the page is given the same size
        // by hand.
        page->resize(1200, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QColor onSurface = widgets::Theme::of(page).colors.onSurface;
        int labels = 0;
        for (auto* label : page->findChildren<QLabel*>()) {
            // The labels are found by their text in the current language, as the page offers no
            // accessor for them here.
            if (label->text() != m.email() && label->text() != m.password())
                continue;
            ++labels;
            EXPECT_TRUE(label->isVisible());
            EXPECT_EQ(label->palette().color(QPalette::WindowText), onSurface) << label->text().toStdString();
        }
        // The count keeps the loop from passing without having compared anything, and it shows
        // that each of the two fields has just one such label.
        EXPECT_EQ(labels, 2);
    }
}

// Types the credentials and presses Return as a user would, then checks three results of the
// sign-in: the route has changed, the success signal has fired once, and a token can be read back
// from the panel service.
TEST_F(Page, TheDemoSignInReplacesTheRouteAndFlipsTheSignalOnce)
{
    widgets::Navigator nav;
    // The route table maps the target to an empty widget, so the handover can be tested without
    // building a real home page.
    nav.setRouteTable({{QStringLiteral("/home"), [] { return new QWidget; }}});
    nav.resize(1200, 800);
    nav.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&nav));
    // Null until the route's builder has run, and null again once the page is deleted. The waits
    // test it before they use it.
    QPointer<LoginPage> page;
    nav.pushRoute(new widgets::PageRoute(
        [&]() -> QWidget* {
            page = new LoginPage(env(), true);
            return page;
        },
        widgets::PageTransition::fade, QStringLiteral("/")));
    // The page needs its configuration before it can sign in, and Return starts the sign-in at
    // once, so typing waits until the configuration is ready.
    ASSERT_TRUE(test::processEventsUntil([&] { return page && page->state().fields().configReady; }));
    int flips = 0;
    // The subscription is held in a variable so that it lasts to the end of the test. It starts
    // only after the page is ready, so the count covers the sign-in alone.
    auto sub = container->listen(storage::loginSuccessSignalProvider, [&](bool) { ++flips; });
    QTest::keyClicks(page->emailField()->lineEdit(), QStringLiteral("user@demo.test"));
    QTest::keyClicks(page->passwordField()->lineEdit(), QStringLiteral("secret-pass"));
    QTest::keyClick(page->passwordField()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(test::processEventsUntil([&] { return nav.top() && nav.top()->name() == QStringLiteral("/home"); }));
    ASSERT_TRUE(test::processEventsUntil([&] { return flips == 1; }));
    // The wait above ends at the first flip. Another 50 ms of running events gives a wrong second
    // flip the time to show up.
    QTest::qWait(50);
    EXPECT_EQ(flips, 1);
    EXPECT_EQ(nav.depth(), 1) << "the login route was replaced, not covered";
    EXPECT_TRUE(test::runTask(panel.readAuthToken()).has_value());
}

TEST_F(Page, TheLanguageMenuSetsAndClearsTheLocale)
{
    widgets::Navigator nav;
    nav.resize(680, 580);
    nav.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&nav));
    QPointer<LoginPage> page;
    nav.pushRoute(new widgets::PageRoute(
        [&]() -> QWidget* {
            page = new LoginPage(env(), false);
            return page;
        },
        widgets::PageTransition::fade));
    ASSERT_TRUE(test::processEventsUntil([&] { return page && page->isVisible(); }));
    // The settings live while someone watches them (the root does in the app).
    auto keep = container->listen(storage::appSettingProvider, [](const core::AppSettingProps&) {});
    // Opens the menu, clicks the row for one locale and returns when the menu has closed. An
    // ASSERT inside this lambda leaves only the lambda, so the checks after each call still run
    // and report their own failures.
    auto pick = [&](const QString& name) {
        auto* translate = page->languageButton()->findChild<widgets::IconButton*>();
        QTest::mouseClick(translate, Qt::LeftButton);
        widgets::PopupMenu* menu = nullptr;
        ASSERT_TRUE(test::processEventsUntil([&] {
            // The menu opens as a route on top of the page. While the page's own route is still
            // the top one the cast gives null, and the wait goes on.
            auto* route = dynamic_cast<widgets::PopupMenuRoute*>(nav.top());
            menu = route ? route->menu() : nullptr;
            return menu != nullptr;
        }));
        // The word "system" stands for no locale, so its row carries the default text. The other
        // rows are labelled with the localized name of their locale.
        const QString label = name == QStringLiteral("system") ? l10n::LocalizedMessages().defaultText()
                                                               : l10n::localizedText(name);
        QWidget* row = nullptr;
        for (QWidget* r : menu->rows())
            if (r->accessibleName() == label)
                row = r;
        ASSERT_NE(row, nullptr);
        QTest::mouseClick(row, Qt::LeftButton);
        // A depth of one means that the menu's route is gone and only the page is left. The next
        // click on the icon would otherwise meet an open menu.
        ASSERT_TRUE(test::processEventsUntil([&] { return nav.depth() == 1; }));
        QCoreApplication::processEvents();
    };
    pick(QStringLiteral("zh_CN"));
    EXPECT_EQ(container->read(storage::appSettingProvider).locale, QStringLiteral("zh_CN"));
    pick(QStringLiteral("system"));
    // Choosing the system language stores no value at all, not the word itself.
    EXPECT_EQ(container->read(storage::appSettingProvider).locale, std::nullopt);
    // The label still exists after the locale is cleared; it is hidden, not removed. That is why
    // it is looked up first and its visibility checked after.
    auto* name = page->languageButton()->findChild<QLabel*>();
    ASSERT_NE(name, nullptr);
    EXPECT_FALSE(name->isVisible()) << "the icon only";
}

}  // namespace
}  // namespace corvanta::account
