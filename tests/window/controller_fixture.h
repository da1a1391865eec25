#pragma once
// The application controller against the stand-in core on the virtual
// clock, in an offscreen window of a navigator inside a message host, over
// a state container of its own (a temporary database, preferences in
// memory).

#include <iostream>
#include <memory>
#include <optional>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTemporaryDir>

#include "core/core_fixture.h"
#include "core/profile_files.h"
#include "platform/preferences_store.h"
#include "platform/secret_store.h"
#include "shell/core_authorization.h"
#include "shell/function_tags.h"
#include "storage/app_database.h"
#include "storage/config_providers.h"
#include "storage/core_state.h"
#include "storage/database_notifiers.h"
#include "storage/global_state.h"
#include "storage/preferences.h"
#include "storage/state_notifiers.h"
#include "widgets/animation_controller.h"
#include "widgets/navigator.h"
#include "widgets/page_route.h"
#include "widgets/widget_test_support.h"
#include "window/app_controller.h"
#include "window/message_host.h"

namespace corvanta::test {

using namespace std::chrono_literals;

// The bridge's events, handed to the controller as the core manager does.
class ControllerEvents : public core::CoreEventListener {
public:
    explicit ControllerEvents(window::AppController& c) : controller(c) {}
    void onCrash(const QString& m) override { base::detach(controller.handleCoreCrash(m)); }
    void onLoaded(const QString& n) override { base::detach(controller.handleProviderLoaded(n)); }
    void onDelay(const core::Delay& d) override { controller.debouncedUpdateDelay(d); }
    window::AppController& controller;
};

struct TaskRun {
    bool done = false;
    std::exception_ptr error;
};

inline std::shared_ptr<TaskRun> go(QCoro::Task<> task)
{
    auto run = std::make_shared<TaskRun>();
    [](QCoro::Task<> t, std::shared_ptr<TaskRun> r) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            r->error = std::current_exception();
        }
        r->done = true;
    }(std::move(task), run);
    return run;
}

// A port nothing listens on (right now).
inline int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A profile the stand-in core reads into one selectable group.
inline const QByteArray oneGroupYaml = R"(proxies:
  - {name: HK 01, type: ss, server: hk.test, port: 8388, cipher: aes-128-gcm, password: "x"}
  - {name: JP 01, type: ss, server: jp.test, port: 8388, cipher: aes-128-gcm, password: "y"}
proxy-groups:
  - {name: Main, type: select, proxies: [HK 01, JP 01]}
rules:
  - MATCH,Main
)";

// Preferences in memory whose writing can be made to fail.
class TestPreferencesStore final : public platform::PreferencesStore {
public:
    std::optional<base::Json> value(const QString& key) const override { return memory.value(key); }
    void setValue(const QString& key, const base::Json& v) override { memory.setValue(key, v); }
    void remove(const QString& key) override { memory.remove(key); }
    void clear() override { memory.clear(); }
    std::vector<QString> keys() const override { return memory.keys(); }
    QCoro::Task<> flush() override
    {
        if (failFlush)
            throw std::runtime_error("the preferences file cannot be written");
        co_return;
    }
    platform::MemoryPreferencesStore memory;
    bool failFlush = false;
};

class ControllerFixture : public CoreFixture {
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        widgets::AnimationController::setJumpToEnd(true);
        makeService();
        db = std::make_unique<storage::AppDatabase>(dir.filePath(QStringLiteral("home/database.sqlite")));
        core::Config config;
        // The core picks a free port: parallel tests never share one.
        config.patchClashConfig.mixedPort = 0;
        std::vector<base::rx::Override> seeds = storage::buildConfigOverrides(config);
        seeds.push_back(base::rx::seed(storage::appDatabaseProvider, db.get()));
        seeds.push_back(base::rx::seed(storage::versionProvider, 14));
        seeds.push_back(base::rx::seed(storage::initProvider, true));
        seeds.push_back(
            base::rx::seed(storage::trafficsProvider, base::FixedList<core::Traffic>(30)));
        state = std::make_shared<base::rx::Container>(std::move(seeds));
        autoSave = std::make_unique<storage::ConfigAutoSave>(
            *state, [](std::function<void()>) {}, [](core::Config) -> QCoro::Task<bool> { co_return true; });
        tunWatch = state->listen(storage::realTunEnableProvider, [](const bool&) {});
        store = std::make_shared<TestPreferencesStore>();
        secrets = std::make_shared<platform::MemorySecretStore>();
        prefs = std::make_unique<storage::Preferences>(store, secrets);

        storage::GlobalState& g = storage::globalState();
        g.pendingInitStatus = true;
        g.startTime.reset();
        g.stopUpdateTasks();
        g.tasks.clear();
        g.lastSetupState.reset();
        g.container = state;
        try {
            (void)g.packageInfo();
        } catch (const std::logic_error&) {
            g.setPackageInfo({});
        }

        nav = new widgets::Navigator;
        host = new window::MessageHost(nav);
        auto home = nav->push<int>(new widgets::PageRoute([] { return new QWidget; }, widgets::PageTransition::fade));
        g.navigatorKey = nav;
        ASSERT_TRUE(widgets::test::showWindow(host, {680, 580}));

        window::ControllerServices services;
        services.core = controller.get();
        services.preferences = prefs.get();
        services.exit = [this]() -> QCoro::Task<> {
            ++exits;
            co_return;
        };
        services.isResumed = [this] { return resumed; };
        services.authorizeTun = [](shell::TunAuthorizationHost& h, bool) -> QCoro::Task<core::Result<bool>> {
            h.setRealTunEnable(false);
            co_return core::Result<bool>::success(false);
        };
        services.updateProfile = [this](core::Profile p) { return updateProfile(std::move(p)); };
        app = std::make_unique<window::AppController>(std::move(services));
        app->attach(nav, state);
        coreEvents = std::make_unique<ControllerEvents>(*app);
        dispatcher.addListener(coreEvents.get());
    }

    void TearDown() override
    {
        if (HasFailure()) {
            for (const auto& [level, line] : logs)
                std::cerr << "log: " << line.toStdString() << '\n';
        }
        dispatcher.removeListener(coreEvents.get());
        storage::globalState().stopUpdateTasks();
        storage::globalState().container.reset();
        // The process-wide debouncer must not keep timers of this clock.
        for (core::FunctionTag tag : {core::FunctionTag::applyProfile, core::FunctionTag::updateGroups,
                                      core::FunctionTag::changeProxy, core::FunctionTag::updateDelay,
                                      core::FunctionTag::loadedProvider})
            shell::debouncer().cancel(tag);
        delete host;
        QCoreApplication::processEvents();
        CoreFixture::TearDown();
        app.reset();
        autoSave.reset();
        tunWatch = {};
        state.reset();
        db.reset();
        widgets::AnimationController::setJumpToEnd(false);
    }

    // A started core has not connected yet.
    bool coreConnecting() const { return service->coreProcessId() && !service->isConnected(); }

    // One step: real time for the core and the sockets (more while a core
    // is connecting or a request waits for its answer), then the clock
    // moves on by step. The core's answers take a millisecond or two; the
    // virtual limits are seconds, which this keeps far out of reach.
    template <typename Pred>
    void step(Pred pred, base::Millis by)
    {
        processEventsUntil([&] { return pred() || !coreConnecting(); }, 500ms);
        const std::size_t waiting = service->pendingRequestCount();
        processEventsUntil([&] { return pred() || service->pendingRequestCount() < waiting; },
                           waiting ? 50ms : 5ms);
        if (!pred())
            clock.advance(by);
    }

    // Runs until done, moving the virtual clock on while the core is idle.
    bool settle(const std::shared_ptr<TaskRun>& run, base::Millis by = 100ms, int steps = 1200)
    {
        for (int i = 0; i < steps && !run->done; ++i)
            step([&] { return run->done; }, by);
        if (run->error)
            std::rethrow_exception(run->error);
        return run->done;
    }
    // The same for a condition.
    template <typename Pred>
    bool advanceUntil(Pred pred, base::Millis by = 100ms, int steps = 600)
    {
        for (int i = 0; i < steps && !pred(); ++i)
            this->step(pred, by);
        return pred();
    }
    bool finish(QCoro::Task<> task, base::Millis step = 100ms) { return settle(go(std::move(task)), step); }

    // Real time passes for the sockets and processes; the clock stands.
    template <typename Pred>
    bool until(Pred pred)
    {
        return processEventsUntil(pred);
    }

    // Connected and initialised, as after start-up.
    void connect()
    {
        ASSERT_TRUE(finish(app->connectCore()));
        ASSERT_TRUE(finish(app->initCore()));
    }

    // A stored profile the core has validated; made current when asked.
    core::Profile addProfile(std::int64_t id, bool current = true, QString url = {})
    {
        core::Profile p;
        p.id = id;
        p.label = QStringLiteral("p%1").arg(id);
        p.url = url;
        core::ControllerProfileCore profileCore(*controller);
        p = runTask(core::saveProfileFile(profileCore, p, oneGroupYaml));
        state->notifier(storage::profilesProvider).putProfile(p);
        if (current)
            state->set(storage::currentProfileIdProvider, std::optional<std::int64_t>(id));
        return p;
    }

    // Every message made so far, shown or waiting, in order.
    QStringList messages() const
    {
        QStringList texts;
        for (const auto& m : host->displayed())
            texts << m.text;
        for (const auto& m : host->waiting())
            texts << m.text;
        return texts + gone;
    }

    void useMixedPort(int port)
    {
        state->notifier(storage::patchClashConfigProvider).updatePatchClashConfigState([port](core::ClashConfig p) {
            p.mixedPort = port;
            return p;
        });
    }

    bool running() const { return storage::globalState().startTime.has_value(); }

    QCoro::Task<> updateProfile(core::Profile p)
    {
        updated.push_back(p.id);
        if (slowUpdates) {
            auto pausing = base::sleepFor(100ms);
            co_await pausing;
        }
        if (p.id == failingUpdate)
            throw std::runtime_error("download failed");
        co_return;
    }

    std::unique_ptr<storage::AppDatabase> db;
    std::shared_ptr<base::rx::Container> state;
    std::unique_ptr<storage::ConfigAutoSave> autoSave;
    base::rx::Subscription tunWatch;
    std::shared_ptr<TestPreferencesStore> store;
    std::shared_ptr<platform::MemorySecretStore> secrets;
    std::unique_ptr<storage::Preferences> prefs;
    widgets::Navigator* nav = nullptr;
    window::MessageHost* host = nullptr;
    std::unique_ptr<window::AppController> app;
    std::unique_ptr<ControllerEvents> coreEvents;
    int exits = 0;
    bool resumed = true;
    std::vector<std::int64_t> updated;
    std::int64_t failingUpdate = -1;
    bool slowUpdates = false;
    QStringList gone;
};

}  // namespace corvanta::test
