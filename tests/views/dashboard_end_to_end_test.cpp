// Quick connect end to end: the home page over the application controller,
// the stand-in core and the stand-in macOS tools.

#include <QTest>
#include <gtest/gtest.h>

#include "proxy/system_proxy.h"
#include "shell/standin_tools.h"
#include "storage/account_state.h"
#include "views/home/connect_power_button.h"
#include "views/home/dashboard_notices.h"
#include "views/home/dashboard_view.h"
#include "views/home/home_status_section.h"
#include "window/controller_fixture.h"
#include "window/proxy_manager_widget.h"

namespace corvanta::views {
namespace {

using namespace std::chrono_literals;

class DashboardEndToEnd : public corvanta::test::ControllerFixture {};

TEST_F(DashboardEndToEnd, QuickConnectTurnsTheSystemProxyOnAndStopClearsTheRun)
{
    corvanta::test::StandinTools tools;
    // A single service is enough: its webProxy entry is what the waits below read.
    tools.writeState({{"services", {corvanta::test::StandinTools::service("Wi-Fi", "en0")}}});
    plugins::SystemProxy proxy(tools.runner, tools.paths(), [](const QString&) {});
    // Lives for the whole test; the waits also require its manager to be idle, so that no proxy
    // change is still under way when the results are read.
    auto driver = std::make_unique<window::ProxyManagerWidget>(*state, nullptr,
                                                              window::ProxyManagerWidget::Services{app.get(), &proxy, nullptr});
    connect();
    addProfile(1);
    // The same number goes into the configuration and is looked for in the web proxy state
    // afterwards.
    const int port = corvanta::test::freePort();
    useMixedPort(port);
    // Starts from off, so that the expectation after the first click proves a change.
    state->notifier(storage::networkSettingProvider).updateNetworkSettingState([](core::NetworkProps p) {
        p.systemProxy = false;
        return p;
    });
    state->notifier(storage::accountStatusProvider).setStatus(storage::AccountStatus::usable());
    // The throttler is shared between tests; an entry left under this tag could hold back the
    // first click.
    shell::throttler().cancel(core::FunctionTag::updateStatus);
    resetDashboardNoticeMemory();

    DashboardServices services;
    // The account side answers with empty values, while status, mode, restart and network setting
    // go to the real controller.
    services.getClientConfig = []() -> QCoro::Task<account::ClientConfig> { co_return account::ClientConfig{}; };
    services.fetchNotices = []() -> QCoro::Task<std::vector<base::Json>> { co_return {}; };
    // The lambdas hold a plain pointer and do not own the controller, so app has to outlive their
    // use.
    window::AppController* controller = app.get();
    services.updateStatus = [controller](bool start) { return controller->updateStatus(start); };
    services.changeMode = [controller](core::Mode m) { controller->changeMode(m); };
    services.restartCore = [controller]() { return controller->restartCore(); };
    services.updateNetworkSetting = [controller]() { controller->updateNetworkSetting(); };
    services.showUpdateDialog = []() -> QCoro::Task<> { co_return; };
    services.hasNewVersion = &app->hasNewVersion;
    DashboardView* page = nullptr;
    // The route builds the page through the callback, possibly after push() has returned, so page
    // stays null until the wait below sees it.
    base::detach(nav->push<int>(new widgets::PageRoute(
        [&] {
            page = new DashboardView(*state, services);
            return page;
        },
        widgets::PageTransition::fade)));
    ASSERT_TRUE(advanceUntil([&] { return page != nullptr; }));
    QuickConnectButton* quick = page->statusSection()->quickConnect();
    ASSERT_TRUE(page->statusSection()->isShown());

    QTest::mouseClick(quick->power(), Qt::LeftButton, {}, quick->power()->rect().center());
    // Read straight after the click, without a wait: the setting has to change at once, unlike the
    // tools.
    EXPECT_TRUE(state->read(storage::networkSettingProvider).systemProxy) << "switched on through the controller";
    // Reads the state anew on each call, so the waits notice changes.
    auto webProxy = [&] { return tools.serviceState("Wi-Fi").at("webProxy"); };
    // All four must hold together: the port has arrived, the manager is idle, the speed is visible
    // and a traffic sample exists.
    ASSERT_TRUE(advanceUntil([&] {
        return webProxy().at("port") == port && !driver->manager().isBusy() && !quick->speed()->isHidden()
               && !state->read(storage::trafficsProvider).empty();
    }));
    EXPECT_EQ(webProxy().at("port"), port) << tools.state().dump();
    EXPECT_TRUE(quick->power()->isStart());
    EXPECT_FALSE(quick->runTimeLabel()->text().isEmpty());
    EXPECT_FALSE(quick->speed()->downText().isEmpty());

    clock.advance(1100ms);  // past the tap window
    QTest::mouseClick(quick->power(), Qt::LeftButton, {}, quick->power()->rect().center());
    // Stopping is judged by the enabled flag, as a port number alone does not tell whether the
    // proxy is on.
    ASSERT_TRUE(advanceUntil(
        [&] { return !running() && !webProxy().at("enabled").get<bool>() && !driver->manager().isBusy(); }));
    ASSERT_TRUE(advanceUntil([&] { return !quick->power()->isStart(); }));
    // After a stop the run time has no value at all, rather than a value of zero.
    EXPECT_FALSE(state->read(storage::runTimeProvider).has_value());
    EXPECT_TRUE(state->read(storage::trafficsProvider).empty()) << "traffic reset";
    // Without a run the speed gives way to the hint.
    EXPECT_TRUE(quick->speed()->isHidden());
    EXPECT_FALSE(quick->hint()->isHidden());
    EXPECT_FALSE(storage::globalState().updateTasksRunning()) << "the ticker ended";
}

}  // namespace
}  // namespace corvanta::views
