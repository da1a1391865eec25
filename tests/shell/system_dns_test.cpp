// System DNS: the public server added to the primary service and that
// service's own list put back, end to end against the stand-in tools.

#include <gtest/gtest.h>

#include "shell/system_dns.h"
#include "standin_tools.h"
#include "support/fake_command_runner.h"
#include "support/run_task.h"
#include "support/virtual_clock.h"

using namespace std::chrono_literals;
using namespace corvanta;
using corvanta::test::exitedWith;
using corvanta::test::runTask;
using test::StandinTools;

namespace {
// "Home Wi-Fi" on en1 carries the default route; "USB LAN" is on en10.
void writeMachine(StandinTools& tools, base::Json wifiServers)
{
    // The service with the default route is listed second, so code that simply took the first
    // service would change "USB LAN" and fail the tests.
    tools.writeState({{"defaultRoute", {{"interface", "en1"}}},
                      {"services",
                       {StandinTools::service("USB LAN", "en10", {{"dnsServers", {"10.0.0.53"}}}),
                        StandinTools::service("Home Wi-Fi", "en1", {{"dnsServers", std::move(wifiServers)}})}}});
}

// Keeps the order of the calls and drops the reading ones, so a test can compare the exact
// sequence of changes.
std::vector<QStringList> dnsWrites(const StandinTools& tools)
{
    std::vector<QStringList> writes;
    for (const QStringList& args : tools.invocations("networksetup")) {
        if (args[0] == "-setdnsservers")
            writes.push_back(args);
    }
    return writes;
}
}  // namespace

TEST(SystemDnsEndToEnd, EnablingAppendsThePublicServerAndRestoringPutsTheListBack)
{
    struct Case {
        const char* what;
        base::Json servers;
        QStringList enabled;
        QStringList restored;
    };
    // With no servers set, the restore has to pass the word "Empty", which is how networksetup
    // clears a list; leaving the servers out would not do that.
    const Case cases[] = {
        {"none set", base::Json::array(), {"223.5.5.5"}, {"Empty"}},
        {"a and b", {"1.1.1.1", "8.8.8.8"}, {"1.1.1.1", "8.8.8.8", "223.5.5.5"}, {"1.1.1.1", "8.8.8.8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so the log and the state file start without traces of the case
        // before.
        StandinTools tools;
        writeMachine(tools, c.servers);
        shell::SystemDns dns(tools.runner, tools.paths());

        // The argument reads backwards at first sight: false adds the public server and true
        // restores the saved list.
        runTask(dns.setSystemDns(false));
        runTask(dns.setSystemDns(false));  // already there: nothing written, the saved list stays
        runTask(dns.setSystemDns(true));
        runTask(dns.setSystemDns(true));  // restored already: nothing more

        const QStringList head{"-setdnsservers", "Home Wi-Fi"};
        // Four calls must lead to two writes. Had the second enable saved the list again, the
        // restore would write the public server back as if it were the user's own.
        EXPECT_EQ(dnsWrites(tools), (std::vector<QStringList>{head + c.enabled, head + c.restored}));
        EXPECT_EQ(tools.serviceState("Home Wi-Fi").at("dnsServers"), c.servers);
        EXPECT_EQ(tools.serviceState("USB LAN").at("dnsServers"), (base::Json{"10.0.0.53"}));
    }
}

// With nothing saved, the restore ends before any lookup: neither tool is started, not even to
// read.
TEST(SystemDnsEndToEnd, RestoreWithoutAnEnableTouchesNothing)
{
    StandinTools tools;
    writeMachine(tools, {"1.1.1.1"});
    shell::SystemDns dns(tools.runner, tools.paths());
    runTask(dns.setSystemDns(true));
    EXPECT_TRUE(tools.invocations("networksetup").empty());
    EXPECT_TRUE(tools.invocations("route").empty());
}

// When the server is there before the enable, it is the user's own entry. The restore that follows
// must not write either, or it could take that entry away.
TEST(SystemDnsEndToEnd, AServiceThatAlreadyHasThePublicServerIsLeftAlone)
{
    StandinTools tools;
    writeMachine(tools, {"223.5.5.5"});
    shell::SystemDns dns(tools.runner, tools.paths());
    runTask(dns.setSystemDns(false));
    runTask(dns.setSystemDns(true));
    EXPECT_TRUE(dnsWrites(tools).empty());
}

TEST(SystemDns, UnreadableLookupsAndListsChangeNothing)
{
    const platform::ToolPaths macos;
    const QStringList route{"-n", "get", "default"};
    const QStringList order{"-listnetworkserviceorder"};
    const QStringList read{"-getdnsservers", "Wi-Fi"};
    const QString wifiOrder = "(1) Wi-Fi\n(Hardware Port: Wi-Fi, Device: en0)\n";
    struct Case {
        const char* what;
        platform::CommandResult route, order, read;
    };
    // An enable needs three answers in turn: the route's interface, the service on that device,
    // and that service's current servers. Each case spoils one of these. The device en01 differs
    // from en0 by one character, so a loose match on the name would wrongly pick Wi-Fi.
    const Case cases[] = {
        {"no default route", exitedWith(1, {}, "not in table"), exitedWith(0, wifiOrder), exitedWith(0, "1.1.1.1\n")},
        {"no block for the device", exitedWith(0, "interface: en01\n"), exitedWith(0, wifiOrder),
         exitedWith(0, "1.1.1.1\n")},
        {"the read fails", exitedWith(0, "interface: en0\n"), exitedWith(0, wifiOrder),
         exitedWith(4, {}, "Wi-Fi is not a recognized network service.")},
        {"the read cannot start", exitedWith(0, "interface: en0\n"), exitedWith(0, wifiOrder), platform::CommandResult{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::FakeCommandRunner runner;
        runner.answer(macos.route, route, c.route);
        runner.answer(macos.networksetup, order, c.order);
        runner.answer(macos.networksetup, read, c.read);
        // Any other command succeeds, so a stray write would go through and be recorded, where the
        // loop below finds it.
        runner.answerOthers(exitedWith(0));
        shell::SystemDns dns(runner, macos);
        runTask(dns.setSystemDns(false));
        runTask(dns.setSystemDns(true));
        for (const QStringList& args : runner.argumentsOf(macos.networksetup))
            EXPECT_NE(args[0], "-setdnsservers");
        // An empty store also explains why the restore above has nothing to write back.
        EXPECT_TRUE(dns.saved().empty());
    }
}

TEST(SystemDns, TheListenerAddsOnlyWhileBothHoldAndARestoreWaitsForARunningEnable)
{
    test::VirtualClock clock;
    const platform::ToolPaths macos;
    test::FakeCommandRunner runner;
    // The 50 ms delay keeps the enable in its route lookup while the later state changes arrive.
    runner.answer(macos.route, {"-n", "get", "default"}, exitedWith(0, "interface: en0\n"), 50ms);
    runner.answer(macos.networksetup, {"-listnetworkserviceorder"},
                  exitedWith(0, "(1) Wi-Fi\n(Hardware Port: Wi-Fi, Device: en0)\n"));
    runner.answer(macos.networksetup, {"-getdnsservers", "Wi-Fi"}, exitedWith(0, "9.9.9.9\n"));
    runner.answerOthers(exitedWith(0));
    shell::SystemDns dns(runner, macos);

    // The arguments are the old and the new state, each as TUN first and autoSetSystemDns second.
    dns.stateChanged({false, false}, {false, true});  // autoSetSystemDns on, TUN off: restore, nothing saved
    dns.stateChanged({false, true}, {false, true});   // unchanged: nothing
    dns.stateChanged({false, true}, {true, true});    // TUN on: add
    dns.stateChanged({true, true}, {false, true});    // TUN off at once: restore after the add
    // Lets the delayed lookup finish, and with it the add and the restore queued behind it. A
    // restore that ran at once would have found nothing saved and left the public server in place.
    clock.advance(1s);

    std::vector<QStringList> writes;
    for (const QStringList& args : runner.argumentsOf(macos.networksetup)) {
        if (args[0] == "-setdnsservers")
            writes.push_back(args);
    }
    EXPECT_EQ(writes, (std::vector<QStringList>{{"-setdnsservers", "Wi-Fi", "9.9.9.9", "223.5.5.5"},
                                                {"-setdnsservers", "Wi-Fi", "9.9.9.9"}}));
    // Four state changes lead to one route lookup, since just the enable needs to find the primary
    // service.
    EXPECT_EQ(runner.argumentsOf(macos.route).size(), 1u);
}
