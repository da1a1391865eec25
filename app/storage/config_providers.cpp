/*
 * Converts between one core::Config and the separate setting providers. buildConfigOverrides
 * splits a loaded configuration into seeds, configProvider joins the live values again, and
 * ConfigAutoSave passes the joined result to the save callback after a debounce. A new Config
 * field needs a line in both conversions, or it is not restored or is saved with its default.
 */
#include "storage/config_providers.h"

#include "base/coro.h"
#include "base/log.h"

namespace corvanta::storage {

// Each field is watched whole, so a change in any of these providers rebuilds the Config.
const rx::Derived<core::Config> configProvider{
    "configProvider",
    [](rx::Ref& ref) {
        core::Config config;
        config.currentProfileId = ref.watch(currentProfileIdProvider);
        config.overrideDns = ref.watch(overrideDnsProvider);
        config.appSettingProps = ref.watch(appSettingProvider);
        config.davProps = ref.watch(davSettingProvider);
        config.networkProps = ref.watch(networkSettingProvider);
        config.vpnProps = ref.watch(vpnSettingProvider);
        config.themeProps = ref.watch(themeSettingProvider);
        config.proxiesStyleProps = ref.watch(proxiesStyleSettingProvider);
        config.windowProps = ref.watch(windowSettingProvider);
        config.patchClashConfig = ref.watch(patchClashConfigProvider);
        return config;
    },
    rx::autoDispose | rx::byValue};

std::vector<rx::Override> buildConfigOverrides(const core::Config& config)
{
    return {
        rx::seed(appSettingProvider, config.appSettingProps),
        rx::seed(windowSettingProvider, config.windowProps),
        rx::seed(vpnSettingProvider, config.vpnProps),
        rx::seed(networkSettingProvider, config.networkProps),
        rx::seed(themeSettingProvider, config.themeProps),
        rx::seed(currentProfileIdProvider, config.currentProfileId),
        rx::seed(davSettingProvider, config.davProps),
        rx::seed(overrideDnsProvider, config.overrideDns),
        rx::seed(proxiesStyleSettingProvider, config.proxiesStyleProps),
        rx::seed(patchClashConfigProvider, config.patchClashConfig),
    };
}

ConfigAutoSave::ConfigAutoSave(rx::Container& container, Debounce debounce, Save save)
    : container_(container), debounce_(std::move(debounce)), save_(std::move(save))
{
    // The listener ignores the value it gets, since more changes may come before the delay ends.
    subscription_ = container_.listen(configProvider, [this](const core::Config&) {
        // The debouncer may hold this callback longer than the object lives, so the weak pointer
        // is tested before any member is touched.
        debounce_([this, alive = std::weak_ptr<bool>(alive_)] {
            if (!alive.lock())
                return;
            // The configuration current when the delay ends is the one stored.
            base::detach(save_(container_.read(configProvider)), "save configuration");
        });
    });
}

}  // namespace corvanta::storage
