// The controller's start-up against the stand-in core: the order of its
// steps, what it leaves behind, and how it fails.

#include <gtest/gtest.h>

#include <QFile>
#include <QTcpSocket>
#include <QTest>

#include "platform/preferences_store.h"
#include "shell/single_instance_lock.h"
#include "startup_fixture.h"
#include "storage/account_state.h"
#include "widgets/button.h"
#include "widgets/dialogs.h"
#include "widgets/route.h"

namespace corvanta::test {
namespace {

using core::CoreStatus;

class ControllerStartupTest : public StartupFixture {};

// Index of the first request for method among every request, or -1.
int firstRequest(const std::vector<base::Json>& records, const std::string& method)
{
    // Counts requests only, so the result is a rank among requests and not an index into records.
    // With an event, request A and request B recorded, B gives 1. Ranks are comparable only when
    // taken from the same records.
    int i = 0;
    for (const base::Json& r : records) {
        if (r.value("type", "") != "request")
            continue;
        if (r.at("request").value("method", "") == method)
            return i;
        ++i;
    }
    // -1 sorts before every real rank, so a "less than" check passes when its left-hand method was
    // never sent. Callers must establish that one's presence separately.
    return -1;
}

TEST_F(ControllerStartupTest, ColdStartConnectsInitialisesAndAppliesTheProfile)
{
    storeProfile(1);
    // Set before the start-up so that the later check for nullopt shows a value being removed, not
    // one that was never there.
    state->notifier(storage::patchClashConfigProvider).updatePatchClashConfigState([](core::ClashConfig p) {
        p.globalUa = QStringLiteral("custom-agent/1.0");
        return p;
    });
    // A failing token read must not stop the start-up: everything below is still expected to
    // complete.
    app->setReadStoredAuthToken([]() -> QCoro::Task<> { throw std::runtime_error("keyring locked"); });
    mountWrappers();
    std::vector<std::pair<std::int64_t, CoreStatus>> statuses;
    // Listens before startUp() so that the first change, to connecting, is caught with its time.
    auto watch = state->listen(storage::coreStatusProvider, [&](const CoreStatus& s) {
        statuses.emplace_back(clock.nowMs(), s);
    });
    base::appLog(QStringLiteral("line before the attach"));
    const std::int64_t began = clock.nowMs();

    startUp();

    // Connecting stays on screen for the 300 ms floor.
    ASSERT_GE(statuses.size(), 2u);
    EXPECT_EQ(statuses.front().second, CoreStatus::connecting);
    EXPECT_EQ(statuses.back().second, CoreStatus::connected);
    EXPECT_GE(statuses.back().first - began, 300);
    // A fresh core: initClash with the home directory and version 14.
    const auto inits = requestsFor("initClash");
    ASSERT_EQ(inits.size(), 1u);
    // The request's data is itself JSON held in a string, so it needs a second parse.
    const base::Json params = base::parseJson(inits[0]["data"].get<std::string>());
    EXPECT_EQ(params["home-dir"], home.toStdString());
    EXPECT_EQ(params["version"], 14);
    // No groups before the forced profile application; then the groups.
    const auto all = records();
    // initClash is known to be present, so its rank is at least 0. Each strict comparison
    // therefore also proves that the later request was sent, since a missing one would give -1.
    EXPECT_LT(firstRequest(all, "initClash"), firstRequest(all, "setupConfig"));
    EXPECT_LT(firstRequest(all, "setupConfig"), firstRequest(all, "getProxies"));
    EXPECT_TRUE(app->getGroupByName(QStringLiteral("Main")).has_value());
    EXPECT_TRUE(state->read(storage::initProvider));
    EXPECT_TRUE(app->attached);
    EXPECT_FALSE(running());
    // The housekeeping: tray drawn, one update check, window shown.
    EXPECT_TRUE(windowManager.calls.contains(QStringLiteral("show")));
    ASSERT_TRUE(advanceUntil([&] { return tray && !tray->icon.isEmpty(); }));
    EXPECT_EQ(updateChecks, 1);
    // The global user agent is gone, and saved so.
    EXPECT_EQ(state->read(storage::patchClashConfigProvider).globalUa, std::nullopt);
    // The save follows the start-up, so wait for the stored entry before reading it.
    ASSERT_TRUE(advanceUntil([&] { return store->memory.value(QStringLiteral("config")).has_value(); }));
    const base::Json saved = base::parseJson(store->memory.value(QStringLiteral("config"))->get<std::string>());
    // Searches the whole dumped text, so the agent would be found under any key or depth.
    const std::string text = base::dumpJson(saved);
    EXPECT_EQ(text.find("custom-agent"), std::string::npos);
    // The in-app log has lines from the attach on only.
    base::appLog(QStringLiteral("line after the attach"));
    EXPECT_TRUE(hasLog(QStringLiteral("line after the attach")));
    EXPECT_FALSE(hasLog(QStringLiteral("line before the attach")));
    // Set once.
    EXPECT_THROW(settle(go(app->attachAppController(nav, state))), std::logic_error);
}

TEST_F(ControllerStartupTest, AutoRunStartsTheRunAndSilentLaunchKeepsTheWindowHidden)
{
    storeProfile(1);
    state->notifier(storage::appSettingProvider).updateAppSettingState([](core::AppSettingProps a) {
        a.autoRun = true;
        a.silentLaunch = true;
        return a;
    });
    useMixedPort(freePort());  // probed below
    mountWrappers();
    startUp();

    EXPECT_TRUE(state->read(storage::initProvider));
    // Waits for the run state and the core's listener request together, as either alone would not
    // show that both sides started.
    ASSERT_TRUE(advanceUntil([&] { return running() && !requestsFor("startListener").empty(); }));
    // A real TCP connection shows that something listens on the configured port, which the
    // recorded request alone would not.
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(state->read(storage::patchClashConfigProvider).mixedPort));
    EXPECT_TRUE(until([&] { return probe.state() == QAbstractSocket::ConnectedState; }));
    EXPECT_EQ(state->read(storage::trafficsProvider).maxLength(), 30);
    EXPECT_TRUE(windowManager.calls.contains(QStringLiteral("hide")));
    EXPECT_FALSE(windowManager.calls.contains(QStringLiteral("show")));
    ASSERT_TRUE(advanceUntil([&] { return tray && !tray->icon.isEmpty(); }));
}

TEST_F(ControllerStartupTest, ACoreThatIsInitialisedGivesItsGroupsAtOnce)
{
    useScenario({{"methods", {{"getIsInit", {{"data", true}}}}}});
    startUp();
    EXPECT_TRUE(requestsFor("initClash").empty());
    const auto all = records();
    // Presence comes first: a missing getProxies would give -1 and satisfy the comparison below.
    ASSERT_GE(firstRequest(all, "getProxies"), 0);
    // No profile is stored here, so a setup may be absent; if one was sent, the groups must have
    // been asked for before it.
    EXPECT_TRUE(firstRequest(all, "setupConfig") < 0 || firstRequest(all, "getProxies") < firstRequest(all, "setupConfig"));
}

TEST_F(ControllerStartupTest, AStoreThatFailedToOpenAsksBeforeTheCoreAndEndsEitherWay)
{
    // Both answers end the process in the same way; only the fate of the damaged file differs.
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
        const QString file = platform::defaultPreferencesPath();
        QFile damaged(file);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("{ not json");
        damaged.close();
        exits = 0;
        storage::Preferences broken(nullptr, std::make_shared<platform::MemorySecretStore>());
        window::ControllerServices s;
        s.core = controller.get();
        s.preferences = &broken;
        // Replaces the real exit with a counter, so the test process survives and the call can be
        // checked.
        s.exit = [this]() -> QCoro::Task<> {
            ++exits;
            co_return;
        };
        s.fetchUpdateOffer = []() -> QCoro::Task<std::optional<base::Json>> { co_return std::nullopt; };
        // Holds a pointer to broken, which is declared earlier and so is destroyed after the
        // controller.
        window::AppController ctl(std::move(s));

        // Started without waiting for its end, because the task stays suspended until the dialog's
        // button is clicked.
        auto run = go(ctl.attachAppController(nav, state));
        ASSERT_TRUE(until([&] { return nav->depth() == 2; }));
        EXPECT_TRUE(records().empty());  // no core yet
        widgets::Button* button = nullptr;
        for (widgets::Button* b : nav->top()->widget()->findChildren<widgets::Button*>()) {
            if (b->text() == (confirm ? QStringLiteral("Confirm") : QStringLiteral("Cancel")))
                button = b;
        }
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(advanceUntil([&] { return run->done; }));
        ASSERT_TRUE(run->error);
        // The attach ends by throwing, so none of the later start-up steps run after the exit was
        // asked for.
        EXPECT_THROW(std::rethrow_exception(run->error), shell::ProcessEnding);
        EXPECT_EQ(exits, 1);
        // Cancel keeps the damaged file, confirm deletes it.
        EXPECT_EQ(QFile::exists(file), !confirm);
        EXPECT_TRUE(records().empty());
        EXPECT_FALSE(state->read(storage::initProvider));
        EXPECT_FALSE(ctl.attached);
        QFile::remove(file);
        // The dialog must be gone before the next round, or its wait for depth 2 would be met by
        // the old one.
        ASSERT_TRUE(advanceUntil([&] { return nav->depth() == 1; }));
    }
}

TEST_F(ControllerStartupTest, ACoreThatCannotStartLeavesTheStartUpUnfinished)
{
    core::CoreServiceOptions options;
    options.corePath = dir.filePath(QStringLiteral("missing-core"));
    makeService(options);
    // The controller is rebuilt after makeService so that it works with the service whose core
    // path does not exist.
    app = makeController();
    EXPECT_ANY_THROW(startUp());
    EXPECT_FALSE(state->read(storage::initProvider));
    EXPECT_FALSE(app->attached);
    base::appLog(QStringLiteral("after a failed start"));
    EXPECT_FALSE(hasLog(QStringLiteral("after a failed start")));
}

// TUN stored on and the core not yet authorised: the accepted prompt restarts
// the core after the setup that asked has returned, not inside it (the
// restart's own setup waits for that one).
TEST_F(ControllerStartupTest, AnAcceptedTunPromptRestartsTheCoreOnceAndLaterSetupsReachIt)
{
    storeProfile(1);
    state->notifier(storage::patchClashConfigProvider).updatePatchClashConfigState([](core::ClashConfig p) {
        p.tun.enable = true;
        return p;
    });
    mountWrappers();

    startUp();

    // Two initClash requests mean one restart: the first start sends one, the restarted core gets
    // the other.
    ASSERT_TRUE(advanceUntil([&] {
        return state->read(storage::realTunEnableProvider) && requestsFor("initClash").size() == 2;
    }));
    EXPECT_EQ(tools.invocations("osascript").size(), 1u);
    // The setup that asked sent nothing; the restart's own setup did.
    ASSERT_TRUE(advanceUntil([&] {
        return state->read(storage::coreStatusProvider) == CoreStatus::connected && !requestsFor("setupConfig").empty();
    }));
    // Later setups reach the restarted core, without a second prompt or restart.
    const std::size_t setups = requestsFor("setupConfig").size();
    // Both applications are forced, so each must send a setup even though the profile is
    // unchanged; hence exactly two more.
    EXPECT_TRUE(finish(app->applyProfile(false, true)));
    EXPECT_TRUE(finish(app->applyProfile(true, true)));
    EXPECT_EQ(requestsFor("setupConfig").size(), setups + 2);
    EXPECT_EQ(requestsFor("initClash").size(), 2u);
    EXPECT_EQ(tools.invocations("osascript").size(), 1u);
}

TEST_F(ControllerStartupTest, AForcedApplyThatTurnsTunOnFinishesAndTheRestartFollows)
{
    storeProfile(1);
    startUp();
    ASSERT_EQ(requestsFor("initClash").size(), 1u);
    // Turned on only after a start-up without it, so the forced application below is the first
    // setup to meet it.
    state->notifier(storage::patchClashConfigProvider).updatePatchClashConfigState([](core::ClashConfig p) {
        p.tun.enable = true;
        return p;
    });

    // Must finish by itself: the restart is awaited only afterwards.
    EXPECT_TRUE(finish(app->applyProfile(false, true)));

    ASSERT_TRUE(advanceUntil([&] {
        return state->read(storage::realTunEnableProvider) && requestsFor("initClash").size() == 2;
    }));
    EXPECT_EQ(tools.invocations("osascript").size(), 1u);
    ASSERT_TRUE(advanceUntil([&] { return state->read(storage::coreStatusProvider) == CoreStatus::connected; }));
    EXPECT_TRUE(finish(app->applyProfile(true, true)));
    EXPECT_EQ(requestsFor("initClash").size(), 2u);
}

}  // namespace
}  // namespace corvanta::test
