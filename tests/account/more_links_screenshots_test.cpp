// The links page (content, empty, error) and the start-up error page in both
// themes and three widths: artefacts to look at, not assertions.

#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

#include "account/more_links_page.h"
#include "account/panel_host_resolver.h"
#include "account/startup_error_page.h"
#include "demo_panel.h"
#include "widgets/navigator.h"
#include "widgets/page_route.h"
#include "widgets/remote_image.h"
#include "widgets/theme_scope.h"
#include "support/run_task.h"

namespace corvanta::account {
namespace {

// Saves a picture for each of two themes and three widths, six files in all, named for example
// "more-links-empty-dark-400.png". The builder runs once per picture and must return a new page
// each time. The ready callback is polled with that page until it returns true.
void shoot(const QString& name, const std::function<QWidget*()>& make, const std::function<bool(QWidget*)>& ready)
{
    const QString dir = QStringLiteral(CORVANTA_SCREENSHOT_DIR);
    // mkpath also succeeds when the directory already exists, so repeated runs write over the
    // earlier pictures.
    ASSERT_TRUE(QDir().mkpath(dir));
    for (core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
        for (QSize size : {QSize(400, 700), QSize(680, 580), QSize(1200, 800)}) {
            // A new window for every picture lets the theme be set before the page is built, and
            // no scroll position or finished animation is carried over.
            QWidget window;
            auto* scope = new widgets::ThemeScope(&window);
            scope->setMode(mode);
            auto* nav = new widgets::Navigator(&window);
            window.resize(size);
            nav->resize(size);
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            QWidget* page = nullptr;
            nav->pushRoute(new widgets::PageRoute(
                [&]() -> QWidget* {
                    page = make();
                    return page;
                },
                widgets::PageTransition::fade, QStringLiteral("/shot")));
            // A page that is not ready in time is reported but still saved, so the picture shows
            // the state in which it got stuck.
            EXPECT_TRUE(test::processEventsUntil([&] { return page && ready(page); }));
            // Gives the route's fade time to end, since a grab taken earlier would catch the page
            // half transparent.
            QTest::qWait(400);
            const QString file = QStringLiteral("%1/%2-%3-%4.png")
                                     .arg(dir, name, mode == core::ThemeMode::light ? QStringLiteral("light")
                                                                                    : QStringLiteral("dark"))
                                     .arg(size.width());
            EXPECT_TRUE(window.grab().save(file));
        }
    }
}

// True once no tile in view is still loading. A failed picture counts as settled, so the corrupt
// one does not hold up the wait. The cast is unchecked: pass only a MoreLinksPage.
bool imagesSettled(QWidget* page)
{
    // Tiles out of view have not asked for their pictures.
    for (MoreLinkGroupView* group : static_cast<MoreLinksPage*>(page)->groupViews())
        for (int i = 0; i < int(group->items().size()); ++i)
            if (group->visibleRegion().intersects(group->tileRect(i))
                && group->imageStateAt(i) == MoreLinkGroupView::ImageState::loading)
                return false;
    return true;
}

TEST(Screenshots, MoreLinksPage)
{
    standins::DemoPanel panel;
    const QString base = panel.base();
    QString items;
    // The six entries cover what a tile has to cope with: a name that wraps, a picture that cannot
    // be decoded and an entry with no picture.
    const char* names[] = {"Knowledge base", "Service status", "A rather long link name that wraps", "Downloads",
                           "Broken", "No picture"};
    const char* icons[] = {"icon.png", "icon.png", "icon.png", "banner-1.png", "corrupt.png", ""};
    // Builds the list as text, with a comma before every entry but the first. Index 0 gives no
    // comma and a link ending in 0; index 5 has an empty icon name, so its icon stays empty
    // instead of becoming a bare folder address.
    for (int i = 0; i < 6; ++i)
        items += QStringLiteral(R"(%1{"text":"%2","icon":"%3","link":"https://a.example/%4","needConnected":true})")
                     .arg(i ? QStringLiteral(",") : QString(), QString::fromUtf8(names[i]),
                          *icons[i] ? base + "/images/" + icons[i] : QString())
                     .arg(i);
    // The placeholder occurs twice and one arg() call fills both, so the two groups show the same
    // six items.
    panel.server().serve("/shot-links.json",
                         {200,
                          QStringLiteral(R"({"groups":[{"name":"Guides","list":[%1]},{"name":"Community","list":[%1]}]})")
                              .arg(items)
                              .toUtf8(),
                          {{"Content-Type", "application/json"}}});
    // A page of markup where JSON is expected makes the load fail and brings up the error view.
    panel.server().serve("/bad-links.json", {200, "<html>"});
    auto config = std::make_shared<ClientConfig>();
    config->carousel = {{base + "/images/banner-1.png", QStringLiteral("https://a.example/")},
                        {base + "/images/banner-2.png", QStringLiteral("https://a.example/")}};
    // Each call copies the configuration before changing it. Dropping the banners for the empty
    // picture therefore leaves the shared original complete for the others.
    const auto environment = [&](QString more, bool banners) {
        auto c = std::make_shared<ClientConfig>(*config);
        c->more = std::move(more);
        if (!banners)
            c->carousel.clear();
        return MoreLinksEnvironment{
            .currentClientConfig = [c] { return std::shared_ptr<const ClientConfig>(c); },
            .getClientConfig = [c]() -> QCoro::Task<ClientConfig> {
                ClientConfig copy = *c;
                co_return copy;
            },
            .fetchMoreLinks = [&panel](QString source) {
                return fetchMoreLinks(std::move(source), DohResolvers{panel.base(), panel.base()});
            },
        };
    };
    // Returns a test that can be passed as the ready callback. The wanted view is captured by
    // value because the parameter is gone by the time the callback runs.
    const auto viewIs = [](MoreLinksView v) {
        return [v](QWidget* page) { return static_cast<MoreLinksPage*>(page)->state().view() == v; };
    };
    // The view turns to content as soon as the document is read, before the pictures have arrived,
    // so this picture also waits for the tiles.
    shoot(QStringLiteral("more-links-content"),
          [&] { return new MoreLinksPage(environment(panel.url(QStringLiteral("/shot-links.json")), true), true); },
          [&](QWidget* p) { return viewIs(MoreLinksView::content)(p) && imagesSettled(p); });
    shoot(QStringLiteral("more-links-banner-only"),
          [&] { return new MoreLinksPage(environment(QString(), true), true); }, viewIs(MoreLinksView::content));
    shoot(QStringLiteral("more-links-empty"), [&] { return new MoreLinksPage(environment(QString(), false), true); },
          viewIs(MoreLinksView::empty));
    shoot(QStringLiteral("more-links-error"),
          [&] { return new MoreLinksPage(environment(panel.url(QStringLiteral("/bad-links.json")), false), true); },
          viewIs(MoreLinksView::error));
}

TEST(Screenshots, StartupErrorPage)
{
    // A fixed text in place of a real trace keeps the pictures alike from one build to the next.
    const QString trace = QStringLiteral(
        "corvanta::base::TracedError\n#0 corvanta::storage::Migration::migrateConfig() at migration.cpp:88\n"
        "#1 corvanta::storage::GlobalState::initApp(int) at global_state.cpp:141\n"
        "#2 corvanta::shell::runStartup(QMainWindow*, WindowManager&, StartupHooks) at start_app.cpp:133");
    // The page gets all its text in the constructor and loads nothing, so it counts as ready
    // straight away.
    shoot(QStringLiteral("startup-error"),
          [&] {
              return new StartupErrorPage(
                  QStringLiteral("Local data is damaged. A reset is required to fix this issue."), trace);
          },
          [](QWidget*) { return true; });
}

}  // namespace
}  // namespace corvanta::account
