/*
 * Answers the setup pipeline from fixed values and two public fields, while the setup call itself
 * goes to a real controller. A test sets profile, runs a setup against the host, then reads back
 * profile and checkIpNum. buildSetupParams reads that same profile, so whatever putProfile stored
 * shapes the next setup. The controller is held by reference and has to outlive the host.
 */
#pragma once
// A setup host whose state is plain fields, over a controller of the real
// core: for end-to-end setup tests and the setup benchmark.

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include <QString>
#include <qcoro/qcorotask.h>

#include "core/core_controller.h"
#include "core/profile_files.h"
#include "shell/setup_pipeline.h"

namespace corvanta::test {

class NoLanding final : public core::LandingProxyPreference {
public:
    QCoro::Task<std::optional<QString>> landingProxyJson() override { co_return std::nullopt; }
};

class CoreSetupHost final : public shell::SetupHost {
public:
    explicit CoreSetupHost(core::CoreController& controller) : controller_(controller), core_(controller) {}

    std::optional<core::Profile> currentProfile() const override { return profile; }
    void putProfile(const core::Profile& p) override { profile = p; }
    core::ClashConfig patchClashConfig() const override { return {}; }
    QCoro::Task<core::Result<bool>> requestCoreAuthorization(bool wanted) override
    {
        // Echoes the request as a success: true yields true and false yields false, so
        // authorization never fails here.
        co_return core::Result<bool>::success(wanted);
    }
    bool realTunEnable() const override { return false; }
    core::NetworkProps networkSetting() const override { return {}; }
    bool overrideDns() const override { return false; }
    QCoro::Task<storage::SetupState> setupState(std::optional<std::int64_t> id) override
    {
        storage::SetupState state;
        // Only the id is filled in; setLastSetupState drops what it is given, so no earlier setup
        // is remembered between runs.
        state.profileId = id;
        co_return state;
    }
    void setLastSetupState(const storage::SetupState&) override {}
    platform::PackageInfo packageInfo() const override { return {}; }
    core::SetupParams buildSetupParams() const override
    {
        core::SetupParams params;
        // Without a profile the selected map stays as SetupParams made it.
        if (profile)
            params.selectedMap = profile->selectedMap;
        return params;
    }
    QCoro::Task<std::optional<QString>> setupConfig(core::SetupParams params, std::function<void()> onSent) override
    {
        // Not a coroutine: the controller's own task is handed straight back to the caller.
        return controller_.setupConfig(std::move(params), std::move(onSent));
    }
    void bumpCheckIpNum() override { ++checkIpNum; }
    core::LandingProxyPreference& landingProxyPreference() override { return landing_; }
    QCoro::Task<QString> externalControllerSecret() override { co_return QStringLiteral("test-secret"); }
    core::ProfileConfigCore& profileCore() override { return core_; }

    std::optional<core::Profile> profile;
    int checkIpNum = 0;

private:
    core::CoreController& controller_;
    core::ControllerProfileCore core_;
    NoLanding landing_;
};

}  // namespace corvanta::test
