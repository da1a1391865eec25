/*
 * Answers the questions of the setup, profile update and TUN code by forwarding them to the
 * controller, its state container or the process-wide state. Values are read at the moment of the
 * call and not cached, so a pipeline that asks twice can see a change made in between. What is
 * kept are the helpers for the core, built on first use and then reused by their host.
 */
#include "window/controller_hosts.h"

#include "core/core_controller.h"
#include "core/core_paths.h"
#include "platform/command_runner.h"
#include "platform/tool_paths.h"
#include "storage/config_providers.h"
#include "storage/core_state.h"
#include "storage/database_notifiers.h"
#include "storage/global_state.h"
#include "storage/preferences.h"
#include "storage/preferences.h"
#include "storage/proxy_state.h"
#include "storage/state_notifiers.h"
#include "window/app_controller.h"

namespace corvanta::window {

// Calls the stored function on each read, so the preferences are looked up when needed and not
// when the object is built.
QCoro::Task<std::optional<QString>> PreferencesLandingProxy::landingProxyJson()
{
    auto reading = preferences_().getStringValue(storage::landingProxyKey);
    std::optional<QString> text = co_await reading;
    co_return text;
}

// ---- setup ----

ControllerSetupHost::ControllerSetupHost(AppController& controller, std::function<storage::Preferences&()> preferences)
    : controller_(controller), landing_(std::move(preferences))
{
}

std::optional<core::Profile> ControllerSetupHost::currentProfile() const
{
    return controller_.container->read(storage::currentProfileProvider);
}

void ControllerSetupHost::putProfile(const core::Profile& profile)
{
    controller_.container->notifier(storage::profilesProvider).putProfile(profile);
}

core::ClashConfig ControllerSetupHost::patchClashConfig() const
{
    return controller_.container->read(storage::patchClashConfigProvider);
}

// Settles the wanted TUN state through the controller's own TUN host. A replacement in
// authorizeTun takes over completely, and the default authorisation is then not even constructed.
QCoro::Task<core::Result<bool>> ControllerSetupHost::requestCoreAuthorization(bool wanted)
{
    shell::TunAuthorizationHost& host = controller_.tunAuthorizationHost();
    if (authorizeTun) {
        auto task = authorizeTun(host, wanted);
        co_return co_await task;
    }
    // Built on the first default request and kept, so the core path and tool paths are resolved
    // once and later requests share the same authorisation object.
    if (!authorization_)
        authorization_.emplace(platform::processCommandRunner(), platform::toolPaths(), core::resolveCorePath());
    auto task = shell::requestCoreAuthorization(*authorization_, host, wanted);
    co_return co_await task;
}

bool ControllerSetupHost::realTunEnable() const
{
    return controller_.container->read(storage::realTunEnableProvider);
}

core::NetworkProps ControllerSetupHost::networkSetting() const
{
    return controller_.container->read(storage::networkSettingProvider);
}

bool ControllerSetupHost::overrideDns() const
{
    return controller_.container->read(storage::overrideDnsProvider);
}

QCoro::Task<storage::SetupState> ControllerSetupHost::setupState(std::optional<std::int64_t> profileId)
{
    // The local copy of the shared pointer keeps the container alive across the wait, even if the
    // controller lets go of it before the state is ready.
    std::shared_ptr<rx::Container> c = controller_.container;
    auto reading = c->readAsync(storage::setupStateProvider(profileId));
    storage::SetupState state = co_await reading;
    co_return state;
}

// Goes to the process-wide state and not to the container, so storing it notifies no provider.
void ControllerSetupHost::setLastSetupState(const storage::SetupState& state)
{
    storage::globalState().lastSetupState = state;
}

platform::PackageInfo ControllerSetupHost::packageInfo() const
{
    return storage::globalState().packageInfo();
}

core::SetupParams ControllerSetupHost::buildSetupParams() const
{
    return storage::readSetupParams(*controller_.container);
}

// Hands back the core's task directly instead of awaiting it here; the parameters and the callback
// are moved on, leaving nothing behind in this call.
QCoro::Task<std::optional<QString>> ControllerSetupHost::setupConfig(core::SetupParams params,
                                                                     std::function<void()> onSetupSent)
{
    return controller_.core().setupConfig(std::move(params), std::move(onSetupSent));
}

void ControllerSetupHost::bumpCheckIpNum()
{
    controller_.bumpIpCheck();
}

QCoro::Task<QString> ControllerSetupHost::externalControllerSecret()
{
    return controller_.preferences().externalControllerSecret();
}

// Creates the adapter around the controller's core on the first call. Later calls return the same
// object, so the reference stays valid as long as this host.
core::ProfileConfigCore& ControllerSetupHost::profileCore()
{
    if (!profileCore_)
        profileCore_.emplace(controller_.core());
    return *profileCore_;
}

// ---- profile update ----

core::ProfileConfigCore& ControllerProfileUpdateHost::profileCore()
{
    // This host keeps an adapter of its own, separate from the setup host's, although both wrap
    // the controller's core.
    if (!profileCore_)
        profileCore_.emplace(controller_.core());
    return *profileCore_;
}

void ControllerProfileUpdateHost::putProfile(const core::Profile& profile)
{
    controller_.container->notifier(storage::profilesProvider).putProfile(profile);
}

std::optional<std::int64_t> ControllerProfileUpdateHost::currentProfileId() const
{
    return controller_.container->read(storage::currentProfileIdProvider);
}

void ControllerProfileUpdateHost::debouncedApplyProfile(bool quiet)
{
    controller_.debouncedApplyProfile(quiet);
}

// The flag belongs to the key, so updates under different keys are marked independently.
void ControllerProfileUpdateHost::setUpdating(const QString& key, bool updating)
{
    controller_.container->set(storage::isUpdatingProvider(key), updating);
}

// ---- TUN ----

bool ControllerTunHost::realTunEnable() const
{
    return controller_.container->read(storage::realTunEnableProvider);
}

void ControllerTunHost::setRealTunEnable(bool enabled)
{
    controller_.container->set(storage::realTunEnableProvider, enabled);
}

// Passes the restart to the controller and finishes as soon as that call returns. Awaiting this
// task therefore does not by itself show that the core is running again.
QCoro::Task<> ControllerTunHost::restartCore()
{
    controller_.restartCoreAfterSetups();
    co_return;
}

}  // namespace corvanta::window
