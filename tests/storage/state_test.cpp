/*
 * Checks the rules that stored state follows: when a new setup is needed, when listeners are told,
 * how long loading flags last, when configuration is saved and how start-up builds the container.
 * Notifier tests count listener calls around a write, which separates a silent write from a
 * published one. Timed behaviour runs on a virtual clock, moved by hand to just before and exactly
 * onto a deadline. Start-up tests fill in-memory preferences and a temporary database, run the
 * start, then read the results back.
 */
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "base/record_text.h"
#include "shell/function_tags.h"
#include "storage/config_providers.h"
#include "storage/database_notifiers.h"
#include "storage/global_state.h"
#include "storage/migration.h"
#include "storage/preferences.h"
#include "storage/setup_state.h"
#include "storage/sqlite.h"
#include "storage/state_notifiers.h"
#include "support/run_task.h"
#include "support/virtual_clock.h"

using namespace corvanta;
using namespace corvanta::storage;
using namespace std::chrono_literals;
using test::runTask;

namespace {

core::Rule rule(std::int64_t id) { return core::Rule{id, QStringLiteral("DOMAIN,r%1.com,DIRECT").arg(id), std::nullopt}; }

core::Script script(std::int64_t id) { return core::Script{id, QStringLiteral("S%1").arg(id), QDateTime()}; }

// The profile id is fixed and everything not passed keeps its default, so two states made here
// differ only in the three arguments.
SetupState setup(core::OverwriteType type, std::vector<core::Rule> rules, std::optional<core::Script> s)
{
    SetupState state;
    state.profileId = 1;
    state.overwriteType = type;
    state.addedRules = std::move(rules);
    state.script = std::move(s);
    return state;
}

}  // namespace

// The new state's type picks what is compared: standard looks at the added rules and ignores the
// script, script does the reverse. So a move from standard to script with the same script needs no
// setup, although the type differs, while script 2 in place of script 1 does. DNS settings count
// only while the override is on.
TEST(SetupState, NeedsSetupTable)
{
    using core::OverwriteType;
    const SetupState base = setup(OverwriteType::standard, {rule(1)}, script(1));
    struct Case {
        const char* what;
        SetupState next;
        SetupState prev;
        bool expected;
    };
    SetupState otherId = base;
    otherId.profileId = 2;
    SetupState otherDate = base;
    otherDate.profileLastUpdateDate = -1;
    // The same DNS difference is tested twice, here with the override off and below, against
    // overrideOn, with it on, so only the override explains the two answers.
    SetupState dnsChanged = base;
    dnsChanged.dns.ipv6 = !base.dns.ipv6;
    SetupState dnsChangedOn = dnsChanged;
    dnsChangedOn.overrideDns = true;
    SetupState overrideOn = base;
    overrideOn.overrideDns = true;
    const std::vector<Case> cases = {
        {"equal", base, base, false},
        {"profile id", otherId, base, true},
        {"update date", otherDate, base, true},
        {"dns with override off", dnsChanged, base, false},
        {"dns with override on", dnsChangedOn, overrideOn, true},
        {"override switched", overrideOn, base, true},
        {"standard to script, same inputs", setup(OverwriteType::script, {rule(1)}, script(1)), base, false},
        {"standard to script, other script", setup(OverwriteType::script, {rule(1)}, script(2)), base, true},
        {"script: other rules", setup(OverwriteType::script, {rule(2)}, script(1)),
         setup(OverwriteType::script, {rule(1)}, script(1)), false},
        {"script: other script", setup(OverwriteType::script, {rule(1)}, std::nullopt),
         setup(OverwriteType::script, {rule(1)}, script(1)), true},
        {"standard: other rules", setup(OverwriteType::standard, {rule(2)}, script(1)), base, true},
        {"standard: other script", setup(OverwriteType::standard, {rule(1)}, script(2)), base, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(needsSetup(c.next, c.prev), c.expected) << c.what;
    // otherId needs a setup when compared with base, but with no previous state to compare the
    // answer is false.
    EXPECT_FALSE(needsSetup(otherId, std::nullopt)) << "nothing known of the last setup";
}

TEST(SetupState, TextFormNamesEveryFieldInOrder)
{
    // Defaults show how values are written: null for an empty optional, [] for an empty list, an
    // enum with its type name. The comparison stops at the opening of the DNS part, so fields
    // inside it may change freely.
    SetupState s;
    s.profileId = 3;
    const QString text = base::textForm(s);
    EXPECT_TRUE(text.startsWith(QStringLiteral("SetupState(profileId: 3, profileLastUpdateDate: null, overwriteType: "
                                               "OverwriteType.standard, addedRules: [], script: null, overrideDns: false, dns: Dns(")))
        << text.toStdString();
}

TEST(StateNotifiers, CappedListsAppendLogAndPublish)
{
    // With room for two entries, adding c pushes out a, the oldest, and leaves b and c. appendLog
    // makes a readable without telling anyone, while add publishes a copy each time.
    rx::Container c{rx::seed(logsProvider, base::FixedList<core::Log>(2))};
    int told = 0;
    auto sub = c.listen(logsProvider, [&](const base::FixedList<core::Log>&) { ++told; });
    appendLog(c, core::Log{core::LogLevel::info, QStringLiteral("a")});
    EXPECT_EQ(told, 0) << "appendLog adds in place";
    EXPECT_EQ(c.read(logsProvider).size(), 1u);
    c.notifier(logsProvider).add(core::Log{core::LogLevel::info, QStringLiteral("b")});
    c.notifier(logsProvider).add(core::Log{core::LogLevel::info, QStringLiteral("c")});
    EXPECT_EQ(told, 2) << "each published copy notifies";
    const auto items = c.read(logsProvider).items();
    ASSERT_EQ(items.size(), 2u) << "the seed's capacity holds";
    EXPECT_EQ(items[0].payload, QStringLiteral("b"));
}

TEST(StateNotifiers, EqualValuesNotifyNobody)
{
    rx::Container c;
    int traffic = 0, delays = 0;
    auto s1 = c.listen(totalTrafficProvider, [&](const core::Traffic&) { ++traffic; });
    auto s2 = c.listen(delayDataSourceProvider, [&](const core::DelayMap&) { ++delays; });
    c.set(totalTrafficProvider, core::Traffic{});
    EXPECT_EQ(traffic, 0);
    c.set(totalTrafficProvider, core::Traffic{1, 2});
    EXPECT_EQ(traffic, 1);

    auto& delay = c.notifier(delayDataSourceProvider);
    // A missing entry and a stored none mean the same, so this is no change. 0 is a real value:
    // its first write notifies and the equal second one does not.
    delay.updateDelay(core::Delay{QStringLiteral("HK"), QStringLiteral("u"), std::nullopt});
    EXPECT_EQ(delays, 0) << "none over none";
    delay.updateDelay(core::Delay{QStringLiteral("HK"), QStringLiteral("u"), 0});
    // Taken while the delay is 0. The later 120 has to go into a new inner map; editing the shared
    // one would change this older state too.
    const core::DelayMap testing = c.read(delayDataSourceProvider);
    delay.updateDelay(core::Delay{QStringLiteral("HK"), QStringLiteral("u"), 0});
    EXPECT_EQ(delays, 1);
    delay.updateDelay(core::Delay{QStringLiteral("HK"), QStringLiteral("u"), 120});
    EXPECT_EQ(delays, 2);
    EXPECT_EQ(*testing.find(QStringLiteral("u"))->find(QStringLiteral("HK")), std::optional<int>(0))
        << "an older state keeps its inner map";
    EXPECT_EQ(*c.read(delayDataSourceProvider).find(QStringLiteral("u"))->find(QStringLiteral("HK")),
              std::optional<int>(120));
}

TEST(StateNotifiers, QueuedDelaysArePublishedOnceAFrame)
{
    test::VirtualClock clock;
    rx::Container c;
    int delays = 0;
    auto sub = c.listen(delayDataSourceProvider, [&](const core::DelayMap&) { ++delays; });
    auto& delay = c.notifier(delayDataSourceProvider);
    const auto stored = [&](const QString& name) { return *c.read(delayDataSourceProvider).at(QStringLiteral("u")).find(name); };

    // Fifty values fall on ten names and the last one wins: n9 is queued with 9, 19, 29, 39 and
    // 49. Listeners hear of all of it once, when the frame ends.
    for (int i = 0; i < 50; ++i)
        delay.queueDelay(core::Delay{QStringLiteral("n%1").arg(i % 10), QStringLiteral("u"), i});
    EXPECT_EQ(delays, 0) << "nothing before the frame";
    clock.advance(DelayDataSourceNotifier::frame);
    EXPECT_EQ(delays, 1);
    EXPECT_EQ(stored(QStringLiteral("n9")), std::optional<int>(49)) << "the last value of the frame";

    // 1 is still waiting when 2 is stored directly. The direct store is newer, so the queued value
    // must be dropped or the frame would bring back the older delay.
    delay.queueDelay(core::Delay{QStringLiteral("n0"), QStringLiteral("u"), 1});
    delay.updateDelay(core::Delay{QStringLiteral("n0"), QStringLiteral("u"), 2});
    clock.advance(DelayDataSourceNotifier::frame);
    EXPECT_EQ(stored(QStringLiteral("n0")), std::optional<int>(2)) << "a direct store is never overwritten by a queued one";
}

// Calls with the same key reach one state, and other keys stay apart. text() includes the key and
// so tells members apart; name() is the family's alone.
TEST(StateNotifiers, FamiliesShareOneStatePerKeyAndNameTheirMembers)
{
    rx::Container c;
    c.notifier(selectedItemsProvider(QStringLiteral("scripts"))).updateSelectedItemsState([](std::set<QString> s) {
        s.insert(QStringLiteral("1"));
        return s;
    });
    EXPECT_EQ(c.read(selectedItemsProvider(QStringLiteral("scripts"))).size(), 1u);
    EXPECT_TRUE(c.read(selectedItemsProvider(QStringLiteral("rules"))).empty());
    EXPECT_EQ(isUpdatingProvider(QStringLiteral("profile_12")).text(), QStringLiteral("isUpdatingProvider(profile_12)"));
    EXPECT_EQ(isUpdatingProvider(QStringLiteral("profile_12")).name(), QStringLiteral("isUpdatingProvider"));
}

// Leaving the inner scope drops the only listener, and disposeUnused then discards the node with
// its false. The next read builds it from the override, so a seed applies to each new life of a
// node.
TEST(StateNotifiers, AnUnwatchedAutoDisposeNotifierStartsFromItsSeedAgain)
{
    rx::Container c{rx::seed(realTunEnableProvider, true)};
    {
        auto sub = c.listen(realTunEnableProvider, [](bool) {});
        c.set(realTunEnableProvider, false);
    }
    c.disposeUnused();
    EXPECT_TRUE(c.read(realTunEnableProvider));
}

// b is not in the list and nullopt names nothing, so neither call changes anything. a2 is matched
// to a by name, and its different count is enough to notify.
TEST(StateNotifiers, SetExternalProviderReplacesOnlyAKnownName)
{
    core::ExternalProvider a;
    a.name = QStringLiteral("a");
    core::ExternalProvider b;
    b.name = QStringLiteral("b");
    rx::Container c{rx::seed(providersProvider, std::vector<core::ExternalProvider>{a})};
    int told = 0;
    auto sub = c.listen(providersProvider, [&](const auto&) { ++told; });
    c.notifier(providersProvider).setExternalProvider(b);
    c.notifier(providersProvider).setExternalProvider(std::nullopt);
    EXPECT_EQ(told, 0);
    core::ExternalProvider a2 = a;
    a2.count = 5;
    c.notifier(providersProvider).setExternalProvider(a2);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(c.read(providersProvider).at(0).count, 5);
}

TEST(LoadingFlags, StayOnForAtLeastOneSecond)
{
    test::VirtualClock clock;
    rx::Container c;
    const auto flag = loadingProvider(core::LoadingTag::proxies);
    auto& loading = c.notifier(flag);

    loading.finishLoading();
    EXPECT_FALSE(c.read(flag)) << "no start: off at once";

    // The finish at 300 ms leaves 700 to wait: the flag is still on at 300 + 699 = 999 and goes
    // off at 1000.
    loading.startLoading();
    clock.advance(300ms);
    loading.finishLoading();
    EXPECT_TRUE(c.read(flag));
    clock.advance(699ms);
    EXPECT_TRUE(c.read(flag));
    clock.advance(1ms);
    EXPECT_FALSE(c.read(flag));

    loading.startLoading();
    clock.advance(1500ms);
    loading.finishLoading();
    EXPECT_FALSE(c.read(flag)) << "late finish: off at once";

    // The finish at 200 ms sets a timer for 1000, but a new load starts at 700. When the old timer
    // falls due it must not end that load, and neither may the five seconds that follow; only a
    // finish does.
    loading.startLoading();
    clock.advance(200ms);
    loading.finishLoading();
    clock.advance(500ms);
    loading.startLoading();
    clock.advance(300ms);
    EXPECT_TRUE(c.read(flag)) << "the first timer belongs to the first start";
    clock.advance(5s);
    EXPECT_TRUE(c.read(flag));
    loading.finishLoading();
    clock.advance(700ms);
    EXPECT_FALSE(c.read(flag));
}

// ---- configuration ----

TEST(ConfigNotifiers, RecombineAndSaveOnceAfterTheLastChange)
{
    test::VirtualClock clock;
    core::Config stored;
    stored.currentProfileId = 7;
    std::vector<rx::Override> seeds = buildConfigOverrides(stored);
    rx::Container c(std::move(seeds));
    EXPECT_EQ(c.read(configProvider), stored);

    shell::TagDebouncer debouncer;
    std::vector<core::Config> saved;
    ConfigAutoSave autoSave(
        c, [&](std::function<void()> fn) { debouncer.call(core::FunctionTag::savePreferences, std::move(fn)); },
        [&](core::Config config) -> QCoro::Task<bool> {
            saved.push_back(config);
            co_return true;
        });

    // An equal write: nobody told, nothing saved.
    int told = 0;
    auto sub = c.listen(patchClashConfigProvider, [&](const core::ClashConfig&) { ++told; });
    // 30 is already the interval, so the value written is equal. Two seconds is well past the save
    // delay, so the empty list is not just an early look.
    c.notifier(patchClashConfigProvider).updatePatchClashConfigState([](core::ClashConfig p) {
        p.keepAliveInterval = 30;
        return p;
    });
    clock.advance(2s);
    EXPECT_EQ(told, 0);
    EXPECT_TRUE(saved.empty());

    // Each change restarts the wait, so the first nine lead to no save. The loop ends 100 ms after
    // the tenth; 499 more make 599, and the last one 600, when the single save carries 30 + 10 =
    // 40.
    for (int i = 1; i <= 10; ++i) {
        c.notifier(patchClashConfigProvider).updatePatchClashConfigState([i](core::ClashConfig p) {
            p.tun.stack = i % 2 ? core::TunStack::gvisor : core::TunStack::system;
            p.keepAliveInterval = 30 + i;
            return p;
        });
        clock.advance(100ms);
    }
    EXPECT_EQ(told, 10);
    clock.advance(499ms);
    EXPECT_TRUE(saved.empty());
    clock.advance(1ms);
    ASSERT_EQ(saved.size(), 1u) << "one save 600 ms after the last change";
    EXPECT_EQ(saved[0].patchClashConfig.keepAliveInterval, 40);
    EXPECT_EQ(saved[0].currentProfileId, std::optional<std::int64_t>(7));

    // An exception in the callback reaches the caller and leaves the state as it was.
    EXPECT_THROW(c.notifier(appSettingProvider).updateAppSettingState([](core::AppSettingProps) -> core::AppSettingProps {
        throw std::runtime_error("no");
    }),
                 std::runtime_error);
    EXPECT_EQ(c.read(appSettingProvider), stored.appSettingProps);
}

TEST(ConfigNotifiers, UnseededNotifiersStartFromTheRecordDefaults)
{
    rx::Container c;
    EXPECT_FALSE(c.read(davSettingProvider).has_value());
    EXPECT_EQ(c.read(patchClashConfigProvider).mixedPort, 7892);
}

// ---- start-up ----

namespace {

// Records each call instead of opening anything, so tests can tell whether start-up got as far as
// the window, and with which values.
class FakeWindow final : public StartupWindow {
public:
    QCoro::Task<> initWindow(int osMajorVersion, core::WindowProps props) override
    {
        calls.push_back({osMajorVersion, props});
        co_return;
    }
    std::vector<std::pair<int, core::WindowProps>> calls;
};

// Member order matters: prefs needs store, migration needs prefs and db needs dir, while global
// comes last so that its container is released first. StartupServices holds plain pointers into
// this object, which must outlive the start.
struct Startup {
    QTemporaryDir dir;
    std::shared_ptr<platform::MemoryPreferencesStore> store = std::make_shared<platform::MemoryPreferencesStore>();
    Preferences prefs{store, std::make_shared<platform::MemorySecretStore>()};
    Migration migration{prefs};
    AppDatabase db{dir.filePath(QStringLiteral("database.sqlite"))};
    FakeWindow window;
    std::vector<std::optional<QString>> loadedLocales;
    GlobalState global;

    StartupServices services()
    {
        StartupServices s;
        s.platformBrightness = [] { return core::Brightness::dark; };
        s.readPackageInfo = [] {
            platform::PackageInfo info;
            info.version = QStringLiteral("1.2.3");
            return info;
        };
        s.preferences = &prefs;
        s.migration = &migration;
        s.database = &db;
        s.loadMessages = [this](const std::optional<QString>& locale) { loadedLocales.push_back(locale); };
        s.window = &window;
        return s;
    }
    // Every job queued on the database worker before the call has run.
    void roundTrip() { runTask(db.read([](Connection&) {})); }
    // Edits rows through a second connection to the same file. The round trip first lets queued
    // writes finish, so the two connections do not compete for the file and the statement finds
    // the rows stored.
    void sql(const std::string& statement)
    {
        roundTrip();
        SqliteConnection raw(dir.filePath(QStringLiteral("database.sqlite")));
        raw.exec(statement);
    }
};

core::Profile profile(std::int64_t id, std::optional<int> order)
{
    core::Profile p;
    p.id = id;
    p.label = QStringLiteral("P%1").arg(id);
    p.order = order;
    return p;
}

}  // namespace

TEST(InitGlobalState, SeedsTheContainerFromTheStoredConfiguration)
{
    Startup s;
    core::Config stored;
    stored.appSettingProps.locale = QStringLiteral("zh_CN");
    stored.windowProps.width = 900;
    stored.patchClashConfig.mixedPort = 7000;
    runTask(s.prefs.saveConfig(stored));
    runTask(s.prefs.setPreferencesVersion());
    // The orders 5, none and 2 sort as profiles 3, 1, 2, with the missing one last. Start-up then
    // numbers them 0, 1, 2 and stores that, which removes gaps and missing orders.
    runTask(s.db.profilesDao().putProfile(profile(1, 5)));
    runTask(s.db.profilesDao().putProfile(profile(2, std::nullopt)));
    runTask(s.db.profilesDao().putProfile(profile(3, 2)));

    std::shared_ptr<rx::Container> c = runTask(s.global.initGlobalState(14, s.services()));
    ASSERT_TRUE(c);
    EXPECT_EQ(s.global.container, c);
    EXPECT_EQ(s.global.packageInfo().version, QStringLiteral("1.2.3"));
    EXPECT_THROW(s.global.setPackageInfo({}), std::logic_error);

    EXPECT_EQ(c->read(versionProvider), 14) << "the OS version, not the app's";
    EXPECT_EQ(c->read(systemBrightnessProvider), core::Brightness::dark);
    EXPECT_EQ(c->read(coreStatusProvider), core::CoreStatus::connecting) << "the seed, not the own value";
    EXPECT_EQ(c->read(logsProvider).maxLength(), 1000);
    EXPECT_EQ(c->read(trafficsProvider).maxLength(), 30);
    EXPECT_EQ(c->read(configProvider), stored);
    EXPECT_FALSE(c->read(loadingProvider(core::LoadingTag::proxies)));

    std::vector<std::int64_t> ids;
    for (const auto& p : c->read(profilesProvider))
        ids.push_back(p.id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{3, 1, 2}));
    // The write-back was queued before the start ended; the read runs after it.
    const auto storedProfiles = runTask(s.db.profilesDao().orderedProfiles());
    ASSERT_EQ(storedProfiles.size(), 3u);
    EXPECT_EQ(storedProfiles[0].id, 3);
    for (std::size_t i = 0; i < storedProfiles.size(); ++i)
        EXPECT_EQ(storedProfiles[i].order, std::optional<int>(static_cast<int>(i))) << "written back with orders 0, 1, 2";

    ASSERT_EQ(s.loadedLocales.size(), 1u);
    EXPECT_EQ(s.loadedLocales[0], std::optional<QString>(QStringLiteral("zh_CN")));
    ASSERT_EQ(s.window.calls.size(), 1u);
    EXPECT_EQ(s.window.calls[0].first, 14);
    EXPECT_EQ(s.window.calls[0].second.width, 900);
}

TEST(InitGlobalState, OverridesAreThirtyOneAndLoadingIsNotSeeded)
{
    core::AppState state = core::initialAppState(14, core::Brightness::light);
    // Set so that a seed for it would show up in the flag read below. The app state gives 21 seeds
    // and the configuration 10, 31 together.
    state.loading = true;
    std::vector<rx::Override> overrides = buildAppStateOverrides(state);
    EXPECT_EQ(overrides.size(), 21u);
    std::vector<rx::Override> configOverrides = buildConfigOverrides(core::Config{});
    EXPECT_EQ(configOverrides.size(), 10u);
    for (auto& o : configOverrides)
        overrides.push_back(std::move(o));
    rx::Container c(std::move(overrides));
    EXPECT_FALSE(c.read(loadingProvider(core::LoadingTag::proxies))) << "a loading state never carries over";
    EXPECT_EQ(c.read(versionProvider), 14) << "the seeded nodes do";
}

// Neither a version nor a configuration is stored beforehand; start-up writes both, so the next
// start finds them.
TEST(InitGlobalState, ACleanMachineStartsFromTheDefaults)
{
    Startup s;
    std::shared_ptr<rx::Container> c = runTask(s.global.initGlobalState(11, s.services()));
    EXPECT_EQ(c->read(configProvider), core::readConfigOrDefault(std::nullopt));
    EXPECT_TRUE(c->read(profilesProvider).empty());
    EXPECT_EQ(runTask(s.prefs.getPreferencesVersion()), 1);
    EXPECT_TRUE(runTask(s.prefs.getConfigMap()).has_value()) << "the default configuration is saved";
}

TEST(InitGlobalState, DamagedDataEndsStartUp)
{
    {
        Startup s;
        runTask(s.prefs.setPreferencesVersion());
        // A number where an object belongs makes the configuration unreadable. The start has to
        // fail with the fixed text, which the try block compares, and before the window is set up.
        s.store->setValue(QStringLiteral("config"), base::Json(R"({"appSettingProps": 5})"));
        try {
            runTask(s.global.initGlobalState(14, s.services()));
            ADD_FAILURE() << "start-up went on";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), damagedDataText);
        }
        EXPECT_TRUE(s.window.calls.empty());
    }
    {
        Startup s;
        runTask(s.prefs.setPreferencesVersion());
        // A completed start would renumber this single profile from 3 to 0, so a surviving 3 shows
        // that nothing was written back. The unknown type makes the row unreadable; it is restored
        // later only so that the row can be read.
        runTask(s.db.profilesDao().putProfile(profile(1, 3)));
        s.sql("UPDATE profiles SET overwrite_type = 'weird' WHERE id = 1");
        EXPECT_THROW(runTask(s.global.initGlobalState(14, s.services())), std::exception);
        s.roundTrip();  // a write-back queued by the failed start has run by now
        s.sql("UPDATE profiles SET overwrite_type = 'standard' WHERE id = 1");
        auto list = runTask(s.db.profilesDao().orderedProfiles());
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].order, std::optional<int>(3)) << "nothing written back";
    }
}

TEST(InitApp, SetsTheBuildOnceAndASecondCallChangesNothing)
{
    Startup s;
    EXPECT_TRUE(s.global.isPreRelease);
    const std::shared_ptr<rx::Container> first = runTask(s.global.initApp(14, s.services()));
    EXPECT_EQ(s.global.buildText(), std::optional<QString>(QString()));
    EXPECT_FALSE(s.global.isPreRelease);
    EXPECT_EQ(s.global.accentColor.rgba(), 0xFF1976D2u) << "no system accent here";
    EXPECT_FALSE(s.global.corePalette.has_value());
    ASSERT_EQ(s.window.calls.size(), 1u);

    // The first call left this false, so true here would expose a second pass. The repeated call
    // has to throw before it replaces the container, sets up the window or loads messages again.
    s.global.isPreRelease = true;
    EXPECT_THROW(runTask(s.global.initApp(11, s.services())), std::logic_error);
    EXPECT_EQ(s.global.container, first);
    EXPECT_TRUE(s.global.isPreRelease) << "failed before touching anything";
    EXPECT_EQ(s.window.calls.size(), 1u);
    EXPECT_EQ(s.loadedLocales.size(), 1u);
}
