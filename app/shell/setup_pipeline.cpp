/*
 * Turns the current profile into a configuration file and asks the core to load it.
 * setupCoreConfig drives the run: it restores the profile file, waits for the TUN authorisation,
 * takes a setup state from the host, then calls buildCoreConfig and writeCoreConfig before it
 * sends the request. State is read and changed through the host, which is held by reference across
 * suspensions and must outlive the run. The heavy building and writing happen on a worker.
 */
#include "shell/setup_pipeline.h"

#include <memory>

#include "base/log.h"
#include "base/worker.h"
#include "core/config_file.h"
#include "core/override_script.h"
#include "core/profile_assembly.h"
#include "core/profile_files.h"
#include "core/setup_errors.h"
#include "shell/profile_download.h"
#include "shell/request_service.h"
#include "storage/core_state.h"

namespace corvanta::shell {

core::ProfileConfigCore& SetupHost::profileCore()
{
    return core::profileConfigCore();
}

QCoro::Task<core::Profile> SetupHost::fetchProfile(core::Profile profile)
{
    return fetchProfileFromUrl(std::move(profile), profileCore());
}

QCoro::Task<std::optional<QString>> SetupHost::scriptText(core::Script script)
{
    return core::scriptText(std::move(script));
}

QCoro::Task<base::Json> SetupHost::runOverrideScript(QString text, base::Json config)
{
    return core::runOverrideScript(std::move(text), std::move(config));
}

namespace {

// The script's result with the profile's real proxies and providers, which
// the script never saw.
base::Json withOwnProxies(base::Json result, const base::Json& raw)
{
    // A key that is missing or null in the profile leaves the script's own value in place;
    // otherwise the profile's value replaces it.
    for (const char* key : {"proxies", "proxy-providers"}) {
        const auto it = raw.find(key);
        if (it != raw.end() && !it->is_null())
            result[key] = *it;
    }
    return result;
}

}  // namespace

QCoro::Task<base::Json> buildCoreConfig(SetupHost& host, core::ClashConfig realPatch, storage::SetupState state)
{
    // The empty map is still written and sent to the core by setupCoreConfig, so a run without a
    // profile goes through the same steps.
    if (!state.profileId)
        co_return base::Json::object();
    const QString defaultUA = buildSubscriptionUserAgent(host.packageInfo());
    const core::NetworkProps network = host.networkSetting();
    const bool overrideDns = host.overrideDns();
    // An override script sees the whole map; otherwise the large lists stay
    // text until config.yaml is written, as most of them pass through unread.
    const bool scripted = state.overwriteType == core::OverwriteType::script && state.script;
    auto read = core::readProfileConfig(host.profileCore(), *state.profileId, !scripted);
    base::Json raw = co_await std::move(read);

    std::optional<QString> scriptText;
    std::vector<core::Rule> addedRules;
    // Script and added rules exclude each other: with the script type chosen, added rules are
    // ignored even when no script is selected.
    if (state.overwriteType == core::OverwriteType::script) {
        if (state.script) {
            auto text = host.scriptText(*state.script);
            scriptText = co_await std::move(text);
        }
    } else {
        addedRules = state.addedRules;
    }
    std::optional<QString> secret;
    // Left unset while the controller is closed, so the secret store is not asked and no secret is
    // placed below.
    if (realPatch.externalController == core::ExternalControllerStatus::open) {
        auto reading = host.externalControllerSecret();
        secret = co_await reading;
    }
    core::ClashConfig patchForRun = realPatch;
    // The route mode is applied to a copy.
    patchForRun.tun = storage::realTun(realPatch.tun, network.routeMode);

    base::Json config;
    // Missing or empty script text means the profile is used as read.
    if (scriptText && !scriptText->isEmpty()) {
        // The script gets a sanitized version, while raw stays intact because withOwnProxies takes
        // the real lists from it afterwards.
        auto run = host.runOverrideScript(*scriptText, core::sanitizeConfigForScript(raw));
        base::Json result = co_await std::move(run);
        config = withOwnProxies(std::move(result), raw);
    } else {
        config = std::move(raw);
    }
    try {
        auto landing = core::applyLandingProxy(config, host.landingProxyPreference());
        co_await std::move(landing);
    } catch (const std::exception& e) {
        // The chain is optional; the configuration goes on as it stands.
        base::appLog(QStringLiteral("landing proxy skipped: ") + QString::fromUtf8(e.what()), base::LogLevel::warning);
    }
    core::MakeRealProfileState assembly{core::profilesDirectory(), *state.profileId, std::move(config),
                                        std::move(patchForRun), overrideDns, network.appendSystemDns,
                                        std::move(addedRules), defaultUA};
    // Not makeRealProfile: runOnWorker copies its function on the event loop,
    // so the state goes in shared and is moved out (and freed) on the worker.
    auto shared = std::make_shared<core::MakeRealProfileState>(std::move(assembly));
    auto make = base::runOnWorker([shared, secret] {
        base::Json built = core::buildRealProfile(std::move(*shared));
        // Placed into the finished map, after the build, so the secret is not part of the assembly
        // state.
        if (secret)
            core::placeControllerSecret(built, *secret);
        return built;
    });
    base::Json real = co_await std::move(make);
    co_return real;
}

QCoro::Task<> writeCoreConfig(base::Json config, QString path)
{
    // Shared: runOnWorker copies its function on the event loop; the worker
    // takes the tree, so it is also freed there.
    auto shared = std::make_shared<base::Json>(std::move(config));
    auto write = base::runOnWorker([shared, path] {
        // The exchange leaves an empty value behind, so the tree dies at the end of this function
        // on the worker, whoever drops the last shared pointer.
        const base::Json tree = std::exchange(*shared, base::Json());
        core::writeConfigFile(path, tree);
    });
    // Gives up this coroutine's share before it waits, leaving the tree to the worker's function.
    shared.reset();
    co_await std::move(write);
}

QCoro::Task<> setupCoreConfig(SetupHost& host, std::function<void()> onSetupSent)
{
    base::appLog(QStringLiteral("setup ===>"));
    std::optional<core::Profile> profile = host.currentProfile();
    if (profile) {
        auto restore = core::restoreMissingProfileFile(
            *profile, [&host](core::Profile p) { return host.fetchProfile(std::move(p)); });
        std::optional<core::Profile> updated = co_await std::move(restore);
        // A restored profile is stored through the host and also replaces the local one, whose id
        // selects the setup state below.
        if (updated) {
            host.putProfile(*updated);
            profile = updated;
        }
    }
    core::ClashConfig patch = host.patchClashConfig();
    auto authorize = host.requestCoreAuthorization(patch.tun.enable);
    const core::Result<bool> authorized = co_await std::move(authorize);
    // Ends the run before anything is built or written, and onSetupSent is not called. The caller
    // sees a normal completion.
    if (!authorized.isSuccess())
        co_return;
    // Read after the authorisation, so the configuration carries the TUN state the host reports
    // then and not merely the one the patch wished for.
    patch.tun.enable = host.realTunEnable();

    auto readState = host.setupState(profile ? std::optional<std::int64_t>(profile->id) : std::nullopt);
    const storage::SetupState state = co_await std::move(readState);
    // Recorded before the build, so it is kept even when a later step throws.
    host.setLastSetupState(state);

    auto build = buildCoreConfig(host, std::move(patch), state);
    base::Json config = co_await std::move(build);
    auto write = writeCoreConfig(std::move(config), core::coreConfigFilePath());
    // The write must finish before the request goes out, or the core could load an old or
    // incomplete file.
    co_await std::move(write);

    auto request = host.setupConfig(host.buildSetupParams(), std::move(onSetupSent));
    const std::optional<QString> message = co_await std::move(request);
    // Three answers are told apart: nullopt means the core did not answer and throws, an empty
    // string means success, and other text is an error message to classify.
    if (!message)
        throw core::ConfigError(core::coreNoAnswerText());
    if (message->isEmpty()) {
        host.bumpCheckIpNum();
        co_return;
    }
    // A recognised message is logged and the run completes normally, but without bumpCheckIpNum,
    // which is kept for a real success.
    if (core::classifySetupError(*message)) {
        base::appLog(core::silencedSetupErrorText(*message), base::LogLevel::warning);
        co_return;
    }
    throw core::ConfigError(*message);
}

}  // namespace corvanta::shell
