#pragma once
// The application controller: the core's life as the user sees it
// (connect, initialise, start and stop the run, restart, crashes and core
// events), the application of profiles, and the user's actions that reach
// the core. One instance, appController(), attached by the start-up.
//
//   appController().attach(navigator, globalState().container);
//   co_await appController().connectCore();
//   co_await appController().updateStatus(true);     // start the run
//   appController().debouncedApplyProfile(true);     // quietly, 600 ms after the last call

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "base/coro.h"
#include "base/json.h"
#include "base/rx.h"
#include "base/scheduler.h"
#include "core/enums.h"
#include "core/profile.h"
#include "core/reported_records.h"
#include "core/result.h"
#include "platform/connectivity.h"
#include "widgets/value_notifier.h"

namespace corvanta::core {
class CoreController;
}
namespace corvanta::storage {
class Preferences;
}

namespace corvanta::shell {
class SetupHost;
class ProfileUpdateHost;
class TunAuthorizationHost;
}  // namespace corvanta::shell

namespace corvanta::window {

namespace rx = base::rx;

// What the subscription switch posts to its page: kind 1 success, 2 failure.
struct SubscriptionNotice {
    QString text;
    int kind = 0;
    bool operator==(const SubscriptionNotice&) const = default;
};

// What the controller reaches outside the state; each left empty is the
// process-wide one.
struct ControllerServices {
    core::CoreController* core = nullptr;          // coreController()
    storage::Preferences* preferences = nullptr;   // preferences()
    std::function<QCoro::Task<>()> exit;           // exitSequence().handleExit()
    std::function<QCoro::Task<>()> windowClose;    // exitSequence().handleWindowClose()
    std::function<bool()> isResumed;               // the application is in the foreground
    // Settles TUN before a setup; the core executable's authorisation.
    std::function<QCoro::Task<core::Result<bool>>(shell::TunAuthorizationHost& host, bool wanted)> authorizeTun;
    // One automatic profile update; updateProfile over the controller's host.
    std::function<QCoro::Task<>(core::Profile profile)> updateProfile;
    // The update check's offer; the release manifest of the real source.
    std::function<QCoro::Task<std::optional<base::Json>>()> fetchUpdateOffer;
};

class AppController {
public:
    static constexpr std::int64_t subscriptionProfileId = 999999;
    // A core that has not connected by then is given up.
    static constexpr base::Millis connectLimit{30000};

    explicit AppController(ControllerServices services = {});
    ~AppController();
    AppController(const AppController&) = delete;
    AppController& operator=(const AppController&) = delete;

    // The root navigator: transient messages and dialogs open over it.
    QPointer<QWidget> context;
    std::shared_ptr<rx::Container> container;
    bool attached = false;

    // Given once start-up has finished; seeds the proxy change the state
    // layer repairs selections with.
    void attach(QWidget* rootNavigator, std::shared_ptr<rx::Container> state);

    // ---- start-up ----
    // After the first frame: stores the navigator and the container (each
    // once: a second call throws std::logic_error), runs initAppController,
    // and only when it succeeded counts as attached and stores the log's
    // lines in the logs state.
    QCoro::Task<> attachAppController(QWidget* rootNavigator, std::shared_ptr<rx::Container> state);
    // Error logger, cached account data, global User-Agent, token, the
    // housekeeping, the window, the preferences check, the core; then
    // initProvider. Errors of the preferences check and the core end it.
    QCoro::Task<> initAppController();
    // A preferences store that could not be opened: the cache dialog, the
    // store's file deleted only when confirmed, then the exit either way
    // (throws ProcessEnding when the exit returns).
    QCoro::Task<> checkPreferencesHealth();
    // The stored panel token into the panel client; nothing until the
    // composition root sets it.
    using StartupStep = std::function<QCoro::Task<>()>;
    void setReadStoredAuthToken(StartupStep step) { readStoredAuthToken_ = std::move(step); }

    // ---- update check ----
    // At start-up, when autoCheckUpdate is on.
    QCoro::Task<> checkForUpdates();
    // The offer (none: "already the latest" when handleError) in the update
    // dialog; a confirmed https address is opened.
    QCoro::Task<> showUpdateDialog(std::optional<base::Json> offer, bool handleError = false);
    // The release source's offer (none: nothing newer); also the about page's check.
    QCoro::Task<std::optional<base::Json>> fetchUpdateOffer();
    widgets::ValueNotifier<bool> hasNewVersion{false};
    std::optional<base::Json> latestUpdateOffer() const { return latestOffer_; }

    // ---- reactions to the state ----
    // Another profile: latency results, logs and requests forgotten, the
    // profile applied with force. Nothing before start-up finished.
    void handleProfileChange();
    // applyCoreSettings under the updateConfig tag (600 ms), errors shown.
    void debouncedUpdateConfig();
    // The running core gets the changed settings, TUN settled first; the
    // core's error text is thrown.
    QCoro::Task<> applyCoreSettings();
    // The local address again; the public one too unless a VPN came or
    // went since the previous change. The flag is read and stored after
    // the wait, so changes close together compare with each other.
    QCoro::Task<> handleConnectivityChange(platform::ConnectivityKinds results,
                                           std::shared_ptr<bool> lastConnectivityHadVpn);
    // None, 300 ms, then the machine's address.
    QCoro::Task<> updateLocalIp();
    // bumpIpCheck unless the address check is loading.
    void checkIpIfIdle();
    storage::Preferences& preferences() { return prefs(); }

    // ---- window and navigation ----
    // The tray's menu and title from the state (nothing without a tray).
    QCoro::Task<> updateTray();
    void switchToPage(core::PageLabel label);
    // Stored in the state after the frame, not during the layout.
    void updateViewSize(QSizeF size);

    core::CoreController& core();
    shell::SetupHost& setupHost();
    shell::ProfileUpdateHost& profileUpdateHost();
    shell::TunAuthorizationHost& tunAuthorizationHost();

    // ---- the core's life ----
    // Starts the core and waits for it (at least 300 ms, at most
    // connectLimit); its failure text is shown. A core that cannot start
    // throws with the status still connecting.
    QCoro::Task<> connectCore();
    // A fresh core is initialised; an initialised one gives its groups.
    QCoro::Task<> initCore();
    // Once, at the end of start-up: start the run or only apply the profile.
    QCoro::Task<> initStatus();
    QCoro::Task<> updateStatus(bool isStart, bool isInit = false);
    // Waits for the old core to end before starting a new one.
    QCoro::Task<> restartCore(bool start = false);
    // Restarts the core once the setups queued so far have returned: the
    // restart applies the profile, and that setup waits for them, so a setup
    // that asks for a restart must not wait for it.
    void restartCoreAfterSetups();
    QCoro::Task<bool> restartCoreIfDisconnected();
    // Never throws: an error empties the groups.
    QCoro::Task<> updateGroups();
    QCoro::Task<> refreshProviders();
    QCoro::Task<> refreshRunTime();
    QCoro::Task<> refreshTraffic();
    // Something accepts a connection on 127.0.0.1:port within 500 ms.
    QCoro::Task<bool> isPortOccupied(int port);
    void setDelay(const core::Delay& delay);
    // checkIpNumProvider + 1: the dashboard looks up the address again.
    void bumpIpCheck();

    // Core events.
    QCoro::Task<> handleCoreCrash(QString message);
    QCoro::Task<> handleProviderLoaded(QString name);
    void debouncedUpdateDelay(const core::Delay& delay);

    // Debounced entries (the product's tag table).
    void debouncedUpdateGroups();
    void debouncedApplyProfile(bool quiet = false, bool force = false);
    void debouncedChangeProxy(const QString& groupName, const QString& proxyName);

    // ---- profiles ----
    // Unless forced, only when the setup inputs changed since the last one.
    // Errors become a transient message; never throws.
    QCoro::Task<> applyProfile(bool quiet = false, bool force = false, std::function<void()> onSetupSent = {});
    // The due subscription profiles, one after another; a second call while
    // one runs joins it.
    QCoro::Task<> autoUpdateProfiles();
    // Deletes other copies of the account's subscription (same host and port).
    void dedupeSubscriptionProfiles();
    // The file deletions are started, not awaited.
    QCoro::Task<> deleteProfile(std::int64_t id);
    // The account's new subscription becomes current and is applied; post
    // gets the outcome while page lives.
    QCoro::Task<> switchToSubscriptionProfile(QPointer<QObject> page, core::Profile profile,
                                              std::function<void(const SubscriptionNotice&)> post);

    // ---- actions ----
    // The port is taken: the run stops and the user may pick another.
    QCoro::Task<> resolvePortConflict(int port);
    // true: download; false or none: not now.
    QCoro::Task<std::optional<bool>> confirmUpdateOffer(QString notes, QString platformLabel, QString version);
    void changeMode(core::Mode mode);
    QCoro::Task<> switchProxy(QString groupName, QString proxyName);
    // Wipes preferences, database and profile files, reports what failed,
    // then exits.
    QCoro::Task<> clearAllData();
    // Turns the system proxy setting over.
    void updateNetworkSetting();
    QCoro::Task<> handleExit();
    QCoro::Task<> handleWindowClose();

    // ---- lookups ----
    std::optional<core::Group> getGroupByName(const QString& name) const;
    std::optional<QString> readSelectedProxyName(const QString& groupName) const;
    int readProxiesColumns() const;
    // Stores profile; the current one is applied again, debounced.
    void updateProfileAndReapply(const core::Profile& profile);

private:
    class Hosts;

    rx::Container& state() const;
    storage::Preferences& prefs();
    void showMessage(const QString& text);
    bool isResumed() const;
    std::vector<std::function<QCoro::Task<>()>> runTasks();
    QCoro::Task<bool> startRun();
    QCoro::Task<> applyProfileSteps(std::function<void()> onSetupSent);
    QCoro::Task<> autoUpdatePass();
    QCoro::Task<> deleteProfileFiles(std::int64_t id);
    QCoro::Task<QStringList> wipeProfileFiles();

    void setContext(QWidget* rootNavigator, std::shared_ptr<rx::Container> state);

    ControllerServices services_;
    std::unique_ptr<Hosts> hosts_;
    StartupStep readStoredAuthToken_;
    std::optional<base::Json> latestOffer_;
    bool contextSet_ = false;
    base::SingleFlight<void> autoUpdateFlight_;
    // The setup that started last: the next one waits for it.
    std::shared_ptr<base::Completion<void>> lastSetup_;
};

// The process-wide controller, created on first use.
AppController& appController();

}  // namespace corvanta::window
