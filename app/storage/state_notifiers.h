#pragma once
// The in-memory application state: one provider per changing value, never
// persisted. Start-up seeds 21 of them from the initial AppState
// (buildAppStateOverrides); the rest start from their own values.
//
//   c.set(sortNumProvider, c.read(sortNumProvider) + 1);
//   c.notifier(delayDataSourceProvider).updateDelay(delay);
//   c.notifier(logsProvider).add(line);        // publishes a new list object
//   c.notifier(loadingProvider(core::LoadingTag::proxies)).startLoading();

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QSizeF>
#include <QString>

#include "base/fixed_list.h"
#include "base/rx.h"
#include "base/scheduler.h"
#include "core/app_state.h"
#include "core/enums.h"
#include "core/reported_records.h"
#include "core/view_states.h"

namespace corvanta::storage {

namespace rx = base::rx;

// A capped list; add() publishes a copy so listeners are told.
template <typename T>
class FixedListNotifier : public rx::Notifier<base::FixedList<T>> {
public:
    base::FixedList<T> build(rx::Ref&) override { return base::FixedList<T>(0); }
    void add(T entry)
    {
        auto next = this->state().copy();
        next.add(std::move(entry));
        this->setState(std::move(next));
    }
    // Many entries, published once.
    void addAll(std::vector<T> entries)
    {
        auto next = this->state().copy();
        for (T& entry : entries)
            next.add(std::move(entry));
        this->setState(std::move(next));
    }
};

class DelayDataSourceNotifier : public rx::Notifier<core::DelayMap> {
public:
    static constexpr base::Millis frame{16};

    core::DelayMap build(rx::Ref&) override { return {}; }
    // Stores a latency result; the same value as stored tells nobody.
    void updateDelay(const core::Delay& delay);
    // Several results in one new state (one copy of the map, one notice).
    void updateDelays(const std::vector<core::Delay>& delays);
    // Stores a result within a frame, with the others that came in it: a
    // burst of core events copies the map once a frame, not once a value.
    void queueDelay(const core::Delay& delay);

private:
    void applyDelays(const std::vector<core::Delay>& delays);
    void flushQueued();

    std::vector<core::Delay> queued_;
    base::TimerHandle flush_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class ProvidersNotifier : public rx::Notifier<std::vector<core::ExternalProvider>> {
public:
    std::vector<core::ExternalProvider> build(rx::Ref&) override { return {}; }
    // Replaces the entry of the same name; an unknown name is not added.
    void setExternalProvider(const std::optional<core::ExternalProvider>& provider);
};

// A loading flag that, once on, stays on for at least minimumOn.
class LoadingNotifier : public rx::Notifier<bool> {
public:
    static constexpr base::Millis minimumOn{1000};

    explicit LoadingNotifier(core::LoadingTag) {}
    bool build(rx::Ref&) override { return false; }
    void startLoading();
    void finishLoading();

private:
    std::optional<base::TimePoint> startTime_;
    base::TimerHandle timer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // timers outliving the notifier do nothing
};

// Single selection of a list page, by the item's key text.
class SelectedItemNotifier : public rx::Notifier<std::optional<QString>> {
public:
    explicit SelectedItemNotifier(const QString&) {}
    std::optional<QString> build(rx::Ref&) override { return std::nullopt; }
    template <typename F>
    void updateSelectedItemState(F&& builder)
    {
        update(std::forward<F>(builder));
    }
};

// Multiple selection of a list page, by the items' key texts.
class SelectedItemsNotifier : public rx::Notifier<std::set<QString>> {
public:
    explicit SelectedItemsNotifier(const QString&) {}
    std::set<QString> build(rx::Ref&) override { return {}; }
    template <typename F>
    void updateSelectedItemsState(F&& builder)
    {
        update(std::forward<F>(builder));
    }
};

inline const rx::State<bool> initProvider{"initProvider", false};
inline const rx::State<bool> backBlockProvider{"backBlockProvider", false};
inline const rx::State<core::PageLabel> currentPageLabelProvider{"currentPageLabelProvider", core::PageLabel::dashboard};
inline const rx::State<std::vector<core::Package>> packagesProvider{"packagesProvider", std::vector<core::Package>{}};
inline const rx::State<int> sortNumProvider{"sortNumProvider", 0};
inline const rx::State<QSizeF> viewSizeProvider{"viewSizeProvider", QSizeF(0, 0)};
inline const rx::State<double> sideWidthProvider{"sideWidthProvider", 0.0};
inline const rx::NotifierNode<DelayDataSourceNotifier> delayDataSourceProvider{"delayDataSourceProvider"};
inline const rx::State<std::vector<core::Group>> groupsProvider{"groupsProvider", std::vector<core::Group>{}};
inline const rx::State<core::Brightness> systemBrightnessProvider{"systemBrightnessProvider", core::Brightness::dark};
inline const rx::State<std::optional<std::int64_t>> runTimeProvider{"runTimeProvider", std::optional<std::int64_t>{}};
inline const rx::NotifierNode<ProvidersNotifier> providersProvider{"providersProvider"};
inline const rx::State<std::optional<QString>> localIpProvider{"localIpProvider", std::optional<QString>{}};
inline const rx::NotifierNode<FixedListNotifier<core::TrackerInfo>> requestsProvider{"requestsProvider"};
inline const rx::State<int> versionProvider{"versionProvider", 0};
inline const rx::NotifierNode<FixedListNotifier<core::Log>> logsProvider{"logsProvider"};
inline const rx::NotifierNode<FixedListNotifier<core::Traffic>> trafficsProvider{"trafficsProvider"};
inline const rx::State<core::Traffic> totalTrafficProvider{"totalTrafficProvider", core::Traffic{}};
inline const rx::State<bool> realTunEnableProvider{"realTunEnableProvider", false, rx::autoDispose};
inline const rx::State<core::SystemUiOverlayStyle> systemUiOverlayStyleStateProvider{
    "systemUiOverlayStyleStateProvider", core::SystemUiOverlayStyle{}};
inline const rx::State<core::CoreStatus> coreStatusProvider{"coreStatusProvider", core::CoreStatus::disconnected};
inline const rx::State<int> checkIpNumProvider{"checkIpNumProvider", 0};
inline const rx::State<core::NetworkDetectionState> networkDetectionProvider{"networkDetectionProvider",
                                                                               core::NetworkDetectionState{}};

inline const rx::NotifierFamily<core::LoadingTag, LoadingNotifier> loadingProvider{"loadingProvider"};
inline const rx::StateFamily<core::QueryTag, QString> queryProvider{
    "queryProvider", [](const core::QueryTag&) { return QString(); }, rx::autoDispose};
// Keyed "profile_<id>": the profile's download is running.
inline const rx::StateFamily<QString, bool> isUpdatingProvider{
    "isUpdatingProvider", [](const QString&) { return false; }, rx::autoDispose};
inline const rx::NotifierFamily<QString, SelectedItemNotifier> selectedItemProvider{"selectedItemProvider",
                                                                                    rx::autoDispose};
inline const rx::NotifierFamily<QString, SelectedItemsNotifier> selectedItemsProvider{"selectedItemsProvider",
                                                                                      rx::autoDispose};

// The seeds of the 21 app-state notifiers, in the start-up's order.
std::vector<rx::Override> buildAppStateOverrides(const core::AppState& state);

// Appends to the current log list in place: nobody is told (the logger
// records without rebuilding every log view).
void appendLog(rx::Container& container, core::Log log);

}  // namespace corvanta::storage

// These providers' node code is compiled once, in the node_instances files,
// instead of in every file that reads one of them.
namespace corvanta::base::rx {
CORVANTA_RX_EXTERN_NODE(NotifierNode<storage::DelayDataSourceNotifier>);
CORVANTA_RX_EXTERN_NODE(NotifierNode<storage::FixedListNotifier<core::Log>>);
CORVANTA_RX_EXTERN_NODE(NotifierNode<storage::FixedListNotifier<core::TrackerInfo>>);
CORVANTA_RX_EXTERN_NODE(NotifierNode<storage::FixedListNotifier<core::Traffic>>);
CORVANTA_RX_EXTERN_NODE(NotifierNode<storage::LoadingNotifier>);
CORVANTA_RX_EXTERN_NODE(NotifierNode<storage::ProvidersNotifier>);
CORVANTA_RX_EXTERN_NODE(NotifierNode<storage::SelectedItemNotifier>);
CORVANTA_RX_EXTERN_NODE(NotifierNode<storage::SelectedItemsNotifier>);
CORVANTA_RX_EXTERN_NODE(State<QSizeF>);
CORVANTA_RX_EXTERN_NODE(State<QString>);
CORVANTA_RX_EXTERN_NODE(State<bool>);
CORVANTA_RX_EXTERN_NODE(State<core::Brightness>);
CORVANTA_RX_EXTERN_NODE(State<core::CoreStatus>);
CORVANTA_RX_EXTERN_NODE(State<core::NetworkDetectionState>);
CORVANTA_RX_EXTERN_NODE(State<core::PageLabel>);
CORVANTA_RX_EXTERN_NODE(State<core::SystemUiOverlayStyle>);
CORVANTA_RX_EXTERN_NODE(State<core::Traffic>);
CORVANTA_RX_EXTERN_NODE(State<double>);
CORVANTA_RX_EXTERN_NODE(State<int>);
CORVANTA_RX_EXTERN_NODE(State<std::optional<QString>>);
CORVANTA_RX_EXTERN_NODE(State<std::optional<std::int64_t>>);
CORVANTA_RX_EXTERN_NODE(State<std::vector<core::Group>>);
CORVANTA_RX_EXTERN_NODE(State<std::vector<core::Package>>);
}  // namespace corvanta::base::rx
