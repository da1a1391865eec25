#pragma once
// The road from applying the current profile to the core running with it:
// restore a missing profile file, settle the TUN authorisation, assemble
// the final configuration, write it scrambled to config.yaml and have the
// core load it.
//
//   co_await setupCoreConfig(host, [] { /* request sent */ });   // throws the core's text
//
// The host is the controller's access to the state and the core.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QString>
#include <qcoro/qcorotask.h>

#include "base/json.h"
#include "core/clash_config.h"
#include "core/config.h"
#include "core/core_params.h"
#include "core/landing_proxy.h"
#include "core/profile.h"
#include "core/result.h"
#include "core/script.h"
#include "platform/package_info.h"
#include "storage/setup_state.h"

namespace corvanta::core {
class ProfileConfigCore;
}

namespace corvanta::shell {

class SetupHost {
public:
    virtual ~SetupHost() = default;

    virtual std::optional<core::Profile> currentProfile() const = 0;
    virtual void putProfile(const core::Profile& profile) = 0;
    virtual core::ClashConfig patchClashConfig() const = 0;
    // requestCoreAuthorization for the wanted TUN state; an error means the
    // core is being restarted.
    virtual QCoro::Task<core::Result<bool>> requestCoreAuthorization(bool wanted) = 0;
    virtual bool realTunEnable() const = 0;
    virtual core::NetworkProps networkSetting() const = 0;
    virtual bool overrideDns() const = 0;
    virtual QCoro::Task<storage::SetupState> setupState(std::optional<std::int64_t> profileId) = 0;
    virtual void setLastSetupState(const storage::SetupState& state) = 0;
    virtual platform::PackageInfo packageInfo() const = 0;
    virtual core::SetupParams buildSetupParams() const = 0;
    // The core's answer; none when it did not answer. onSetupSent runs once
    // the request is on its way.
    virtual QCoro::Task<std::optional<QString>> setupConfig(core::SetupParams params,
                                                            std::function<void()> onSetupSent) = 0;
    // checkIpNumProvider + 1
    virtual void bumpCheckIpNum() = 0;
    virtual core::LandingProxyPreference& landingProxyPreference() = 0;
    // The external controller's secret from the secret store (made on first
    // use); asked only while the controller is open.
    virtual QCoro::Task<QString> externalControllerSecret() = 0;

    // The real services by default.
    virtual core::ProfileConfigCore& profileCore();
    virtual QCoro::Task<core::Profile> fetchProfile(core::Profile profile);
    virtual QCoro::Task<std::optional<QString>> scriptText(core::Script script);
    virtual QCoro::Task<base::Json> runOverrideScript(QString text, base::Json config);
};

// Without a profile id the empty map; otherwise the profile read through
// the core, passed through its override script (its own proxies and
// providers kept) or given the added rules, chained to the landing proxy
// and assembled on a worker; with the external controller open it carries
// the controller's secret.
QCoro::Task<base::Json> buildCoreConfig(SetupHost& host, core::ClashConfig realPatch, storage::SetupState state);

// Encodes, scrambles and writes config to path, off the event loop.
QCoro::Task<> writeCoreConfig(base::Json config, QString path);

// One setup run. Completes normally when the core loaded the configuration,
// when the authorisation restarts the core, or when the core's answer only
// concerns config.yaml itself (logged at warning); throws ConfigError with
// any other answer, coreNoAnswerText(), or the error of a building step.
QCoro::Task<> setupCoreConfig(SetupHost& host, std::function<void()> onSetupSent = {});

}  // namespace corvanta::shell
