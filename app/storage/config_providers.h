#pragma once
// The persisted configuration, one notifier per Config field so a view of
// one field is not rebuilt by another. configProvider recombines them; a
// listener kept for the whole run saves it, debounced (ConfigAutoSave).
//
//   c.notifier(networkSettingProvider).updateNetworkSettingState([](core::NetworkProps p) {
//       p.systemProxy = false;
//       return p;
//   });
//   c.set(currentProfileIdProvider, std::optional<std::int64_t>(12));

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "base/rx.h"
#include "core/config.h"

namespace corvanta::storage {

namespace rx = base::rx;

template <typename T>
class SettingNotifier : public rx::Notifier<T> {
public:
    T build(rx::Ref&) override { return T{}; }
};

class AppSettingNotifier : public SettingNotifier<core::AppSettingProps> {
public:
    void updateAppSettingState(const std::function<core::AppSettingProps(core::AppSettingProps)>& builder)
    {
        update(builder);
    }
};

class NetworkSettingNotifier : public SettingNotifier<core::NetworkProps> {
public:
    void updateNetworkSettingState(const std::function<core::NetworkProps(core::NetworkProps)>& builder)
    {
        update(builder);
    }
};

class VpnSettingNotifier : public SettingNotifier<core::VpnProps> {
public:
    void updateVpnSettingState(const std::function<core::VpnProps(core::VpnProps)>& builder) { update(builder); }
};

class ThemeSettingNotifier : public SettingNotifier<core::ThemeProps> {
public:
    void updateThemeSettingState(const std::function<core::ThemeProps(core::ThemeProps)>& builder) { update(builder); }
};

class WindowSettingNotifier : public SettingNotifier<core::WindowProps> {
public:
    void updateWindowSettingState(const std::function<core::WindowProps(core::WindowProps)>& builder)
    {
        update(builder);
    }
};

class PatchClashConfigNotifier : public SettingNotifier<core::ClashConfig> {
public:
    void updatePatchClashConfigState(const std::function<core::ClashConfig(core::ClashConfig)>& builder)
    {
        update(builder);
    }
};

inline const rx::State<std::optional<std::int64_t>> currentProfileIdProvider{
    "currentProfileIdProvider", std::optional<std::int64_t>{}, rx::autoDispose | rx::byValue};
inline const rx::State<bool> overrideDnsProvider{"overrideDnsProvider", false, rx::autoDispose};
inline const rx::NotifierNode<AppSettingNotifier> appSettingProvider{"appSettingProvider", rx::autoDispose | rx::byValue};
inline const rx::State<std::optional<core::DAVProps>> davSettingProvider{
    "davSettingProvider", std::optional<core::DAVProps>{}, rx::autoDispose | rx::byValue};
inline const rx::NotifierNode<NetworkSettingNotifier> networkSettingProvider{"networkSettingProvider",
                                                                             rx::autoDispose | rx::byValue};
inline const rx::NotifierNode<VpnSettingNotifier> vpnSettingProvider{"vpnSettingProvider", rx::autoDispose | rx::byValue};
inline const rx::NotifierNode<ThemeSettingNotifier> themeSettingProvider{"themeSettingProvider",
                                                                         rx::autoDispose | rx::byValue};
inline const rx::State<core::ProxiesStyleProps> proxiesStyleSettingProvider{
    "proxiesStyleSettingProvider", core::ProxiesStyleProps{}, rx::autoDispose | rx::byValue};
inline const rx::NotifierNode<WindowSettingNotifier> windowSettingProvider{"windowSettingProvider", rx::byValue};
inline const rx::NotifierNode<PatchClashConfigNotifier> patchClashConfigProvider{"patchClashConfigProvider",
                                                                                 rx::autoDispose | rx::byValue};

// The ten notifiers recombined.
extern const rx::Derived<core::Config> configProvider;

// The seeds of the ten configuration notifiers, in the start-up's order.
std::vector<rx::Override> buildConfigOverrides(const core::Config& config);

// Saves the configuration after it stopped changing. The listener also
// keeps the ten notifiers alive for as long as this object lives.
class ConfigAutoSave {
public:
    // Runs fn once the calls stopped for the save's period (the shell's
    // debouncer under FunctionTag::savePreferences).
    using Debounce = std::function<void(std::function<void()> fn)>;
    using Save = std::function<QCoro::Task<bool>(core::Config config)>;

    ConfigAutoSave(rx::Container& container, Debounce debounce, Save save);

private:
    rx::Container& container_;
    Debounce debounce_;
    Save save_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // a save pending past our end does nothing
    rx::Subscription subscription_;
};

}  // namespace corvanta::storage

// These providers' node code is compiled once, in the node_instances files,
// instead of in every file that reads one of them.
namespace corvanta::base::rx {
CORVANTA_RX_EXTERN_NODE(Derived<core::Config>);
CORVANTA_RX_EXTERN_NODE(NotifierNode<storage::AppSettingNotifier>);
CORVANTA_RX_EXTERN_NODE(NotifierNode<storage::NetworkSettingNotifier>);
CORVANTA_RX_EXTERN_NODE(NotifierNode<storage::PatchClashConfigNotifier>);
CORVANTA_RX_EXTERN_NODE(NotifierNode<storage::ThemeSettingNotifier>);
CORVANTA_RX_EXTERN_NODE(NotifierNode<storage::VpnSettingNotifier>);
CORVANTA_RX_EXTERN_NODE(NotifierNode<storage::WindowSettingNotifier>);
CORVANTA_RX_EXTERN_NODE(State<bool>);
CORVANTA_RX_EXTERN_NODE(State<core::ProxiesStyleProps>);
CORVANTA_RX_EXTERN_NODE(State<std::optional<core::DAVProps>>);
CORVANTA_RX_EXTERN_NODE(State<std::optional<std::int64_t>>);
}  // namespace corvanta::base::rx
