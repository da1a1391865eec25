#pragma once
// The controller's start-up and the root's listeners end to end: the
// controller fixture's stand-in core, state and navigator, plus the stand-in
// macOS tools, a fake tray, window, connectivity and interface listing, and
// the four wrappers the root puts around its content.

#include <memory>

#include "controller_fixture.h"
#include "platform/connectivity.h"
#include "platform/network_interfaces.h"
#include "proxy/system_proxy.h"
#include "shell/app_log_sink.h"
#include "shell/core_authorization.h"
#include "shell/exit_sequence.h"
#include "shell/standin_tools.h"
#include "shell/system_dns.h"
#include "shell/tray_service.h"
#include "shell/window_service.h"
#include "support/fake_tray.h"
#include "support/fake_window_manager.h"
#include "window/app_state_manager.h"
#include "window/connectivity_manager.h"
#include "window/core_manager.h"
#include "window/proxy_manager_widget.h"

namespace corvanta::test {

class StartupFixture : public ControllerFixture {
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        // The core manager takes the controller's part of the core's events.
        dispatcher.removeListener(coreEvents.get());
        state->set(storage::initProvider, false);
        // A capacity of 1000 differs from the one a profile change sets, so tests can tell a
        // replaced log list from this one.
        state->notifier(storage::logsProvider).setState(base::FixedList<core::Log>(1000));
        // The tools read this state when they run: one network service, Wi-Fi on en0, which also
        // carries the default route.
        tools.writeState({{"defaultRoute", {{"interface", "en0"}}},
                          {"services", {StandinTools::service("Wi-Fi", "en0")}}});

        // The service owns the tray it gets from this factory. The fixture keeps only a plain
        // pointer, valid as long as that service holds the tray.
        shell::setTraySetup({[this] {
                                 auto t = std::make_unique<FakeTray>();
                                 tray = t.get();
                                 return std::unique_ptr<platform::Tray>(std::move(t));
                             },
                             [] { return shell::TrayService::Hooks{}; }});
        window = std::make_unique<shell::WindowService>(windowManager);
        shell::setWindowService(window.get());
        platform::setNetworkInterfaces(&interfaces);
        platform::setConnectivity(&connectivity);

        app = makeController();
        // Replaces the events object made for the base fixture's controller. The old one was taken
        // off the dispatcher above, so no listener is left pointing at a destroyed object.
        coreEvents = std::make_unique<ControllerEvents>(*app);
    }

    void TearDown() override
    {
        // Tool runs under way end before their services go.
        if (proxyManager) {
            // A test that never mounted the wrappers has no proxy manager, hence the guard.
            EXPECT_TRUE(settle(go(proxyManager->manager().drained())));
        }
        if (dns) {
            EXPECT_TRUE(settle(go(dns->setSystemDns(true))));
        }
        // The widgets go first because they hold plain pointers to the proxy and the DNS service.
        root.reset();
        proxy.reset();
        dns.reset();
        // The debouncer is shared by the whole process. A call still pending would fire in a later
        // test, after this controller is gone.
        for (core::FunctionTag tag : {core::FunctionTag::savePreferences, core::FunctionTag::updateConfig})
            shell::debouncer().cancel(tag);
        shell::detachAppLogSink();
        shell::resetTrayService();
        shell::setWindowService(nullptr);
        platform::setNetworkInterfaces(nullptr);
        platform::setConnectivity(nullptr);
        ControllerFixture::TearDown();
    }

    std::unique_ptr<window::AppController> makeController()
    {
        window::ControllerServices s;
        s.core = controller.get();
        s.preferences = prefs.get();
        // Leaving the application is only counted, so the test process keeps running.
        s.exit = [this]() -> QCoro::Task<> {
            ++exits;
            co_return;
        };
        s.isResumed = [] { return true; };
        // The real authorisation, through the stand-in stat and osascript.
        s.authorizeTun = [this](shell::TunAuthorizationHost& h, bool wanted) {
            return shell::requestCoreAuthorization(authorization, h, wanted);
        };
        s.updateProfile = [this](core::Profile p) { return updateProfile(std::move(p)); };
        // Counts the question and answers that there is no offer, so no update dialog gets in the
        // way of a test.
        s.fetchUpdateOffer = [this]() -> QCoro::Task<std::optional<base::Json>> {
            ++updateChecks;
            co_return std::nullopt;
        };
        return std::make_unique<window::AppController>(std::move(s));
    }

    // The root's chain, outside in, around an empty page.
    void mountWrappers()
    {
        dns = std::make_unique<shell::SystemDns>(tools.runner, tools.paths());
        proxy = std::make_unique<plugins::SystemProxy>(tools.runner, tools.paths(), [](const QString&) {});
        // Built from the inside out, each wrapper taking the previous one as its content:
        // connectivity, core, proxy, and the state manager outermost. Only the outermost goes into
        // root.
        auto* connectivityWrapper = new window::ConnectivityManager(new QWidget, {app.get(), &connectivity});
        connectivityManager = connectivityWrapper;
        auto* coreWrapper = new window::CoreManager(*state, connectivityWrapper, {app.get(), &dispatcher});
        auto* proxyWrapper = new window::ProxyManagerWidget(*state, coreWrapper, {app.get(), proxy.get(), nullptr});
        proxyManager = proxyWrapper;
        window::AppStateManager::Services s;
        s.controller = app.get();
        s.systemDns = dns.get();
        // The hooks capture the fixture and read its members when called, so a test can change
        // dark at any time and see the new answer.
        s.resume = [this] { ++resumes; };
        s.prefersDark = [this] { return dark; };
        root.reset(new window::AppStateManager(*state, proxyWrapper, s));
        stateManager = static_cast<window::AppStateManager*>(root.get());
    }

    // A stored profile before any core runs (the controller fixture's
    // addProfile asks the core to validate it).
    core::Profile storeProfile(std::int64_t id, bool current = true)
    {
        // Answers the validation that saving a profile file asks for, without a running core.
        struct Accepting final : core::ProfileConfigCore {
            QCoro::Task<std::optional<QString>> validateConfigBytes(QByteArray) override { co_return QString(); }
            QCoro::Task<std::optional<core::Result<base::Json>>> getConfigBytes(QByteArray) override
            {
                co_return std::nullopt;
            }
        } accepting;
        core::Profile p;
        p.id = id;
        p.label = QStringLiteral("p%1").arg(id);
        // The file is written before the profile enters the state, and the current id is set last,
        // so listeners never see an id whose profile is not stored yet.
        p = runTask(core::saveProfileFile(accepting, p, oneGroupYaml));
        state->notifier(storage::profilesProvider).putProfile(p);
        if (current)
            state->set(storage::currentProfileIdProvider, std::optional<std::int64_t>(id));
        return p;
    }

    // attachAppController to its end (rethrowing its error).
    void startUp()
    {
        // A failing assertion leaves only this helper, not the calling test, which carries on.
        ASSERT_TRUE(settle(go(app->attachAppController(nav, state))));
    }

    bool hasLog(const QString& part) const
    {
        for (const core::Log& l : state->read(storage::logsProvider).items()) {
            if (l.payload.contains(part))
                return true;
        }
        return false;
    }

    // Declared ahead of authorization, whose initialiser takes the runner from it; members are
    // built in this order and destroyed in reverse.
    StandinTools tools;
    shell::CoreAuthorization authorization{tools.runner, StandinTools::paths(), QStringLiteral(TESSAVO_CORE_PATH)};
    FakeTray* tray = nullptr;
    FakeWindowManager windowManager;
    std::unique_ptr<shell::WindowService> window;
    platform::FakeNetworkInterfaces interfaces;
    platform::FakeConnectivity connectivity;
    std::unique_ptr<shell::SystemDns> dns;
    std::unique_ptr<plugins::SystemProxy> proxy;
    std::unique_ptr<QWidget> root;
    // This pointer and the two below only observe widgets inside root. They stay null until
    // mountWrappers runs and must not be used once root is reset.
    window::AppStateManager* stateManager = nullptr;
    window::ProxyManagerWidget* proxyManager = nullptr;
    window::ConnectivityManager* connectivityManager = nullptr;
    int updateChecks = 0;
    int resumes = 0;
    bool dark = false;
};

}  // namespace corvanta::test
