// The root's listeners in the running app (after the start-up), the local
// address and the connectivity reaction.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>

#include "shell/shell_utils.h"
#include "startup_fixture.h"

namespace corvanta::test {
namespace {

using platform::ConnectivityKind;
using platform::InterfaceEntry;
using platform::InterfaceType;

// Every test starts from the same settled point: profile 1 is current, profile 2 is only stored,
// the wrappers are mounted and the start-up has run to its end. Tests therefore compare request
// counts with a number taken at their own beginning, or account for what the start itself has
// sent.
class ShellListenersTest : public StartupFixture {
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        storeProfile(1);
        storeProfile(2, false);
        // The wrappers come before the start, so that their listeners are already in place for
        // what the start-up changes and sends.
        mountWrappers();
        startUp();
        // The start may leave a profile application waiting in the debouncer. Left pending, it
        // would send its setupConfig in the middle of a test and spoil the counts.
        ASSERT_TRUE(advanceUntil([&] { return !shell::debouncer().isPending(core::FunctionTag::applyProfile); }));
    }
    // Core requests carrying params with tun.enable on.
    int tunEnabledRequests(const std::string& method) const
    {
        int n = 0;
        for (const base::Json& r : requestsFor(method)) {
            // The request's data field is itself a string holding JSON, so it has to be parsed a
            // second time.
            const base::Json p = base::parseJson(r["data"].get<std::string>());
            // Parameters without a tun object, or with one that lacks enable, count as not
            // enabled.
            if (p.contains("tun") && p["tun"].value("enable", false))
                ++n;
        }
        return n;
    }
};

TEST_F(ShellListenersTest, AnotherProfileStartsOverTheSameOneDoesNothing)
{
    // This delay entry serves as a marker: it must survive setting the same profile again and
    // vanish when another one is chosen.
    state->notifier(storage::delayDataSourceProvider).updateDelay({QStringLiteral("HK 01"), QStringLiteral("u"), 120});
    const std::size_t setups = requestsFor("setupConfig").size();

    state->set(storage::currentProfileIdProvider, std::optional<std::int64_t>(1));
    // The condition is never true, so this runs events for the whole 50 ms and gives an unwanted
    // setup the chance to show itself.
    processEventsUntil([] { return false; }, 50ms);
    EXPECT_EQ(requestsFor("setupConfig").size(), setups);
    EXPECT_FALSE(state->read(storage::delayDataSourceProvider).empty());

    state->set(storage::currentProfileIdProvider, std::optional<std::int64_t>(2));
    // Checked without running events in between, so the clearing has to happen within the set call
    // itself.
    EXPECT_TRUE(state->read(storage::delayDataSourceProvider).empty());
    // The fixture put in a log list with room for 1000 entries, so 500 shows that the list was
    // replaced and not merely emptied.
    EXPECT_EQ(state->read(storage::logsProvider).maxLength(), 500);
    EXPECT_EQ(state->read(storage::requestsProvider).maxLength(), 500);
    ASSERT_TRUE(advanceUntil([&] { return requestsFor("setupConfig").size() == setups + 1; }));
    // Once: a second application right behind the first would pass the wait.
    for (int i = 0; i < 10; ++i)
        step([] { return false; }, 100ms);
    roundTrip();
    EXPECT_EQ(requestsFor("setupConfig").size(), setups + 1);
}

TEST_F(ShellListenersTest, TheLogSwitchIsSentOnceAtStartAndOnceWhenTurnedOff)
{
    // The start sends the current value once; each change once more.
    const bool initially = state->read(storage::appSettingProvider).openLogs;
    // The start sends the current value whichever it is, so the expected command depends on the
    // setting's initial state.
    const std::string first = initially ? "startLog" : "stopLog";
    EXPECT_EQ(requestsFor(first).size(), 1u);
    auto setLogs = [&](bool on) {
        state->notifier(storage::appSettingProvider).updateAppSettingState([on](core::AppSettingProps a) {
            a.openLogs = on;
            return a;
        });
    };
    setLogs(!initially);
    setLogs(!initially);  // the same value again: nothing
    setLogs(initially);
    roundTrip();
    // With logs on at first, the commands are startLog from the start, then stopLog, then
    // startLog, giving 2 and 1. With logs off at first it is stopLog, startLog, stopLog, giving 1
    // and 2. The repeated middle call adds nothing in either case.
    EXPECT_EQ(requestsFor("startLog").size(), initially ? 2u : 1u);
    EXPECT_EQ(requestsFor("stopLog").size(), initially ? 1u : 2u);
}

TEST_F(ShellListenersTest, PatchChangesReachTheCoreOnce600msLater)
{
    // Three changes in a row must collapse into a single request. The last of them sets allowLan
    // to true, which is the value the request has to carry.
    const std::size_t before = requestsFor("updateConfig").size();
    for (bool allow : {true, false, true})
        state->notifier(storage::patchClashConfigProvider).updatePatchClashConfigState([allow](core::ClashConfig p) {
            p.allowLan = allow;
            return p;
        });
    // The virtual clock stops one millisecond short of the delay: nothing may be sent at 599 ms,
    // and the request is due at 600 ms.
    clock.advance(599ms);
    roundTrip();
    EXPECT_EQ(requestsFor("updateConfig").size(), before);
    clock.advance(1ms);
    ASSERT_TRUE(until([&] { return requestsFor("updateConfig").size() == before + 1; }));
    const base::Json sent = base::parseJson(requestsFor("updateConfig").back()["data"].get<std::string>());
    EXPECT_EQ(sent["allow-lan"], true);
}

TEST_F(ShellListenersTest, SwitchingTunOnPassesTheAuthorisationFirst)
{
    // Drops the tool calls recorded during the start, so the osascript counts below cover only the
    // prompts of this test.
    tools.clearInvocations();
    const std::size_t updates = requestsFor("updateConfig").size();
    auto patch = [&](auto change) {
        state->notifier(storage::patchClashConfigProvider).updatePatchClashConfigState([change](core::ClashConfig p) {
            change(p);
            return p;
        });
    };
    // The accepted prompt restarts the core, which takes over: no update.
    patch([](core::ClashConfig& p) { p.tun.enable = true; });
    // The real TUN state turns on only after the authorisation, so it is what to wait for, not the
    // patched setting.
    ASSERT_TRUE(advanceUntil([&] { return state->read(storage::realTunEnableProvider); }));
    EXPECT_EQ(tools.invocations("osascript").size(), 1u);
    EXPECT_EQ(tunEnabledRequests("updateConfig"), 0);
    ASSERT_TRUE(advanceUntil([&] {
        return state->read(storage::coreStatusProvider) == core::CoreStatus::connected && !requestsFor("setupConfig").empty();
    }));
    // Authorised now: the next change reaches the core with TUN on, unasked.
    patch([](core::ClashConfig& p) { p.allowLan = !p.allowLan; });
    // Flipping allowLan is an unrelated change. Its request must still carry tun.enable on, since
    // the whole patch is sent with the authorised state.
    ASSERT_TRUE(advanceUntil([&] { return tunEnabledRequests("updateConfig") == 1; }));
    EXPECT_GE(requestsFor("updateConfig").size(), updates + 1);
    // Still the one prompt from before: an authorised core is not asked about again.
    EXPECT_EQ(tools.invocations("osascript").size(), 1u);
}

TEST_F(ShellListenersTest, AnEqualConfigSchedulesNoSave)
{
    // The start-up may have scheduled a save of its own. It is cancelled so that a pending one can
    // only come from the updates below.
    shell::debouncer().cancel(core::FunctionTag::savePreferences);
    const core::NetworkProps same = state->read(storage::networkSettingProvider);
    state->notifier(storage::networkSettingProvider).updateNetworkSettingState([same](core::NetworkProps) { return same; });
    EXPECT_FALSE(shell::debouncer().isPending(core::FunctionTag::savePreferences));
    // The counterpart to the equal value: a real change does schedule a save, which shows that the
    // silence above was not a missing listener.
    state->notifier(storage::networkSettingProvider).updateNetworkSettingState([](core::NetworkProps p) {
        p.systemProxy = !p.systemProxy;
        return p;
    });
    EXPECT_TRUE(shell::debouncer().isPending(core::FunctionTag::savePreferences));
}

TEST_F(ShellListenersTest, TheSystemProxyFollowsTheRunAndTheSetting)
{
    auto webProxyOn = [&] {
        return tools.serviceState("Wi-Fi").at("webProxy").value("enabled", false);
    };
    const int port = state->read(storage::patchClashConfigProvider).mixedPort;
    ASSERT_TRUE(state->read(storage::networkSettingProvider).systemProxy);
    // The setting is on but nothing is running yet, so the system proxy must still be off. It
    // needs both.
    EXPECT_FALSE(webProxyOn());

    ASSERT_TRUE(finish(app->updateStatus(true)));
    // Waits for the manager to be idle as well as for the tool state, so the next change does not
    // meet a run still under way.
    ASSERT_TRUE(advanceUntil([&] { return !proxyManager->manager().isBusy() && webProxyOn(); }));
    EXPECT_EQ(tools.serviceState("Wi-Fi").at("webProxy").at("port"), port);

    // The call takes no value and flips the setting, so a second call brings the proxy back.
    app->updateNetworkSetting();  // switched off while running
    ASSERT_TRUE(advanceUntil([&] { return !proxyManager->manager().isBusy() && !webProxyOn(); }));
    app->updateNetworkSetting();
    ASSERT_TRUE(advanceUntil([&] { return !proxyManager->manager().isBusy() && webProxyOn(); }));

    ASSERT_TRUE(finish(app->updateStatus(false)));
    ASSERT_TRUE(advanceUntil([&] { return !proxyManager->manager().isBusy() && !webProxyOn(); }));
}

TEST_F(ShellListenersTest, TheConnectivityReactionAndTheVpnRule)
{
    interfaces.entries = {{QStringLiteral("en0"), InterfaceType::wifi, true, {QHostAddress(QStringLiteral("192.168.1.20"))}}};
    // A check is expected when the VPN is in the same state as at the previous report, present or
    // absent. A VPN that comes or goes brings no check. Starting without one, the steps compare
    // off-off, off-off, off-on, on-on and on-off.
    struct Step {
        platform::ConnectivityKinds kinds;
        bool checksAgain;
    };
    // No VPN twice; a VPN coming up; the VPN still up; the VPN gone.
    const std::vector<Step> steps = {{{ConnectivityKind::wifi}, true},
                                     {{ConnectivityKind::wifi}, true},
                                     {{ConnectivityKind::wifi, ConnectivityKind::vpn}, false},
                                     {{ConnectivityKind::wifi, ConnectivityKind::vpn}, true},
                                     {{ConnectivityKind::wifi}, false}};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        const int checks = state->read(storage::checkIpNumProvider);
        connectivity.report(steps[i].kinds);
        // The old address is dropped as soon as the change is reported, before the 300 ms wait and
        // the new listing.
        EXPECT_EQ(state->read(storage::localIpProvider), std::nullopt);
        clock.advance(300ms);
        ASSERT_TRUE(until([&] { return state->read(storage::localIpProvider).has_value(); }));
        EXPECT_EQ(state->read(storage::localIpProvider), QStringLiteral("192.168.1.20"));
        EXPECT_EQ(state->read(storage::checkIpNumProvider), checks + (steps[i].checksAgain ? 1 : 0));
    }
    EXPECT_TRUE(hasLog(QStringLiteral("connectivityChanged [wifi]")));

    // A listing that fails leaves the address undetermined and the flag as it was.
    interfaces.fail = true;
    // The last step left the flag off. This report has a VPN, so the flag would turn on if the
    // failed listing did not prevent it.
    connectivity.report({ConnectivityKind::wifi, ConnectivityKind::vpn});
    clock.advance(300ms);
    // There is no result to wait for after a failure, so events run for a fixed time before
    // looking.
    processEventsUntil([] { return false; }, 50ms);
    EXPECT_EQ(state->read(storage::localIpProvider), std::nullopt);
    EXPECT_FALSE(connectivityManager->lastConnectivityHadVpn());
}

// Two changes 100 ms apart: the second compares with the first's flag, which
// is stored after the first's wait, not with the flag as it was on arrival.
TEST_F(ShellListenersTest, ChangesCloseTogetherCompareWithEachOther)
{
    interfaces.entries = {{QStringLiteral("en0"), InterfaceType::wifi, true, {QHostAddress(QStringLiteral("192.168.1.20"))}}};
    const int checks = state->read(storage::checkIpNumProvider);
    connectivity.report({ConnectivityKind::wifi, ConnectivityKind::vpn});  // a VPN came: no check
    clock.advance(100ms);
    // Reported at 100 ms, while the first change is still waiting and its flag is not yet stored.
    connectivity.report({ConnectivityKind::wifi, ConnectivityKind::vpn});  // still up: a check
    // This brings the clock to 300 ms, the end of the first wait. The second ends at 400 ms, so
    // its comparison finds the VPN flag already on.
    clock.advance(200ms);
    ASSERT_TRUE(until([&] { return connectivityManager->lastConnectivityHadVpn(); }));
    clock.advance(100ms);
    ASSERT_TRUE(until([&] { return state->read(storage::localIpProvider).has_value(); }));
    processEventsUntil([] { return false; }, 50ms);
    // The first change goes from off to on and brings no check; the second goes from on to on and
    // brings one. Had both been compared with the flag at arrival, the count would not have moved.
    EXPECT_EQ(state->read(storage::checkIpNumProvider), checks + 1);
    EXPECT_TRUE(connectivityManager->lastConnectivityHadVpn());
}

TEST_F(ShellListenersTest, LifecycleBrightnessAndHover)
{
    stateManager->onLifecycleChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(hasLog(QStringLiteral("AppLifecycleState.inactive")));
    EXPECT_EQ(resumes, 0);
    state->set(storage::networkDetectionProvider, core::NetworkDetectionState{.isLoading = false});
    const int checks = state->read(storage::checkIpNumProvider);
    stateManager->onLifecycleChanged(Qt::ApplicationActive);
    EXPECT_TRUE(hasLog(QStringLiteral("AppLifecycleState.resumed")));
    EXPECT_EQ(resumes, 1);
    EXPECT_EQ(state->read(storage::checkIpNumProvider), checks);  // after the next frame
    ASSERT_TRUE(advanceUntil([&] { return state->read(storage::checkIpNumProvider) == checks + 1; }));

    dark = true;
    // The stored value is set to light while the fixture's dark hook already answers true, so the
    // later switch to dark can only come from the palette change.
    state->set(storage::systemBrightnessProvider, core::Brightness::light);
    // The palette belongs to the whole application, so the old one is kept and put back for the
    // tests that follow.
    const QPalette before = QApplication::palette();
    QPalette darker = before;
    darker.setColor(QPalette::Window, Qt::black);
    QApplication::setPalette(darker);
    // The new brightness is not taken over inside setPalette. It arrives later, hence the wait on
    // the next line.
    EXPECT_EQ(state->read(storage::systemBrightnessProvider), core::Brightness::light);
    ASSERT_TRUE(advanceUntil([&] { return state->read(storage::systemBrightnessProvider) == core::Brightness::dark; }));
    QApplication::setPalette(before);

    QEvent enter(QEvent::Enter);
    // The pointer entering the wrapped content counts as a resume too, the second after the
    // lifecycle one.
    QApplication::sendEvent(connectivityManager, &enter);
    EXPECT_EQ(resumes, 2);
}

TEST(LocalAddress, PreferredInterfacesThenIPv4ThenListingOrder)
{
    // Every entry gets the type other, so any preference among the cases has to come from the
    // interface's name.
    auto entry = [](const char* name, std::vector<const char*> addresses) {
        InterfaceEntry e{QString::fromLatin1(name), InterfaceType::other, true, {}};
        for (const char* a : addresses)
            e.addresses.emplace_back(QString::fromLatin1(a));
        return e;
    };
    struct Case {
        const char* name;
        std::vector<InterfaceEntry> interfaces;
        const char* expected;
    };
    // In the first case utun3 is listed first and has an IPv4 address, yet en0 wins by name, and
    // within en0 the IPv4 address beats the IPv6 one listed before it. Name outranks address
    // family, and family outranks position.
    const std::vector<Case> cases = {
        {"en0 is preferred, its IPv4 first",
         {entry("utun3", {"10.8.0.2"}), entry("en1", {"fe80::1", "2001:db8::1"}), entry("en0", {"2001:db8::2", "192.168.1.5"})},
         "192.168.1.5"},
        {"Wi-Fi and en0 tie: IPv4 decides",
         {entry("Wi-Fi", {"2001:db8::3"}), entry("en0", {"192.168.1.6"})},
         "192.168.1.6"},
        {"Wi-Fi and en0 both with IPv4: listing order",
         {entry("Wi-Fi", {"192.168.1.7"}), entry("en0", {"192.168.1.8"})},
         "192.168.1.7"},
        {"no preferred one: IPv4 first", {entry("bridge0", {"2001:db8::9"}), entry("utun1", {"10.0.0.9"})}, "10.0.0.9"},
        {"nothing", {entry("en0", {})}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shell::pickLocalIpAddress(c.interfaces), QString::fromLatin1(c.expected)) << c.name;
}

TEST(Connectivity, KindsFromTheInterfaces)
{
    using IE = InterfaceEntry;
    const QHostAddress a(QStringLiteral("10.0.0.1"));
    // No interfaces at all yields a set holding none, not an empty set.
    EXPECT_EQ(platform::connectivityOf({}), platform::ConnectivityKinds{ConnectivityKind::none});
    EXPECT_EQ(platform::connectivityOf({IE{"en0", InterfaceType::wifi, true, {a}}, IE{"utun4", InterfaceType::other, true, {a}},
                                        IE{"wg0", InterfaceType::other, false, {a}}}),
              (platform::ConnectivityKinds{ConnectivityKind::wifi, ConnectivityKind::vpn}));
    // ppp0 has no address and so adds no VPN kind; only the wired interface remains.
    EXPECT_EQ(platform::connectivityOf({IE{"eth0", InterfaceType::ethernet, true, {a}}, IE{"ppp0", InterfaceType::other, true, {}}}),
              platform::ConnectivityKinds{ConnectivityKind::ethernet});
    EXPECT_EQ(platform::describeConnectivity({ConnectivityKind::wifi, ConnectivityKind::vpn}), QStringLiteral("[wifi, vpn]"));
}

}  // namespace
}  // namespace corvanta::test
