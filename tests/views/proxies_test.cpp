// The latency tests, the proxy group tabs and the node card: the rules as
// tables, the widgets offscreen on the virtual clock.

#include <algorithm>

#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "base/coro.h"
#include "support/virtual_clock.h"
#include "widgets/view_measures.h"
#include "storage/profile_operations.h"
#include "storage/proxy_state.h"
#include "support/drawn_texts.h"
#include "support/swipe_events.h"
#include "views/home/node_card.h"
#include "views/proxies/delay_badge.h"
#include "views/proxies/latency_test.h"
#include "views/proxies/proxies_view.h"
#include "views/proxies/proxy_card.h"
#include "views/proxies_fixture.h"
#include "widgets/animated_size.h"
#include "widgets/animation_controller.h"
#include "widgets/chips.h"
#include "widgets/draggable_sheet.h"
#include "widgets/icon_button.h"
#include "widgets/page_view.h"

namespace corvanta::views {
namespace {

using namespace std::chrono_literals;
using test::group;
using test::proxy;
using GT = core::GroupType;

// A started task nobody awaits, and how it ended.
struct Started {
    // Set once the task has ended, by return or by exception, so done with an empty error means
    // success and done still false means it is suspended.
    bool done = false;
    std::exception_ptr error;
};
// The task runs inside a second coroutine that catches its exception, since an exception in a task
// nobody awaits would go unseen. The caller gets the record back while the task may still be
// suspended and looks at it after turning the event loop.
std::shared_ptr<Started> start(QCoro::Task<> task)
{
    auto s = std::make_shared<Started>();
    // The lambda captures nothing and takes the task and the record as parameters: parameters are
    // moved into the coroutine frame, while captures would die with the closure at the end of this
    // statement. Dropping the returned QCoro task does not stop the coroutine.
    [](QCoro::Task<> t, std::shared_ptr<Started> r) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            r->error = std::current_exception();
        }
        // Reached on both paths, after error has been filled in, so a reader that sees done can
        // rely on error.
        r->done = true;
    }(std::move(task), s);
    return s;
}

// ---- rules

TEST(LatencyRules, BatchesOfAHundred)
{
    // Item count, expected number of batches, size of the last batch. 100 still fits in one batch
    // and 101 opens a second with one item; 250 gives 100, 100 and 50. No items give no batches,
    // not one empty batch.
    const std::tuple<int, std::size_t, std::size_t> cases[] = {
        {0, 0, 0}, {1, 1, 1}, {99, 1, 99}, {100, 1, 100}, {101, 2, 1}, {250, 3, 50}};
    for (auto [n, batches, last] : cases) {
        std::vector<int> items(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            items[static_cast<std::size_t>(i)] = i;
        const auto out = batchList(items);
        ASSERT_EQ(out.size(), batches) << n;
        if (!out.empty()) {
            EXPECT_EQ(out.back().size(), last) << n;
            // The items are 0 to n - 1, so the very last one must be n - 1, for example 249 for
            // 250 items.
            EXPECT_EQ(out.back().back(), n - 1) << "order kept";
        }
    }
}

TEST(ProxyCardRules, HeightsAndTaps)
{
    // The same three measures go in each time, so the differences 88, 71 and 51 come from the card
    // type alone.
    EXPECT_EQ(proxyCardHeight(core::ProxyCardType::expand, 20, 16, 14), 88);
    EXPECT_EQ(proxyCardHeight(core::ProxyCardType::shrink, 20, 16, 14), 71);
    EXPECT_EQ(proxyCardHeight(core::ProxyCardType::min, 20, 16, 14), 51);

    const QString hk = QStringLiteral("HK");
    // Group type, stored choice, and what a tap on HK stores. A selector stores the tapped name
    // even if it is stored already. URLTest and Fallback toggle: tapping the stored name stores an
    // empty string, which clears the choice, and another name replaces it. For LoadBalance and
    // Relay nullopt means that nothing is to be stored, which is not the same as the empty string.
    const std::tuple<GT, std::optional<QString>, std::optional<QString>> taps[] = {
        {GT::Selector, std::nullopt, hk}, {GT::Selector, hk, hk},          {GT::URLTest, std::nullopt, hk},
        {GT::URLTest, hk, QString()},     {GT::Fallback, QStringLiteral("JP"), hk}, {GT::Fallback, hk, QString()},
        {GT::LoadBalance, std::nullopt, std::nullopt}, {GT::Relay, hk, std::nullopt},
    };
    for (auto [type, stored, stores] : taps)
        EXPECT_EQ(proxyTapSelection(type, stored, hk), stores) << static_cast<int>(type) << stored.value_or("-").toStdString();
}

TEST(NodeCardRules, GroupTextOffsetAndWidth)
{
    // Global-Select wins although it stands second. Without it Proxy is taken from the third list,
    // and an empty list gives nullopt rather than an empty name.
    const std::pair<std::vector<QString>, std::optional<QString>> shown[] = {
        {{QStringLiteral("Proxy"), QStringLiteral("Global-Select")}, QStringLiteral("Global-Select")},
        {{QStringLiteral("GLOBAL")}, QStringLiteral("GLOBAL")},
        {{QStringLiteral("Proxy"), QStringLiteral("Auto")}, QStringLiteral("Proxy")},
        {{}, std::nullopt},
    };
    for (const auto& [names, expected] : shown)
        EXPECT_EQ(nodeCardGroupName(names), expected);

    // The last argument is the proxy the group currently uses. Empty has a proxy in its list but
    // no current one, so there is nothing to put after an arrow.
    const std::vector<core::Group> groups = {
        group("Auto", GT::URLTest, {proxy("HK 01")}, QStringLiteral("HK 01")),
        group("Empty", GT::URLTest, {proxy("HK 01")}, QString()),
        group("Backup", GT::Fallback, {proxy("JP 01")}, QStringLiteral("JP 01")),
        group("Pick", GT::Selector, {proxy("JP 01")}, QStringLiteral("JP 01")),
    };
    // Three accounts: usable, unusable with a message of its own, and unusable without one, which
    // must fall back to a fixed text.
    const storage::AccountStatus ok = storage::AccountStatus::usable();
    const storage::AccountStatus told{false, QStringLiteral("Plan expired")};
    const storage::AccountStatus silent{false, std::nullopt};
    struct Case {
        bool hasNodes, canSelect;
        storage::AccountStatus account;
        std::optional<QString> selection;
        const char* text;
    };
    // The table follows the order of the decisions. Without nodes the text depends on canSelect
    // first and then on the account's message. With nodes it depends on the selection: null and
    // empty read the same, an automatic group shows a label for its type and its current node, and
    // a selector or a plain node shows just its name.
    const Case cases[] = {
        {false, true, ok, std::nullopt, "Click to update nodes"},
        {false, false, told, std::nullopt, "Plan expired"},
        {false, false, silent, std::nullopt, "Invalid subscription"},
        {true, true, ok, std::nullopt, "No nodes available"},
        {true, true, ok, QString(), "No nodes available"},
        {true, true, ok, QStringLiteral("HK 01"), "HK 01"},
        {true, true, ok, QStringLiteral("Auto"), "自动选择 → HK 01"},
        {true, true, ok, QStringLiteral("Empty"), "Empty"},
        {true, true, ok, QStringLiteral("Backup"), "故障转移 → JP 01"},
        {true, true, ok, QStringLiteral("Pick"), "Pick"},
    };
    // The expected texts are UTF-8 bytes that include Chinese labels, hence fromUtf8 rather than a
    // Latin-1 conversion.
    for (const Case& c : cases)
        EXPECT_EQ(nodeCardText(c.hasNodes, c.canSelect, c.account, c.selection, groups), QString::fromUtf8(c.text))
            << c.text;

    // Index, columns, card height. The results fit 8 + row * (height + 8) with row = index /
    // columns rounded down: index 0 gives 8, and indexes 4 and 5 in two columns share row 2 and
    // give 8 + 2 * 108 = 224.
    EXPECT_EQ(selectedNodeOffset(0, 2, 100), 8);
    EXPECT_EQ(selectedNodeOffset(5, 2, 100), 2 * 100 + 8 + 16);
    EXPECT_EQ(selectedNodeOffset(4, 2, 100), 224);
    // The limit of 400 itself no longer counts as narrow.
    EXPECT_TRUE(isNarrowWidth(399));
    EXPECT_FALSE(isNarrowWidth(400));
}

TEST(DelayLookup, OneFunctionForTheProviderAndTheRows)
{
    base::rx::Container c;
    c.set(storage::groupsProvider, std::vector<core::Group>{group("Auto", GT::URLTest, {proxy("HK")}, QStringLiteral("HK"))});
    // The read result is copied, changed and set again to give the group a test URL of its own,
    // which the group helper has no argument for.
    auto g = c.read(storage::groupsProvider);
    g[0].testUrl = QStringLiteral("http://group");
    c.set(storage::groupsProvider, g);
    // A lookup without a URL uses the app's test URL unless a group brings its own, so JP and SG
    // are stored under this one and HK under the group's.
    const QString app = c.read(storage::appSettingProvider).testUrl;
    c.notifier(storage::delayDataSourceProvider).updateDelay({QStringLiteral("HK"), QStringLiteral("http://group"), 250});
    c.notifier(storage::delayDataSourceProvider).updateDelay({QStringLiteral("JP"), app, -1});
    c.notifier(storage::delayDataSourceProvider).updateDelay({QStringLiteral("SG"), app, 0});
    const std::pair<QString, std::optional<int>> cases[] = {
        {QStringLiteral("Auto"), 125}, {QStringLiteral("HK"), std::nullopt}, {QStringLiteral("JP"), -1},
        {QStringLiteral("SG"), 0},     {QStringLiteral("US"), std::nullopt}};
    for (const auto& [name, shown] : cases) {
        // The provider and the plain function are checked against the same table, so a change to
        // one that misses the other fails here.
        EXPECT_EQ(c.read(storage::getDelayProvider({name, std::nullopt})), shown) << name.toStdString();
        EXPECT_EQ(storage::lookupDelay(name, std::nullopt, c.read(storage::groupsProvider), {},
                                       c.read(storage::delayDataSourceProvider), app),
                  shown)
            << name.toStdString();
    }
}

// ---- latency runs with a scripted core

// Holds every test until released; counts what is outstanding.
struct HeldCore {
    // Shared between the pending list and the waiting coroutine, so it outlives its removal from
    // the list until the coroutine has resumed and read its result.
    struct Pending {
        core::Delay delay;
        base::Completion<core::Delay> done;
    };
    std::vector<std::shared_ptr<Pending>> pending;
    // started counts up for the whole life of the object, outstanding goes down as answers arrive,
    // and peak keeps the highest outstanding value, which shows how wide the window of parallel
    // tests was.
    int started = 0, outstanding = 0, peak = 0;
    // The test of the proxy with this name ends in an exception when released, instead of an
    // answer.
    QString failOn;

    HeldCore()
    {
        // The hook receives the URL before the name, while core::Delay takes the name first. The
        // lambda keeps a pointer to this object, so the object must stay alive while runs can
        // still start tests.
        setDelayTest([this](QString url, QString name) -> QCoro::Task<core::Delay> {
            ++started;
            ++outstanding;
            peak = std::max(peak, outstanding);
            auto p = std::make_shared<Pending>();
            // Each released test answers 42, the number the run tests look for in the stored
            // delays.
            p->delay = core::Delay{name, url, 42};
            pending.push_back(p);
            auto waiting = p->done.wait();
            core::Delay d = co_await waiting;
            --outstanding;
            co_return d;
        });
    }
    // Replaces the hook, whose lambda would otherwise point to a destroyed object and be called by
    // a later test.
    ~HeldCore() { setDelayTest({}); }
    // Answers the oldest n held tests.
    void release(std::size_t n = 1000000)
    {
        // The default n is far above the number of tests held, so it means all of them. The list
        // is looked at afresh each round, so a test that is started by an answer may join it while
        // the loop runs.
        for (std::size_t i = 0; i < n && !pending.empty(); ++i) {
            auto p = pending.front();
            // Taken off before it is completed: completing may resume code that appends to the
            // list.
            pending.erase(pending.begin());
            if (p->delay.name == failOn)
                p->done.setException(std::make_exception_ptr(std::runtime_error("core gone")));
            else
                p->done.set(p->delay);
        }
    }
};

// Members are destroyed in reverse order, so the clock goes first, then the hook, and the
// container that the runs write to goes last.
struct LatencyRun : ::testing::Test {
    base::rx::Container c;
    HeldCore core;
    corvanta::test::VirtualClock clock;
    // The turns of the event loop a run takes to start and store.
    void turns()
    {
        // Each step advances by 0 ms: work that is due gets its turn, but virtual time stands
        // still, so nothing waiting for a later time fires.
        for (int i = 0; i < 30; ++i)
            clock.advance(0ms);
    }
    void release(std::size_t n = 1000000)
    {
        // The answers only complete the waits. The turns that follow let the run store the results
        // and start the next tests, so checks can come right after this call.
        core.release(n);
        turns();
    }
    // Reads the raw stored value under exactly this URL and name: no halving and no following of a
    // group to its current proxy, unlike getDelayProvider. A missing URL, a missing name and an
    // empty stored value all give nullopt.
    std::optional<int> delay(const char* name, const QString& url)
    {
        // Kept in a local because find returns pointers into it.
        const core::DelayMap delays = c.read(storage::delayDataSourceProvider);
        const auto* byName = delays.find(url);
        const auto* v = byName ? byName->find(QString::fromUtf8(name)) : nullptr;
        return v ? *v : std::nullopt;
    }
    QString appUrl() { return c.read(storage::appSettingProvider).testUrl; }
};

TEST_F(LatencyRun, DistinctNamesNestedGroupsAndOneBump)
{
    core::Group inner = group("Auto", GT::URLTest, {proxy("HK 01"), proxy("JP 01")}, QStringLiteral("JP 01"));
    inner.testUrl = QStringLiteral("http://inner");
    c.set(storage::groupsProvider,
          std::vector<core::Group>{group("Pick", GT::Selector, {proxy("Auto", "URLTest"), proxy("HK 01")}), inner});
    // Three entries, one of them twice, and no URL given: HK 01 is tested once under the app's URL
    // and Auto once through JP 01, two tests in all.
    auto run = start(testProxiesDelay(c, {proxy("HK 01"), proxy("Auto", "URLTest"), proxy("HK 01")}, std::nullopt));
    turns();
    EXPECT_EQ(core.started, 2) << "a duplicate name is tested once";
    // 0 is stored when a test starts and is replaced by the answer, so it tells a running test
    // from one never started.
    EXPECT_EQ(delay("HK 01", appUrl()), 0) << "under test";
    EXPECT_EQ(delay("JP 01", QStringLiteral("http://inner")), 0) << "the group through its current proxy, under its URL";
    release();
    ASSERT_TRUE(run->done);
    EXPECT_FALSE(run->error);
    EXPECT_EQ(delay("JP 01", QStringLiteral("http://inner")), 42);
    EXPECT_EQ(c.read(storage::sortNumProvider), 1) << "once for the run";

    // release can only answer what is already pending and no turns come before it, so this also
    // needs the single test to reach the core before start returns.
    auto single = start(testProxyDelay(c, QStringLiteral("HK 01"), std::nullopt));
    release();
    ASSERT_TRUE(single->done);
    EXPECT_EQ(c.read(storage::sortNumProvider), 1) << "one proxy's test leaves the counter";
}

TEST_F(LatencyRun, AWindowOfAHundredAndTheFirstErrorStopsStarts)
{
    // The names count from 1, N 1 to N 250, so the name of a proxy is one ahead of its index.
    std::vector<core::Proxy> all = test::proxies(QStringLiteral("N"), 250);
    auto run = start(testProxiesDelay(c, all, QStringLiteral("http://t")));
    turns();
    // N 1 to N 100 are running and the other 150 wait for a free place.
    EXPECT_EQ(core.started, 100);
    // Answers N 1 to N 30. Each ended test makes room for one more, so N 101 to N 130 start and
    // 100 are running again.
    release(30);
    EXPECT_EQ(core.started, 130) << "refilled as tests end";
    EXPECT_EQ(core.peak, 100);
    // After 30 answers N 31 is the oldest held test, so releasing exactly one hits it.
    core.failOn = QStringLiteral("N 31");
    release(1);  // N 31 fails
    EXPECT_EQ(core.started, 130) << "no start after the error";
    // An error must not end the run at once: 99 tests are still held, and their results are to be
    // stored before the error is passed on.
    EXPECT_FALSE(run->done) << "the running tests finish first";
    release();
    ASSERT_TRUE(run->done);
    ASSERT_TRUE(run->error);
    // Not even the 0 of a started test is there, so the proxies behind the window were left
    // untouched.
    EXPECT_EQ(delay("N 200", QStringLiteral("http://t")), std::nullopt) << "never started";
    // N 130 was the last to start and was answered only after the error.
    EXPECT_EQ(delay("N 130", QStringLiteral("http://t")), 42) << "a running one stored its result";
    // A run that ends in an error does not bump the counter, in contrast to the single bump of a
    // run that succeeds.
    EXPECT_EQ(c.read(storage::sortNumProvider), 0);
    EXPECT_EQ(core.peak, 100);
}

TEST_F(LatencyRun, TestUrlsAndReaders)
{
    // The group's URL is trimmed. One that is blank after trimming counts as missing and falls
    // back to the app's URL.
    EXPECT_EQ(readGroupTestUrl(c, QStringLiteral("  http://g ")), QStringLiteral("http://g"));
    EXPECT_EQ(readGroupTestUrl(c, QStringLiteral("  ")), appUrl().trimmed());
    // With the app's URL blank too there is nothing left to fall back on, and the result is an
    // empty string.
    c.notifier(storage::appSettingProvider).updateAppSettingState([](core::AppSettingProps p) {
        p.testUrl = QStringLiteral(" ");
        return p;
    });
    EXPECT_EQ(readGroupTestUrl(c, std::nullopt), QString());
    // In a fresh container no profile is chosen, and both readers answer with nullopt instead of
    // an empty value.
    EXPECT_EQ(readCurrentProfile(c), std::nullopt);
    EXPECT_EQ(readCurrentGroupName(c), std::nullopt);
    c.set(storage::groupsProvider, std::vector<core::Group>{group("GLOBAL", GT::Selector, {proxy("A")}),
                                                            group("Pick", GT::Selector, {proxy("A")})});
    // readGroups returns the list as it is, while readCurrentGroups filters it: GLOBAL is left out
    // in the default mode, so only Pick remains.
    EXPECT_EQ(readGroups(c).size(), 2u);
    ASSERT_EQ(readCurrentGroups(c).size(), 1u);
    EXPECT_EQ(readCurrentGroups(c)[0].name, QStringLiteral("Pick"));
}

// ---- the tabs

TEST(ProxiesTabs, GlobalHidesBuiltinsInModeGlobalOnly)
{
    test::ProxiesState s;
    const auto g = group("GLOBAL", GT::Selector, {proxy("DIRECT", "Direct"), proxy("REJECT", "Reject"), proxy("HK")});
    // The built-in entries go only when both conditions hold: the group is GLOBAL and the mode is
    // global. In rule mode GLOBAL keeps its three entries, and Pick keeps DIRECT even in global
    // mode.
    EXPECT_EQ(shownProxies(g, core::Mode::global).size(), 1u);
    EXPECT_EQ(shownProxies(g, core::Mode::rule).size(), 3u);
    const auto rule = group("Pick", GT::Selector, {proxy("DIRECT", "Direct"), proxy("HK")});
    EXPECT_EQ(shownProxies(rule, core::Mode::global).size(), 2u);

    s.setMode(core::Mode::global);
    s.setGroups({g});
    auto* view = s.window.open<ProxiesView>([&] { return new ProxiesView(*s.state); });
    s.settle();
    ASSERT_NE(view->gridFor(QStringLiteral("GLOBAL")), nullptr);
    // The same rule seen through the widget: of three proxies the grid's model holds just HK.
    EXPECT_EQ(view->gridFor(QStringLiteral("GLOBAL"))->proxyModel()->rowCount(), 1);
}

TEST(ProxiesTabs, OverflowOfTenGroupsButNotTwo)
{
    // Both counts run in the same 360 wide window, so the number of tabs alone decides whether
    // they fit.
    for (int n : {2, 10}) {
        test::ProxiesState s({360, 580});
        std::vector<core::Group> groups;
        for (int i = 0; i < n; ++i)
            groups.push_back(group(QStringLiteral("Group %1").arg(i).toUtf8().constData(), GT::Selector, {proxy("A")}));
        s.setGroups(groups);
        auto* view = s.window.open<ProxiesView>([&] { return new ProxiesView(*s.state); });
        s.settle();
        const bool overflow = n == 10;
        // The overflow flag, the right padding, the group button and the scroll range must change
        // together: with ten groups all four show overflow, with two none does.
        EXPECT_EQ(view->tabBarOverflow().value(), overflow) << n;
        EXPECT_EQ(view->tabBar()->rightPadding(), overflow ? 32 : 16) << n;
        EXPECT_EQ(view->groupButton()->isVisibleTo(view), overflow) << n;
        EXPECT_EQ(view->tabBar()->maxScrollExtent() > 0, overflow) << n;
    }
}

// The view over selector groups A, B and C, each with one proxy.
ProxiesView* openThreeGroups(test::ProxiesState& s)
{
    // The names A, B and C stand for the tab indexes 0, 1 and 2; the swipe test turns a letter
    // into an index on that basis.
    s.setGroups({group("A", GT::Selector, {proxy("a")}), group("B", GT::Selector, {proxy("b")}),
                 group("C", GT::Selector, {proxy("c")})});
    s.useProfile(1);
    auto* view = s.window.open<ProxiesView>([&] { return new ProxiesView(*s.state); });
    s.settle();
    return view;
}

TEST(ProxiesTabs, ChipsSwipesAndShrunkLists)
{
    test::ProxiesState s;
    ProxiesView* view = openThreeGroups(s);
    ASSERT_NE(view->tabController(), nullptr);
    EXPECT_EQ(s.currentGroupName(), QStringLiteral("A")) << "the first tab is stored when the controller is made";

    view->showProxyGroupPicker();
    s.settle();
    // The chips are found by object name, which is the group's name, in the widget of the route on
    // top.
    auto* chip = s.window.nav->top()->widget()->findChild<widgets::SelectableChip*>(QStringLiteral("C"));
    ASSERT_NE(chip, nullptr);
    chip->click();
    s.settle();
    EXPECT_EQ(view->tabController()->index(), 2);
    EXPECT_EQ(view->tabBar()->currentIndex(), 2);
    EXPECT_EQ(s.currentGroupName(), QStringLiteral("C"));
    // With the picker gone the top route is the page below, which has no such chip.
    EXPECT_EQ(s.window.nav->top()->widget()->findChild<widgets::SelectableChip*>(QStringLiteral("C")), nullptr)
        << "the picker closed";

    view->tabController()->setIndex(1);  // a swipe
    // The index changes at once but the name is stored only when the frame runs, so several
    // changes within one frame need not each reach the profile.
    EXPECT_EQ(s.currentGroupName(), QStringLiteral("C")) << "not before the frame";
    s.settle();
    EXPECT_EQ(s.currentGroupName(), QStringLiteral("B"));

    // The list shrinks between the swipe and the frame: index 2 is gone.
    view->tabController()->setIndex(2);
    // B is still stored from the swipe before. The delayed store must cope with an index beyond
    // the new list: C is not written, and the controller shrinks to two tabs.
    s.setGroups({group("A", GT::Selector, {proxy("a")}), group("B", GT::Selector, {proxy("b")})});
    s.settle();
    EXPECT_EQ(s.currentGroupName(), QStringLiteral("B"));
    EXPECT_EQ(view->tabController()->length(), 2);

    // A stored name moves the tab.
    storage::replaceCurrentProfile(*s.state, QStringLiteral("A"));
    // The other direction: here the stored name changes first and the controller follows it to
    // index 0.
    s.settle();
    EXPECT_EQ(view->tabController()->index(), 0);
}

TEST(ProxiesTabs, ASwipeSettlesOnAGroupAndStoresItsName)
{
    test::ProxiesState s;
    ProxiesView* view = openThreeGroups(s);
    ASSERT_EQ(s.currentGroupName(), QStringLiteral("A"));
    const int half = view->pager()->width() / 2;
    // The drags are built from half a page plus 20 or minus 40. A pager this wide keeps the short
    // one above 60 pixels, still a real drag.
    ASSERT_GT(half, 100);
    // The cases depend on each other and must keep their order. Starting on A, they settle on B,
    // B, C, C, B and A. The second shows a drag that springs back, and the fourth shows that there
    // is no wrap from the last page to the first.
    struct Case {
        const char* what;
        bool trackpad;
        int dx;
        const char* settles;
    };
    // Each from where the one before settled; the grids' vertical scroll is
    // not taken for a swipe.
    const Case cases[] = {
        {"a drag past half a page to the left", false, -(half + 20), "B"},
        {"a drag short of half", false, -(half - 40), "B"},
        {"a trackpad swipe to the left", true, -(half + 20), "C"},
        {"past the last page the row stops", false, -(half + 20), "C"},
        {"a trackpad swipe to the right", true, half + 20, "B"},
        {"a drag to the right", false, half + 20, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The gesture goes to the viewport of the grid on show, not to the pager, because that is
        // the widget under the finger. The grid has to let sideways movement through.
        QWidget* on = view->gridFor(s.currentGroupName().value_or(QString()))->viewport();
        const QPoint from(on->width() / 2, 40);
        // The trackpad distance is sent in two parts. The second is the remainder, so an odd
        // distance loses nothing to integer division: -221 becomes -110 and -111.
        if (c.trackpad)
            corvanta::test::trackpadSwipe(on, from, {c.dx / 2, c.dx - c.dx / 2});
        else
            corvanta::test::dragBy(on, from, c.dx);
        s.settle();
        const int index = c.settles[0] - 'A';
        EXPECT_EQ(view->pager()->currentIndex(), index);
        // The position must be exactly the index, so no page is left standing between two places.
        EXPECT_DOUBLE_EQ(view->pager()->position(), index);
        EXPECT_EQ(view->tabController()->index(), index);
        EXPECT_EQ(view->tabBar()->currentIndex(), index);
        EXPECT_EQ(s.currentGroupName(), QString::fromLatin1(c.settles));
    }

    // A tap on a tab moves the pages as before.
    QTest::mouseClick(view->tabBar(), Qt::LeftButton, {}, view->tabBar()->tabRect(2).center());
    s.settle();
    EXPECT_EQ(view->pager()->currentIndex(), 2);
    EXPECT_EQ(s.currentGroupName(), QStringLiteral("C"));
}

TEST(ProxiesTabs, OffsetsPerProfileAndTextScale)
{
    test::ProxiesState s;
    s.setGroups({group("Pick", GT::Selector, test::proxies(QStringLiteral("N"), 60))});
    s.useProfile(1);
    auto* view = s.window.open<ProxiesView>([&] { return new ProxiesView(*s.state); });
    s.settle();
    ProxyGroupGrid* grid = view->gridFor(QStringLiteral("Pick"));
    ASSERT_NE(grid, nullptr);
    // The key joins the profile's id and the group's name, so groups with the same name in two
    // profiles keep separate offsets.
    EXPECT_EQ(grid->storageKey(), QStringLiteral("1_proxiesTabList_Pick"));
    grid->verticalScrollBar()->setValue(300);
    // The offset is recorded as the bar moves, with no need to settle or close the view first.
    EXPECT_EQ(proxiesScrollOffset(QStringLiteral("1_proxiesTabList_Pick")), 300);

    s.useProfile(2);
    s.settle();
    // The grid is asked for again after the profile changes, because the pointer from before need
    // not belong to the grid now shown.
    grid = view->gridFor(QStringLiteral("Pick"));
    EXPECT_EQ(grid->storageKey(), QStringLiteral("2_proxiesTabList_Pick"));
    EXPECT_EQ(grid->verticalScrollBar()->value(), 0) << "another profile's offset";
    s.useProfile(1);
    s.settle();
    EXPECT_EQ(view->gridFor(QStringLiteral("Pick"))->verticalScrollBar()->value(), 300);

    // A new text scale: the rows take the new measurer's height.
    grid = view->gridFor(QStringLiteral("Pick"));
    // The distance between the tops of cards 0 and 2 stands for the row height. That needs the two
    // in different rows, so at most two columns.
    const int before = grid->cardRect(2).top() - grid->cardRect(0).top();
    // The measurer is global and is swapped before the theme setting changes, so the layout that
    // the change sets off already measures with the new scale. Both use the same factor of 1.4.
    storage::globalState().textMeasurer = std::make_shared<widgets::TextMeasurer>(widgets::Theme{}, 1.4);
    s.state->notifier(storage::themeSettingProvider).updateThemeSettingState([](core::ThemeProps t) {
        t.textScale = core::TextScale{true, 1.4};
        return t;
    });
    s.settle();
    const int after = grid->cardRect(2).top() - grid->cardRect(0).top();
    // Global state outlives this test, and a measurer left behind would change the heights in the
    // tests after it.
    storage::globalState().textMeasurer.reset();
    EXPECT_GT(after, before);
}

TEST(ProxiesTabs, TapRulesOnTheGrid)
{
    test::ProxiesState s;
    s.setGroups({group("Pick", GT::Selector, {proxy("HK"), proxy("JP")}),
                 group("Balance", GT::LoadBalance, {proxy("HK"), proxy("JP")})});
    s.useProfile(1);
    std::vector<std::pair<QString, QString>> changes;
    // A recorder takes the place of the debounced change, so each request to the core shows up
    // here as a pair of group and proxy name.
    s.state->set(storage::debouncedChangeProxyProvider,
                 storage::ChangeProxy([&](const QString& g, const QString& p) { changes.emplace_back(g, p); }));
    auto* view = s.window.open<ProxiesView>([&] { return new ProxiesView(*s.state); });
    s.settle();
    ProxyGroupGrid* grid = view->gridFor(QStringLiteral("Pick"));
    // A point near the card's left top corner, away from the delay label, which has a click target
    // of its own.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->cardRect(1).topLeft() + QPoint(20, 10));
    s.settle();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], std::make_pair(QStringLiteral("Pick"), QStringLiteral("JP")));
    // A choice has three effects: the request to the core, the name stored in the profile and the
    // mark in the grid's model.
    EXPECT_EQ(s.state->read(storage::getProxyNameProvider(QStringLiteral("Pick"))), QStringLiteral("JP"));
    EXPECT_TRUE(grid->proxyModel()->rowAt(1).selected);

    // The delay label's own target tests instead of choosing.
    HeldCore held;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->cardDelegate()->delayRect(grid->cardRect(0)).center());
    // The test has reached the core by the time the click returns, and the number of recorded
    // changes stays at one.
    EXPECT_EQ(held.started, 1);
    EXPECT_EQ(changes.size(), 1u);
    s.settle();
    EXPECT_EQ(grid->proxyModel()->testingRows(), std::vector<int>{0});
    // This releases the core directly, without the fixture's turns, so settling is needed before
    // the row stops showing as under test.
    held.release();
    s.settle();
    EXPECT_TRUE(grid->proxyModel()->testingRows().empty());

    view->tabController()->setIndex(1);
    s.settle();
    ProxyGroupGrid* balance = view->gridFor(QStringLiteral("Balance"));
    QTest::mouseClick(balance->viewport(), Qt::LeftButton, {}, balance->cardRect(0).topLeft() + QPoint(20, 10));
    EXPECT_EQ(changes.size(), 1u) << "nothing to choose in a load balancer";
    // The tap is not ignored silently: the user gets a message instead of a change.
    EXPECT_FALSE(s.window.lastMessage().isEmpty());
}

TEST(ProxiesTabs, TheNodeInUseIsMarkedBeforeAnyChoice)
{
    test::ProxiesState s;
    s.setGroups({group("Pick", GT::Selector, {proxy("HK"), proxy("JP")}, QStringLiteral("JP")),
                 group("Auto", GT::URLTest, {proxy("HK"), proxy("JP")}, QStringLiteral("HK"))});
    s.useProfile(1);
    auto* view = s.window.open<ProxiesView>([&] { return new ProxiesView(*s.state); });
    s.settle();
    // Returns the marks of both rows. A missing grid gives an empty list, which fails the
    // comparison instead of crashing the test.
    auto selectedIn = [&](const char* group) {
        std::vector<bool> marks;
        if (ProxyGroupGrid* grid = view->gridFor(QString::fromUtf8(group)))
            for (int i = 0; i < 2; ++i)
                marks.push_back(grid->proxyModel()->rowAt(i).selected);
        return marks;
    };
    EXPECT_EQ(selectedIn("Pick"), (std::vector<bool>{false, true})) << "what the core reports, with nothing stored";

    // Both stored choices contradict what the core reports. The selector follows the stored one,
    // while the URLTest group stays with the core's HK and not the stored JP.
    storage::updateCurrentProfileSelection(*s.state, QStringLiteral("Pick"), QStringLiteral("HK"));
    storage::updateCurrentProfileSelection(*s.state, QStringLiteral("Auto"), QStringLiteral("JP"));
    s.settle();
    EXPECT_EQ(selectedIn("Pick"), (std::vector<bool>{true, false})) << "a stored choice wins in a selector";
    EXPECT_EQ(s.state->read(storage::getSelectedProxyNameProvider(QStringLiteral("Auto"))), QStringLiteral("HK"))
        << "an automatic group marks the node it uses";
}

TEST(ProxiesTabs, OneChangeSignalPerTurn)
{
    test::ProxiesState s;
    s.setGroups({group("Pick", GT::Selector, test::proxies(QStringLiteral("N"), 50))});
    auto* view = s.window.open<ProxiesView>([&] { return new ProxiesView(*s.state); });
    s.settle();
    ProxyGroupModel* model = view->gridFor(QStringLiteral("Pick"))->proxyModel();
    // Building the view may already have signalled, so the count is compared with this value and
    // not with zero.
    const int before = model->changeSignals();
    const QString url = s.state->read(storage::appSettingProvider).testUrl;
    // Three updates without a turn of the event loop between them. They must be gathered into one
    // signal, so that a large latency run does not repaint the grid for each result.
    for (int i : {3, 7, 20})
        s.state->notifier(storage::delayDataSourceProvider).updateDelay({QStringLiteral("N %1").arg(i), url, 300});
    EXPECT_EQ(model->changeSignals(), before) << "not yet";
    s.settle();
    EXPECT_EQ(model->changeSignals(), before + 1);
    // N 7 sits in row 6, since names count from 1, and the model shows half of the stored 300.
    EXPECT_EQ(model->rowAt(6).delay, 150);
}

// ---- the node card

TEST(NodeCardView, ShownGroupTextAndBadge)
{
    test::ProxiesState s;
    s.setAccount(true);
    s.useProfile(1);
    // Global-Select currently uses Auto, which is itself a group using HK 01. The card has to
    // resolve both levels to show the node at the end.
    s.setGroups({group("Proxy", GT::Selector, {proxy("HK 01")}), group("Global-Select", GT::Selector, {proxy("Auto", "URLTest")}, QStringLiteral("Auto")),
                 group("Auto", GT::URLTest, {proxy("HK 01")}, QStringLiteral("HK 01"))});
    auto* card = s.window.open<NodeCard>([&] { return new NodeCard(*s.state); });
    EXPECT_EQ(card->shownGroupName(), QStringLiteral("Global-Select"));
    EXPECT_TRUE(card->hasNodes());
    EXPECT_EQ(card->content()->nodeText(), QStringLiteral("自动选择 → HK 01"));
    ASSERT_NE(card->content()->delayBadge(), nullptr);
    EXPECT_FALSE(card->content()->delayBadge()->isVisibleTo(card)) << "untested: no badge";
    const QString url = s.state->read(storage::appSettingProvider).testUrl;
    // 0 is a test in progress and -1 is no usable time either, so only the positive delay shows
    // the badge. Nothing settles between update and check: the badge follows the store at once.
    for (auto [stored, shown] : {std::pair{0, false}, std::pair{-1, false}, std::pair{120, true}}) {
        s.state->notifier(storage::delayDataSourceProvider).updateDelay({QStringLiteral("HK 01"), url, stored});
        EXPECT_EQ(card->content()->delayBadge()->isVisibleTo(card), shown) << stored;
    }
    // The stored 120 is halved for display. The cast is needed because delayBadge returns a more
    // general type without text.
    EXPECT_EQ(static_cast<DelayBadge*>(card->content()->delayBadge())->text(), QStringLiteral("60ms"));
}

// A name that keeps a line break draws as one line with a space, wherever
// the node card, the group tabs or the proxy cards draw it.
TEST(OneLineNames, NodeCardGroupTabsAndProxyCards)
{
    const struct {
        const char* name;
        const char* shown;
    } breaks[] = {{"HK\u2028" "01", "HK 01"}, {"HK\u2029" "02", "HK 02"}, {"HK\r\n03", "HK 03"}};
    // Covers the four characters at which drawn text could break. The pair of carriage return and
    // line feed must become one space, as HK 03 shows, not two.
    const auto hasBreak = [](const QString& text) {
        return text.contains(u'\n') || text.contains(u'\r') || text.contains(QChar::LineSeparator) ||
               text.contains(QChar::ParagraphSeparator);
    };
    for (const auto& b : breaks) {
        SCOPED_TRACE(b.shown);
        const QString name = QString::fromUtf8(b.name), shown = QString::fromUtf8(b.shown);
        test::ProxiesState s;
        s.setAccount(true);
        s.useProfile(1);
        // The same name serves as proxy, as current proxy and as group name, so one state covers
        // the card, the tab and the proxy card.
        s.setGroups({group("Proxy", GT::Selector, {proxy(b.name)}),
                     group("Global-Select", GT::Selector, {proxy(b.name)}, name),
                     group(b.name, GT::Selector, {proxy(b.name)})});

        auto* card = s.window.open<NodeCard>([&] { return new NodeCard(*s.state); });
        // The replacement happens at drawing time only. A changed name in the data would no longer
        // match the core's name for the node.
        EXPECT_EQ(card->content()->nodeText(), name) << "the data keeps its bytes";
        const std::vector<QString> onCard = corvanta::test::drawnTexts(card->content());
        EXPECT_TRUE(std::ranges::none_of(onCard, hasBreak));
        EXPECT_EQ(std::ranges::count(onCard, shown), 1);

        auto* view = s.window.open<ProxiesView>([&] { return new ProxiesView(*s.state); });
        s.settle();
        const std::vector<QString> onTabs = corvanta::test::drawnTexts(view->tabBar());
        EXPECT_TRUE(std::ranges::none_of(onTabs, hasBreak));
        EXPECT_EQ(std::ranges::count(onTabs, shown), 1) << "the group's tab";
        const std::vector<QString> onView = corvanta::test::drawnTexts(view);
        EXPECT_TRUE(std::ranges::none_of(onView, hasBreak));
        EXPECT_GE(std::ranges::count(onView, shown), 2) << "the tab and the proxy card";
    }
}

TEST(NodeCardView, InvalidAccounts)
{
    // An invalid account blocks the card only if there are neither groups nor a subscription URL.
    // Then the account's message is shown and a tap does nothing; with either of the two the card
    // opens something.
    struct Case {
        bool groups;
        bool subscription;
        const char* text;
        bool opens;
    };
    const Case cases[] = {
        {false, false, "Plan expired", false},
        {false, true, "Click to update nodes", true},
        {true, false, "HK 01", true},
    };
    for (const Case& c : cases) {
        test::ProxiesState s;
        s.setAccount(false, QStringLiteral("Plan expired"));
        s.useProfile(c.subscription ? 999999 : 1, std::nullopt, c.subscription ? QStringLiteral("https://sub") : QString());
        if (c.groups)
            s.setGroups({group("Proxy", GT::Selector, {proxy("HK 01")}, QStringLiteral("HK 01"))});
        auto* card = s.window.open<NodeCard>([&] { return new NodeCard(*s.state); });
        EXPECT_EQ(card->content()->nodeText(), QString::fromUtf8(c.text));
        EXPECT_EQ(card->canSelect(), c.opens);
        // Whether a tap opened anything is judged by comparing the top route before and after it.
        auto* before = s.window.nav->top();
        card->tap();
        s.settle();
        EXPECT_EQ(s.window.nav->top() != before, c.opens) << c.text;
    }
}

TEST(NodeCardView, TheStatusLineSlidesInAndOut)
{
    test::ProxiesState s;
    s.setAccount(true);
    s.useProfile(1);
    s.setGroups({group("First", GT::Selector, {proxy("HK"), proxy("JP")})});
    auto* card = s.window.open<NodeCard>([&] { return new NodeCard(*s.state); });
    card->showNodeSelection();
    s.settle();
    auto* frame = s.window.nav->top()->widget()->findChild<widgets::AnimatedSize*>();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->shownHeight(), 0) << "no status, no line";
    // Switched off only after the assertion above, which could leave the test early. The tests
    // otherwise run with animations jumping to their end, which would hide the heights in between.
    widgets::AnimationController::setJumpToEnd(false);
    card->sheetNotifiers()->status.set(NodeSheetStatus{QStringLiteral("Testing"), NodeSheetStatus::inProgress});
    EXPECT_EQ(frame->controller()->duration(), 200ms);
    // The animation is moved by hand to its half and its end, so the heights do not depend on the
    // clock.
    frame->controller()->setCurrentTime(100);
    const int half = frame->shownHeight();
    frame->controller()->setCurrentTime(200);
    const int full = frame->shownHeight();
    EXPECT_GT(half, 0);
    EXPECT_LT(half, full);
    EXPECT_GE(full, 44) << "padding 12 above and below a 20 high row";

    // Clearing the status must not drop the line at once: the height goes down over the same 200
    // ms and reaches zero at the end.
    card->sheetNotifiers()->status.set(std::nullopt);
    frame->controller()->setCurrentTime(100);
    EXPECT_GT(frame->shownHeight(), 0) << "still sliding out";
    EXPECT_LT(frame->shownHeight(), full);
    frame->controller()->setCurrentTime(200);
    EXPECT_EQ(frame->shownHeight(), 0);
    // The switch is static and would otherwise stay off for the tests that follow.
    widgets::AnimationController::setJumpToEnd(true);
}

TEST(NodeCardView, SheetClosesAfterAChoiceInTheFirstGroupOnly)
{
    test::ProxiesState s;
    s.setAccount(true);
    s.useProfile(1);
    s.setGroups({group("First", GT::Selector, {proxy("HK"), proxy("JP")}), group("Second", GT::Selector, {proxy("HK"), proxy("JP")})});
    auto* card = s.window.open<NodeCard>([&] { return new NodeCard(*s.state); });
    auto* home = s.window.nav->top();
    card->showNodeSelection();
    s.settle();
    ASSERT_NE(s.window.nav->top(), home);
    ASSERT_NE(card->tabsView(), nullptr);
    auto* sheet = s.window.nav->top()->widget()->findChild<widgets::DraggableSheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_DOUBLE_EQ(sheet->size(), 0.85);
    // The sheet's size is a fraction of the available height; the tolerance of 2 pixels leaves
    // room for rounding.
    EXPECT_NEAR(sheet->height(), 0.85 * sheet->availableHeight(), 2) << "available " << sheet->availableHeight();
    EXPECT_TRUE(sheet->isVisible());
    // The size is called through QWidget because DraggableSheet has its own size, the fraction,
    // which hides the widget's.
    EXPECT_TRUE(s.window.host->rect().intersects(QRect(sheet->mapTo(s.window.host, QPoint(0, 0)), sheet->QWidget::size())));

    storage::updateCurrentProfileSelection(*s.state, QStringLiteral("Second"), QStringLiteral("JP"));
    // Longer than the 200 ms after which a choice in the first group closes the sheet, so a close
    // set off by mistake would show up.
    s.window.clock.advance(300ms);
    s.settle();
    EXPECT_NE(s.window.nav->top(), home) << "a choice in another tab keeps it open";

    storage::updateCurrentProfileSelection(*s.state, QStringLiteral("First"), QStringLiteral("JP"));
    s.settle();
    // One millisecond short of the delay the sheet must still be there. After the last one a
    // further 300 ms pass before home has to be on top, which leaves time for the closing itself.
    s.window.clock.advance(199ms);
    s.settle();
    EXPECT_NE(s.window.nav->top(), home);
    s.window.clock.advance(1ms);
    s.settle();
    s.window.clock.advance(300ms);
    s.settle();
    EXPECT_EQ(s.window.nav->top(), home) << "closed 200 ms after the choice";

    // The same choice again on a new sheet does not close it.
    card->showNodeSelection();
    s.settle();
    // First already holds JP, so the value does not change and no close is set off, even after 500
    // ms.
    storage::updateCurrentProfileSelection(*s.state, QStringLiteral("First"), QStringLiteral("JP"));
    s.window.clock.advance(500ms);
    s.settle();
    EXPECT_NE(s.window.nav->top(), home);
}

TEST(NodeCardView, DragSnapsAndScrollToSelected)
{
    // The nearest stop wins. 0.6 is 0.1 from 0.5 and 0.25 from 0.85; 0.7 is 0.2 from 0.5 and 0.15
    // from 0.85; 0.93 is 0.02 from 0.95.
    EXPECT_DOUBLE_EQ(widgets::DraggableSheet::snapped(0.6, {0.5, 0.85, 0.95}), 0.5);
    EXPECT_DOUBLE_EQ(widgets::DraggableSheet::snapped(0.7, {0.5, 0.85, 0.95}), 0.85);
    EXPECT_DOUBLE_EQ(widgets::DraggableSheet::snapped(0.93, {0.5, 0.85, 0.95}), 0.95);

    test::ProxiesState s;
    s.setAccount(true);
    s.useProfile(1, QStringLiteral("Pick"));
    s.setGroups({group("Pick", GT::Selector, test::proxies(QStringLiteral("N"), 80))});
    // N 41 has index 40. The choice is stored before the sheet opens, since the scroll to it
    // happens on opening.
    storage::updateCurrentProfileSelection(*s.state, QStringLiteral("Pick"), QStringLiteral("N 41"));
    auto* card = s.window.open<NodeCard>([&] { return new NodeCard(*s.state); });
    card->showNodeSelection();
    s.settle();
    s.settle();
    ProxyGroupGrid* grid = card->tabsView()->gridFor(QStringLiteral("Pick"));
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(card->scrolledToSelected());
    const int columns = s.state->read(storage::getProxiesColumnsProvider);
    // Cut to the bar's maximum, because a scroll bar cannot be set beyond its end.
    const int expected = std::min(selectedNodeOffset(40, columns, getProxyCardHeight(grid->cardType())),
                                  grid->verticalScrollBar()->maximum());
    EXPECT_EQ(grid->verticalScrollBar()->value(), expected);
    // cardRect is in viewport coordinates and so moves with the scroll position.
    EXPECT_EQ(grid->cardRect(40).top(), 8) << "the selected row's top 8 below the view's";

    auto* sheet = s.window.nav->top()->widget()->findChild<widgets::DraggableSheet*>();
    const int available = sheet->availableHeight();
    // dragBy takes pixels, and a positive distance makes the sheet smaller: 0.85 - 0.2 = 0.65,
    // which is 0.15 from 0.5 and 0.2 from 0.85, so it snaps to 0.5.
    sheet->dragBy(available * 0.2);  // to 0.65
    sheet->endDrag();
    EXPECT_DOUBLE_EQ(sheet->size(), 0.5);
    // 0.5 - 0.1 = 0.4 lies under the lowest stop. Letting go there closes the sheet instead of
    // snapping it back to 0.5.
    sheet->dragBy(available * 0.1);  // below the minimum
    sheet->endDrag();
    s.settle();
    EXPECT_EQ(s.window.nav->top()->widget()->findChild<widgets::DraggableSheet*>(), nullptr) << "let go below 0.5 closes";
}

}  // namespace
}  // namespace corvanta::views
