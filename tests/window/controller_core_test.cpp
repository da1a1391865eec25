// The controller's core side against the stand-in core: initialisation,
// starting and stopping the run, restarts, crashes, core events and the
// taken port.

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTest>

#include "controller_fixture.h"
#include "support/scoped_locale.h"
#include "widgets/button.h"
#include "widgets/text_field.h"
#include "window/controller_dialogs.h"

namespace corvanta::test {
namespace {

using core::CoreStatus;
using storage::globalState;

class ControllerCoreTest : public ControllerFixture {};

TEST_F(ControllerCoreTest, FreshCoreIsInitialisedAndAnInitialisedOneGivesItsGroups)
{
    // Fresh: initClash with the home directory and the OS version, no groups.
    connect();
    EXPECT_EQ(state->read(storage::coreStatusProvider), CoreStatus::connected) << messages().join("|").toStdString();
    const auto inits = requestsFor("initClash");
    ASSERT_EQ(inits.size(), 1u);
    // The request carries its data as a string of JSON, so it is parsed a second time. The version
    // 14 is the value the fixture seeds.
    const base::Json params = base::parseJson(inits[0]["data"].get<std::string>());
    EXPECT_EQ(params["home-dir"], home.toStdString());
    EXPECT_EQ(params["version"], 14);
    EXPECT_TRUE(requestsFor("getProxies").empty());

    // Initialised: no second initClash, the groups load at once.
    addProfile(1);
    ASSERT_TRUE(finish(app->applyProfile(false, true)));
    // Emptied first, so that a group found afterwards can only come from initCore().
    state->set(storage::groupsProvider, std::vector<core::Group>{});
    ASSERT_TRUE(finish(app->initCore()));
    EXPECT_EQ(requestsFor("initClash").size(), 1u);
    EXPECT_TRUE(app->getGroupByName(QStringLiteral("Main")).has_value());
}

TEST_F(ControllerCoreTest, StartStopAndTheRunTicker)
{
    connect();
    addProfile(1);
    ASSERT_TRUE(finish(app->applyProfile(false, true)));
    // Before start-up finished: nothing starts.
    state->set(storage::initProvider, false);
    // The task still ends normally; the start request is dropped, not kept for later.
    ASSERT_TRUE(finish(app->updateStatus(true)));
    EXPECT_FALSE(running());
    EXPECT_TRUE(requestsFor("startListener").empty());

    state->set(storage::initProvider, true);
    ASSERT_TRUE(finish(app->updateStatus(true)));
    EXPECT_TRUE(running());
    EXPECT_EQ(requestsFor("startListener").size(), 1u);
    // The profile follows quietly, debounced (not part of this test).
    EXPECT_TRUE(shell::debouncer().isPending(core::FunctionTag::applyProfile));
    // Left pending, it would fire when the clock moves below and mix its own requests into the
    // counts.
    shell::debouncer().cancel(core::FunctionTag::applyProfile);
    // One pass a second: run time and traffic.
    auto passArmed = [] { return globalState().timer && globalState().timer->isActive(); };
    // The clock may move only once the timer is armed, otherwise the 1000 ms would pass with
    // nothing to fire. The first pass has already stored one traffic sample by then.
    ASSERT_TRUE(until(passArmed));
    EXPECT_EQ(state->read(storage::trafficsProvider).size(), 1);
    clock.advance(1000ms);
    ASSERT_TRUE(until([&] { return state->read(storage::trafficsProvider).size() >= 2; }));
    EXPECT_EQ(state->read(storage::runTimeProvider), std::optional<std::int64_t>(1000));

    // Read just before stopping, because a stop must raise this counter by exactly one.
    const int ipChecks = state->read(storage::checkIpNumProvider);
    ASSERT_TRUE(finish(app->updateStatus(false)));
    EXPECT_FALSE(running());
    EXPECT_EQ(state->read(storage::trafficsProvider).size(), 0);
    // Clearing the traffic keeps the list's capacity, the 30 seeded by the fixture.
    EXPECT_EQ(state->read(storage::trafficsProvider).maxLength(), 30);
    EXPECT_EQ(state->read(storage::totalTrafficProvider), core::Traffic{});
    EXPECT_EQ(state->read(storage::runTimeProvider), std::nullopt);
    EXPECT_EQ(state->read(storage::checkIpNumProvider), ipChecks + 1);
    EXPECT_EQ(requestsFor("stopListener").size(), 1u);
    EXPECT_FALSE(globalState().updateTasksRunning());
}

TEST_F(ControllerCoreTest, StartWhileDisconnectedRestartsAndStartsThroughTheInitPath)
{
    connect();
    addProfile(1);
    // Kills the process behind the controller's back, so the start below finds no core and has to
    // bring one up first.
    runTask(service->killCoreProcess(true));
    ASSERT_TRUE(finish(app->updateStatus(true)));
    EXPECT_EQ(state->read(storage::coreStatusProvider), CoreStatus::connected);
    EXPECT_FALSE(globalState().pendingInitStatus);
    // One start from connect() and one from the restart. The configuration is still set up only
    // once, so the restart and the start do not each send it.
    EXPECT_EQ(recordsOf("start").size(), 2u);
    EXPECT_EQ(requestsFor("setupConfig").size(), 1u);
    // The run can begin after the task of updateStatus() has ended, hence the wait.
    ASSERT_TRUE(until([&] { return running(); }));
    EXPECT_EQ(requestsFor("startListener").size(), 1u);
}

TEST_F(ControllerCoreTest, AListenerTheCoreDoesNotOpenStartsNoRun)
{
    // The core answers the call but with false. That must count as a failed start: no start time,
    // no ticker, and the "start failed" message.
    useScenario({{"methods", {{"startListener", {{"data", false}}}}}});
    connect();
    ASSERT_TRUE(finish(app->updateStatus(true)));
    EXPECT_FALSE(running());
    EXPECT_FALSE(globalState().updateTasksRunning());
    EXPECT_TRUE(messages().contains(QStringLiteral("启动失败")));
}

TEST_F(ControllerCoreTest, CrashIsHandledOnlyWhileConnected)
{
    struct Case {
        CoreStatus status;
        bool resumed;
        CoreStatus after;
        bool shown;
    };
    // In order: status before, app resumed, status after, message shown. A crash while connected
    // always ends in disconnected, but the message appears only if the app is resumed.
    const Case cases[] = {
        {CoreStatus::connecting, true, CoreStatus::connecting, false},
        {CoreStatus::disconnected, true, CoreStatus::disconnected, false},
        {CoreStatus::connected, false, CoreStatus::disconnected, false},
        {CoreStatus::connected, true, CoreStatus::disconnected, true},
    };
    connect();
    for (const Case& c : cases) {
        // The status is written straight into the state, so each row is independent of what the
        // row before left there.
        state->set(storage::coreStatusProvider, c.status);
        resumed = c.resumed;
        const QStringList before = messages();
        ASSERT_TRUE(finish(app->handleCoreCrash(QStringLiteral("boom"))));
        EXPECT_EQ(state->read(storage::coreStatusProvider), c.after) << int(c.status);
        EXPECT_EQ(messages().size() - before.size(), c.shown ? 1 : 0) << int(c.status);
    }
    // The connected cases stopped the core; nothing restarted it.
    EXPECT_FALSE(service->isConnected());
    // The single start is the one from connect().
    EXPECT_EQ(recordsOf("start").size(), 1u);
}

TEST_F(ControllerCoreTest, ABurstOfCoreEventsReloadsTheGroupsOnce)
{
    connect();
    addProfile(1);
    ASSERT_TRUE(finish(app->applyProfile(false, true)));
    const auto before = requestsFor("getProxies").size();
    // Ten rounds of 400 ms make a burst of 4000 ms with both kinds of event in each round, and no
    // reload may happen during it.
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(finish(app->handleProviderLoaded(QStringLiteral("none"))));
        app->debouncedUpdateDelay({QStringLiteral("HK 01"), QStringLiteral("https://t.test"), 80});
        clock.advance(400ms);
    }
    EXPECT_EQ(requestsFor("getProxies").size(), before);
    clock.advance(5000ms);
    clock.advance(600ms);
    ASSERT_TRUE(until([&] { return requestsFor("getProxies").size() == before + 1; }));
    // Long enough for a second reload to run, had the burst left one pending.
    clock.advance(6000ms);
    roundTrip();
    EXPECT_EQ(requestsFor("getProxies").size(), before + 1);
}

TEST_F(ControllerCoreTest, ATakenPortOpensTheDialogAndANewPortStartsAgain)
{
    connect();
    addProfile(1);
    // Port 0 lets the system choose. The server lives to the end of the test, so the port is still
    // taken at the second attempt.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    const int port = taken.serverPort();
    state->notifier(storage::patchClashConfigProvider).updatePatchClashConfigState([port](core::ClashConfig p) {
        p.mixedPort = port;
        return p;
    });

    // Cancel: no run, the port unchanged.
    auto first = go(app->updateStatus(true));
    ASSERT_TRUE(until([&] { return nav->top()->widget()->findChild<window::PortDialog*>() != nullptr; }));
    auto* dialog = nav->top()->widget()->findChild<window::PortDialog*>();
    // The dialog suggests the port after the taken one.
    EXPECT_EQ(dialog->field()->text(), QString::number(port + 1));
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(settle(first));
    EXPECT_FALSE(running());
    EXPECT_EQ(state->read(storage::patchClashConfigProvider).mixedPort, port);
    EXPECT_TRUE(requestsFor("startListener").empty());

    // A new port: stored, and the run starts through the init path.
    auto second = go(app->updateStatus(true));
    ASSERT_TRUE(until([&] { return nav->top()->widget()->findChild<window::PortDialog*>() != nullptr; }));
    // Looked up again, because this attempt opened a dialog of its own.
    dialog = nav->top()->widget()->findChild<window::PortDialog*>();
    const int next = freePort();
    dialog->field()->setText(QString::number(next));
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(settle(second));
    ASSERT_TRUE(until([&] { return running(); }));
    EXPECT_EQ(state->read(storage::patchClashConfigProvider).mixedPort, next);
    EXPECT_FALSE(globalState().pendingInitStatus);
}

TEST_F(ControllerCoreTest, PortProbe)
{
    QTcpServer listening;
    ASSERT_TRUE(listening.listen(QHostAddress::LocalHost, 0));
    EXPECT_TRUE(runTask(app->isPortOccupied(listening.serverPort())));
    EXPECT_FALSE(runTask(app->isPortOccupied(freePort())));
    // 0 and 70000 lie outside the usable range of 1 to 65535 and are reported as not occupied.
    EXPECT_FALSE(runTask(app->isPortOccupied(0)));
    EXPECT_FALSE(runTask(app->isPortOccupied(70000)));
    // No connection within 500 ms counts as free.
    auto probe = launch(app->isPortOccupied(listening.serverPort()));
    // The port does have a listener, yet the answer is false: the virtual limit passes before the
    // result of the connection is handled.
    clock.advance(500ms);
    ASSERT_TRUE(until([&] { return probe->done; }));
    EXPECT_EQ(probe->value, false);
}

TEST_F(ControllerCoreTest, RestartKeepsTheRunTimeAndWaitsForACoreThatIgnoresSigterm)
{
    useScenario({{"ignoreSigterm", true}});
    // The fixture's default port 0 never counts as occupied, so a real port is needed for the
    // probe to mean anything.
    useMixedPort(freePort());  // the probe must see the old core's listener, were it left
    connect();
    addProfile(1);
    ASSERT_TRUE(finish(app->applyProfile(false, true)));
    ASSERT_TRUE(finish(app->updateStatus(true)));
    ASSERT_TRUE(running());
    // A copy, compared after the restart. The 5000 ms that follow make a start time set anew
    // differ from it.
    const QDateTime started = *globalState().startTime;
    clock.advance(5000ms);

    // The old core outlives SIGTERM until SIGKILL, 2 s later; its listener
    // must be gone before the port is probed again.
    auto restart = go(app->restartCore());
    ASSERT_TRUE(settle(restart));
    EXPECT_EQ(state->read(storage::coreStatusProvider), CoreStatus::connected);
    // Only the new core is left, so the restart did wait for the old one to die.
    EXPECT_EQ(service->liveProcessCount(), 1u);
    EXPECT_EQ(recordsOf("start").size(), 2u);
    // A listener still held by the old core would have made the port look taken and opened this
    // dialog.
    EXPECT_FALSE(host->findChild<window::PortDialog*>());
    ASSERT_TRUE(until([&] { return requestsFor("startListener").size() == 2; }));
    EXPECT_EQ(*globalState().startTime, started);
    // Counting on from the first start, by the one ticker.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(base::scheduler().nowMs());
    // An empty optional compares less than any number, so a run time that was never set again
    // cannot satisfy this.
    ASSERT_TRUE(advanceUntil([&] {
        return state->read(storage::runTimeProvider) >= std::optional<std::int64_t>(started.msecsTo(now));
    }));
    EXPECT_TRUE(globalState().updateTasksRunning());
    // Crash events of the restart's own kill were ignored.
    EXPECT_TRUE(service->isConnected());
}

TEST_F(ControllerCoreTest, ACoreThatNeverConnectsIsGivenUp)
{
    // The expected message below is Chinese, so the locale is fixed here.
    const ScopedLocale chinese(QStringLiteral("zh_CN"));
    // The core waits 600 s before doing anything, far beyond the 30 s limit.
    useScenario({{"onStart", base::Json::array({{{"waitMs", 600000}}})}});
    auto connecting = go(app->connectCore());
    ASSERT_TRUE(until([&] { return !recordsOf("start").empty(); }));
    // The limit is approached from below: at 29 s the controller must still be connecting, and one
    // more second makes it give up.
    clock.advance(29000ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(state->read(storage::coreStatusProvider), CoreStatus::connecting);
    clock.advance(1000ms);
    ASSERT_TRUE(settle(connecting));
    EXPECT_EQ(state->read(storage::coreStatusProvider), CoreStatus::disconnected);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("内核未在30秒内连接")});
    // More than the 2 s after which a core that outlives SIGTERM is killed, so no process may
    // remain.
    clock.advance(3000ms);
    ASSERT_TRUE(until([&] { return service->liveProcessCount() == 0; }));
}

}  // namespace
}  // namespace corvanta::test
