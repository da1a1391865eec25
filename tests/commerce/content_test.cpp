// The knowledge centre and the notice centre: the language of the requests
// as the panel stand-in records them, relative times, the load rules (the
// newest answer wins, the notice throttle), and what the cards read.

#include <gtest/gtest.h>

#include <QListView>
#include <QTest>
#include <QUrlQuery>

#include "account/commerce_endpoints.h"
#include "account/panel_api_service.h"
#include "base/coro.h"
#include "commerce/knowledge/knowledge_pages.h"
#include "commerce/notices/notice_center_page.h"
#include "demo_panel.h"
#include "l10n/localized_messages.h"
#include "shell/profile_download.h"
#include "storage/config_providers.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/virtual_clock.h"
#include "views/views_fixture.h"
#include "widgets/icon_button.h"

namespace corvanta::commerce {
namespace {

using namespace std::chrono_literals;
using base::Json;

// Runs the demo panel with one signed-in account and restores the shared API address afterwards.
// Tests take real fetchers from knowledge(), script replies with answer(), and read back what was
// sent with lastLanguage(). Since `saved` is initialised before the constructor's body, it holds
// the address from before the panel took over.
struct Panel {
    standins::DemoPanel panel;
    std::optional<QString> saved = shell::currentApiBaseUrl();
    account::PanelApiService service;
    Panel()
    {
        shell::setCurrentApiBaseUrl(panel.apiBase());
        const QByteArray token = panel.signUp(QStringLiteral("kb@demo.test"), QStringLiteral("kb-pass")).token;
        test::runTask(service.saveAuthToken(QString::fromUtf8(token)));
    }
    ~Panel() { shell::setCurrentApiBaseUrl(saved); }
    // The locale comes from the settings in the given container, while the fetchers go through
    // this object's service. The result captures `this`, so states and pages that use it have to
    // end before the panel does.
    KnowledgeServices knowledge(base::rx::Container& c)
    {
        KnowledgeServices s;
        s.storedLocale = KnowledgeServices::localeOf(c);
        s.fetchList = [this](QString language) { return account::fetchKnowledgeList(service, language); };
        s.fetchDetail = [this](std::int64_t id, QString language) {
            return account::fetchKnowledgeDetail(service, id, language);
        };
        return s;
    }
    // Searches from the newest request back, so the answer belongs to the latest knowledge request
    // even when others came after it. "none" means that there was no such request; one sent
    // without a language gives an empty string instead.
    QString lastLanguage()
    {
        for (auto it = panel.server().requests().rbegin(); it != panel.server().requests().rend(); ++it) {
            if (it->path.endsWith("/user/knowledge/fetch"))
                return QUrlQuery(QString::fromUtf8(it->query)).queryItemValue(QStringLiteral("language"));
        }
        return QStringLiteral("none");
    }
    void answer(const char* path, int status, const Json& body)
    {
        panel.scriptApi(path, standins::PanelScript::json(status, QByteArray::fromStdString(body.dump())));
    }
};

// Runs events until the state stops loading. It returns at once when no load has begun, so it must
// be called after the page has started one.
template <typename State>
void waitLoaded(const State* s)
{
    test::processEventsUntil([&] { return !s->isLoading(); });
}

TEST(KnowledgeLanguage, TheRequestsCarryTheStoredLocale)
{
    // The process is set to American English so that "zh-CN" in the row without a stored locale
    // can only be the fixed fallback and not the language of the machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Panel p;
    // The underscore becomes a hyphen and a script in the middle is dropped, so "zh_Hant_TW" is
    // sent as "zh-TW". Chinese without a region, or with HK, goes out as "zh-CN", and so does
    // "a_b_c_d", which has too many parts to be read as a locale. "ja" and "en" pass unchanged.
    const struct {
        std::optional<QString> stored;
        const char* sent;
    } cases[] = {{std::nullopt, "zh-CN"}, {"zh_TW", "zh-TW"}, {"zh_Hant_TW", "zh-TW"}, {"zh_HK", "zh-CN"},
                 {"zh", "zh-CN"},     {"ja", "ja"},        {"en", "en"},             {"a_b_c_d", "zh-CN"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.stored.value_or("(none)").toStdString());
        // Each row has its own container, so a locale stored by one row cannot leak into the next;
        // the first row depends on that to test an unset value.
        base::rx::Container c;
        auto keep = c.listen(storage::appSettingProvider, [](const core::AppSettingProps&) {});
        c.notifier(storage::appSettingProvider).updateAppSettingState([&](core::AppSettingProps props) {
            props.locale = k.stored;
            return props;
        });
        KnowledgeCenterState list(p.knowledge(c));
        test::runTask(list.loadKnowledgeList());
        EXPECT_EQ(p.lastLanguage(), QString::fromLatin1(k.sent));
        KnowledgeArticleState article(1, p.knowledge(c));
        test::runTask(article.loadKnowledgeArticle());
        EXPECT_EQ(p.lastLanguage(), QString::fromLatin1(k.sent));
    }
}

TEST(KnowledgeTimes, RelativeAndArticleTimes)
{
    // The clock stands still, so the ages below stay exact however long the test takes.
    test::VirtualClock clock;
    const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(clock.now().time_since_epoch()).count();
    const l10n::LocalizedMessages m;
    const QString eightDays = QDateTime::fromSecsSinceEpoch(now - 8 * 86400).toString(QStringLiteral("yyyy-MM-dd"));
    // Whole units are counted and the rest is cut off: 90 seconds are 1 minute and 30 seconds are
    // 0. Six days are still counted in days, while eight are shown as a date. A time two days
    // ahead has an age of -2 * 86400 and is shown as -2 days, neither clamped to zero nor turned
    // into a date.
    const struct {
        std::int64_t ago;
        QString shown;
    } cases[] = {{30, m.minutesAgo(0)},         {90, m.minutesAgo(1)},        {3 * 3600, m.hoursAgo(3)},
                 {6 * 86400, m.daysAgo(6)},     {8 * 86400, eightDays},       {-2 * 86400, m.daysAgo(-2)}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.ago);
        EXPECT_EQ(formatRelativeTime(now - k.ago), k.shown);
    }
    EXPECT_EQ(formatArticleTime(now), QDateTime::fromSecsSinceEpoch(now).toString(QStringLiteral("yyyy-MM-dd HH:mm")));
}

TEST(KnowledgeCenter, EmptyMissingAndFailedAnswers)
{
    Panel p;
    views::test::ViewsWindow w;
    // An empty object and an empty array both mean that there are no articles, as the panel may
    // send either shape. The last two rows fail for different reasons: an answer without the
    // field, and an error status.
    const struct {
        int status;
        Json body;
        const char* view;
    } cases[] = {{200, {{"data", Json::object()}}, "noKnowledge"},
                 {200, {{"data", Json::array()}}, "noKnowledge"},
                 // The endpoint's own rule: no "data" at all is a failure.
                 {200, Json::object(), "knowledgeError"},
                 {500, {{"message", "Exception: knowledge is down"}}, "knowledgeError"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.view);
        p.answer("/user/knowledge/fetch", k.status, k.body);
        auto* page = w.open<KnowledgeCenterPage>([&] { return new KnowledgeCenterPage(p.knowledge(w.container)); });
        waitLoaded(page->state());
        w.settle();
        auto* shown = page->body()->findChild<QLabel*>(QStringLiteral("errorText"));
        EXPECT_EQ(page->body()->objectName(), QString::fromLatin1(k.view)) << (shown ? shown->text().toStdString() : "");
        // The row with status 200 but no "data" also shows the error view, so these checks are for
        // the 500 answer alone. Its message must lose the leading "Exception: " and follow the
        // translated introduction.
        if (k.status != 200) {
            auto* text = page->body()->findChild<QLabel*>(QStringLiteral("errorText"));
            ASSERT_NE(text, nullptr);
            EXPECT_FALSE(text->text().contains(QLatin1String("Exception: ")));
            EXPECT_TRUE(text->text().startsWith(l10n::LocalizedMessages().getKnowledgeListFailed()))
                << text->text().toStdString();
            EXPECT_NE(page->body()->findChild<QWidget*>(QStringLiteral("retry")), nullptr);
            EXPECT_EQ(page->list(), nullptr) << "nothing old beside the error";
        }
    }
}

TEST(KnowledgeCenter, ASlowAnswerOvertakenByARefreshIsDropped)
{
    test::VirtualClock clock;
    int calls = 0;
    KnowledgeServices s;
    s.storedLocale = [] { return std::optional<QString>(QStringLiteral("en")); };
    s.fetchList = [&calls](QString) -> QCoro::Task<account::KnowledgeListResponse> {
        const int n = ++calls;
        // The first call takes 5000 ms and the second 1000 ms, so the request sent first is
        // answered last.
        co_await base::sleepFor(n == 1 ? 5000ms : 1000ms);
        account::KnowledgeListResponse r;
        r.data[n == 1 ? QStringLiteral("stale") : QStringLiteral("fresh")] = {};
        co_return r;
    };
    KnowledgeCenterState state(s);
    base::detach(state.loadKnowledgeList());
    base::detach(state.loadKnowledgeList());
    clock.advance(1000ms);
    QCoreApplication::processEvents();
    // The first request is still asleep at this point, yet the state counts as loaded: the newest
    // request alone decides that.
    ASSERT_FALSE(state.isLoading());
    // Brings the clock to 6000 ms, past the end of the first call. Its "stale" answer does arrive,
    // and the state must ignore it. This also lets both detached loads finish before `state` is
    // destroyed.
    clock.advance(5000ms);
    QCoreApplication::processEvents();
    ASSERT_TRUE(state.categories());
    EXPECT_EQ(state.categories()->begin()->first, QStringLiteral("fresh"));
}

TEST(KnowledgeCenter, TheListOpensAnArticle)
{
    Panel p;
    views::test::ViewsWindow w({1200, 800});
    base::detach(openKnowledgeCenter(w.nav, p.knowledge(w.container)));
    w.settle();
    auto* page = w.nav->findChild<KnowledgeCenterPage*>();
    ASSERT_NE(page, nullptr);
    waitLoaded(page->state());
    w.settle();
    ASSERT_NE(page->list(), nullptr);
    // The demo's Chinese articles: two categories, headers and rows.
    EXPECT_EQ(page->model()->rowCount(), 5);
    EXPECT_TRUE(page->model()->row(0).header);
    EXPECT_EQ(page->model()->row(0).count, 2);
    EXPECT_EQ(page->ownAppBar(), nullptr) << "inside a frame only the body";
    // Row 0 is a header, so the first article is at row 1. The click goes to the viewport because
    // that is the widget which receives a list view's mouse events, and visualRect gives its
    // coordinates.
    const QRect second = page->list()->visualRect(page->model()->index(1));
    QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {}, second.center());
    w.settle();
    auto* article = w.nav->findChild<KnowledgeArticlePage*>();
    ASSERT_NE(article, nullptr);
    waitLoaded(article->state());
    ASSERT_TRUE(article->state()->article());
    EXPECT_EQ(article->state()->article()->id, 1);
}

// The frame's refresh of an opened article: busy and disabled while it runs,
// so a second tap starts nothing; the list frame's refresh waits for the list.
TEST(KnowledgeCenter, FrameRefreshesAreDisabledWhileTheyRun)
{
    views::test::ViewsWindow w({1200, 800});
    int details = 0, lists = 0;
    KnowledgeServices s;
    s.storedLocale = [] { return std::optional<QString>(QStringLiteral("en")); };
    // The fake answers wait on the window's clock, so a request stays under way until the test
    // advances it. The counters show whether a tap really started another one.
    s.fetchList = [&lists](QString) -> QCoro::Task<account::KnowledgeListResponse> {
        ++lists;
        co_await base::sleepFor(1000ms);
        co_return account::KnowledgeListResponse{};
    };
    s.fetchDetail = [&details](std::int64_t id, QString) -> QCoro::Task<account::KnowledgeDetailResponse> {
        ++details;
        co_await base::sleepFor(1000ms);
        account::KnowledgeDetailResponse r;
        r.data.id = id;
        r.data.title = QStringLiteral("Article");
        co_return r;
    };
    base::detach(openKnowledgeCenter(w.nav, s));
    w.settle();
    auto* list = w.nav->findChild<KnowledgeCenterPage*>();
    ASSERT_NE(list, nullptr);
    auto* listRefresh = list->window()->findChild<widgets::IconButton*>(QStringLiteral("refresh"));
    ASSERT_NE(listRefresh, nullptr);
    EXPECT_FALSE(listRefresh->isEnabled()) << "disabled while the list loads";
    w.clock.advance(1000ms);
    w.settle();
    EXPECT_TRUE(listRefresh->isEnabled());
    // One request so far: the button became enabled because the first load ended, not because
    // another had started.
    EXPECT_EQ(lists, 1);

    account::KnowledgeListItem item;
    item.id = 7;
    item.title = QStringLiteral("Article");
    base::detach(openKnowledgeArticle(w.nav, item, s));
    w.settle();
    auto* article = w.nav->findChild<KnowledgeArticlePage*>();
    ASSERT_NE(article, nullptr);
    w.clock.advance(1000ms);
    w.settle();
    ASSERT_EQ(details, 1);
    // The article's frame is found by climbing to the nearest parent that is a SheetProps. A
    // search of the whole window could return the list's button, which has the same object name.
    QWidget* frame = article->parentWidget();
    while (frame && !qobject_cast<widgets::SheetProps*>(frame))
        frame = frame->parentWidget();
    ASSERT_NE(frame, nullptr);
    auto* action = frame->findChild<widgets::IconButton*>(QStringLiteral("refresh"));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(article->ownAppBar(), nullptr) << "inside the frame only the body";
    // The first load is over, so this tap is accepted and starts the second request. It then stays
    // busy, as the clock has not moved, and the next tap meets a disabled button.
    QTest::mouseClick(action, Qt::LeftButton);
    w.settle();
    EXPECT_EQ(details, 2);
    EXPECT_TRUE(action->isBusy());
    EXPECT_FALSE(action->isEnabled());
    QTest::mouseClick(action, Qt::LeftButton);
    w.settle();
    EXPECT_EQ(details, 2) << "a tap while it runs does nothing";
    w.clock.advance(1000ms);
    w.settle();
    EXPECT_FALSE(action->isBusy());
    EXPECT_TRUE(action->isEnabled());
    // The refresh ends with an article in place and the same id as the one opened, so the second
    // request asked for the same article.
    ASSERT_TRUE(article->state()->article());
    EXPECT_EQ(article->state()->article()->id, 7);
}

// ---- notices

struct FakeNotices {
    // Stands in for the notice endpoint: it counts the calls and hands out a copy of `answer`
    // without waiting, so one prepared list serves any number of loads. The service captures
    // `this`, so the object must outlive the pages that use it.
    int calls = 0;
    std::vector<Json> answer;
    NoticeServices services()
    {
        return {.fetchNotices = [this]() -> QCoro::Task<std::vector<Json>> {
            ++calls;
            std::vector<Json> copy = answer;
            co_return copy;
        }};
    }
};

// The parameter type makes each outer brace one notice. Within it, pairs that begin with a string
// are read as the fields of an object.
std::vector<Json> notices(std::initializer_list<Json> list)
{
    return std::vector<Json>(list);
}

TEST(NoticeCenter, InitialNoticesShowClosedWithoutARequest)
{
    views::test::ViewsWindow w;
    FakeNotices f;
    // Unfiltered, but one a card cannot read is left out there too.
    auto initial = notices({{{"title", "A"}, {"content", "a"}, {"show", 1}},
                            {{"title", "B"}, {"show", 0}},
                            {{"title", "C"}, {"img_url", 42}, {"show", 1}}});
    auto* page = w.open<NoticeCenterPage>(
        [&] { return new NoticeCenterPage(widgets::SheetType::page, initial, f.services()); });
    EXPECT_EQ(f.calls, 0);
    ASSERT_EQ(page->cards().size(), 2u);
    EXPECT_FALSE(page->state()->isExpanded(0));
    EXPECT_FALSE(page->state()->isExpanded(1));
    EXPECT_EQ(page->cards()[0]->bodyBox(), nullptr) << "built on first opening";

    // An empty initial list counts as none given, so this page asks the endpoint, which makes the
    // first call. The fake answers without waiting, so loading is already over when the checks
    // run.
    auto* empty = w.open<NoticeCenterPage>(
        [&] { return new NoticeCenterPage(widgets::SheetType::page, {}, f.services()); });
    EXPECT_EQ(f.calls, 1);
    EXPECT_FALSE(empty->state()->isLoading());
    EXPECT_FALSE(empty->state()->errorMessage());
    EXPECT_EQ(empty->body()->objectName(), QStringLiteral("noNotice"));
    // The two widths lie on either side of the limit: 600 itself already has the wider padding.
    EXPECT_EQ(NoticeCenterPage::sidePadding(599), 12);
    EXPECT_EQ(NoticeCenterPage::sidePadding(600), 16);
}

TEST(NoticeCenter, VisibilityAndWrongTypes)
{
    views::test::ViewsWindow w;
    FakeNotices f;
    // Only `true` and the number 1 make a notice visible; absent, null and the text "1" do not. A
    // visible notice with a field of the wrong type is left out whole. Of the twelve, "true",
    // "one" and the untitled one remain, and the last takes the notice centre's own name as its
    // title.
    f.answer = notices({{{"title", "true"}, {"show", true}},
                        {{"title", "one"}, {"show", 1}},
                        {{"title", "zero"}, {"show", 0}},
                        {{"title", "false"}, {"show", false}},
                        {{"title", "absent"}},
                        {{"title", "null"}, {"show", nullptr}},
                        {{"title", "text"}, {"show", "1"}},
                        {{"title", 5}, {"show", 1}},
                        {{"title", "bad content"}, {"content", Json::array()}, {"show", 1}},
                        {{"title", "bad picture"}, {"img_url", Json::object()}, {"show", 1}},
                        {{"title", "bad date"}, {"created_at", "yesterday"}, {"show", 1}},
                        {{"content", "untitled"}, {"show", true}}});
    test::LogCapture log;
    auto* page = w.open<NoticeCenterPage>(
        [&] { return new NoticeCenterPage(widgets::SheetType::page, {}, f.services()); });
    test::processEventsUntil([&] { return !page->state()->isLoading(); });
    w.settle();
    QStringList titles;
    for (const NoticeCard* c : page->cards())
        titles << c->fields().title;
    EXPECT_EQ(titles, (QStringList{"true", "one", l10n::LocalizedMessages().noticeCenter()}));
    // Each field of the wrong type must leave a log line with its quoted key, so that a dropped
    // notice can be traced to the field that caused it.
    for (const char* key : {"show", "title", "content", "img_url", "created_at"}) {
        EXPECT_TRUE(std::any_of(log.lines.begin(), log.lines.end(),
                                [&](const QString& l) { return l.contains(QString("\"%1\"").arg(key)); }))
            << key;
    }
    EXPECT_FALSE(std::any_of(log.lines.begin(), log.lines.end(),
                             [](const QString& l) { return l.contains(QLatin1String("yesterday")); }))
        << "never the value";
}

TEST(NoticeCenter, RefreshesAreThrottledTwoSeconds)
{
    views::test::ViewsWindow w;
    FakeNotices f;
    f.answer = notices({{{"title", "A"}, {"content", "a"}, {"show", 1}}});
    auto* page = w.open<NoticeCenterPage>(
        [&] { return new NoticeCenterPage(widgets::SheetType::page, {}, f.services()); });
    w.settle();
    ASSERT_EQ(f.calls, 1);
    page->state()->toggleNotice(0);
    EXPECT_TRUE(page->state()->isExpanded(0));
    // The limit counts from the load made on opening. At 1900 ms a refresh is refused with a
    // message; the further 100 ms make exactly 2000, which is enough, so the limit itself is
    // allowed.
    w.clock.advance(1900ms);
    QTest::mouseClick(page->refreshAction(), Qt::LeftButton);
    w.settle();
    EXPECT_EQ(f.calls, 1);
    auto* snack = w.nav->findChild<QWidget*>(QStringLiteral("corvantaSnackBar"));
    ASSERT_NE(snack, nullptr);
    const auto labels = snack->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](QLabel* l) { return l->text() == l10n::LocalizedMessages().noRefresh(); }));
    EXPECT_TRUE(page->state()->isExpanded(0)) << "a refused refresh changes nothing";
    w.clock.advance(100ms);
    QTest::mouseClick(page->refreshAction(), Qt::LeftButton);
    w.settle();
    EXPECT_EQ(f.calls, 2);
    EXPECT_FALSE(page->state()->isExpanded(0)) << "an accepted load closes every card ";
    // A clock set back does not hold the next load up.
    w.clock.setWallClock(w.clock.now() - 1h);
    // With the clock an hour back, the time since the last load is negative and so below two
    // seconds. It must not count as too soon, or loading would stay blocked until the clock caught
    // up.
    test::runTask(page->state()->loadNotices());
    EXPECT_EQ(f.calls, 3);
}

TEST(NoticeCenter, DatesAndEmptyContent)
{
    const QByteArray saved = qgetenv("TZ");
    // Second 0 is midnight in UTC on 1 January 1970. In New York, five hours behind, it is still
    // 19:00 on 31 December, and in Tokyo it is 09:00 on 1 January, so the date must follow the
    // local zone.
    const struct {
        const char* tz;
        const char* date;
    } zones[] = {{"UTC", "1970-01-01"}, {"America/New_York", "1969-12-31"}, {"Asia/Tokyo", "1970-01-01"}};
    for (const auto& z : zones) {
        qputenv("TZ", z.tz);
        // The C library keeps the zone it has read, so a changed TZ takes effect for certain only
        // after this call. The same holds after the old value is put back.
        tzset();
        EXPECT_EQ(noticeDate(0), QString::fromLatin1(z.date)) << z.tz;
    }
    // A null value means that TZ was not set at all, which differs from set but empty, so it is
    // removed again instead of being stored as an empty string.
    saved.isNull() ? qunsetenv("TZ") : qputenv("TZ", saved);
    tzset();
    // A time beyond what a date can hold gives an empty string and not a wrapped or invented date.
    EXPECT_EQ(noticeDate(std::numeric_limits<std::int64_t>::max()), QString());

    views::test::ViewsWindow w;
    FakeNotices f;
    auto* page = w.open<NoticeCenterPage>([&] {
        // The notice is handed in, so the page makes no request and the card exists as soon as the
        // page is open.
        return new NoticeCenterPage(widgets::SheetType::page, notices({{{"title", "Empty"}, {"show", 1}}}),
                                    f.services());
    });
    NoticeCard* card = page->cards().at(0);
    // Without content there is no hint on the closed card, and the body is not built until the
    // header is clicked. The click must still open it, even with nothing to show.
    EXPECT_EQ(card->hint(), nullptr);
    EXPECT_EQ(card->bodyBox(), nullptr);
    QTest::mouseClick(card->header(), Qt::LeftButton);
    w.settle();
    ASSERT_NE(card->bodyBox(), nullptr);
    EXPECT_TRUE(card->bodyBox()->isVisible());
}

}  // namespace
}  // namespace corvanta::commerce
