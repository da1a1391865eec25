/*
 * Checks values derived from other stored state: proxy groups and delays, navigation, core
 * parameters, database-backed lists, account holders and colour schemes. Typically an
 * rx::Container is seeded with source values, a derived provider is read, then a source is changed
 * and the provider is read again or its listener calls are counted. Database tests use a real file
 * in a temporary directory; writes finish on a worker, so they check the immediate value first and
 * then run events until the stored rows answer.
 */
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

#include "account/records/client_config.h"
#include "storage/account_state.h"
#include "storage/color_scheme.h"
#include "storage/config_providers.h"
#include "storage/core_state.h"
#include "storage/database_notifiers.h"
#include "storage/global_state.h"
#include "storage/navigation_state.h"
#include "storage/profile_operations.h"
#include "storage/proxy_state.h"
#include "storage/state_notifiers.h"
#include "support/run_task.h"

using namespace corvanta;
using namespace corvanta::storage;
using namespace std::chrono_literals;
using core::Group;
using core::GroupType;
using core::Proxy;
using test::processEventsUntil;
using test::runTask;

namespace {

Proxy proxy(const char* name, const char* type = "Shadowsocks")
{
    return Proxy{QString::fromUtf8(name), QString::fromUtf8(type), std::nullopt};
}

Group group(const char* name, GroupType type, std::vector<Proxy> all, std::optional<QString> now = std::nullopt)
{
    Group g;
    g.name = QString::fromUtf8(name);
    g.type = type;
    g.all = std::move(all);
    g.now = std::move(now);
    return g;
}

// Tests rely on the order as well as the contents: Fall at index 2 and Select at index 4 are
// changed by index. GLOBAL lists DIRECT and REJECT ahead of HK, so HK is its first entry that is
// not built in. Hidden is a Selector like Select, so that filtering by type and by visibility can
// be told apart.
std::vector<Group> reportedGroups()
{
    Group hidden = group("Hidden", GroupType::Selector, {proxy("HK")});
    hidden.hidden = true;
    Group autoGroup = group("Auto", GroupType::URLTest, {proxy("HK"), proxy("JP")}, QStringLiteral("JP"));
    autoGroup.testUrl = QStringLiteral("https://auto.test");
    return {
        group("GLOBAL", GroupType::Selector, {proxy("DIRECT", "Direct"), proxy("REJECT", "Reject"), proxy("HK"), proxy("JP")},
              QStringLiteral("DIRECT")),
        autoGroup,
        group("Fall", GroupType::Fallback, {proxy("HK")}, QStringLiteral("HK")),
        hidden,
        group("Select", GroupType::Selector, {proxy("Auto", "URLTest"), proxy("HK")}, QStringLiteral("HK")),
    };
}

std::vector<QString> names(const std::vector<Group>& groups)
{
    std::vector<QString> out;
    for (const auto& g : groups)
        out.push_back(g.name);
    return out;
}

core::Profile profile(std::int64_t id, const char* label = "P")
{
    core::Profile p;
    p.id = id;
    p.label = QString::fromUtf8(label);
    return p;
}

core::ClashConfig patchWithMode(core::Mode mode)
{
    core::ClashConfig c;
    c.mode = mode;
    return c;
}

}  // namespace

// Direct mode yields no group and global mode only GLOBAL. Rule mode leaves out GLOBAL, the hidden
// group and the two groups that are not Selectors, so Select remains.
TEST(ProxyState, GroupsPerMode)
{
    for (auto [mode, expected] : std::vector<std::pair<core::Mode, std::vector<QString>>>{
             {core::Mode::direct, {}},
             {core::Mode::global, {QStringLiteral("GLOBAL")}},
             {core::Mode::rule, {QStringLiteral("Select")}},
         }) {
        rx::Container c{rx::seed(groupsProvider, reportedGroups()), rx::seed(patchClashConfigProvider, patchWithMode(mode))};
        const core::GroupsState state = c.read(currentGroupsStateProvider);
        EXPECT_EQ(names(state.value), expected) << static_cast<int>(mode);
        // GLOBAL reports DIRECT and Select reports HK, but the returned copies carry a present,
        // blank value instead, not nullopt. The state therefore stays equal when only a selection
        // moves.
        for (const auto& g : state.value)
            EXPECT_EQ(g.now, std::optional<QString>(QString())) << "selections do not reach this value";
    }
}

// The lower-case query finds HK-01, so matching ignores case. A comes back with one of its two
// proxies, and B, left with none, is removed rather than returned empty. An empty query filters
// nothing.
TEST(ProxyState, QueryKeepsMatchingProxiesAndDropsEmptyGroups)
{
    std::vector<Group> groups = {group("A", GroupType::Selector, {proxy("HK-01"), proxy("JP-01")}),
                                 group("B", GroupType::Selector, {proxy("JP-02")})};
    rx::Container c{rx::seed(groupsProvider, groups)};
    const auto filtered = c.read(filterGroupsStateProvider(QStringLiteral("hk"))).value;
    ASSERT_EQ(filtered.size(), 1u);
    ASSERT_EQ(filtered[0].all.size(), 1u);
    EXPECT_EQ(filtered[0].all[0].name, QStringLiteral("HK-01"));
    EXPECT_EQ(c.read(filterGroupsStateProvider(QString())).value.size(), 2u);
}

TEST(ProxyState, ColumnsByWidthAndLayout)
{
    using L = core::ProxiesLayout;
    struct Case {
        double width;
        int tight, standard, loose;
    };
    // At 601 and above every layout gives two columns; at 600 and below the layout decides. The
    // pair 600 and 601 pins the boundary, and a width of 0 still gives at least one column.
    for (const Case& k : {Case{601, 2, 2, 2}, Case{1200, 2, 2, 2}, Case{600, 3, 2, 1}, Case{500, 3, 2, 1}, Case{0, 3, 2, 1}}) {
        EXPECT_EQ(proxiesColumns(k.width, L::tight), k.tight) << k.width;
        EXPECT_EQ(proxiesColumns(k.width, L::standard), k.standard) << k.width;
        EXPECT_EQ(proxiesColumns(k.width, L::loose), k.loose) << k.width;
    }
    // The content width is the view width less the side width: 800 - 300 = 500. Using 800 directly
    // would give 2, so the expected 3 shows that the side is subtracted.
    rx::Container c{rx::seed(viewSizeProvider, QSizeF(800, 600)), rx::seed(sideWidthProvider, 300.0)};
    c.set(proxiesStyleSettingProvider, core::ProxiesStyleProps{.layout = L::tight});
    EXPECT_EQ(c.read(getProxiesColumnsProvider), 3) << "content width 500";
}

TEST(ProxyState, SelectionResolutionAndDelays)
{
    core::Profile p = profile(1);
    p.selectedMap[QStringLiteral("Fall")] = QStringLiteral("A");
    p.selectedMap[QStringLiteral("Sel")] = QStringLiteral("A");
    std::vector<Group> groups = reportedGroups();
    groups.push_back(group("Sel", GroupType::Selector, {proxy("A"), proxy("B")}, QStringLiteral("B")));
    groups.push_back(group("Sel2", GroupType::Selector, {proxy("A"), proxy("B")}, QStringLiteral("B")));
    groups[2].now = QStringLiteral("B");  // Fall
    rx::Container c{rx::seed(groupsProvider, groups), rx::seed(currentProfileIdProvider, std::optional<std::int64_t>(1)),
                    rx::seed(profilesProvider, Profiles{p})};
    // The profile stores A for Fall and Sel, while all three groups report B. A Fallback group
    // goes by its reported proxy, so B wins; a Selector goes by the stored choice, so A wins. Sel2
    // has nothing stored and uses the reported name.
    EXPECT_EQ(c.read(getSelectedProxyNameProvider(QStringLiteral("Fall"))), std::optional<QString>(QStringLiteral("B")));
    EXPECT_EQ(c.read(getSelectedProxyNameProvider(QStringLiteral("Sel"))), std::optional<QString>(QStringLiteral("A")));
    EXPECT_EQ(c.read(getSelectedProxyNameProvider(QStringLiteral("Sel2"))), std::optional<QString>(QStringLiteral("B")));
    EXPECT_EQ(c.read(getSelectedProxyNameProvider(QStringLiteral("None"))), std::nullopt);

    // Select -> stored none, now HK; Auto -> JP with the group's test URL.
    const core::SelectedProxyState viaAuto = c.read(realSelectedProxyStateProvider(QStringLiteral("Auto")));
    EXPECT_EQ(viaAuto.proxyName, QStringLiteral("JP"));
    EXPECT_EQ(viaAuto.testUrl, std::optional<QString>(QStringLiteral("https://auto.test")));

    // Delays are keyed by test URL and proxy name. JP and A are stored under URLs of their own, so
    // a lookup under the default URL would find nothing for them.
    const QString defaultUrl = core::AppSettingProps{}.testUrl;
    auto& delays = c.notifier(delayDataSourceProvider);
    delays.updateDelay(core::Delay{QStringLiteral("JP"), QStringLiteral("https://auto.test"), 250});
    delays.updateDelay(core::Delay{QStringLiteral("HK"), defaultUrl, -1});
    delays.updateDelay(core::Delay{QStringLiteral("B"), defaultUrl, 0});
    delays.updateDelay(core::Delay{QStringLiteral("A"), QStringLiteral("https://own.test"), 1});
    // Auto resolves to JP under the group's URL: 250 / 2 = 125. The division is on integers, so a
    // stored 1 becomes 0. -1 has to bypass it, because -1 / 2 is also 0 and the negative result
    // would be lost. A URL of blanks counts as not given, and blanks around a real one are
    // trimmed.
    EXPECT_EQ(c.read(getDelayProvider({QStringLiteral("Auto"), std::nullopt})), std::optional<int>(125))
        << "follows the nested group to JP, halved";
    EXPECT_EQ(c.read(getDelayProvider({QStringLiteral("HK"), std::nullopt})), std::optional<int>(-1));
    EXPECT_EQ(c.read(getDelayProvider({QStringLiteral("B"), QStringLiteral("  ")})), std::optional<int>(0));
    EXPECT_EQ(c.read(getDelayProvider({QStringLiteral("A"), QStringLiteral(" https://own.test ")})), std::optional<int>(0));
    EXPECT_EQ(c.read(getDelayProvider({QStringLiteral("Z"), std::nullopt})), std::nullopt);

    // A nested group shows its type with the current proxy in brackets. Solo has a group type but
    // no group of that name, so nothing resolves and the bare type is shown.
    EXPECT_EQ(c.read(getProxyDescProvider(proxy("Auto", "URLTest"))), QStringLiteral("URLTest(JP)"));
    EXPECT_EQ(c.read(getProxyDescProvider(proxy("Solo", "URLTest"))), QStringLiteral("URLTest")) << "no such group";
    EXPECT_EQ(c.read(getProxyDescProvider(proxy("HK"))), QStringLiteral("Shadowsocks"));
}

// Select moves from HK to Auto, but the selection is blanked in the derived state, so the
// recomputed value equals the old one and the listener stays silent.
TEST(ProxyState, AChangedSelectionLeavesTheGroupsEqual)
{
    rx::Container c{rx::seed(groupsProvider, reportedGroups())};
    int told = 0;
    auto sub = c.listen(currentGroupsStateProvider, [&](const core::GroupsState&) { ++told; });
    std::vector<Group> next = reportedGroups();
    next[4].now = QStringLiteral("Auto");
    c.set(groupsProvider, next);
    EXPECT_EQ(told, 0);
}

// ---- layout and navigation ----

namespace {

// The modes decide where an entry may appear. logs and more get an empty mode list when switched
// off, so they stay in the result but match no view. logs has no mobile mode, which is what sends
// it to the More page on a narrow window.
class FakeNavigation final : public NavigationSource {
public:
    std::vector<core::NavigationItem> buildNavigationItems(bool openLogs, bool hasMore) const override
    {
        using M = core::NavigationItemMode;
        auto item = [](core::PageLabel label, std::vector<M> modes) {
            core::NavigationItem i;
            i.label = label;
            i.modes = std::move(modes);
            return i;
        };
        return {
            item(core::PageLabel::dashboard, {M::mobile, M::desktop}),
            item(core::PageLabel::resources, {M::more}),
            item(core::PageLabel::logs, openLogs ? std::vector<M>{M::desktop, M::more} : std::vector<M>{}),
            item(core::PageLabel::plans, {M::desktop, M::mobile}),
            item(core::PageLabel::more, hasMore ? std::vector<M>{M::desktop, M::mobile} : std::vector<M>{}),
            item(core::PageLabel::profile, {M::desktop, M::mobile}),
        };
    }
};

std::vector<core::PageLabel> labels(const std::vector<core::NavigationItem>& items)
{
    std::vector<core::PageLabel> out;
    for (const auto& i : items)
        out.push_back(i.label);
    return out;
}

}  // namespace

// 600 and 840 still belong to the narrower class; anything above starts the next one. NaN compares
// false with every bound and is expected in the widest class, not in mobile.
TEST(NavigationState, WidthClassBoundaries)
{
    struct Case {
        double width;
        core::ViewMode mode;
    };
    for (const Case& k : {Case{600, core::ViewMode::mobile}, Case{600.5, core::ViewMode::laptop},
                          Case{840, core::ViewMode::laptop}, Case{841, core::ViewMode::desktop},
                          Case{std::nan(""), core::ViewMode::desktop}})
        EXPECT_EQ(viewModeOf(k.width), k.mode) << k.width;

    // The version stays at 11 throughout, so the half pixel from 600 to 600.5 alone accounts for
    // the change of both values.
    rx::Container c{rx::seed(versionProvider, 11), rx::seed(viewSizeProvider, QSizeF(600, 800))};
    EXPECT_TRUE(c.read(isMobileViewProvider));
    EXPECT_EQ(c.read(overlayTopOffsetProvider), 84.0);
    c.set(viewSizeProvider, QSizeF(600.5, 800));
    EXPECT_FALSE(c.read(isMobileViewProvider));
    EXPECT_EQ(c.read(overlayTopOffsetProvider), 56.0);
}

TEST(NavigationState, EntriesPerModeAndTheMorePage)
{
    using P = core::PageLabel;
    auto source = std::make_shared<FakeNavigation>();
    rx::Container c{rx::seed(navigationSourceProvider, std::shared_ptr<const NavigationSource>(source)),
                    rx::seed(viewSizeProvider, QSizeF(1000, 800))};
    const std::vector<P> main = {P::dashboard, P::plans, P::profile};
    EXPECT_EQ(labels(c.read(currentNavigationItemsStateProvider).value), main);
    EXPECT_EQ(labels(c.read(moreToolsSelectorStateProvider).navigationItems), std::vector<P>{P::resources});

    // A current page without an entry must still give a usable index, so it falls back to the
    // first. With logs on, the desktop list is dashboard, logs, plans, profile, and the same label
    // gives 1.
    c.set(currentPageLabelProvider, P::logs);
    EXPECT_EQ(c.read(navigationStateProvider).currentIndex, 0) << "logs off: no entry";

    c.notifier(appSettingProvider).updateAppSettingState([](core::AppSettingProps a) {
        a.openLogs = true;
        return a;
    });
    EXPECT_EQ(c.read(navigationStateProvider).currentIndex, 1);
    // logs also has the more mode, but at this width it already has a main entry, so the More
    // tools leave it out.
    EXPECT_EQ(labels(c.read(moreToolsSelectorStateProvider).navigationItems), std::vector<P>{P::resources});
    // At 400 the view is mobile: logs drops out of the main list and turns up in the More tools
    // instead.
    c.set(viewSizeProvider, QSizeF(400, 800));
    EXPECT_EQ(labels(c.read(currentNavigationItemsStateProvider).value), main);
    EXPECT_EQ(labels(c.read(moreToolsSelectorStateProvider).navigationItems), (std::vector<P>{P::resources, P::logs}));

    // A configuration arriving shows "More": a banner image or a links source is enough.
    const std::vector<P> withMore = {P::dashboard, P::plans, P::more, P::profile};
    auto config = std::make_shared<account::ClientConfig>();
    // The first item has no image, so one banner anywhere in the carousel is enough, not just in
    // first place.
    config->carousel = {account::CarouselItem{}, account::CarouselItem{QStringLiteral("banner.png"), std::nullopt}};
    c.notifier(clientConfigProvider).setState(config);
    EXPECT_EQ(labels(c.read(currentNavigationItemsStateProvider).value), withMore);
    auto linksOnly = std::make_shared<account::ClientConfig>();
    linksOnly->more = QStringLiteral("links.example");
    c.notifier(clientConfigProvider).setState(linksOnly);
    EXPECT_EQ(labels(c.read(currentNavigationItemsStateProvider).value), withMore);
    // A configuration that is present but has neither banner nor links hides More, just as holding
    // none does.
    c.notifier(clientConfigProvider).setState(std::make_shared<account::ClientConfig>());
    EXPECT_EQ(labels(c.read(currentNavigationItemsStateProvider).value), main) << "no banner image, no links";
    c.notifier(clientConfigProvider).clearHeldValue();
    EXPECT_EQ(labels(c.read(currentNavigationItemsStateProvider).value), main);
}

// ---- core, system and setup state ----

TEST(CoreState, StoppedCoreAndLiveUpdateParameters)
{
    rx::Container c{rx::seed(realTunEnableProvider, true)};
    EXPECT_FALSE(c.read(isStartProvider));
    EXPECT_FALSE(c.read(proxyStateProvider).isStart);
    EXPECT_FALSE(c.read(trayStateProvider).isStart);
    EXPECT_EQ(c.read(autoSetSystemDnsStateProvider), (core::VM2<bool, bool>{false, true}));
    EXPECT_EQ(c.read(trayTitleStateProvider).traffic, (core::Traffic{0, 0}));
    // Having a run time at all is what makes the core count as started. Only the first half of the
    // pair follows it; the second was already true while stopped.
    c.set(runTimeProvider, std::optional<std::int64_t>(5));
    EXPECT_EQ(c.read(autoSetSystemDnsStateProvider), (core::VM2<bool, bool>{true, true}));

    // With the new route mode the tun settings still come out with autoRoute on and no route
    // addresses. The parameters equal the previous ones, so the listener is not called.
    int told = 0;
    auto sub = c.listen(updateParamsProvider, [&](const core::UpdateParams&) { ++told; });
    c.notifier(networkSettingProvider).updateNetworkSettingState([](core::NetworkProps n) {
        n.routeMode = core::RouteMode::bypassPrivate;
        return n;
    });
    EXPECT_EQ(told, 0) << "the route mode does not change the value";
    const core::Tun tun = c.read(updateParamsProvider).tun;
    EXPECT_TRUE(tun.autoRoute);
    EXPECT_TRUE(tun.routeAddress.empty());
}

namespace {

// Members are destroyed in reverse order. The container holds a plain pointer to db, so it must be
// declared after it and go first; dir comes before both, so the database closes before its
// directory is removed.
struct DbFixture {
    QTemporaryDir dir;
    AppDatabase db{dir.filePath(QStringLiteral("database.sqlite"))};
    rx::Container c{rx::seed(appDatabaseProvider, &db)};
};

// Results come from the database worker through the event loop, so the node is read again while
// events run. Callers first hold a listener on the node, or on a provider that follows it, to keep
// it alive between polls.
template <typename Node>
bool waitForData(rx::Container& c, const Node& node)
{
    return processEventsUntil([&] { return c.read(node).hasData(); });
}

// Lets the database worker run out, with what its answers set off: the first
// round trip ends after every job queued before it has answered; a live query
// those answers woke again has queued its one further run before the second.
void settle(AppDatabase& db)
{
    for (int trip = 0; trip < 2; ++trip)
        runTask(db.read([](Connection&) {}));
}

}  // namespace

// Each wait shows one input reaching the combined state: script, global rule, then DNS. The
// profile already refers to script 5, which is not stored yet, so the script is empty at first and
// the later insert is seen as a change.
TEST(CoreState, SetupStateFollowsScriptRuleAndDnsChanges)
{
    DbFixture f;
    core::Profile p = profile(1);
    p.scriptId = 5;
    p.overwriteType = core::OverwriteType::script;
    // A time before the epoch has to come through as -2000 milliseconds, neither clamped to 0 nor
    // taken as missing.
    p.lastUpdateDate = QDateTime::fromMSecsSinceEpoch(-2000, Qt::UTC);
    runTask(f.db.profilesDao().putProfile(p));
    rx::Container& c = f.c;
    c.set(currentProfileIdProvider, std::optional<std::int64_t>(1));
    c.notifier(profilesProvider);  // follows the database from here

    // Skips empty states and keeps the rest. The first assertion below guarantees one element,
    // which the later calls of seen.back() depend on.
    std::vector<SetupState> seen;
    auto sub = c.listen(currentSetupStateProvider, [&](const std::optional<SetupState>& s) {
        if (s)
            seen.push_back(*s);
    });
    ASSERT_TRUE(processEventsUntil([&] { return !seen.empty() && seen.back().profileId == 1; }));
    EXPECT_EQ(seen.back().overwriteType, core::OverwriteType::script);
    EXPECT_EQ(seen.back().profileLastUpdateDate, std::optional<std::int64_t>(-2000));
    EXPECT_FALSE(seen.back().script.has_value());

    c.notifier(scriptsProvider).putScript(core::Script{5, QStringLiteral("S"), QDateTime()});
    ASSERT_TRUE(processEventsUntil([&] { return seen.back().script.has_value(); })) << "script change";

    c.notifier(globalRulesProvider).saveGlobalRule(core::Rule{9, QStringLiteral("DOMAIN,a.com,DIRECT"), std::nullopt});
    ASSERT_TRUE(processEventsUntil([&] { return seen.back().addedRules.size() == 1; })) << "rule change";

    c.notifier(patchClashConfigProvider).updatePatchClashConfigState([](core::ClashConfig cfg) {
        cfg.dns.ipv6 = !cfg.dns.ipv6;
        return cfg;
    });
    ASSERT_TRUE(processEventsUntil([&] { return seen.back().dns.ipv6 != core::Dns{}.ipv6; })) << "DNS change";

    // Without a profile the state is neutral, even though a global rule and a script are stored by
    // now.
    SetupState none = runTask(c.readAsync(setupStateProvider(std::nullopt)));
    EXPECT_TRUE(none.addedRules.empty());
    EXPECT_FALSE(none.script.has_value());
    EXPECT_EQ(none.overwriteType, core::OverwriteType::standard);

    const core::SetupParams params = readSetupParams(c);
    EXPECT_EQ(params.testUrl, core::AppSettingProps{}.testUrl);
}

// ---- database-backed notifiers and their operations ----

TEST(DatabaseNotifiers, ProfileWritesShowAtOnceAndStay)
{
    DbFixture f;
    rx::Container& c = f.c;
    auto& profiles = c.notifier(profilesProvider);
    EXPECT_TRUE(c.read(profilesProvider).empty()) << "empty, not an error, before the first result";
    // Both profiles ask for the label Work. The first keeps it and the second becomes Work(1),
    // already in the list shown before the rows are known to be stored.
    profiles.putProfile(profile(1, "Work"));
    profiles.putProfile(profile(2, "Work"));
    ASSERT_EQ(c.read(profilesProvider).size(), 2u) << "visible at once";
    EXPECT_EQ(c.read(profilesProvider)[1].label, QStringLiteral("Work(1)"));
    ASSERT_TRUE(processEventsUntil([&] { return runTask(f.db.profilesDao().orderedProfiles()).size() == 2; }));

    // The two rows must have arrived before the listener is added, or their arrival could be
    // counted. notifyChanged then wakes the live query without any change, and the second settle
    // lets its answer come in; without that wait a count of 0 would prove nothing.
    settle(f.db);
    ASSERT_EQ(c.read(profilesStreamProvider).valueOr({}).size(), 2u) << "the stored rows have arrived";
    int told = 0;
    auto sub = c.listen(profilesProvider, [&](const Profiles&) { ++told; });
    f.db.notifyChanged(Tables::profiles);
    settle(f.db);
    EXPECT_EQ(told, 0) << "an equal list from the database tells nobody";

    profiles.removeProfile(1);
    EXPECT_EQ(c.read(profilesProvider).size(), 1u);
    ASSERT_TRUE(processEventsUntil([&] { return runTask(f.db.profilesDao().orderedProfiles()).size() == 1; }));
}

TEST(DatabaseNotifiers, ScriptsAndGlobalRules)
{
    DbFixture f;
    rx::Container& c = f.c;
    auto scriptsSub = c.listen(scriptsProvider, [](const auto&) {});
    ASSERT_TRUE(waitForData(c, scriptsProvider));
    c.notifier(scriptsProvider).putScript(core::Script{1, QStringLiteral("a"), QDateTime()});
    c.notifier(scriptsProvider).delScript(42);
    EXPECT_EQ(c.read(scriptsProvider).value()->size(), 1u) << "an unknown id changes nothing";

    auto rulesSub = c.listen(globalRulesProvider, [](const auto&) {});
    ASSERT_TRUE(waitForData(c, globalRulesProvider));
    auto& rules = c.notifier(globalRulesProvider);
    for (std::int64_t id : {4, 3, 2, 1})  // each goes first: A(1), B(2), C(3), D(4)
        rules.saveGlobalRule(core::Rule{id, QStringLiteral("DOMAIN,r%1.com,DIRECT").arg(id), std::nullopt});
    auto ids = [&] {
        std::vector<std::int64_t> out;
        for (const auto& r : c.read(globalRulesProvider).valueOr({}))
            out.push_back(r.id);
        return out;
    };
    // Rules are saved without an order and come back from the database with one. A move places a
    // rule by a key between those of its neighbours, so all four need theirs before the reorder.
    ASSERT_TRUE(processEventsUntil([&] {
        const auto list = c.read(globalRulesProvider).valueOr({});
        return list.size() == 4 && std::all_of(list.begin(), list.end(), [](const core::Rule& r) { return r.order.has_value(); });
    })) << "the stored keys arrive";
    ASSERT_EQ(ids(), (std::vector<std::int64_t>{1, 2, 3, 4}));

    // The target is an insertion point counted before the move: A leaves index 0 and goes in front
    // of D at index 3, so it ends at index 2.
    rules.reorderGlobalRules(0, 3);
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{2, 3, 1, 4})) << "B, C, A, D at once";
    ASSERT_TRUE(processEventsUntil([&] {
        const auto list = runTask(f.db.rulesDao().profileRules(77));
        return list.size() == 4 && list[2].id == 1;
    })) << "the new key sorts A between C and D";
    EXPECT_THROW(rules.reorderGlobalRules(9, 0), std::out_of_range);

    // An empty list of ids deletes nothing; it must not be read as no filter, which would remove
    // every rule.
    rules.deleteGlobalRules({});
    EXPECT_EQ(ids().size(), 4u);
    rules.deleteGlobalRules({2, 3});
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{1, 4}));
}

// Notifiers show a write before it is stored, so a refused one has to be undone by returning to
// the stored rows. Both first, empty results are awaited beforehand; otherwise a late one could
// clear the entries and the test would pass without any fallback.
TEST(DatabaseNotifiers, AFailedWriteFallsBackToTheStoredRows)
{
    DbFixture f;
    rx::Container& c = f.c;
    auto profilesSub = c.listen(profilesProvider, [](const auto&) {});
    auto scriptsSub = c.listen(scriptsProvider, [](const auto&) {});
    ASSERT_TRUE(waitForData(c, scriptsProvider));
    ASSERT_TRUE(waitForData(c, profilesStreamProvider));
    // The triggers abort every insert into the two tables, so the writes fail inside the database.
    // Tables::none marks no table as changed, so installing them wakes no live query.
    runTask(f.db.write(Tables::none, [](Connection& conn) {
        SqliteConnection& raw = conn;
        raw.exec("CREATE TRIGGER no_profiles BEFORE INSERT ON profiles BEGIN SELECT RAISE(ABORT, 'refused'); END");
        raw.exec("CREATE TRIGGER no_scripts BEFORE INSERT ON scripts BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }));
    c.notifier(profilesProvider).putProfile(profile(1));
    c.notifier(scriptsProvider).putScript(core::Script{1, QStringLiteral("a"), QDateTime()});
    EXPECT_EQ(c.read(profilesProvider).size(), 1u) << "shown at once";
    ASSERT_TRUE(processEventsUntil([&] { return c.read(profilesProvider).empty(); })) << "the unsaved profile goes";
    ASSERT_TRUE(processEventsUntil([&] { return c.read(scriptsProvider).valueOr({}).empty(); }))
        << "the unsaved script goes";
}

// ---- controller operations ----

TEST(ProfileOperations, GlobalBuiltinTargetsGiveWayToTheFirstRealProxy)
{
    DbFixture f;
    rx::Container& c = f.c;
    std::vector<std::pair<QString, QString>> changes;
    // Records changes at once instead of after a delay, so their number can be checked right after
    // each call.
    c.set(debouncedChangeProxyProvider, ChangeProxy([&](const QString& g, const QString& p) { changes.emplace_back(g, p); }));
    c.set(groupsProvider, reportedGroups());
    addProfileAndSelect(c, profile(1));
    addProfileAndSelect(c, profile(2));
    EXPECT_EQ(c.read(currentProfileIdProvider), std::optional<std::int64_t>(1)) << "an existing current profile stays";

    // DIRECT is asked for, but GLOBAL skips DIRECT and REJECT and settles on HK. The replacement
    // must reach both the stored selection and the forwarded change, or the two would disagree.
    updateCurrentProfileSelection(c, QStringLiteral("GLOBAL"), QStringLiteral("DIRECT"));
    EXPECT_EQ(*c.read(currentProfileProvider)->selectedMap.find(QStringLiteral("GLOBAL")), QStringLiteral("HK"));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], (std::pair{QStringLiteral("GLOBAL"), QStringLiteral("HK")}));

    // With no real proxy to turn to, DIRECT is stored as asked and nothing is forwarded. Both
    // entries keep the helper's default type, so only their names mark them as built in.
    std::vector<Group> onlyBuiltins = {group("GLOBAL", GroupType::Selector, {proxy("DIRECT"), proxy("REJECT")})};
    c.set(groupsProvider, onlyBuiltins);
    updateCurrentProfileSelection(c, QStringLiteral("GLOBAL"), QStringLiteral("DIRECT"));
    EXPECT_EQ(*c.read(currentProfileProvider)->selectedMap.find(QStringLiteral("GLOBAL")), QStringLiteral("DIRECT"));
    EXPECT_EQ(changes.size(), 1u);

    replaceCurrentProfile(c, QStringLiteral("Select"));
    EXPECT_EQ(c.read(currentProfileProvider)->currentGroupName, std::optional<QString>(QStringLiteral("Select")));

    // ensureGlobalProxySelection in mode global: the stored DIRECT moves to HK.
    c.set(groupsProvider, reportedGroups());
    c.notifier(patchClashConfigProvider).setState(patchWithMode(core::Mode::global));
    ensureGlobalProxySelection(c);
    EXPECT_EQ(*c.read(currentProfileProvider)->selectedMap.find(QStringLiteral("GLOBAL")), QStringLiteral("HK"));
}

// ---- account state ----

namespace {
// Without an equality operator two records cannot be compared by content, so the holder has only
// the pointer to go by.
struct Record {
    int id = 0;
};
const rx::NotifierNode<HeldValueNotifier<Record>> heldRecordProvider{"heldRecordProvider"};
class RefreshableRecord : public HeldValueNotifier<Record> {
public:
    using HeldValueNotifier<Record>::refreshWith;
};
const rx::NotifierNode<RefreshableRecord> refreshableRecordProvider{"refreshableRecordProvider"};
}  // namespace

TEST(AccountState, HoldersAndSignals)
{
    rx::Container c;
    EXPECT_EQ(c.read(userInfoProvider), nullptr);
    EXPECT_EQ(c.read(subscribeInfoProvider), nullptr);
    EXPECT_FALSE(c.read(accountRefreshSignalProvider));
    EXPECT_FALSE(c.read(loginSuccessSignalProvider));

    int cleared = 0, toggled = 0;
    auto s1 = c.listen(userInfoProvider, [&](const auto&) { ++cleared; });
    auto s2 = c.listen(accountRefreshSignalProvider, [&](bool) { ++toggled; });
    c.notifier(userInfoProvider).clearHeldValue();
    EXPECT_EQ(cleared, 0) << "none over none";
    // Two toggles bring the value back to false, yet both are heard: listeners have to react to
    // the change, not to the value.
    c.notifier(accountRefreshSignalProvider).toggleRefreshSignal();
    c.notifier(accountRefreshSignalProvider).toggleRefreshSignal();
    EXPECT_EQ(toggled, 2);
    EXPECT_FALSE(c.read(accountRefreshSignalProvider));

    int held = 0;
    auto s3 = c.listen(heldRecordProvider, [&](const auto&) { ++held; });
    auto record = std::make_shared<const Record>(Record{1});
    c.notifier(heldRecordProvider).setState(record);
    c.notifier(heldRecordProvider).setState(record);
    EXPECT_EQ(held, 1) << "the very same record tells nobody";

    // A record is held first, so that the empty holder afterwards is a real change. runTask
    // returns normally, which means the exception ends inside refreshWith and does not reach the
    // caller.
    auto& refreshable = c.notifier(refreshableRecordProvider);
    refreshable.setState(record);
    runTask(refreshable.refreshWith([]() -> QCoro::Task<std::shared_ptr<const Record>> {
        throw std::runtime_error("offline");
        // Never reached, but it makes the lambda a coroutine, so the exception travels in the
        // task. Without it the lambda would throw at the call, before there was a task.
        co_return std::shared_ptr<const Record>();
    }));
    EXPECT_EQ(c.read(refreshableRecordProvider), nullptr) << "a failed refresh empties the holder";
}

// ---- colour scheme ----

TEST(ColorScheme, EveryRoleContrastsWithItsOnRole)
{
    // Black, white and the pure colours are extreme seeds, where a role and the colour on it could
    // most easily come too close.
    const std::vector<std::uint32_t> seeds = {0xFF1976D2, 0xFFFF0000, 0xFFFFEB3B, 0xFF00FF00, 0xFF000000, 0xFFFFFFFF, 0xFF795548};
    for (const auto& entry : base::EnumTraits<core::DynamicSchemeVariant>::entries) {
        for (std::uint32_t seed : seeds) {
            for (auto brightness : {core::Brightness::light, core::Brightness::dark}) {
                const ColorScheme scheme = generateColorScheme(seed, brightness, entry.value);
                // 4.5 to 1 is the WCAG AA minimum for text of normal size. A role is covered as
                // soon as onRolePairs lists it.
                for (const auto& [role, on] : onRolePairs(scheme))
                    EXPECT_GE(contrastRatio(role, on), 4.5)
                        << entry.name << " " << std::hex << seed << " " << role.name().toStdString() << "/"
                        << on.name().toStdString();
            }
        }
    }
}

// Goes through the sources of the seed from weakest to strongest: the accent colour, the theme's
// primary colour, and a colour given in the arguments with the last field set. Red is still the
// primary colour when the green preview is read, so green has to win over it.
TEST(ColorScheme, SeedFallsBackToTheAccentColour)
{
    GlobalState& g = globalState();
    // The global state does not belong to this test and may hold a palette from earlier code;
    // clearing it leaves the accent colour as the fallback.
    g.corePalette.reset();
    rx::Container c{rx::seed(themeSettingProvider, core::ThemeProps{})};
    const auto args = ColorSchemeArgs{core::Brightness::light, std::nullopt, false};
    EXPECT_EQ(c.read(genColorSchemeProvider(args)),
              generateColorScheme(g.accentColor.rgba(), core::Brightness::light, core::DynamicSchemeVariant::content));
    EXPECT_EQ(g.accentColor.rgba(), 0xFF1976D2u);
    c.notifier(themeSettingProvider).updateThemeSettingState([](core::ThemeProps t) {
        t.primaryColor = 0xFFFF0000;
        return t;
    });
    EXPECT_EQ(c.read(genColorSchemeProvider(args)),
              generateColorScheme(0xFFFF0000, core::Brightness::light, core::DynamicSchemeVariant::content));
    const auto preview = ColorSchemeArgs{core::Brightness::dark, 0xFF00FF00u, true};
    EXPECT_EQ(c.read(genColorSchemeProvider(preview)),
              generateColorScheme(0xFF00FF00, core::Brightness::dark, core::DynamicSchemeVariant::content));
}
