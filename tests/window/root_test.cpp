// The root widget: routes and their placeholders, themes, locale, the text
// scale, the post-frame start-up on the virtual clock, the teardown against
// the stand-in core, and the navigation shell.

#include <algorithm>

#include <QFile>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "base/log.h"
#include "core/core_fixture.h"
#include "l10n/message_loader.h"
#include "storage/color_scheme.h"
#include "storage/config_providers.h"
#include "storage/global_state.h"
#include "storage/navigation_state.h"
#include "storage/state_notifiers.h"
#include "support/fake_window_manager.h"
#include "support/drawn_texts.h"
#include "support/log_capture.h"
#include "support/scoped_locale.h"
#include "support/virtual_clock.h"
#include "widgets/animation_controller.h"
#include "widgets/empty_state_view.h"
#include "widgets/icon_button.h"
#include "widgets/navigator.h"
#include "widgets/page_route.h"
#include "widgets/page_scaffold.h"
#include "widgets/theme_scope.h"
#include "widgets/view_measures.h"
#include "widgets/widget_test_support.h"
#include "window/application.h"
#include "window/navigation_shell.h"
#include "window/page_registry.h"
#include "window/routes.h"
#include "window/text_scale_wrapper.h"

using namespace corvanta;
using namespace std::chrono_literals;
using core::PageLabel;
using core::NavigationItemMode;

namespace {

// An Application in a shown window on the virtual clock, with the process
// and the controller replaced.
class RootFixture : public ::testing::Test {
protected:
    void SetUp() override { widgets::AnimationController::setJumpToEnd(true); }
    void TearDown() override
    {
        // The window goes first, while the pages in it can still count on the registry, the
        // container and the clock. The registry is process-wide, so pages registered by one test
        // would otherwise show up in the next.
        window.reset();
        window::clearPageRegistry();
        widgets::AnimationController::setJumpToEnd(false);
    }

    // Harmless defaults for each service: no core, no real exit, English as the system language. A
    // test replaces the one it is about before handing them to make().
    window::ApplicationServices services()
    {
        window::ApplicationServices s;
        // Records the widget it is called with, so a test can tell both whether and with what the
        // controller was attached.
        s.attachController = [this](QWidget* context, std::shared_ptr<base::rx::Container>) -> QCoro::Task<> {
            attachedWith = context;
            co_return;
        };
        s.ensureApiConfigured = []() -> QCoro::Task<bool> { co_return true; };
        // Exit codes are collected, since really ending the process would end the test run.
        s.endProcess = [this](int code) { exits.push_back(code); };
        s.systemLocales = [] { return QList<l10n::Locale>{l10n::Locale{QStringLiteral("en"), {}, {}}}; };
        s.core = [] { return static_cast<core::CoreService*>(nullptr); };
        s.exitStoppedCore = [] { return false; };
        return s;
    }

    window::Application& make(window::ApplicationServices s, QSize size = {1200, 800})
    {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        app = new window::Application(container, wm, std::move(s));
        layout->addWidget(app);
        // EXPECT, because this function returns a reference and ASSERT would need it to be void.
        EXPECT_TRUE(widgets::test::showWindow(window.get(), size));
        return *app;
    }
    window::Application& make() { return make(services()); }

    // The cast is unchecked: call it only while the topmost route is a PageRoute.
    widgets::PageRoute* top() const { return static_cast<widgets::PageRoute*>(app->navigator()->top()); }

    // None hands the choice back to the system's language.
    void setLocale(std::optional<QString> locale)
    {
        container->notifier(storage::appSettingProvider).updateAppSettingState([&](core::AppSettingProps a) {
            a.locale = locale;
            return a;
        });
    }

    test::VirtualClock clock;
    std::shared_ptr<base::rx::Container> container = std::make_shared<base::rx::Container>();
    // The settings stay alive as the app's auto-save keeps them.
    base::rx::Subscription keep = container->listen(storage::configProvider, [](const core::Config&) {});
    test::FakeWindowManager wm;
    // Members are destroyed in reverse order, so the window would go before the clock, container
    // and window manager even if it were still set by then.
    std::unique_ptr<QWidget> window;
    window::Application* app = nullptr;
    QWidget* attachedWith = nullptr;
    std::vector<int> exits;
};

// Gives an empty string for a page that is no scaffold, has no app bar of its own or has a title
// other than a label, so a comparison fails instead of crashing.
QString titleOf(QWidget* page)
{
    auto* scaffold = qobject_cast<widgets::PageScaffold*>(page);
    if (!scaffold || !scaffold->ownAppBar())
        return {};
    auto* label = qobject_cast<QLabel*>(scaffold->ownAppBar()->titleWidget());
    return label ? label->text() : QString();
}

}  // namespace

TEST_F(RootFixture, SlashAndLoginAreOnePageAndItsButtonGoesHome)
{
    make();
    EXPECT_EQ(top()->name(), QStringLiteral("/"));
    auto* button = top()->page()->findChild<QAbstractButton*>(QStringLiteral("loginButton"));
    ASSERT_NE(button, nullptr) << "the placeholder of \"/\" is the login one";
    // The task would finish with the page's result, which nobody waits for here.
    base::detach(app->navigator()->pushNamed(QStringLiteral("/login")));
    EXPECT_EQ(titleOf(top()->page()), QStringLiteral("Login"));
    ASSERT_NE(top()->page()->findChild<QAbstractButton*>(QStringLiteral("loginButton")), nullptr);

    QTest::mouseClick(top()->page()->findChild<QAbstractButton*>(QStringLiteral("loginButton")), Qt::LeftButton);
    EXPECT_EQ(top()->name(), QStringLiteral("/home"));
    // "/" and "/login" make two. A push would have left the login page underneath and made three.
    EXPECT_EQ(app->navigator()->depth(), 2) << "replaced, not pushed";
    EXPECT_NE(qobject_cast<window::SideNavigation*>(top()->page()), nullptr);

    // A registered login page serves both names.
    window::registerRoutePage(QStringLiteral("/login"), [](QWidget* parent) {
        auto* page = new QLabel(parent);
        page->setObjectName(QStringLiteral("signIn"));
        return page;
    });
    for (const QString& name : {QStringLiteral("/"), QStringLiteral("/login")}) {
        // The application was built before the page was registered, so the registry has to be
        // asked at each push.
        base::detach(app->navigator()->pushNamed(name));
        EXPECT_EQ(top()->page()->objectName(), QStringLiteral("signIn")) << name.toStdString();
    }
}

TEST_F(RootFixture, EveryRouteAndEntryOpensItsPlaceholder)
{
    make();
    // Only these three routes have a title checked below. The others must just carry their name
    // and have a page.
    const std::map<QString, QString> titles = {{QStringLiteral("/register"), QStringLiteral("Register")},
                                               {QStringLiteral("/reset_password"), QStringLiteral("Reset password")},
                                               {QStringLiteral("/change_password"), QStringLiteral("Change password")}};
    for (const QString& name : window::routeNames()) {
        base::detach(app->navigator()->pushNamed(name));
        ASSERT_EQ(top()->name(), name);
        ASSERT_NE(top()->page(), nullptr) << name.toStdString();
        if (titles.count(name)) {
            EXPECT_EQ(titleOf(top()->page()), titles.at(name));
            auto* empty = top()->page()->findChild<widgets::EmptyStateView*>();
            ASSERT_NE(empty, nullptr);
            EXPECT_EQ(empty->text(), QStringLiteral("No data"));
        }
    }
    // Entries: the label's message, the profile's description.
    const std::map<PageLabel, QString> entries = {{PageLabel::dashboard, QStringLiteral("Home")},
                                                  {PageLabel::profile, QStringLiteral("My Profile")}};
    for (const core::NavigationItem& item : window::buildNavigationItems(true, true)) {
        // Built without a parent, so the pointer here is the owner.
        std::unique_ptr<QWidget> page(item.builder(nullptr));
        ASSERT_NE(page, nullptr);
        if (entries.count(item.label)) {
            EXPECT_EQ(titleOf(page.get()), entries.at(item.label));
        }
    }
}

TEST_F(RootFixture, LocaleFollowsTheSystemUntilSetAndPagesFollowIt)
{
    window::ApplicationServices s = services();
    // Replaces the English default, so the first text can only have come from the system's locale.
    s.systemLocales = [] { return QList<l10n::Locale>{l10n::Locale{QStringLiteral("ko"), {}, QStringLiteral("KR")}}; };
    make(std::move(s));
    base::detach(app->navigator()->pushNamed(QStringLiteral("/register")));
    // The same pointer is read after every change of locale, which shows that the live widget
    // takes the new text.
    auto* empty = top()->page()->findChild<widgets::EmptyStateView*>();
    EXPECT_EQ(empty->text(), QStringLiteral("데이터 없음")) << "unset: the system's language";

    setLocale(QStringLiteral("zh_TW"));
    EXPECT_EQ(empty->text(), QStringLiteral("暫無數據")) << "traditional Chinese, the page not rebuilt";
    // Compared with the messages now loaded, so the title must have moved to the new language
    // together with the text.
    EXPECT_EQ(titleOf(top()->page()), l10n::localizedMessages().register_());
    setLocale(std::nullopt);
    EXPECT_EQ(empty->text(), QStringLiteral("데이터 없음"));
    // Messages are loaded for the whole process, so English is put back for the tests that follow.
    setLocale(QStringLiteral("en"));
}

TEST_F(RootFixture, PureBlackDarkensTheDarkThemeOnly)
{
    // The pair before the change is the baseline. The themes are computed from the container
    // alone, so no window is needed yet.
    const auto [light, dark] = window::applicationThemes(*container, 1.0);
    container->notifier(storage::themeSettingProvider).updateThemeSettingState([](core::ThemeProps t) {
        t.pureBlack = true;
        t.themeMode = core::ThemeMode::dark;
        return t;
    });
    const auto [pureLight, pureDark] = window::applicationThemes(*container, 1.0);
    EXPECT_EQ(pureLight, light);
    EXPECT_EQ(pureDark.colors.surface, QColor::fromRgbF(0, 0, 0, 1));
    // The container tone gets darker by 0.05 in lightness, say from 0.12 to 0.07. The tolerance
    // leaves room for colour channels being rounded.
    EXPECT_NEAR(pureDark.colors.surfaceContainer.lightnessF(), dark.colors.surfaceContainer.lightnessF() - 0.05, 0.005);
    EXPECT_EQ(pureDark.colors.primary, dark.colors.primary) << "every other role as it was";

    make();
    // The window is made after the settings were changed, so it has to pick up the dark mode on
    // its first build.
    EXPECT_EQ(app->themeScope()->effectiveBrightness(), core::Brightness::dark);
    EXPECT_EQ(app->themeScope()->current().colors.surface, QColor::fromRgbF(0, 0, 0, 1));
}

TEST(TextScale, ClampedScaleAndTopInset)
{
    struct Scale {
        core::TextScale setting;
        double platform;
        double expected;
    };
    // An enabled setting replaces the platform's scale and a disabled one leaves it, then the
    // result is held between 0.8 and 1.4. So 2.0 from the platform becomes 1.4, while an enabled
    // 1.2 wins over that same 2.0 unchanged.
    for (const Scale& k : {Scale{{false, 1.0}, 2.0, 1.4}, Scale{{true, 0.5}, 1.0, 0.8}, Scale{{true, 1.2}, 2.0, 1.2},
                           Scale{{true, 2.0}, 1.0, 1.4}, Scale{{false, 1.0}, 0.5, 0.8}})
        EXPECT_DOUBLE_EQ(window::effectiveTextScale(k.setting, k.platform), k.expected)
            << k.setting.enable << " " << k.setting.scale << " " << k.platform;

    struct Inset {
        double top, height, expected;
    };
    // An inset too large for the height is replaced by 20: 300 of 800 is 37.5 percent and goes,
    // 240 is 30 percent and stays. An inset of 0 remains 0.
    for (const Inset& k : {Inset{300, 800, 20}, Inset{28, 800, 28}, Inset{240, 800, 240}, Inset{0, 800, 0}})
        EXPECT_DOUBLE_EQ(window::adjustedTopInset(k.top, k.height), k.expected) << k.top;
}

TEST_F(RootFixture, ResizeStoresTheSizeOneFrameLaterWithFreshMeasurers)
{
    make();
    // Advancing by nothing runs the timers already due, which is what a frame amounts to here.
    clock.advance(0ms);
    const QSizeF first = container->read(storage::viewSizeProvider);
    EXPECT_EQ(first, QSizeF(app->textScaleWrapper()->size()));
    // Held for comparison: a new text scale has to bring a different measurer, not just a changed
    // one.
    const auto measurer = window::currentTextMeasurer();
    ASSERT_NE(measurer, nullptr);

    window->resize(500, 700);
    // Writing state in the middle of a layout could start another one, so the old size must still
    // be there until the next frame.
    EXPECT_EQ(container->read(storage::viewSizeProvider), first) << "not during the layout";
    clock.advance(0ms);
    EXPECT_EQ(container->read(storage::viewSizeProvider), QSizeF(500, 700));

    container->notifier(storage::themeSettingProvider).updateThemeSettingState([](core::ThemeProps t) {
        t.textScale = {true, 1.2};
        return t;
    });
    // The new scale reaches the wrapper, both measurers and the theme at once, with no step of the
    // clock between.
    EXPECT_DOUBLE_EQ(app->textScaleWrapper()->textScale(), 1.2);
    EXPECT_NE(window::currentTextMeasurer(), measurer);
    EXPECT_DOUBLE_EQ(window::currentTextMeasurer()->textScale(), 1.2);
    EXPECT_DOUBLE_EQ(window::currentViewMeasure()->textScale(), 1.2);
    EXPECT_DOUBLE_EQ(app->themeScope()->current().textScale, 1.2);
}

TEST_F(RootFixture, PostFrameStartupAttachesThenArmsTheUpdateEvenAfterAFailure)
{
    // Start times of the update rounds, counted from before the application was made.
    std::vector<base::Millis> starts;
    const auto t0 = clock.now();
    window::ApplicationServices s = services();
    s.autoUpdateProfiles = [&]() -> QCoro::Task<> {
        starts.push_back(std::chrono::duration_cast<base::Millis>(clock.now() - t0));
        // The second round fails at once, before its five minutes of work.
        if (starts.size() == 2)
            throw std::runtime_error("panel down");
        auto working = base::sleepFor(5min);
        co_await working;
    };
    make(std::move(s));
    EXPECT_EQ(attachedWith, nullptr) << "nothing before the first frame";
    clock.advance(0ms);
    // The controller gets the navigator as its context, not the application widget.
    EXPECT_EQ(attachedWith, app->navigator());
    EXPECT_TRUE(app->startupFinished());

    // Captured only from here on, so the failed round is the one source of the warning counted
    // below.
    test::LogCapture warnings(base::LogLevel::warning);
    // The first round starts at minute 20 and works until 25. At 44 only 19 minutes have passed
    // since it finished, so the second starts at 45, which is 25 minutes after the first start.
    clock.advance(20min);
    clock.advance(5min);
    clock.advance(19min);
    EXPECT_EQ(starts.size(), 1u) << "20 minutes after the previous one finished";
    clock.advance(1min);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1] - starts[0], base::Millis(25min));
    ASSERT_EQ(warnings.lines.size(), 1u);
    EXPECT_TRUE(warnings.lines[0].contains(QStringLiteral("panel down")));
    // The failed round ended at minute 45 as soon as it began, so the third is due at 65.
    clock.advance(20min);
    EXPECT_EQ(starts.size(), 3u) << "a failed round re-arms too";
}

TEST_F(RootFixture, NoNavigatorAfterTheFirstFrameEndsWithCodeOne)
{
    make();
    test::LogCapture errors(base::LogLevel::error);
    // Taken away after the window is up but before the first frame, which is when start-up looks
    // for it.
    storage::globalState().navigatorKey = nullptr;
    clock.advance(0ms);
    EXPECT_EQ(exits, std::vector<int>{1});
    // Start-up stops at the missing navigator and does not go on to the controller.
    EXPECT_EQ(attachedWith, nullptr);
    EXPECT_EQ(errors.lines.size(), 1u);
}

TEST(ApiServices, LogsWhatTheConfigurationStepGives)
{
    test::VirtualClock clock;
    struct Case {
        std::function<QCoro::Task<bool>()> ensure;
        QString line;
    };
    // A false result and an exception each give one line, the latter with the exception's text.
    // True gives none.
    const std::vector<Case> cases = {
        {[]() -> QCoro::Task<bool> { co_return false; }, QStringLiteral("警告: 无法获取有效的API配置")},
        {[]() -> QCoro::Task<bool> {
             throw std::runtime_error("no host");
             co_return true;
         },
         QStringLiteral("应用初始化失败: no host")},
        {[]() -> QCoro::Task<bool> { co_return true; }, QString()},
    };
    for (const Case& k : cases) {
        test::LogCapture info(base::LogLevel::info);
        // The function is passed as a parameter, so the coroutine's frame holds its own copy for
        // as long as it runs.
        auto done = test::launch([](std::function<QCoro::Task<bool>()> fn) -> QCoro::Task<bool> {
            auto init = window::initApiServices(std::move(fn));
            co_await init;
            co_return true;
        }(k.ensure));
        // Nothing has happened until the clock moves, so a caller is not held up by the
        // configuration step.
        EXPECT_FALSE(done->done) << "yields first";
        clock.advance(0ms);
        ASSERT_TRUE(done->done);
        if (k.line.isEmpty()) {
            EXPECT_TRUE(info.lines.empty());
        } else {
            ASSERT_EQ(info.lines.size(), 1u);
            // Only the end is compared, because a log line may carry a prefix before its message.
            EXPECT_TRUE(info.lines[0].endsWith(k.line)) << info.lines[0].toStdString();
        }
    }
}

TEST_F(RootFixture, BackgroundInitRunsAfterTheControllerWithTheSeam)
{
    window::ApplicationServices s = services();
    s.ensureApiConfigured = {};  // the registry's seam: false until the composition root sets it
    test::LogCapture info(base::LogLevel::info);
    make(std::move(s));
    // Several steps of zero, since work begun in one may yield and go on only in the next.
    clock.advance(0ms);
    clock.advance(0ms);
    clock.advance(0ms);
    // Start-up may log other things at this level, so the line is searched for and not counted.
    EXPECT_TRUE(std::any_of(info.lines.begin(), info.lines.end(), [](const QString& line) {
        return line.endsWith(QStringLiteral("警告: 无法获取有效的API配置"));
    }));
}

// ---- navigation ----

TEST(Navigation, EntriesForTheFourSwitchCombinations)
{
    using M = NavigationItemMode;
    using Modes = std::vector<M>;
    struct Case {
        bool more, logs;
        Modes logsModes, moreModes;
    };
    // The two switches are independent, each touching the modes of its own entry only. With more
    // alone, the logs entry has no modes and the more entry has desktop and mobile.
    for (const Case& k : {Case{false, false, {}, {}}, Case{true, false, {}, {M::desktop, M::mobile}},
                          Case{false, true, {M::desktop, M::more}, {}},
                          Case{true, true, {M::desktop, M::more}, {M::desktop, M::mobile}}}) {
        const auto items = window::buildNavigationItems(k.more, k.logs);
        // An entry switched off keeps its place with an empty list of modes, so the count and the
        // order stay the same in all four cases.
        ASSERT_EQ(items.size(), 6u);
        const std::vector<PageLabel> order = {PageLabel::dashboard, PageLabel::resources, PageLabel::logs,
                                              PageLabel::plans,     PageLabel::more,      PageLabel::profile};
        const std::vector<core::IconCode> icons = {984988, 58889, 57621, 58890, 57928, 58513};
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].label, order[i]);
            EXPECT_EQ(items[i].icon, icons[i]);
            // All but the dashboard are kept alive once they have been opened.
            EXPECT_EQ(items[i].keep, i != 0);
            EXPECT_FALSE(items[i].path.has_value());
        }
        EXPECT_FALSE(items[0].description.has_value());
        EXPECT_EQ(items[1].description, QStringLiteral("resourcesDesc"));
        EXPECT_EQ(items[5].description, QStringLiteral("profileDesc"));
        EXPECT_EQ(items[0].modes, (Modes{M::mobile, M::desktop}));
        EXPECT_EQ(items[1].modes, Modes{M::more});
        EXPECT_EQ(items[2].modes, k.logsModes);
        EXPECT_EQ(items[4].modes, k.moreModes);
        // Items compare together with their builders. Were these made anew each time, a rebuilt
        // list would look like a change although nothing differs.
        EXPECT_EQ(items, window::buildNavigationItems(k.more, k.logs)) << "stable builders: equal lists";
    }
}

class SideNavigationFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        widgets::AnimationController::setJumpToEnd(true);
        l10n::loadLocalizedMessages(l10n::Locale{QStringLiteral("en"), {}, {}});
        // The shell takes its entries from this provider, so it is set before a side navigation is
        // made.
        c.set(storage::navigationSourceProvider, window::shellNavigation());
    }
    void TearDown() override { widgets::AnimationController::setJumpToEnd(false); }

    window::SideNavigation& show(double width)
    {
        // The size decides between the rail and the mobile layout, so it has to be in the
        // container before the widget is built.
        c.set(storage::viewSizeProvider, QSizeF(width, 700));
        // Handed over to the side navigation on the next line; the fixture only keeps a pointer
        // for measuring.
        page = new QWidget;
        side = std::make_unique<window::SideNavigation>(c, page);
        EXPECT_TRUE(widgets::test::showWindow(side.get(), QSize(int(width), 700)));
        // The side width is stored a frame after the layout.
        clock.advance(0ms);
        return *side;
    }

    test::VirtualClock clock;
    base::rx::Container c;
    base::rx::Subscription keep = c.listen(storage::configProvider, [](const core::Config&) {});
    QWidget* page = nullptr;
    std::unique_ptr<window::SideNavigation> side;
};

TEST_F(SideNavigationFixture, WideViewPutsTheRailBesideThePage)
{
    show(1200);
    ASSERT_NE(side->sideColumn(), nullptr);
    EXPECT_GT(page->width(), 0);
    // The stored width is what the page leaves over: a column of 80 would go with a page of 1120.
    EXPECT_DOUBLE_EQ(c.read(storage::sideWidthProvider), 1200.0 - page->width());
    EXPECT_DOUBLE_EQ(c.read(storage::sideWidthProvider), side->sideColumn()->width());
    window::NavigationRail* rail = side->rail();
    // With both switches off, the entries that show on the desktop are the dashboard, plans and
    // profile, so index 1 is plans.
    ASSERT_EQ(rail->count(), 3);
    EXPECT_EQ(rail->labelText(0), QStringLiteral("Home"));
    EXPECT_EQ(rail->labelText(2), QStringLiteral("My Profile"));

    QTest::mouseClick(rail, Qt::LeftButton, {}, rail->destinationRect(1).center());
    // The click changes the current label in the container, and the rail's selection follows from
    // there.
    EXPECT_EQ(c.read(storage::currentPageLabelProvider), PageLabel::plans);
    EXPECT_EQ(rail->selectedIndex(), 1);
}

// Longer labels widen the rail while it is shown: every label is drawn
// whole, and the side width the state holds moves with the rail.
TEST_F(SideNavigationFixture, TheRailFitsTheLongestLabelOfTheLanguage)
{
    show(1200);
    // The width to come back to once the languages have been tried.
    const int englishWidth = side->sideColumn()->width();
    for (const char* tag : {"ru", "ja"}) {
        SCOPED_TRACE(tag);
        // Ends with each pass of the loop and takes its language with it, so no pass builds on the
        // one before.
        const test::ScopedLocale locale(QString::fromLatin1(tag));
        clock.advance(0ms);
        window::NavigationRail* rail = side->rail();
        // Compares what was really painted: a label cut short with an ellipsis would not match its
        // full text.
        const std::vector<QString> drawn = test::drawnTexts(rail);
        for (int i = 0; i < rail->count(); ++i)
            EXPECT_NE(std::find(drawn.begin(), drawn.end(), rail->labelText(i)), drawn.end())
                << rail->labelText(i).toStdString();
        EXPECT_DOUBLE_EQ(c.read(storage::sideWidthProvider), side->sideColumn()->width());
        // The page has to give up exactly what the wider rail takes, or the two would overlap or
        // leave a gap.
        EXPECT_DOUBLE_EQ(c.read(storage::sideWidthProvider), 1200.0 - page->width());
    }
    // The last language went with the loop. One more frame lets the rail shrink and the stored
    // width follow.
    clock.advance(0ms);
    EXPECT_EQ(side->sideColumn()->width(), englishWidth);
    EXPECT_DOUBLE_EQ(c.read(storage::sideWidthProvider), englishWidth);
}

TEST_F(SideNavigationFixture, MobileViewAddsNothing)
{
    show(400);
    // There is no column at all, not merely a hidden one, so code that uses it has to expect null.
    EXPECT_EQ(side->sideColumn(), nullptr);
    EXPECT_EQ(page->geometry(), side->rect());
    // Stored as 0, so anything that subtracts the side width gets the full view.
    EXPECT_DOUBLE_EQ(c.read(storage::sideWidthProvider), 0.0);
}

TEST_F(SideNavigationFixture, LabelButtonTogglesAndStoresEachTime)
{
    show(1200);
    // Two clicks must give exactly 2, so listening alone may not count and no click may store
    // twice.
    int stored = 0;
    auto watch = c.listen(storage::appSettingProvider, [&](const core::AppSettingProps&) { ++stored; });
    const int firstHeight = side->rail()->sizeHint().height();
    QTest::mouseClick(side->labelButton(), Qt::LeftButton);
    EXPECT_FALSE(c.read(storage::appSettingProvider).showLabel);
    EXPECT_FALSE(side->rail()->showsLabels());
    // Without labels the destinations get lower, and the rail has to report that in its size hint
    // for the layout to follow.
    EXPECT_LT(side->rail()->sizeHint().height(), firstHeight);
    QTest::mouseClick(side->labelButton(), Qt::LeftButton);
    EXPECT_TRUE(c.read(storage::appSettingProvider).showLabel);
    EXPECT_EQ(side->rail()->sizeHint().height(), firstHeight);
    EXPECT_EQ(stored, 2);
}

TEST_F(RootFixture, HomeShowsThePageOfTheCurrentLabel)
{
    window::registerNavigationPage(PageLabel::plans, [](QWidget* parent) {
        auto* page = new QLabel(QStringLiteral("plans"), parent);
        page->setObjectName(QStringLiteral("plansPage"));
        return page;
    });
    make();
    base::detach(app->navigator()->pushNamed(QStringLiteral("/home")));
    auto* area = top()->page()->findChild<window::PageArea*>();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(titleOf(area->currentPage()), QStringLiteral("Home"));
    // Only the label in the container changes. The page area listens to it and swaps the page
    // without a step of the clock.
    window::switchToPage(*container, PageLabel::plans);
    EXPECT_EQ(area->currentPage()->objectName(), QStringLiteral("plansPage"));
    // The plans entry is one of those kept, so going to the dashboard and back must bring up this
    // very widget with its state.
    QWidget* plans = area->currentPage();
    window::switchToPage(*container, PageLabel::dashboard);
    window::switchToPage(*container, PageLabel::plans);
    EXPECT_EQ(area->currentPage(), plans) << "kept, not built again";
}

// ---- teardown ----

class RootTeardown : public test::CoreFixture {};

TEST_F(RootTeardown, EndsTheCoreAtOnceUnlessTheExitStoppedIt)
{
    startCore();
    const QString socket = service->socketPath();
    // The socket file stands for a running core; without it the checks below would prove nothing.
    ASSERT_TRUE(QFile::exists(socket));
    auto container = std::make_shared<base::rx::Container>();
    test::FakeWindowManager wm;
    // The order matters: with true the teardown leaves the core alone, so it is still running for
    // the pass with false. The other way round, the first pass would already have removed the
    // socket.
    for (const bool exitStopped : {true, false}) {
        window::ApplicationServices s;
        s.attachController = [](QWidget*, std::shared_ptr<base::rx::Container>) -> QCoro::Task<> { co_return; };
        s.core = [this] { return service.get(); };
        s.exitStoppedCore = [exitStopped] { return exitStopped; };
        s.endProcess = [](int) {};
        auto app = std::make_unique<window::Application>(container, wm, std::move(s));
        // Started by hand, since the application is never shown and so has no first frame to arm
        // the timer.
        app->startProfileAutoUpdateTimer();
        // Copied out before the application goes, so that the timer can still be asked afterwards.
        const base::TimerHandle timer = *app->profileAutoUpdateTimer();
        app.reset();
        EXPECT_FALSE(timer.isActive());
        // After true the socket is still there, after false it is gone by the time the destructor
        // returns.
        EXPECT_EQ(QFile::exists(socket), exitStopped);
        // The teardown does not wait for the process to end, so it is still counted even after it
        // was told to stop.
        EXPECT_EQ(service->liveProcessCount(), 1u);
    }
    // The end of the process is only noticed once real events are handled, so this waits on the
    // event loop and not on a virtual clock.
    EXPECT_TRUE(test::processEventsUntil([&] { return service->liveProcessCount() == 0; }))
        << "the core ends on its own once told";
}
