// The system-proxy service: exact networksetup, route and scutil calls with
// the recording fake, and whole flows against the stand-in tools.

#include <gtest/gtest.h>

#include "proxy/network_services.h"
#include "proxy/system_proxy.h"
#include "standin_tools.h"
#include "support/fake_command_runner.h"
#include "support/run_task.h"

using namespace corvanta;
using corvanta::test::exitedWith;
using corvanta::test::macosPaths;
using corvanta::test::runTask;
using platform::CommandFailure;
using platform::CommandResult;

namespace {
const QStringList routeArgs{"-n", "get", "default"};
const QStringList orderArgs{"-listnetworkserviceorder"};
const QStringList listAllArgs{"-listallnetworkservices"};
const QStringList scutilArgs{"--proxy"};

// The device lands on the interface line, the one the lookup reads; the other lines are there to
// be skipped. routeOutput("en0") contains "  interface: en0".
QString routeOutput(const QString& device)
{
    return "   route to: default\ndestination: default\n    gateway: 192.168.1.1\n  interface: " + device +
           "\n      flags: <UP,GATEWAY,DONE,STATIC,PRCLONING>\n";
}

// Blocks are separated by a blank line, and a disabled service has (*) where the others have a
// number. The device en1 is a prefix of en10, so a plain substring search for "Device: en1" would
// stop at the USB block.
const QString serviceOrder = QStringLiteral(
    "An asterisk (*) denotes that a network service is disabled.\n"
    "(1) USB 10/100 LAN\n(Hardware Port: USB 10/100 LAN, Device: en10)\n\n"
    "(2) Wi-Fi\n(Hardware Port: Wi-Fi, Device: en0)\n\n"
    "(*) Bluetooth PAN\n(Hardware Port: Bluetooth PAN, Device: en1)\n\n");

// The uneven text is deliberate: a header, padding around Wi-Fi, an empty line and a starred
// service. What must remain is exactly USB 10/100 LAN and Wi-Fi, trimmed and in this order.
const QString allServices = QStringLiteral(
    "An asterisk (*) denotes that a network service is disabled.\n"
    "USB 10/100 LAN\n  Wi-Fi  \n\n*Bluetooth PAN\n");

// All three proxies are on at the same port. Tests derive their broken variants by cutting or
// replacing exact pieces of this text, so a change in spacing here silently turns those edits into
// no-ops.
QString scutilOutput(int port)
{
    const QString p = QString::number(port);
    return "<dictionary> {\n  HTTPEnable : 1\n  HTTPPort : " + p + "\n  HTTPProxy : 127.0.0.1\n  HTTPSEnable : 1\n"
           "  HTTPSPort : " + p + "\n  HTTPSProxy : 127.0.0.1\n  SOCKSEnable : 1\n  SOCKSPort : " + p +
           "\n  SOCKSProxy : 127.0.0.1\n}\n";
}

// Five commands for one service. The last passes an empty string as an argument of its own, which
// is how the bypass list is emptied.
std::vector<QStringList> clearCommands(const QString& service)
{
    return {{"-setautoproxystate", service, "off"},
            {"-setwebproxystate", service, "off"},
            {"-setsecurewebproxystate", service, "off"},
            {"-setsocksfirewallproxystate", service, "off"},
            {"-setproxybypassdomains", service, ""}};
}

// Seven commands for one service, in the order they must be sent: each proxy is switched on before
// its address is set, and the bypass list comes last. The bypass domains arrive already joined
// into one string.
std::vector<QStringList> startCommands(const QString& service, const QString& port, const QString& bypass)
{
    return {{"-setwebproxystate", service, "on"},
            {"-setwebproxy", service, "127.0.0.1", port},
            {"-setsecurewebproxystate", service, "on"},
            {"-setsecurewebproxy", service, "127.0.0.1", port},
            {"-setsocksfirewallproxystate", service, "on"},
            {"-setsocksfirewallproxy", service, "127.0.0.1", port},
            {"-setproxybypassdomains", service, bypass}};
}

template <typename T>
void append(std::vector<T>& to, const std::vector<T>& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

QStringList prefixed(const QStringList& messages)
{
    QStringList lines;
    for (const QString& m : messages)
        lines << "[orvinex/proxy] " + m;
    return lines;
}

// The proxy is given the runner and a callback that writes to lines, so both are declared, and
// therefore constructed, before it. The callback captures this, so the object has to stay where it
// was built.
struct FakeTools {
    test::FakeCommandRunner runner;
    QStringList lines;
    plugins::SystemProxy proxy{runner, macosPaths, [this](const QString& line) { lines << line; }};

    FakeTools()
    {
        // The defaults describe a start that succeeds: en0 leads to Wi-Fi as the primary service,
        // and scutil shows port 7890. A test that starts on another port has to replace the scutil
        // answer too.
        runner.answer(macosPaths.route, routeArgs, exitedWith(0, routeOutput("en0")));
        runner.answer(macosPaths.networksetup, orderArgs, exitedWith(0, serviceOrder));
        runner.answer(macosPaths.networksetup, listAllArgs, exitedWith(0, allServices));
        runner.answer(macosPaths.scutil, scutilArgs, exitedWith(0, scutilOutput(7890)));
        // Any setter without an answer of its own exits with 0, so a test names just the command
        // that should fail.
        runner.answerOthers(exitedWith(0));
    }
};
}  // namespace

TEST(SystemProxy, StartClearsEveryEnabledServiceThenSetsThePrimaryOneAndVerifies)
{
    FakeTools tools;
    EXPECT_TRUE(runTask(tools.proxy.systemProxyStart(7890, {"localhost", "*.local"})));

    // That makes 1 listing, 2 x 5 clearing commands, 1 order query and 7 setters, 19 networksetup
    // calls in all. Clearing both services first means the USB one cannot keep an old proxy when
    // Wi-Fi becomes the target.
    std::vector<QStringList> expected{listAllArgs};
    append(expected, clearCommands("USB 10/100 LAN"));
    append(expected, clearCommands("Wi-Fi"));
    expected.push_back(orderArgs);
    append(expected, startCommands("Wi-Fi", "7890", "localhost,*.local"));
    // The calls are compared tool by tool, so the order within networksetup is fixed here, but not
    // how route and scutil fall between its calls.
    EXPECT_EQ(tools.runner.argumentsOf(macosPaths.networksetup), expected);
    EXPECT_EQ(tools.runner.argumentsOf(macosPaths.route), std::vector<QStringList>{routeArgs});
    EXPECT_EQ(tools.runner.argumentsOf(macosPaths.scutil), std::vector<QStringList>{scutilArgs});
    // A call that forgets the timeout would still pass the argument checks, so it is checked
    // separately on every recorded call.
    for (const auto& call : tools.runner.calls())
        EXPECT_EQ(call.timeout, plugins::SystemProxy::toolTimeout);
    EXPECT_EQ(tools.lines, prefixed({"stop: services=[USB 10/100 LAN, Wi-Fi]", "stop: ok",
                                     "start: target service=\"Wi-Fi\" port=7890", "start: ok (mode=primary)"}));
}

TEST(SystemProxy, AnEmptyBypassListIsStillSentAsOneEmptyArgument)
{
    FakeTools tools;
    EXPECT_TRUE(runTask(tools.proxy.setSystemProxy(7890, {})));
    // The bypass command is the last of a service's seven, so back() finds it. Dropping the empty
    // argument would leave a list of two items and fail the comparison.
    EXPECT_EQ(tools.runner.argumentsOf(macosPaths.networksetup).back(), QStringList({"-setproxybypassdomains", "Wi-Fi", ""}));
}

TEST(SystemProxy, WithoutAPrimaryServiceEveryEnabledServiceIsTheTarget)
{
    // Each case breaks the lookup at a different step, and logged is the reason expected in the
    // log, without the prefix.
    struct Case {
        const char* what;
        CommandResult route;
        CommandResult order;
        QString logged;
    };
    const QString routeWithoutInterface = "   route to: default\n    gateway: 192.168.1.1\n";
    // The cases follow the lookup from route to service name. Error text is logged trimmed, so "
    // not in table \n" becomes "not in table", and a default CommandResult, a tool that never ran,
    // is logged with exit code -1. In the en1 case only en10 exists, which must not match. In the
    // last case the block is found but "(a)" is not a number, so no name can be read from it; no
    // blank line follows that block, so its final newline stays in the logged text.
    const Case cases[] = {
        {"route fails", exitedWith(1, {}, " not in table \n"), exitedWith(0, serviceOrder),
         "primary: route failed exitCode=1 stderr=not in table"},
        {"route cannot start", CommandResult{}, exitedWith(0, serviceOrder),
         "primary: route failed exitCode=-1 stderr="},
        {"no interface line", exitedWith(0, routeWithoutInterface), exitedWith(0, serviceOrder),
         "primary: interface line not found in route output:\n" + routeWithoutInterface},
        {"service order fails", exitedWith(0, routeOutput("en0")), exitedWith(2, {}, "boom"),
         "primary: -listnetworkserviceorder failed exitCode=2 stderr=boom"},
        {"en1 is not en10", exitedWith(0, routeOutput("en1")),
         exitedWith(0, "(1) USB 10/100 LAN\n(Hardware Port: USB 10/100 LAN, Device: en10)\n\n"),
         "primary: no service block matches \"Device: en1\""},
        {"service line unreadable", exitedWith(0, routeOutput("en0")),
         exitedWith(0, "(a) Wi-Fi\n(Hardware Port: Wi-Fi, Device: en0)\n"),
         "primary: cannot parse service name from block:\n(a) Wi-Fi\n(Hardware Port: Wi-Fi, Device: en0)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeTools tools;
        // Both answers are replaced even where one equals the default, so every case states its
        // complete input.
        tools.runner.replaceAnswer(macosPaths.route, routeArgs, c.route);
        tools.runner.replaceAnswer(macosPaths.networksetup, orderArgs, c.order);
        EXPECT_TRUE(runTask(tools.proxy.systemProxyStart(7890, {"localhost"})));

        std::vector<QStringList> expected;
        append(expected, startCommands("USB 10/100 LAN", "7890", "localhost"));
        append(expected, startCommands("Wi-Fi", "7890", "localhost"));
        const auto calls = tools.runner.argumentsOf(macosPaths.networksetup);
        // Two targets with 7 commands each give the last 14 calls. The listing, clearing and
        // lookup before them are left out of the comparison.
        const std::vector<QStringList> tail(calls.end() - 14, calls.end());
        EXPECT_EQ(tail, expected);
        // The stop and start lines surround the reason, so it is looked for anywhere in the log,
        // and a failure prints the whole log.
        EXPECT_TRUE(tools.lines.contains("[orvinex/proxy] " + c.logged)) << tools.lines.join("\n").toStdString();
        EXPECT_TRUE(tools.lines.contains(
            "[orvinex/proxy] start: primary not found, fallback targets=[USB 10/100 LAN, Wi-Fi] port=7890"));
        EXPECT_EQ(tools.lines.back(), "[orvinex/proxy] start: ok (mode=fallback)");
    }
}

TEST(SystemProxy, AFailingCommandEndsAPrimaryStartButIsSkippedInFallback)
{
    // This is the fourth of the seven setters, so a start that carried on after it would still
    // have SOCKS and bypass commands to send.
    const QStringList rejected{"-setsecurewebproxy", "Wi-Fi", "127.0.0.1", "7890"};
    {
        FakeTools tools;
        tools.runner.replaceAnswer(macosPaths.networksetup, rejected, exitedWith(4, " out \n", " no \n"));
        EXPECT_FALSE(runTask(tools.proxy.systemProxyStart(7890, {})));
        // With a primary service the refusal ends the start at once: no setter follows it, and
        // scutil is not asked, since the result is already known.
        EXPECT_EQ(tools.runner.argumentsOf(macosPaths.networksetup).back(), rejected);
        EXPECT_TRUE(tools.runner.argumentsOf(macosPaths.scutil).empty());
        EXPECT_EQ(tools.lines.back(), "[orvinex/proxy] start: networksetup -setsecurewebproxy Wi-Fi 127.0.0.1 7890 "
                                      "failed exitCode=4 stderr=no stdout=out");
    }
    {
        // The same refusal, but with route failing there is no primary service, and Wi-Fi is the
        // second of two fallback targets.
        FakeTools tools;
        tools.runner.replaceAnswer(macosPaths.route, routeArgs, exitedWith(1));
        tools.runner.replaceAnswer(macosPaths.networksetup, rejected, exitedWith(4));
        EXPECT_TRUE(runTask(tools.proxy.systemProxyStart(7890, {})));  // scutil still shows the port
        const auto calls = tools.runner.argumentsOf(macosPaths.networksetup);
        // The last command of the last target was still sent, so the refusal skipped one command
        // and not the rest of the service.
        EXPECT_EQ(calls.back(), QStringList({"-setproxybypassdomains", "Wi-Fi", ""}));
        // 26 calls: the listing, 10 clearing commands, one further query and 14 setters. The
        // refused setter counts as well, because it was sent.
        EXPECT_EQ(calls.size(), 1u + 10u + 1u + 14u);
    }
}

TEST(SystemProxy, VerificationNeedsAllThreeProxiesOnAtThePort)
{
    // An empty logged means that no line at all is expected, which is the passing case.
    struct Case {
        const char* what;
        CommandResult scutil;
        bool passes;
        QString logged;
    };
    // HTTPSEnable stays 1 while the port line goes, so the proxy counts as on but without a port.
    // The log shows that as null, which keeps it apart from a wrong number.
    QString withoutHttpsPort = scutilOutput(7890);
    withoutHttpsPort.remove("  HTTPSPort : 7890\n");
    QString socksOff = scutilOutput(7890);
    // Here the port is still right and only the switch is off: 7890 on all three proxies is not
    // enough when one of them reads false.
    socksOff.replace("SOCKSEnable : 1", "SOCKSEnable : 0");
    const QString mismatch = "verify: mismatch ";
    const Case cases[] = {
        {"all on", exitedWith(0, scutilOutput(7890)), true, {}},
        {"HTTPSPort missing", exitedWith(0, withoutHttpsPort), false,
         mismatch + "http=true(7890) https=true(null) socks=true(7890) expectedPort=7890\n--- scutil --proxy ---\n" +
             withoutHttpsPort},
        {"SOCKS off", exitedWith(0, socksOff), false,
         mismatch + "http=true(7890) https=true(7890) socks=false(7890) expectedPort=7890\n--- scutil --proxy ---\n" +
             socksOff},
        {"other port", exitedWith(0, scutilOutput(7891)), false,
         mismatch + "http=true(7891) https=true(7891) socks=true(7891) expectedPort=7890\n--- scutil --proxy ---\n" +
             scutilOutput(7891)},
        {"scutil fails", exitedWith(1, {}, "denied\n"), false, "verify: scutil --proxy exitCode=1 stderr=denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeTools tools;
        tools.runner.replaceAnswer(macosPaths.scutil, scutilArgs, c.scutil);
        EXPECT_EQ(runTask(tools.proxy.verifySystemProxy(7890)), c.passes);
        // A passing check is silent. A mismatch is one entry that carries the values compared and
        // then the full scutil text.
        EXPECT_EQ(tools.lines, c.logged.isEmpty() ? QStringList() : prefixed({c.logged}));
        // The same scutil answer now goes through a whole start. Every setter exits with 0 here,
        // so the false result can come only from the verification.
        if (!c.passes) {
            tools.lines.clear();
            EXPECT_FALSE(runTask(tools.proxy.systemProxyStart(7890, {})));
            EXPECT_EQ(tools.lines.back(), "[orvinex/proxy] start: scutil --proxy verification failed, system proxy "
                                          "did not actually apply");
        }
    }
}

TEST(SystemProxy, StopReportsMissingServicesAndFailedCommandsButClearsTheRest)
{
    {
        FakeTools tools;
        // The header line and the starred service are both skipped, which leaves nothing to clear.
        // That counts as a failed stop, not as a stop with no work.
        tools.runner.replaceAnswer(macosPaths.networksetup, listAllArgs, exitedWith(0, "An asterisk (*) denotes ...\n*Wi-Fi\n"));
        EXPECT_FALSE(runTask(tools.proxy.systemProxyStop()));
        EXPECT_EQ(tools.lines, prefixed({"stop: no enabled network service found"}));
    }
    {
        FakeTools tools;
        // A failed listing gives no services, so the run ends like the empty one, with the cause
        // logged in front.
        tools.runner.replaceAnswer(macosPaths.networksetup, listAllArgs, exitedWith(3, {}, "x"));
        EXPECT_FALSE(runTask(tools.proxy.systemProxyStop()));
        EXPECT_EQ(tools.lines, prefixed({"listAll: failed exitCode=3 stderr=x", "stop: no enabled network service found"}));
    }
    {
        FakeTools tools;
        // The second command of the first service fails. The count of 11, one listing plus 2 x 5,
        // shows that neither the rest of that service nor the next one was skipped.
        tools.runner.replaceAnswer(macosPaths.networksetup, {"-setwebproxystate", "USB 10/100 LAN", "off"}, exitedWith(1));
        EXPECT_FALSE(runTask(tools.proxy.systemProxyStop()));
        EXPECT_EQ(tools.runner.argumentsOf(macosPaths.networksetup).size(), 11u);
        EXPECT_EQ(tools.lines.back(), "[orvinex/proxy] stop: completed with errors");
    }
}

TEST(NetworkServices, ServiceLookupMatchesTheWholeDeviceAndKeepsTheWholeName)
{
    EXPECT_EQ(plugins::defaultRouteInterface(routeOutput("en10")), "en10");
    // An interface line with nothing after the colon gives an empty name, not the text of a
    // following line.
    EXPECT_EQ(plugins::defaultRouteInterface("interface:\n"), "");
    // A block is found by its device even when the service is disabled. The refusal comes one step
    // later, when no name is read from a block marked (*), so a route through a disabled service
    // ends in the fallback.
    EXPECT_EQ(plugins::serviceBlockForDevice(serviceOrder, "en1"),
              "(*) Bluetooth PAN\n(Hardware Port: Bluetooth PAN, Device: en1)");
    // "en" is the beginning of all three devices, yet it matches none of them, because the whole
    // device must be equal.
    EXPECT_EQ(plugins::serviceBlockForDevice(serviceOrder, "en"), std::nullopt);
    EXPECT_EQ(plugins::serviceNameInBlock(*plugins::serviceBlockForDevice(serviceOrder, "en10")), "USB 10/100 LAN");
    EXPECT_EQ(plugins::serviceNameInBlock("(*) Bluetooth PAN\n(Hardware Port: Bluetooth PAN, Device: en1)"),
              std::nullopt);
}

// Against the stand-in tools.

TEST(SystemProxyEndToEnd, StartSetsThePrimaryServiceAndScutilShowsIt)
{
    test::StandinTools tools;
    // The service with the route device stands second and has a space in its name, so taking the
    // first service or cutting the name at the space would fail the checks below.
    tools.writeState({{"defaultRoute", {{"interface", "en0"}}},
                      {"services",
                       {test::StandinTools::service("USB 10/100 LAN", "en10"),
                        test::StandinTools::service("Home Wi-Fi", "en0"),
                        test::StandinTools::service("Bluetooth PAN", "en1", {{"enabled", false}})}}});
    QStringList lines;
    plugins::SystemProxy proxy(tools.runner, tools.paths(), [&](const QString& l) { lines << l; });
    // An assertion, because the state checks below mean nothing after a failed start; the
    // service's own log explains the failure.
    ASSERT_TRUE(runTask(proxy.systemProxyStart(7890, {"localhost", "*.local"}))) << lines.join("\n").toStdString();

    const base::Json wifi = tools.serviceState("Home Wi-Fi");
    for (const char* key : {"webProxy", "secureWebProxy", "socksProxy"})
        EXPECT_EQ(wifi.at(key), (base::Json{{"enabled", true}, {"server", "127.0.0.1"}, {"port", 7890}})) << key;
    // One argument, as the domains are joined for networksetup.
    EXPECT_EQ(wifi.at("bypassDomains"), (base::Json{"localhost,*.local"}));
    // With a primary service found, the other enabled service must stay switched off.
    EXPECT_FALSE(tools.serviceState("USB 10/100 LAN").at("webProxy").at("enabled").get<bool>());
    EXPECT_EQ(lines.back(), "[orvinex/proxy] start: ok (mode=primary)");
}

TEST(SystemProxyEndToEnd, FallbackSetsEveryEnabledServiceWhenNoBlockHasTheRouteDevice)
{
    test::StandinTools tools;
    // The route device en1 is a prefix of Wi-Fi's en10, so a loose match would wrongly give a
    // primary service. Ethernet refuses one command, to show that the fallback goes on past it.
    tools.writeState({{"defaultRoute", {{"interface", "en1"}}},
                      {"services",
                       {test::StandinTools::service("Wi-Fi", "en10"),
                        test::StandinTools::service("Ethernet", "en0", {{"rejects", {"-setwebproxy"}}})}}});
    QStringList lines;
    plugins::SystemProxy proxy(tools.runner, tools.paths(), [&](const QString& l) { lines << l; });
    // scutil reports Wi-Fi (the first enabled service), which took the port.
    ASSERT_TRUE(runTask(proxy.systemProxyStart(7891, {}))) << lines.join("\n").toStdString();
    EXPECT_TRUE(lines.contains("[orvinex/proxy] primary: no service block matches \"Device: en1\""));
    EXPECT_EQ(tools.serviceState("Wi-Fi").at("socksProxy").at("port"), 7891);
    // The refused command would have set this port, so it stays 0, while the SOCKS switch on the
    // next line was set by a later command for the same service.
    EXPECT_EQ(tools.serviceState("Ethernet").at("webProxy").at("port"), 0);
    EXPECT_TRUE(tools.serviceState("Ethernet").at("socksProxy").at("enabled").get<bool>());
    EXPECT_EQ(lines.back(), "[orvinex/proxy] start: ok (mode=fallback)");
}

TEST(SystemProxyEndToEnd, StopClearsEveryEnabledService)
{
    test::StandinTools tools;
    const base::Json on = {{"enabled", true}, {"server", "127.0.0.1"}, {"port", 7890}};
    const base::Json proxied = {{"webProxy", on}, {"secureWebProxy", on}, {"socksProxy", on},
                                {"autoProxyEnabled", true}, {"bypassDomains", {"localhost"}}};
    // The disabled service starts with the same proxies as the others, so the enabled flag alone
    // accounts for the different outcome.
    base::Json disabled = proxied;
    disabled["enabled"] = false;
    // No default route is given: stop works from the list of services and needs no primary one.
    tools.writeState({{"services",
                       {test::StandinTools::service("Wi-Fi", "en0", proxied),
                        test::StandinTools::service("Thunderbolt Bridge", "bridge0", proxied),
                        test::StandinTools::service("Old VPN", "utun3", disabled)}}});
    plugins::SystemProxy proxy(tools.runner, tools.paths(), [](const QString&) {});
    EXPECT_TRUE(runTask(proxy.systemProxyStop()));
    for (const char* name : {"Wi-Fi", "Thunderbolt Bridge"}) {
        const base::Json s = tools.serviceState(name);
        EXPECT_FALSE(s.at("webProxy").at("enabled").get<bool>()) << name;
        EXPECT_FALSE(s.at("secureWebProxy").at("enabled").get<bool>()) << name;
        EXPECT_FALSE(s.at("socksProxy").at("enabled").get<bool>()) << name;
        EXPECT_FALSE(s.at("autoProxyEnabled").get<bool>()) << name;
        // The single empty argument of the clearing command must leave an empty list, not a list
        // holding one empty domain.
        EXPECT_EQ(s.at("bypassDomains"), base::Json::array()) << name;
    }
    // A disabled service is not touched, so its proxy is still set after a successful stop.
    EXPECT_TRUE(tools.serviceState("Old VPN").at("webProxy").at("enabled").get<bool>());
}

TEST(SystemProxyEndToEnd, ArgumentsArriveIntact)
{
    test::StandinTools tools;
    tools.writeState({{"services", {test::StandinTools::service("Wi-Fi 2", "en0")}}});
    // Each item is one a shell would change: it would split "a b", expand $HOME and *, end the
    // command at the semicolon, drop the empty argument and strip the quotes. They arrive
    // unchanged only if every item is handed to the program as it is.
    const QStringList arguments{"-setproxybypassdomains", "Wi-Fi 2", "a b", "$HOME", "x;y", "", "'q'", "*"};
    // The runner is called directly, so what is tested is the passing of arguments and not how the
    // service builds them.
    const CommandResult r = runTask(tools.runner.run(tools.paths().networksetup, arguments, std::chrono::seconds(10)));
    EXPECT_EQ(r.exitCode, 0) << r.standardError.toStdString();
    EXPECT_EQ(tools.invocations("networksetup"), std::vector<QStringList>{arguments});
    EXPECT_EQ(tools.serviceState("Wi-Fi 2").at("bypassDomains"),
              (base::Json{"a b", "$HOME", "x;y", "", "'q'", "*"}));
}

TEST(SystemProxyEndToEnd, AServiceThatRejectsACommandFailsTheScutilVerification)
{
    test::StandinTools tools;
    // A null route leads to the fallback, where a refused command is skipped. That leaves the
    // scutil check as the only thing that can make this start fail.
    tools.writeState({{"defaultRoute", nullptr},
                      {"services", {test::StandinTools::service("Wi-Fi", "en0", {{"rejects", {"-setsecurewebproxy"}}})}}});
    QStringList lines;
    plugins::SystemProxy proxy(tools.runner, tools.paths(), [&](const QString& l) { lines << l; });
    EXPECT_FALSE(runTask(proxy.systemProxyStart(7890, {})));
    // Guards the index below: the mismatch is the second last line and the start's own failure the
    // last.
    ASSERT_GE(lines.size(), 2);
    // HTTPS reads true(null) because switching it on was accepted and only setting its address was
    // refused. The scutil text follows the first line, so only the beginning is compared.
    EXPECT_TRUE(lines[lines.size() - 2].startsWith(
        "[orvinex/proxy] verify: mismatch http=true(7890) https=true(null) socks=true(7890) expectedPort=7890\n"))
        << lines.join("\n").toStdString();
    EXPECT_EQ(lines.back(),
              "[orvinex/proxy] start: scutil --proxy verification failed, system proxy did not actually apply");
}
