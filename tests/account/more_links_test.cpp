// The links page against the demo panel (configuration, links document,
// images) on the virtual clock, and the start-up error page.

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "account/more_links_page.h"
#include "account/panel_host_resolver.h"
#include "account/startup_error_page.h"
#include "base/stack_trace.h"
#include "demo_panel.h"
#include "l10n/localized_messages.h"
#include "shell/http_client.h"
#include "support/fake_clipboard.h"
#include "support/fake_url_opener.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/virtual_clock.h"
#include "widgets/remote_image.h"

using namespace std::chrono_literals;

namespace corvanta::account {
namespace {

using standins::DemoPanel;

// One recorded message with everything the page passed along, so that a test can check how long
// and in which style it shows as well as what it says.
struct Notice {
    QString text;
    std::chrono::milliseconds duration;
    bool floating;
};

// A page state whose configuration is set by the test and whose links come
// from the demo panel.
struct LinksFixture : ::testing::Test {
    DemoPanel panel;
    // The environment reads this pointer anew on each call. A test can change the configuration,
    // or swap in null, after the page has been made and the next load will see it.
    std::shared_ptr<ClientConfig> config = std::make_shared<ClientConfig>();
    bool configFails = false;
    // Raised when a fetch starts, whether or not it succeeds, so it counts attempts.
    int fetches = 0;
    std::vector<Notice> notices;

    // The callbacks capture the fixture itself, so a page or state made from this must not outlive
    // it. The tests keep theirs as locals, which are gone before the fixture is destroyed.
    MoreLinksEnvironment environment()
    {
        return {
            .currentClientConfig = [this] { return std::shared_ptr<const ClientConfig>(config); },
            .getClientConfig = [this]() -> QCoro::Task<ClientConfig> {
                // Thrown inside a coroutine, so the caller meets it when it awaits the task and
                // not at the call. A test that sets the configuration to null must also set
                // configFails, because the copy below would otherwise read through a null pointer.
                if (configFails)
                    throw std::runtime_error("no configuration");
                ClientConfig copy = *config;  // a copy: co_return moves from what it is given
                co_return copy;
            },
            .fetchMoreLinks = [this](QString source) {
                ++fetches;
                return fetchMoreLinks(std::move(source), DohResolvers{panel.base(), panel.base()});
            },
        };
    }
    // Gives the page's logic without any widget. Its messages land in the notices list, where the
    // tests count them.
    std::unique_ptr<MoreLinksPageState> makeState()
    {
        MoreLinksPageHooks hooks;
        hooks.showMessage = [this](const QString& t, std::chrono::milliseconds d, bool f) {
            notices.push_back({t, d, f});
        };
        return std::make_unique<MoreLinksPageState>(environment(), hooks);
    }
    // Serves the document under one fixed address and points the configuration at it. A later call
    // replaces the content at that same address, so a page already made gets the new document on
    // its next load.
    void serveLinks(const QByteArray& json)
    {
        panel.server().serve("/test-links.json", {200, json, {{"Content-Type", "application/json"}}});
        config->more = panel.url(QStringLiteral("/test-links.json"));
    }
    CarouselItem banner(const QString& image) { return {image, QStringLiteral("https://a.example/")}; }
};

// The steps share the configuration and the fetch count, so their order matters. The first three
// need an empty More value and must come before the first serveLinks(), which sets it for all the
// rest.
TEST_F(LinksFixture, ContentFollowsTheConfigurationAndTheDocument)
{
    const l10n::LocalizedMessages m;
    {
        SCOPED_TRACE("no More value, no banner images: empty, nothing fetched");
        config->carousel = {banner(QString())};
        auto state = makeState();
        test::runTask(state->loadMoreLinks());
        EXPECT_EQ(state->view(), MoreLinksView::empty);
        EXPECT_EQ(fetches, 0);
        EXPECT_TRUE(state->fields().carouselItems.empty()) << "an entry without an image is left out";
    }
    {
        SCOPED_TRACE("no configuration at all");
        std::shared_ptr<ClientConfig> none;
        // Takes the configuration out and leaves null in its place. The second swap puts the same
        // object back for the steps that follow.
        std::swap(none, config);
        auto state = makeState();
        configFails = true;
        test::runTask(state->loadMoreLinks());
        EXPECT_EQ(state->view(), MoreLinksView::empty);
        EXPECT_EQ(fetches, 0);
        std::swap(none, config);
        configFails = false;
    }
    {
        SCOPED_TRACE("no More value but images: the carousel and the card");
        // Two entries, one of them without an image: one is kept, and that is enough for the
        // content view even though there are no links.
        config->carousel = {banner(panel.url(QStringLiteral("/images/banner-1.png"))), banner(QString())};
        auto state = makeState();
        test::runTask(state->loadMoreLinks());
        EXPECT_EQ(state->view(), MoreLinksView::content);
        EXPECT_EQ(state->fields().carouselItems.size(), 1u);
        EXPECT_FALSE(state->fields().links);
    }
    {
        SCOPED_TRACE("only hidden items, no images: content (an empty column), not the empty view");
        config->carousel.clear();
        // The only item has needConnected set to false, which leaves it out of the visible items.
        // The document itself was read, so the links are set and the view is content.
        serveLinks(R"({"groups":[{"name":"G","list":[{"text":"a","icon":"","link":"https://a.example","needConnected":false}]}]})");
        auto state = makeState();
        test::runTask(state->loadMoreLinks());
        EXPECT_EQ(state->view(), MoreLinksView::content);
        ASSERT_TRUE(state->fields().links);
        EXPECT_TRUE(visibleMoreLinkItems(state->fields().links->groups[0]).empty());
    }
    {
        SCOPED_TRACE("an unreadable document: the error view and the log line");
        serveLinks("<html>");
        // The capture starts just before the load, so the single line expected below can only come
        // from this step.
        test::LogCapture log(base::LogLevel::error);
        auto state = makeState();
        test::runTask(state->loadMoreLinks());
        EXPECT_EQ(state->view(), MoreLinksView::error);
        EXPECT_EQ(state->fields().errorText, m.cannotGetConfigError());
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_TRUE(log.lines[0].contains(QStringLiteral("加载更多链接配置异常: ") + m.cannotGetConfigError()))
            << log.lines[0].toStdString();
    }
    {
        SCOPED_TRACE("a failing configuration read leaves the links alone");
        serveLinks(R"({"groups":[{"name":"G","list":[]}]})");
        // getClientConfig now throws, while currentClientConfig still answers. The address of the
        // links can only come from the second, so they load all the same and just the carousel
        // stays empty.
        configFails = true;
        auto state = makeState();
        test::runTask(state->loadMoreLinks());
        EXPECT_EQ(state->view(), MoreLinksView::content);
        EXPECT_TRUE(state->fields().carouselItems.empty());
        configFails = false;
    }
}

// Five kinds of HTTP error lead to four texts, as a bad response and an unknown error share one.
// Each error is wrapped in an exception pointer, the form in which the function takes it.
TEST(MoreLinksErrors, HttpErrorsThatEscapeAreNamedByKind)
{
    const l10n::LocalizedMessages m;
    using K = shell::HttpErrorKind;
    const struct {
        K kind;
        QString text;
    } cases[] = {
        {K::connectionTimeout, m.networkConnectionTimeout()}, {K::receiveTimeout, m.serverResponseTimeout()},
        {K::connectionError, m.networkConnectionFailed()},    {K::badResponse, m.networkRequestFailed()},
        {K::unknown, m.networkRequestFailed()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(moreLinksErrorText(std::make_exception_ptr(shell::HttpError(c.kind, QStringLiteral("x")))), c.text);
    // An exception that is not an HTTP error gets the same text as an unreadable document.
    EXPECT_EQ(moreLinksErrorText(std::make_exception_ptr(std::runtime_error("x"))), m.cannotGetConfigError());
}

TEST_F(LinksFixture, TheRefreshButtonIsLimitedToOncePerSecondPullIsNot)
{
    // Time moves only when the test advances it, so the limit can be tested to the millisecond
    // without waiting. The clock is in place before the state is made.
    test::VirtualClock clock;
    serveLinks(R"({"groups":[]})");
    auto state = makeState();
    test::LogCapture log(base::LogLevel::info);
    // The first press has no earlier one to be measured against and goes through.
    test::runTask(state->refreshMoreLinks());
    EXPECT_EQ(fetches, 1);
    clock.advance(999ms);
    // A limited press completes normally without fetching; all it leaves is a notice and a log
    // line.
    test::runTask(state->refreshMoreLinks());
    EXPECT_EQ(fetches, 1) << "999 ms later: limited";
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text, l10n::LocalizedMessages().refreshTooFrequent());
    EXPECT_EQ(notices[0].duration, 1500ms);
    EXPECT_TRUE(notices[0].floating);
    EXPECT_TRUE(std::any_of(log.lines.begin(), log.lines.end(), [](const QString& l) {
        return l.contains(QStringLiteral("刷新操作被防抖限制，距离上次刷新仅 999ms"));
    }));
    test::runTask(state->loadMoreLinks());
    EXPECT_EQ(fetches, 2) << "pull-to-refresh right after is not limited";
    // Now 1000 ms after the first press, but only 1 ms after the refused press and the pull. That
    // this press works shows that neither of those started the second anew.
    clock.advance(1ms);
    test::runTask(state->refreshMoreLinks());
    EXPECT_EQ(fetches, 3) << "1000 ms after the first press: reloads";
    // Exactly 1000 ms after the last accepted press, so the limit is "less than a second" and a
    // full second passes.
    clock.advance(1000ms);
    test::runTask(state->refreshMoreLinks());
    EXPECT_EQ(fetches, 4);
    // Four presses and one pull have given one notice, the one for the press at 999 ms.
    EXPECT_EQ(notices.size(), 1u);
}

TEST_F(LinksFixture, OnlyWebLinksLeaveTheApp)
{
    test::FakeUrlOpener opener;
    auto state = makeState();
    const QString unable = l10n::LocalizedMessages().unableToOpenLink();
    // Each link has one of three outcomes: it is opened, it is refused with a notice, or, with
    // both flags false, it is only logged.
    const struct {
        const char* link;
        bool opened;
        bool notice;
    } cases[] = {
        {"https://a.example/guide", true, false},
        {"file:///etc/passwd", false, true},
        {"javascript:alert(1)", false, true},
        {"http://exa mple/", false, false},  // malformed: only logged
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        opener.opened.clear();
        notices.clear();
        test::LogCapture log(base::LogLevel::error);
        state->openMoreLink({QStringLiteral("t"), QString(), QString::fromUtf8(c.link), false});
        EXPECT_EQ(opener.opened.size(), c.opened ? 1u : 0u);
        ASSERT_EQ(notices.size(), c.notice ? 1u : 0u);
        if (c.notice) {
            EXPECT_EQ(notices[0].text, unable);
            EXPECT_EQ(notices[0].duration, 4000ms);
        }
        // The log line is expected only when the link was neither opened nor refused with a
        // notice. The whole condition is evaluated before the choice between one and zero.
        EXPECT_EQ(log.lines.size(), !c.opened && !c.notice ? 1u : 0u);
        if (!log.lines.empty()) {
            EXPECT_TRUE(log.lines[0].contains(unable + QStringLiteral(": "))) << log.lines[0].toStdString();
        }
    }
    // The scheme is accepted here but the opener reports failure, and the user gets the same
    // notice as for a refused scheme.
    opener.succeeds = false;
    notices.clear();
    state->openMoreLink({QStringLiteral("t"), QString(), QStringLiteral("https://a.example/"), false});
    ASSERT_EQ(notices.size(), 1u) << "a link the system refuses";
    EXPECT_EQ(notices[0].text, unable);
}

TEST(MoreLinksGrid, ColumnsByWidth)
{
    // Each limit is paired with the next pixel, since the limits belong to the smaller count: 400
    // gives 2 columns and 401 gives 3. A width of zero still gives 2, so a grid that has no size
    // yet never ends up with zero columns.
    const std::pair<int, int> cases[] = {{400, 2}, {401, 3}, {600, 3}, {601, 4}, {900, 4},
                                         {901, 6}, {1200, 6}, {1201, 8}, {0, 2}};
    for (auto [width, columns] : cases)
        EXPECT_EQ(moreLinksColumnCount(width), columns) << width;
}

TEST_F(LinksFixture, TilesShowTheirImageStates)
{
    // A loader of its own starts with no pictures from other tests, which the check of the first
    // fade depends on. It is declared before the pages and so outlives them.
    widgets::RemoteImageLoader loader;
    widgets::RemoteImageLoader* previous = widgets::setRemoteImageLoader(&loader);
    const QString base = panel.base();
    // The tiles of the second group have the indexes 0 to 4 used below: no picture, a good one, a
    // corrupt one, a huge one and a name that is not an address. The first group has only a hidden
    // item.
    serveLinks(QStringLiteral(R"({"groups":[
        {"name":"Hidden","list":[{"text":"h","icon":"","link":"https://a.example","needConnected":false}]},
        {"name":"<b>Tools</b>","list":[
          {"text":"none","icon":"","link":"https://a.example/1","needConnected":true},
          {"text":"good","icon":"%1/images/icon.png","link":"https://a.example/2","needConnected":true},
          {"text":"corrupt","icon":"%1/images/corrupt.png","link":"https://a.example/3","needConnected":true},
          {"text":"huge","icon":"%1/images/huge.png","link":"https://a.example/4","needConnected":true},
          {"text":"named","icon":"menu_book","link":"https://a.example/5","needConnected":true}]}]})")
                   .arg(base)
                   .toUtf8());
    test::FakeUrlOpener opener;
    MoreLinksPage page(environment(), true);
    page.resize(680, 580);
    page.show();
    ASSERT_TRUE(test::processEventsUntil([&] { return page.state().view() == MoreLinksView::content; }));
    auto views = page.groupViews();
    ASSERT_EQ(views.size(), 1u) << "a group without visible items is left out";
    MoreLinkGroupView* group = views[0];
    EXPECT_EQ(group->name(), QStringLiteral("<b>Tools</b>"));
    ASSERT_EQ(group->items().size(), 5u);
    // A picture that arrives while shown fades in from nothing. The tile asks
    // for it as it paints, so it hears of the arrival before this test does.
    ASSERT_TRUE(test::processEventsUntil([&] { return group->isVisible(); }));
    // repaint() paints at once, unlike update(). The tile has therefore asked for its picture and
    // connected to it before the test connects below, and Qt calls slots in the order they were
    // connected.
    group->repaint();
    std::optional<double> opacityOnArrival;
    // Asks the same loader for the same address as the tile, so that both follow the arrival of
    // one picture.
    auto arriving = loader.load(base + "/images/icon.png");
    // Only the first reading after loading is kept. Zero means that the tile had begun its fade by
    // then; a missing value would mean that the arrival was never seen.
    QObject::connect(arriving.get(), &widgets::RemoteImage::changed, group, [&] {
        if (arriving->isLoaded() && !opacityOnArrival)
            opacityOnArrival = group->pictureOpacityAt(1);
    });
    using S = MoreLinkGroupView::ImageState;
    // Only tiles 1 to 3 have an address to load from. The wait is for an end to loading, good or
    // bad, as two of the three are meant to fail.
    ASSERT_TRUE(test::processEventsUntil([&] {
        for (int i = 1; i < 4; ++i)
            if (group->imageStateAt(i) == S::loading)
                return false;
        return true;
    }));
    EXPECT_EQ(group->imageStateAt(0), S::none);
    EXPECT_EQ(group->imageStateAt(1), S::loaded);
    EXPECT_EQ(group->imageStateAt(2), S::failed);
    EXPECT_EQ(group->imageStateAt(3), S::failed) << "a 40,000 x 40,000 header is refused";
    EXPECT_EQ(group->imageStateAt(4), S::failed) << "not a web address";
    EXPECT_LE(loader.load(base + "/images/icon.png")->image().width(), 104);
    EXPECT_EQ(opacityOnArrival, std::optional<double>(0.0));
    ASSERT_TRUE(test::processEventsUntil([&] { return group->pictureOpacityAt(1) == 1.0; }));
    {
        // The second page uses the same loader, which now holds the picture. The opacity is read
        // as soon as the tile counts as loaded, without waiting, so a fade would show as a value
        // below one.
        MoreLinksPage again(environment(), true);
        again.resize(680, 580);
        again.show();
        ASSERT_TRUE(test::processEventsUntil([&] { return again.state().view() == MoreLinksView::content; }));
        ASSERT_TRUE(test::processEventsUntil([&] {
            return again.groupViews()[0]->imageStateAt(1) == S::loaded;
        }));
        EXPECT_EQ(again.groupViews()[0]->pictureOpacityAt(1), 1.0) << "from the cache: no fade";
    }

    QTest::mouseClick(group, Qt::LeftButton, {}, group->tileRect(1).center());
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0], QUrl(QStringLiteral("https://a.example/2")));
    // Puts the former loader back before the local one is destroyed, so the global setting is not
    // left pointing at a dead object.
    widgets::setRemoteImageLoader(previous);
}

TEST_F(LinksFixture, TheRetryButtonReloads)
{
    serveLinks("<html>");
    MoreLinksPage page(environment(), true);
    page.resize(400, 700);
    page.show();
    ASSERT_TRUE(test::processEventsUntil([&] { return page.state().view() == MoreLinksView::error; }));
    // The content is replaced under the same address before the click, so the page needs no new
    // configuration for the retry to succeed.
    serveLinks(R"({"groups":[{"name":"G","list":[]}]})");
    auto* retry = page.body()->findChild<QWidget*>(QStringLiteral("moreLinksRetry"));
    ASSERT_NE(retry, nullptr);
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(test::processEventsUntil([&] { return page.state().view() == MoreLinksView::content; }));
    // One fetch when the page opened and one for the click: the page does not retry by itself in
    // between.
    EXPECT_EQ(fetches, 2);
}

// Named and not inlined, so the trace can name them.
__attribute__((noinline)) void corvantaLinksTestLoadPreferences()
{
    throw base::TracedError("version is not an integer");
}

// Throws one level down and catches here, so that the trace has a nested function to name. The
// last return is only there to give every path a value, since the call above it always throws.
__attribute__((noinline)) base::CaughtError corvantaLinksTestStart()
{
    try {
        corvantaLinksTestLoadPreferences();
        // An empty statement that the compiler may not remove. It leaves something to do after the
        // call, so this function's frame stays on the stack while the inner one throws.
        asm volatile("");
    } catch (...) {
        // Described inside the handler, because std::current_exception() returns null once the
        // handler has been left.
        return base::describeCaught(std::current_exception());
    }
    return {};
}

TEST(StartupErrorPage, ShowsAndCopiesTheMaskedReport)
{
    test::FakeClipboard clipboard;
    {
        SCOPED_TRACE("an empty trace");
        // The caller owns the returned widget, hence the delete at the end of this step.
        QWidget* app = createStartupErrorApplication(QStringLiteral("boom"), QString());
        app->resize(680, 580);
        app->show();
        auto* page = app->findChild<StartupErrorPage*>();
        ASSERT_NE(page, nullptr);
        const auto labels = page->findChildren<QLabel*>();
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                                [](QLabel* l) { return l->text() == QStringLiteral("Stack Trace:"); }));
        auto* copy = page->copyButton();
        QTest::mouseClick(copy, Qt::LeftButton);
        QTest::mouseClick(copy, Qt::LeftButton);
        ASSERT_EQ(clipboard.texts.size(), 2) << "twice pressed, twice copied";
        // With an empty trace the heading is still written and nothing follows it, so the report
        // keeps the same shape.
        EXPECT_EQ(clipboard.texts[0], QStringLiteral("=== ERROR ===\nboom\n\n=== STACK TRACE ===\n"));
        EXPECT_EQ(clipboard.texts[1], clipboard.texts[0]);
        delete app;
    }
    {
        SCOPED_TRACE("a token in the error text");
        // Drops the two copies from the step before, so that the count below is about this page
        // alone.
        clipboard.texts.clear();
        // Both the message and the trace carry a token, since each of them is shown and copied.
        StartupErrorPage page(QStringLiteral("fetch https://panel.example/sub?token=abc failed"),
                              QStringLiteral("#0 f() at http://x.example/t?token=def"));
        page.copyErrorReport();
        EXPECT_FALSE(page.errorText().contains(QStringLiteral("token=abc")));
        EXPECT_FALSE(page.stackTraceText().contains(QStringLiteral("token=def")));
        ASSERT_EQ(clipboard.texts.size(), 1);
        // Stricter than the two checks above: not even the name of the parameter may be left in
        // the copied report.
        EXPECT_FALSE(clipboard.texts[0].contains(QStringLiteral("token")));
        const auto labels = page.findChildren<QLabel*>();
        // Every label is checked, so a text that reaches the screen by some other way than the two
        // accessors would be noticed too.
        for (QLabel* label : labels)
            EXPECT_FALSE(label->text().contains(QStringLiteral("token="))) << label->text().toStdString();
    }
    {
        SCOPED_TRACE("a throw from a nested function");
        const base::CaughtError caught = corvantaLinksTestStart();
        StartupErrorPage page(caught.message, caught.type + QLatin1Char('\n') + caught.stackTrace);
        // Only the function's name is looked for, as addresses and offsets in a trace differ
        // between builds.
        EXPECT_TRUE(page.stackTraceText().contains(QStringLiteral("corvantaLinksTestLoadPreferences")))
            << page.stackTraceText().toStdString();
        // The type went into the trace text, so the message stands alone here.
        EXPECT_EQ(page.errorText(), QStringLiteral("version is not an integer"));
    }
}

}  // namespace
}  // namespace corvanta::account
