/*
 * Declares the adapters through which the shell's pipelines reach the application without knowing
 * the controller: they see just the abstract host interfaces. The three hosts hold a plain
 * reference to the controller, so it must outlive them and any task they have started. The setup
 * host additionally owns the landing proxy reader and, once they are needed, its core helpers.
 */
#pragma once
// The controller's side of the setup pipeline, the profile update and the
// TUN authorisation: each reads and writes the state container and reaches
// the core through the controller.

#include <cstdint>
#include <functional>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "core/landing_proxy.h"
#include "core/profile_files.h"
#include "shell/core_authorization.h"
#include "shell/profile_download.h"
#include "shell/setup_pipeline.h"

namespace corvanta::storage {
class Preferences;
}

namespace corvanta::window {

class AppController;

// The stored landing proxies, passwords put back from the secret store.
class PreferencesLandingProxy final : public core::LandingProxyPreference {
public:
    // Takes a function instead of a reference, so the preferences need not exist yet when the host
    // is constructed.
    explicit PreferencesLandingProxy(std::function<storage::Preferences&()> preferences)
        : preferences_(std::move(preferences))
    {
    }
    QCoro::Task<std::optional<QString>> landingProxyJson() override;

private:
    std::function<storage::Preferences&()> preferences_;
};

// Serves one setup run with the profile, the settings and the core calls it needs, and takes back
// its results, such as the updated profile and the last setup state.
class ControllerSetupHost final : public shell::SetupHost {
public:
    ControllerSetupHost(AppController& controller, std::function<storage::Preferences&()> preferences);

    std::optional<core::Profile> currentProfile() const override;
    void putProfile(const core::Profile& profile) override;
    core::ClashConfig patchClashConfig() const override;
    QCoro::Task<core::Result<bool>> requestCoreAuthorization(bool wanted) override;
    bool realTunEnable() const override;
    core::NetworkProps networkSetting() const override;
    bool overrideDns() const override;
    QCoro::Task<storage::SetupState> setupState(std::optional<std::int64_t> profileId) override;
    void setLastSetupState(const storage::SetupState& state) override;
    platform::PackageInfo packageInfo() const override;
    core::SetupParams buildSetupParams() const override;
    QCoro::Task<std::optional<QString>> setupConfig(core::SetupParams params,
                                                    std::function<void()> onSetupSent) override;
    void bumpCheckIpNum() override;
    // Returns the member itself, so the reference is valid only while this host exists.
    core::LandingProxyPreference& landingProxyPreference() override { return landing_; }
    QCoro::Task<QString> externalControllerSecret() override;
    core::ProfileConfigCore& profileCore() override;

    // Settles TUN; the core executable's authorisation unless replaced.
    std::function<QCoro::Task<core::Result<bool>>(shell::TunAuthorizationHost& host, bool wanted)> authorizeTun;

private:
    AppController& controller_;
    PreferencesLandingProxy landing_;
    // Empty until profileCore() is first called.
    std::optional<core::ControllerProfileCore> profileCore_;
    // Empty until TUN is first settled without a replacement in authorizeTun.
    std::optional<shell::CoreAuthorization> authorization_;
};

// Lets a profile download store its result, mark itself as running and ask for the profile to be
// applied again, the last of these through the controller's debounce.
class ControllerProfileUpdateHost final : public shell::ProfileUpdateHost {
public:
    explicit ControllerProfileUpdateHost(AppController& controller) : controller_(controller) {}

    core::ProfileConfigCore& profileCore() override;
    void putProfile(const core::Profile& profile) override;
    std::optional<std::int64_t> currentProfileId() const override;
    void debouncedApplyProfile(bool quiet) override;
    void setUpdating(const QString& key, bool updating) override;

private:
    AppController& controller_;
    std::optional<core::ControllerProfileCore> profileCore_;
};

// Reads and writes the actual TUN state in the container, which is the same value the setup host
// reports, so a change made during authorisation is visible to the setup that asked for it.
class ControllerTunHost final : public shell::TunAuthorizationHost {
public:
    explicit ControllerTunHost(AppController& controller) : controller_(controller) {}

    bool realTunEnable() const override;
    void setRealTunEnable(bool enabled) override;
    QCoro::Task<> restartCore() override;

private:
    AppController& controller_;
};

}  // namespace corvanta::window
