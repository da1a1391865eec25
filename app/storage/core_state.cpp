/*
 * Derives what the core, system proxy, tray and system DNS need from the settings and the run
 * state. Most providers here are synchronous and select just the fields they use, so that
 * unrelated settings do not disturb them. The setup state is asynchronous: it waits for the
 * profile's script and then its added rules, and currentSetupStateProvider exposes the result for
 * the current profile as a plain optional.
 */
#include "storage/core_state.h"

#include "storage/config_providers.h"
#include "storage/database_notifiers.h"
#include "storage/proxy_state.h"
#include "storage/state_notifiers.h"

namespace corvanta::storage {

// Works on a copy, so the stored settings keep their own route list; fields other than these two
// pass through as they are.
core::Tun realTun(const core::Tun& tun, core::RouteMode)
{
    core::Tun out = tun;
    out.autoRoute = true;
    out.routeAddress.clear();
    return out;
}

// Reads once through the container and registers no dependency, so the caller gets a snapshot and
// must call again for newer values.
core::SetupParams readSetupParams(rx::Container& container)
{
    return core::SetupParams{container.read(selectedMapProvider), container.read(appSettingProvider).testUrl};
}

// Only the presence of a run time counts. A step from 5 to 6 leaves the result true, and a run
// time of 0 still means started.
const rx::Derived<bool> isStartProvider{
    "isStartProvider",
    [](rx::Ref& ref) { return ref.select(runTimeProvider, [](const std::optional<std::int64_t>& t) { return t.has_value(); }); },
    rx::autoDispose};

const rx::Derived<core::ProxyState> proxyStateProvider{
    "proxyStateProvider",
    [](rx::Ref& ref) {
        core::ProxyState state;
        state.isStart = ref.watch(isStartProvider);
        // Names bind by position here and in the tuples below, so the order in the lambda and in
        // the brackets must stay the same.
        const auto [systemProxy, bypass] = ref.select(networkSettingProvider, [](const core::NetworkProps& n) {
            return std::pair{n.systemProxy, n.bypassDomain};
        });
        state.systemProxy = systemProxy;
        state.bassDomain = bypass;
        state.port = ref.select(patchClashConfigProvider, [](const core::ClashConfig& c) { return c.mixedPort; });
        return state;
    },
    rx::autoDispose | rx::byValue};

const rx::Derived<core::UpdateParams> updateParamsProvider{
    "updateParamsProvider",
    [](rx::Ref& ref) {
        const auto routeMode = ref.select(networkSettingProvider, [](const core::NetworkProps& n) { return n.routeMode; });
        // Watched whole because nearly all the parameters below come from it.
        const core::ClashConfig& patch = ref.watch(patchClashConfigProvider);
        core::UpdateParams p;
        p.tun = realTun(patch.tun, routeMode);
        p.mixedPort = patch.mixedPort;
        p.allowLan = patch.allowLan;
        p.findProcessMode = patch.findProcessMode;
        p.mode = patch.mode;
        p.logLevel = patch.logLevel;
        p.ipv6 = patch.ipv6;
        p.tcpConcurrent = patch.tcpConcurrent;
        p.externalController = patch.externalController;
        p.unifiedDelay = patch.unifiedDelay;
        return p;
    },
    rx::autoDispose | rx::byValue};

const rx::Derived<core::TrayState> trayStateProvider{
    "trayStateProvider",
    [](rx::Ref& ref) {
        core::TrayState s;
        s.isStart = ref.watch(isStartProvider);
        s.systemProxy = ref.select(networkSettingProvider, [](const core::NetworkProps& n) { return n.systemProxy; });
        const auto [mode, port, tunEnable] = ref.select(patchClashConfigProvider, [](const core::ClashConfig& c) {
            return std::tuple{c.mode, c.mixedPort, c.tun.enable};
        });
        s.mode = mode;
        s.port = port;
        s.tunEnable = tunEnable;
        const auto [autoLaunch, locale, showTitle] = ref.select(appSettingProvider, [](const core::AppSettingProps& a) {
            return std::tuple{a.autoLaunch, a.locale, a.showTrayTitle};
        });
        s.autoLaunch = autoLaunch;
        s.locale = locale;
        s.showTrayTitle = showTitle;
        s.groups = ref.watch(currentGroupsStateProvider).value;
        s.brightness = ref.watch(systemBrightnessProvider);
        s.selectedMap = ref.watch(selectedMapProvider);
        return s;
    },
    rx::autoDispose | rx::byValue};

const rx::Derived<core::TrayTitleState> trayTitleStateProvider{
    "trayTitleStateProvider",
    [](rx::Ref& ref) {
        core::TrayTitleState s;
        s.showTrayTitle = ref.select(appSettingProvider, [](const core::AppSettingProps& a) { return a.showTrayTitle; });
        // Takes the newest sample. Before the first one arrives the list is empty and last() has
        // nothing to return, so zero traffic stands in.
        s.traffic = ref.select(trafficsProvider, [](const base::FixedList<core::Traffic>& list) {
            return list.empty() ? core::Traffic{0, 0} : list.last();
        });
        return s;
    },
    rx::autoDispose | rx::byValue};

const rx::Derived<core::VM2<bool, bool>> autoSetSystemDnsStateProvider{
    "autoSetSystemDnsStateProvider",
    [](rx::Ref& ref) {
        // Both values are watched before they are combined. Written inside the && below, the
        // second watch would be skipped while the core is stopped, and its dependency would be
        // missing.
        const bool running = ref.watch(isStartProvider);
        const bool realTunEnable = ref.watch(realTunEnableProvider);
        const bool wanted = ref.select(networkSettingProvider, [](const core::NetworkProps& n) { return n.autoSetSystemDns; });
        return core::VM2<bool, bool>{running && realTunEnable, wanted};
    },
    rx::autoDispose | rx::byValue};

// Finds a script by id in the full list. No id and an id not in the list both give nullopt, though
// either way the list is awaited first. The coroutine takes ref by value, so its frame still owns
// it after the suspension.
const rx::AsyncFamily<std::optional<std::int64_t>, std::optional<core::Script>> scriptProvider{
    "scriptProvider",
    [](rx::Ref ref, std::optional<std::int64_t> id) -> QCoro::Task<std::optional<core::Script>> {
        auto waiter = ref.watchAsync(scriptsProvider);
        const Scripts scripts = co_await std::move(waiter);
        for (const auto& s : scripts) {
            if (id && s.id == *id)
                co_return s;
        }
        co_return std::nullopt;
    },
    rx::autoDispose};

namespace {

// Whole milliseconds, the precision the date is stored with.
std::optional<std::int64_t> epochMillis(const std::optional<QDateTime>& date)
{
    if (!date || !date->isValid())
        return std::nullopt;
    return date->toMSecsSinceEpoch();
}

}  // namespace

// Collects what decides a new setup. Without a profile id, the profile fields and added rules keep
// their defaults, while DNS, its override and the script lookup still run. An id whose profile is
// not found also leaves the profile fields at their defaults, but its added rules are still
// loaded.
const rx::AsyncFamily<std::optional<std::int64_t>, SetupState> setupStateProvider{
    "setupStateProvider",
    [](rx::Ref ref, std::optional<std::int64_t> profileId) -> QCoro::Task<SetupState> {
        SetupState state;
        state.profileId = profileId;
        std::optional<std::int64_t> scriptId;
        if (profileId) {
            const std::optional<core::Profile> profile = ref.watch(profileProvider(*profileId));
            if (profile) {
                scriptId = profile->scriptId;
                state.profileLastUpdateDate = epochMillis(profile->lastUpdateDate);
                state.overwriteType = profile->overwriteType;
            }
        }
        // Only the dns part is selected, so a change to the port or log level does not restart
        // this coroutine.
        state.dns = ref.select(patchClashConfigProvider, [](const core::ClashConfig& c) { return c.dns; });
        // scriptId is still empty when there is no profile or it names no script; the lookup then
        // ends in nullopt.
        auto scriptWaiter = ref.watchAsync(scriptProvider(scriptId));
        state.script = co_await std::move(scriptWaiter);
        state.overrideDns = ref.watch(overrideDnsProvider);
        if (profileId) {
            auto rulesWaiter = ref.watchAsync(addedRuleStreamProvider(*profileId));
            state.addedRules = co_await std::move(rulesWaiter);
        }
        co_return state;
    },
    rx::autoDispose | rx::byValue};

// Follows the current id: when it changes, the watch moves to the setup state of the new profile.
// Readers get an optional and need not await, but must handle an empty one.
const rx::Derived<std::optional<SetupState>> currentSetupStateProvider{
    "currentSetupStateProvider",
    [](rx::Ref& ref) {
        const auto id = ref.watch(currentProfileIdProvider);
        return ref.watch(setupStateProvider(id)).value();
    },
    rx::autoDispose | rx::byValue};

}  // namespace corvanta::storage
