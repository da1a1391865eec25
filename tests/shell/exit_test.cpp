// The exit against the stand-in core and the stand-in macOS tools, on the
// virtual clock: what the app changed on the machine is undone, the core is
// stopped, "exit" is logged and only then does the process end.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "core/core_fixture.h"
#include "platform/preferences_store.h"
#include "platform/secret_store.h"
#include "proxy/system_proxy.h"
#include "shell/exit_sequence.h"
#include "shell/function_tags.h"
#include "shell/proxy_manager.h"
#include "shell/system_dns.h"
#include "shell/window_service.h"
#include "standin_tools.h"
#include "storage/config_providers.h"
#include "storage/preferences.h"
#include "storage/state_notifiers.h"
#include "support/fake_window_manager.h"

using namespace std::chrono_literals;
using namespace corvanta;
using base::Json;
using test::StandinTools;

namespace {

// launch() holds a value: a void task ends in true.
QCoro::Task<bool> ended(QCoro::Task<> task)
{
    // The task is a by-value parameter, so it lives in this coroutine's frame until it ends. An
    // exception from it passes through, which is how a failed exit shows up as the launched task's
    // error.
    co_await std::move(task);
    co_return true;
}

// Reports TUN as off and ignores every callback, so a proxy manager using it shows its effect
// through the system proxy alone.
struct NoHost final : shell::ProxyManagerHost {
    bool isTunEnabled() const override { return false; }
    void turnSystemProxyOff() override {}
    void updateStatus(bool) override {}
    void showGlobalMessage(const QString&) override {}
};

// What was true of the machine when "exit" was logged.
struct AtExitLine {
    QStringList wifiDns;
    bool proxiesOff = false;
    bool socketGone = false;
    std::size_t coresLeft = 0;
};

class Exit : public test::CoreFixture {
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        tools.writeState({{"services",
                           {StandinTools::service("Wi-Fi", "en0", {{"dnsServers", Json::array({"1.1.1.1"})}}),
                            StandinTools::service("Ethernet", "en1")}}});
        prefsPath = dir.filePath(QStringLiteral("preferences.json"));
        preferences = std::make_unique<storage::Preferences>(
            std::make_shared<platform::FilePreferencesStore>(prefsPath), std::make_shared<platform::MemorySecretStore>());
        container = std::make_shared<base::rx::Container>(storage::buildConfigOverrides(core::Config{}));
        // The snapshot is taken inside the sink, so it shows the machine at the moment of the log
        // line and not after the steps that follow. It reads service, which must exist before any
        // line ending in "exit" is logged; a second such line would overwrite the first snapshot.
        base::setLogSink([this](base::LogLevel level, const QString& line) {
            logs.push_back({level, line});
            if (line.endsWith(QLatin1String("exit")))
                atExitLine = snapshot();
        });
    }

    void TearDown() override
    {
        // The debouncer is shared beyond this fixture, and a pending save captures this.
        // Cancelling comes first, while preferences and container still exist.
        shell::debouncer().cancel(core::FunctionTag::savePreferences);
        CoreFixture::TearDown();
    }

    shell::ExitSequence::Services services()
    {
        shell::ExitSequence::Services s;
        // Each entry is a getter that looks its object up when called, not when the services are
        // built.
        s.systemDns = [this] { return &dns; };
        s.systemProxy = [this] { return &proxy; };
        s.window = [this] { return &window; };
        s.core = [this] { return service.get(); };
        s.preferences = [this] { return preferences.get(); };
        s.container = [this] { return container; };
        // Only records the code and returns, so the exit runs on past the point where a real
        // process would be gone. A second call would show as a second entry in ends.
        s.endProcess = [this](int code) {
            ends.push_back(code);
            exitLoggedAtEnd = logged(base::LogLevel::info, QStringLiteral("exit"));
        };
        return s;
    }

    bool proxiesOff() const
    {
        const Json state = tools.state();
        for (const Json& s : state.at("services")) {
            // A service that lacks one of these entries counts as having that proxy off; a single
            // enabled one on any service makes the answer false.
            for (const char* kind : {"webProxy", "secureWebProxy", "socksProxy"}) {
                if (s.value(kind, Json::object()).value("enabled", false))
                    return false;
            }
        }
        return true;
    }

    QStringList wifiDns() const
    {
        QStringList servers;
        const Json wifi = tools.serviceState("Wi-Fi");
        for (const Json& server : wifi.at("dnsServers"))
            servers << server.get<QString>();
        return servers;
    }

    AtExitLine snapshot() const
    {
        // The values follow the field order of AtExitLine. The socket counts as gone when its file
        // no longer exists.
        return {wifiDns(), proxiesOff(), !QFileInfo::exists(service->socketPath()), service->liveProcessCount()};
    }

    // The machine as a running app leaves it: DNS and system proxy set.
    void changeTheMachine()
    {
        test::runTask(dns.setSystemDns(false));
        ASSERT_TRUE(test::runTask(proxy.systemProxyStart(7890, {QStringLiteral("localhost")})));
        ASSERT_EQ(wifiDns(), (QStringList{"1.1.1.1", "223.5.5.5"}));
        ASSERT_FALSE(proxiesOff());
        // Forgets the commands used for the preparation, so that countOf sees only what the exit
        // runs.
        tools.clearInvocations();
    }

    int countOf(const QString& command) const
    {
        int n = 0;
        // The comparison adds 0 or 1 for each invocation; one without arguments compares as an
        // empty string.
        for (const QStringList& args : tools.invocations(QStringLiteral("networksetup")))
            n += args.value(0) == command;
        return n;
    }

    // Has to stay ahead of dns and proxy, whose initialisers take its runner and paths; members
    // are built in the order of declaration.
    StandinTools tools;
    shell::SystemDns dns{tools.runner, tools.paths()};
    plugins::SystemProxy proxy{tools.runner, tools.paths(), [](const QString&) {}};
    test::FakeWindowManager wm;
    shell::WindowService window{wm};
    QString prefsPath;
    std::unique_ptr<storage::Preferences> preferences;
    std::shared_ptr<base::rx::Container> container;
    std::vector<int> ends;
    bool exitLoggedAtEnd = false;
    std::optional<AtExitLine> atExitLine;
};

TEST_F(Exit, UndoesTheMachinesChangesStopsTheCoreLogsAndEndsInThatOrder)
{
    startCore();
    changeTheMachine();
    int trayRemoved = 0;
    shell::ExitSequence exit(services());
    exit.setDestroyTray([&trayRemoved]() -> QCoro::Task<> {
        ++trayRemoved;
        co_return;
    });

    auto exiting = test::launch(ended(exit.handleShouldTerminate()));
    ASSERT_TRUE(test::processEventsUntil([&] { return exiting->done; }));
    EXPECT_FALSE(exiting->error);

    ASSERT_TRUE(atExitLine) << "\"exit\" was logged";
    EXPECT_EQ(atExitLine->wifiDns, QStringList{"1.1.1.1"});
    EXPECT_TRUE(atExitLine->proxiesOff) << "on every service";
    EXPECT_TRUE(atExitLine->socketGone);
    EXPECT_EQ(atExitLine->coresLeft, 0u);
    EXPECT_EQ(trayRemoved, 1);
    EXPECT_EQ(ends, std::vector<int>{0});
    EXPECT_TRUE(exitLoggedAtEnd);
    // Earlier window calls do not matter, only the last two: the guard against closing is lifted
    // before the close is asked for.
    EXPECT_EQ(wm.calls.mid(wm.calls.size() - 2), (QStringList{"setPreventClose 0", "close"}));
}

TEST_F(Exit, AHangingNetworksetupEndsTheProcessAtTheWatchdogWithNoCoreLeft)
{
    startCore();
    changeTheMachine();
    Json state = tools.state();
    // The delay is added to the state just read, so the DNS and proxy changes made above survive
    // the write.
    state["delays"] = {{"-setwebproxystate", 10000}};
    tools.writeState(state);
    shell::ExitSequence exit(services());

    auto exiting = test::launch(ended(exit.handleExit()));
    // Waits until the DNS is back and the slow command has begun. Only then is the exit known to
    // be stuck inside it, and moving the clock earlier would test some other step.
    ASSERT_TRUE(test::processEventsUntil([&] {
        return countOf(QStringLiteral("-setwebproxystate")) >= 1 && wifiDns() == QStringList{"1.1.1.1"};
    }));
    // The watchdog is due at 1500 ms: nothing has ended at 1499, and one more millisecond ends the
    // process with code 0.
    clock.advance(1499ms);
    EXPECT_TRUE(ends.empty());
    clock.advance(1ms);
    EXPECT_EQ(ends, std::vector<int>{0});
    // The cleanup is still stuck, so the watchdog's end comes without the "exit" line that a
    // normal exit logs first.
    EXPECT_FALSE(exitLoggedAtEnd);
    EXPECT_TRUE(test::processEventsUntil([&] { return service->liveProcessCount() == 0; }))
        << "the core did not outlive the exit";

    // The stand-in's hangs end at the tool's own time-out; the rest runs on
    // as the gone process would not, and ends nothing twice.
    ASSERT_TRUE(test::processEventsUntil([&] {
        // Each poll moves the virtual clock one second on, as the tool's time-out would not come
        // due by itself.
        clock.advance(1s);
        return exiting->done;
    }, 30s));
    EXPECT_EQ(ends, std::vector<int>{0});
}

TEST_F(Exit, ACoreThatIgnoresSigtermIsGoneAfterTheExit)
{
    // Never connects, so only a signal can end it.
    useScenario({{"ignoreSigterm", true}, {"onStart", {{{"waitMs", 60000}}}}});
    // The start below is launched and not awaited, because this core never connects.
    makeService();
    auto starting = test::launch(service->startCoreService());
    // Its handler is in place once it has recorded its start.
    ASSERT_TRUE(test::processEventsUntil([&] { return !recordsOf("start").empty(); }));
    shell::ExitSequence exit(services());

    auto exiting = test::launch(ended(exit.handleExit()));
    // Holds the clock still until the core has recorded a signal it ignored. This proves that the
    // polite stop was tried and failed, so what removes the process afterwards must be something
    // stronger.
    ASSERT_TRUE(test::processEventsUntil([&] {
        for (const Json& r : recordsOf("signal")) {
            if (r.value("ignored", false))
                return true;
        }
        return false;
    }));
    // The same 1500 ms bound as with a hanging tool, and shorter than the 2 s mentioned below.
    clock.advance(1500ms);
    EXPECT_EQ(ends, std::vector<int>{0});
    EXPECT_TRUE(test::processEventsUntil([&] { return service->liveProcessCount() == 0; }))
        << "killed before the process ended, not 2 s after SIGTERM";
    ASSERT_TRUE(test::processEventsUntil([&] { return exiting->done; }));
}

TEST_F(Exit, TwoQuitRequestsAndTheTraysExitCleanUpOnce)
{
    startCore();
    changeTheMachine();
    int trayRemoved = 0;
    shell::ExitSequence exit(services());
    exit.setDestroyTray([&trayRemoved]() -> QCoro::Task<> {
        ++trayRemoved;
        co_return;
    });

    // The three requests are launched back to back with no events pumped by the test in between,
    // so they overlap instead of following one another.
    auto first = test::launch(ended(exit.handleShouldTerminate()));
    auto second = test::launch(ended(exit.handleShouldTerminate()));
    auto tray = test::launch(ended(exit.handleExit()));
    ASSERT_TRUE(test::processEventsUntil([&] { return first->done && second->done && tray->done; }));

    // One cleanup gives one DNS command, for Wi-Fi, and two web proxy commands, one for each of
    // the two services. Three separate cleanups would have given 3 and 6.
    EXPECT_EQ(countOf(QStringLiteral("-setdnsservers")), 1);
    EXPECT_EQ(countOf(QStringLiteral("-setwebproxystate")), 2) << "once per service";
    EXPECT_EQ(trayRemoved, 1);
    EXPECT_EQ(ends, std::vector<int>{0});
}

TEST_F(Exit, ASettingChangedJustBeforeTheExitIsInThePreferencesFile)
{
    startCore();
    // The app's own debounced save of the configuration.
    auto sub = container->listen(storage::configProvider, [this](const core::Config&) {
        shell::debouncer().call(core::FunctionTag::savePreferences, [this] {
            // The configuration is read when the debounce fires, not when the change was made, so
            // the last state is what gets written.
            base::detach(preferences->saveConfig(container->read(storage::configProvider)));
        });
    });
    container->notifier(storage::appSettingProvider).updateAppSettingState([](core::AppSettingProps p) {
        p.openLogs = true;
        return p;
    });
    // Only 100 ms of the tag's 600 ms have passed, so the debounced save has not run yet. The
    // setting can reach the file only if the exit sees to it.
    clock.advance(100ms);
    shell::ExitSequence exit(services());
    auto exiting = test::launch(ended(exit.handleExit()));
    ASSERT_TRUE(test::processEventsUntil([&] { return exiting->done; }));
    EXPECT_EQ(ends, std::vector<int>{0});

    // A new store on the same path reads what is on disk, not what the first one holds in memory.
    platform::FilePreferencesStore stored(prefsPath);
    const std::optional<Json> text = stored.value(QStringLiteral("config"));
    ASSERT_TRUE(text && text->is_string());
    // The configuration is stored as JSON text inside a JSON value, hence the second parse.
    EXPECT_TRUE(base::parseJson(text->get<std::string>()).at("appSettingProps").at("openLogs").get<bool>());
}

TEST_F(Exit, AStartStillBeingAppliedLandsBeforeTheStop)
{
    startCore();
    NoHost host;
    shell::ProxyManager manager(&proxy, host);
    manager.onProxyState(core::ProxyState{true, true, {QStringLiteral("localhost")}, 7890});
    // Makes sure the start is really in flight; had it finished already, the order of start and
    // stop would not be tested.
    ASSERT_TRUE(manager.isBusy());
    shell::ExitSequence exit(services());
    exit.setProxyManager(&manager);

    auto exiting = test::launch(ended(exit.handleExit()));
    ASSERT_TRUE(test::processEventsUntil([&] { return exiting->done; }));
    // If the stop overtook the start, the late start would leave the proxies on.
    EXPECT_TRUE(proxiesOff());
    EXPECT_EQ(ends, std::vector<int>{0});
}

TEST_F(Exit, WithoutTrayDnsOrProxyServiceTheCoreIsStillStopped)
{
    startCore();
    shell::ExitSequence::Services s = services();
    // The getters stay callable but give null, which the exit has to take as nothing to undo.
    s.systemDns = [] { return nullptr; };
    s.systemProxy = [] { return nullptr; };
    shell::ExitSequence exit(std::move(s));

    auto exiting = test::launch(ended(exit.handleExit()));
    ASSERT_TRUE(test::processEventsUntil([&] { return exiting->done; }));
    // With neither service there is no network command at all, not even a query.
    EXPECT_TRUE(tools.invocations(QStringLiteral("networksetup")).empty());
    ASSERT_TRUE(atExitLine);
    EXPECT_TRUE(atExitLine->socketGone);
    EXPECT_EQ(atExitLine->coresLeft, 0u);
    EXPECT_EQ(ends, std::vector<int>{0});
}

TEST_F(Exit, TheCloseButtonFollowsBackBlockAndMinimizeOnExit)
{
    struct Case {
        const char* what;
        bool backBlock;
        bool minimizeOnExit;
        bool saved;
        bool hidden;
        bool exited;
    };
    // The row that exits has to stay last: ends is not cleared between rows, and the core it stops
    // is not started again.
    const Case cases[] = {
        {"back blocked", true, false, false, false, false},
        {"minimise on exit", false, true, true, true, false},
        {"quit on close", false, false, false, false, true},
    };
    startCore();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the file of the row before, so its existence afterwards tells whether this row
        // saved.
        QFile::remove(prefsPath);
        wm.calls.clear();
        container->set(storage::backBlockProvider, c.backBlock);
        container->notifier(storage::appSettingProvider).updateAppSettingState([&c](core::AppSettingProps p) {
            p.minimizeOnExit = c.minimizeOnExit;
            return p;
        });
        // Drops any pending debounced save, so that a file found later was written by the close
        // itself.
        shell::debouncer().cancel(core::FunctionTag::savePreferences);
        int trayRemoved = 0;
        // A new sequence for each row, since one that has already exited cleans up only once.
        shell::ExitSequence exit(services());
        exit.setDestroyTray([&trayRemoved]() -> QCoro::Task<> {
            ++trayRemoved;
            co_return;
        });

        auto closing = test::launch(ended(exit.handleWindowClose()));
        ASSERT_TRUE(test::processEventsUntil([&] { return closing->done; }));
        EXPECT_FALSE(closing->error);
        EXPECT_EQ(QFileInfo::exists(prefsPath), c.saved);
        EXPECT_EQ(wm.calls.contains(QStringLiteral("hide")), c.hidden);
        EXPECT_EQ(!ends.empty(), c.exited);
        EXPECT_EQ(trayRemoved, c.exited ? 1 : 0) << "the tray stays unless the app exits";
        // Exactly one live process for the rows that stay open, none after the row that quits.
        EXPECT_EQ(service->liveProcessCount(), c.exited ? 0u : 1u) << "the core keeps running";
    }
}

}  // namespace
