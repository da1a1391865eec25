#pragma once
// Turns the signed-in account's subscription into the one profile 999999:
// asks the panel, publishes the account status, creates, refreshes, keeps or
// deletes that profile, applies it and tests its nodes. Owned by the home
// shell; no widgets.
//
//   SubscriptionSync sync(container, SubscriptionSync::defaultServices());
//   co_await sync.refreshSubscription(true);
//   base::detach(sync.refreshAfterPayment(), "after payment");

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include "account/records/account_records.h"
#include "base/coro.h"
#include "base/rx.h"
#include "core/profile.h"
#include "core/reported_records.h"
#include "window/app_controller.h"

namespace corvanta::account {

// The nodes' latency test; the proxies view installs the real one.
class LatencyTester {
public:
    virtual ~LatencyTester() = default;
    virtual QCoro::Task<> testProxiesDelay(std::vector<core::Proxy> proxies, std::optional<QString> testUrl) = 0;
};
// None until installed: the latency step then does nothing.
void installLatencyTester(std::shared_ptr<LatencyTester> tester);
std::shared_ptr<LatencyTester> installedLatencyTester();

// What the sync reaches outside the state container.
struct SyncServices {
    std::function<QCoro::Task<SubscribeInfo>()> getSubscribeInfo;        // the panel's data
    std::function<QCoro::Task<std::optional<QString>>()> readAuthToken;  // none when signed out
    std::function<bool()> isOffline;
    std::function<QCoro::Task<>()> applyProfile;  // quietly; never throws
    std::function<QCoro::Task<>(std::int64_t id)> deleteProfile;
    std::function<void(const core::Profile&)> storeProfile;  // stored, re-applied when current
    std::function<QCoro::Task<core::Profile>(core::Profile)> fetchProfile;  // download and validate
    std::function<QString(const QString&)> replaceSubscriptionUrl;
    std::function<std::shared_ptr<LatencyTester>()> latencyTester;
    // The manual update's.
    std::function<QCoro::Task<std::optional<core::Profile>>(core::Profile, QString)> updateFromSubscriptionUrl;
    std::function<QCoro::Task<>(QPointer<QObject>, core::Profile,
                                std::function<void(const window::SubscriptionNotice&)>)>
        switchToSubscriptionProfile;
    std::function<QCoro::Task<>(core::Profile)> updateProfile;  // from its own URL, stored
};

// The stored profile 999999, or an empty one with that id.
core::Profile findSubscriptionProfile(base::rx::Container& container);
// A fresh subscription profile for url.
core::Profile newSubscriptionProfile(const QString& url);

class SubscriptionSync {
public:
    static constexpr std::int64_t profileId = window::AppController::subscriptionProfileId;

    // The panel service, host resolver and controller of the process.
    static SyncServices defaultServices();

    SubscriptionSync(base::rx::Container& container, SyncServices services);
    ~SubscriptionSync();
    SubscriptionSync(const SubscriptionSync&) = delete;
    SubscriptionSync& operator=(const SubscriptionSync&) = delete;

    bool busy() const { return busy_; }
    bool isLoading() const { return isLoading_; }
    bool paymentProtection() const { return protection_ > 0; }
    // The overlay's redraw.
    std::function<void()> onLoadingChanged;
    // Hides the overlay; the sync goes on.
    void dismissLoading();

    // At most one sync runs; forced requests during it share one follow-up
    // and each completes when that ends. Non-forced: once per shell.
    QCoro::Task<> refreshSubscription(bool force = false);
    // One sync; never throws.
    QCoro::Task<> loadSubscriptionConfig(bool force);
    bool checkPlanStatus(const SubscribeInfo& info);
    bool hasUrlProfiles();
    QCoro::Task<> deleteSubscriptionProfiles();
    QCoro::Task<> loadProfileFromSubscription(QString url);
    QCoro::Task<> updateProfileFromSubscription(core::Profile profile, QString url);
    void startAutoLatencyTest();
    QCoro::Task<> autoTestLatency();
    // Up to five forced refreshes after 0, 2, 4, 8 and 15 s.
    QCoro::Task<> refreshAfterPayment();
    void forceUpdateAfterLogin();

private:
    bool alive() const { return *alive_; }
    void setLoading(bool loading);
    // After a wait: the sync may go on storing, selecting or deleting.
    QCoro::Task<bool> sameSession(std::optional<QString> token);
    QCoro::Task<> syncSteps(bool force, std::optional<QString> token);
    // Steps of syncSteps: the profiles dropped for a plan that is not
    // usable (step 2), the first download (4), the update of the stored
    // profile (6).
    QCoro::Task<> dropUnusableSubscription(std::optional<QString> token, bool hasUrl);
    QCoro::Task<> loadFirstSubscription(QString url, bool hasUrl);
    QCoro::Task<> updateStoredSubscription(bool force, core::Profile stored, QString url);
    // The current profile applied, then the latency test.
    QCoro::Task<> applyThenTestLatency();
    // A download done: done logged, the latency test 300 ms later.
    QCoro::Task<> testLatencyAfterDownload(QString done);
    // A downloaded profile as the current one while the session that asked
    // for it (token) lasts: store puts it in place; applied 100 ms later.
    QCoro::Task<> takeDownloadedProfile(std::optional<QString> token, std::function<void()> store);

    base::rx::Container& container_;
    SyncServices services_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool busy_ = false;
    bool isLoading_ = true;
    int protection_ = 0;
    base::SingleFlight<void> flight_;
};

// The dashboard's manual update; post gets each notice while page lives.
QCoro::Task<> runNodeSubscriptionUpdate(base::rx::Container& container, SyncServices services,
                                        QPointer<QObject> page,
                                        std::function<void(const window::SubscriptionNotice&)> post);

}  // namespace corvanta::account
