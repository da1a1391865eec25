// The ProxyManager queue: one application at a time, the latest state wins,
// and the reactions to a failed start.

#include <gtest/gtest.h>

#include "proxy/system_proxy.h"
#include "shell/proxy_manager.h"
#include "standin_tools.h"
#include "support/fake_command_runner.h"
#include "support/run_task.h"
#include "support/virtual_clock.h"

using namespace std::chrono_literals;
using namespace corvanta;
using core::ProxyState;
using corvanta::test::exitedWith;
using corvanta::test::macosPaths;

namespace {
// Tells the user that the system proxy could not be turned on and the connection was dropped. The
// next text asks to check the network and try again instead.
const QString disconnected = QStringLiteral("系统代理开启失败，已断开连接");
const QString checkNetwork = QStringLiteral("系统代理开启失败，请检查网络后重试");
const QString tunIgnored =
    QStringLiteral("[orvinex/proxy_manager] systemProxy failed but TUN is enabled, silently ignored");

// The first flag says that the core runs, the second that the system proxy is wanted. Tests vary
// the port to get states that differ but are all "on".
ProxyState proxyOn(int port = 7890)
{
    return ProxyState{true, true, {QStringLiteral("localhost")}, port};
}

// Records the manager's reactions. The afterTurnOff hook lets a test send the changed state back
// into the manager from inside the call.
struct FakeHost final : shell::ProxyManagerHost {
    bool tun = false;
    int turnedOff = 0;
    std::vector<bool> statuses;
    QStringList messages;
    std::function<void()> afterTurnOff;

    bool isTunEnabled() const override { return tun; }
    void turnSystemProxyOff() override
    {
        // Counted before the hook runs, because the hook may enter the manager again.
        ++turnedOff;
        if (afterTurnOff)
            afterTurnOff();
    }
    void updateStatus(bool isStart) override { statuses.push_back(isStart); }
    void showGlobalMessage(const QString& text) override { messages << text; }
};

// A machine where every start fails: no default route, no enabled service.
struct FailingMachine {
    test::FakeCommandRunner runner;
    // Built from the runner, which must therefore be declared before it.
    plugins::SystemProxy proxy{runner, macosPaths, [](const QString&) {}};
    FakeHost host;
    QStringList lines;

    FailingMachine()
    {
        runner.answer(macosPaths.route, {"-n", "get", "default"}, exitedWith(1));
        // The listing begins with a note line, so this output names no service at all.
        runner.answer(macosPaths.networksetup, {"-listallnetworkservices"}, exitedWith(0, "note\n"));
        runner.answerOthers(exitedWith(0));
    }

    // A start asks for the default route and a stop does not, so the number of route calls is the
    // number of starts.
    int starts() const
    {
        return static_cast<int>(runner.argumentsOf(macosPaths.route).size());
    }
};

// Parameters, not captures: the coroutine outlives a lambda's closure.
QCoro::Task<> stopForExit(shell::ProxyManager* manager, bool* stopped)
{
    co_await manager->stopForExit();
    *stopped = true;
}

// Runs the event loop until the queue is empty; false means that the manager was still busy when
// the wait ended.
bool waitIdle(const shell::ProxyManager& manager)
{
    return test::processEventsUntil([&] { return !manager.isBusy(); });
}
}  // namespace

TEST(ProxyManagerEndToEnd, OfThreeQuickChangesTheRunningOneAndTheLastAreApplied)
{
    test::StandinTools tools;
    tools.writeState({{"services", {test::StandinTools::service("Wi-Fi", "en0")}}});
    plugins::SystemProxy proxy(tools.runner, tools.paths(), [](const QString&) {});
    FakeHost host;
    shell::ProxyManager manager(&proxy, host);

    // The first state starts being applied at once. 7891 waits behind it and is replaced by 7892
    // before its turn comes.
    manager.onProxyState(proxyOn(7890));
    manager.onProxyState(proxyOn(7891));
    manager.onProxyState(proxyOn(7892));
    ASSERT_TRUE(waitIdle(manager));

    EXPECT_EQ(manager.lastApplied(), proxyOn(7892));
    QStringList ports;
    for (const QStringList& args : tools.invocations("networksetup")) {
        if (args[0] == "-setwebproxy")
            ports << args[3];
    }
    EXPECT_EQ(ports, QStringList({"7890", "7892"}));
    EXPECT_EQ(tools.serviceState("Wi-Fi").at("webProxy").at("port"), 7892);
    EXPECT_TRUE(host.messages.isEmpty());
}

TEST(ProxyManager, OnAndOffDuringARunningStartAppliesOnlyTheLastState)
{
    test::VirtualClock clock;
    test::FakeCommandRunner runner;
    runner.answer(macosPaths.networksetup, {"-listallnetworkservices"}, exitedWith(0, "note\nWi-Fi\n"));
    // The delayed answer holds the start in its verification step, so the changes below arrive
    // while it is running.
    runner.answer(macosPaths.scutil, {"--proxy"}, exitedWith(0), 100ms);
    runner.answerOthers(exitedWith(0));
    plugins::SystemProxy proxy(runner, macosPaths, [](const QString&) {});
    FakeHost host;
    shell::ProxyManager manager(&proxy, host);

    const ProxyState off{true, false, {QStringLiteral("localhost")}, 7890};
    manager.onProxyState(proxyOn());
    manager.onProxyState(off);
    manager.onProxyState(proxyOn());
    manager.onProxyState(off);
    manager.onProxyState(off);  // unchanged: not queued again
    EXPECT_TRUE(manager.isBusy());
    // Forgets the calls of the start, so the counts below cover only what follows it.
    runner.clearCalls();
    clock.advance(100ms);

    EXPECT_FALSE(manager.isBusy());
    EXPECT_EQ(manager.lastApplied(), off);
    // Exactly one stop after the start: one listing and one round of "off".
    EXPECT_EQ(runner.argumentsOf(macosPaths.networksetup).size(), 1u + 5u);
    // No route lookup means that no second start was run for the "on" in the middle.
    EXPECT_TRUE(runner.argumentsOf(macosPaths.route).empty());
}

TEST(ProxyManager, AFailedStartReactsByWhatWasAppliedBefore)
{
    struct Case {
        const char* what;
        std::optional<ProxyState> before;
        bool tun;
        int turnedOff;
        std::vector<bool> statuses;
        QStringList messages;
        QStringList lines;
    };
    // With TUN on, the failure is only logged. Otherwise the switch is turned off, and the state
    // applied before decides the rest: if the core was not running in it, the status is set to
    // stopped and the user is told of the disconnect; if it was, or nothing was applied, the user
    // is asked to check the network.
    const Case cases[] = {
        {"TUN is on", std::nullopt, true, 0, {}, {}, {tunIgnored}},
        {"the core was just started", ProxyState{false, true, {}, 7890}, false, 1, {false}, {disconnected}, {}},
        {"the core ran already", ProxyState{true, false, {}, 7890}, false, 1, {}, {checkNetwork}, {}},
        {"nothing applied before", std::nullopt, false, 1, {}, {checkNetwork}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FailingMachine machine;
        machine.host.tun = c.tun;
        shell::ProxyManager manager(&machine.proxy, machine.host, [&](const QString& l) { machine.lines << l; });
        // Turning the switch off changes the state, which queues a stop.
        machine.host.afterTurnOff = [&] { manager.onProxyState(ProxyState{true, false, {"localhost"}, 7890}); };
        // Handed in first, so it is the state the failed start is compared with.
        if (c.before)
            manager.onProxyState(*c.before);
        manager.onProxyState(proxyOn());
        ASSERT_TRUE(waitIdle(manager));

        EXPECT_EQ(machine.host.turnedOff, c.turnedOff);
        EXPECT_EQ(machine.host.statuses, c.statuses);
        EXPECT_EQ(machine.host.messages, c.messages);
        EXPECT_EQ(machine.lines, c.lines);
        // A failed start is still recorded as applied. It stays the last state under TUN; in the
        // other rows the stop queued by the hook follows it.
        EXPECT_EQ(manager.lastApplied()->systemProxy, c.turnedOff == 0);
    }
}

TEST(ProxyManager, AFailedStartChangesNothingWhenANewerStateWaitsOrTheManagerIsGone)
{
    test::VirtualClock clock;
    {
        FailingMachine machine;
        // The delay keeps the first start running while the second state arrives.
        machine.runner.replaceAnswer(macosPaths.route, {"-n", "get", "default"}, exitedWith(1), 100ms);
        shell::ProxyManager manager(&machine.proxy, machine.host);
        manager.onProxyState(proxyOn(7890));
        manager.onProxyState(proxyOn(7891));
        // Enough for both starts, which take 100 ms each.
        clock.advance(1s);
        EXPECT_FALSE(manager.isBusy());
        EXPECT_EQ(machine.starts(), 2);
        // Only the newer start's failure counts.
        EXPECT_EQ(machine.host.messages, QStringList{checkNetwork});
    }
    {
        FailingMachine machine;
        machine.runner.replaceAnswer(macosPaths.route, {"-n", "get", "default"}, exitedWith(1), 100ms);
        auto manager = std::make_unique<shell::ProxyManager>(&machine.proxy, machine.host);
        manager->onProxyState(proxyOn());
        // Destroys the manager while the route command is still pending. Its answer arrives when
        // the clock moves, and must not reach the host.
        manager.reset();
        clock.advance(1s);
        EXPECT_EQ(machine.host.turnedOff, 0);
        EXPECT_TRUE(machine.host.messages.isEmpty());
    }
}

TEST(ProxyManager, ExitWaitsForTheRunningStartAndThenClearsForGood)
{
    test::VirtualClock clock;
    test::FakeCommandRunner runner;
    // The route, the service order and the listing are answered so that the start gets as far as
    // its verification, where the delayed scutil answer holds it.
    runner.answer(macosPaths.route, {"-n", "get", "default"}, exitedWith(0, "interface: en0\n"));
    runner.answer(macosPaths.networksetup, {"-listnetworkserviceorder"},
                  exitedWith(0, "(1) Wi-Fi\n(Hardware Port: Wi-Fi, Device: en0)\n"));
    runner.answer(macosPaths.networksetup, {"-listallnetworkservices"}, exitedWith(0, "note\nWi-Fi\n"));
    runner.answer(macosPaths.scutil, {"--proxy"}, exitedWith(0), 100ms);
    runner.answerOthers(exitedWith(0));
    plugins::SystemProxy proxy(runner, macosPaths, [](const QString&) {});
    FakeHost host;
    shell::ProxyManager manager(&proxy, host);

    manager.onProxyState(proxyOn());
    bool stopped = false;
    // The coroutine runs at once up to its first wait, so the exit is already announced when the
    // next state comes in.
    auto exit = stopForExit(&manager, &stopped);
    manager.onProxyState(proxyOn(7891));  // too late: never applied
    EXPECT_FALSE(stopped);
    // The start waits for its verification; the exit's stop has not begun.
    EXPECT_EQ(runner.calls().back().program, macosPaths.scutil);
    runner.clearCalls();
    clock.advance(100ms);

    ASSERT_TRUE(stopped);
    const auto& calls = runner.calls();
    // One listing and five commands that turn the settings off; a start for 7891 would add more.
    ASSERT_EQ(calls.size(), 1u + 5u);
    EXPECT_EQ(calls[0].arguments, QStringList{"-listallnetworkservices"});
    EXPECT_EQ(calls.back().arguments, QStringList({"-setproxybypassdomains", "Wi-Fi", ""}));
    // The stop on exit is not recorded as an applied state, so the last one is still the start.
    EXPECT_EQ(manager.lastApplied(), proxyOn());
}

TEST(ProxyManager, WithoutAServiceNothingIsApplied)
{
    FakeHost host;
    // Without a proxy service, states are dropped and the manager doesn't become busy. The exit
    // returns false because there is nothing to stop.
    shell::ProxyManager manager(nullptr, host);
    manager.onProxyState(proxyOn());
    manager.onProxyState(ProxyState{});
    EXPECT_FALSE(manager.isBusy());
    EXPECT_FALSE(test::runTask(manager.stopForExit()));
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_EQ(host.turnedOff, 0);
}
