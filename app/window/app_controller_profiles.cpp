// The controller's profile side: applying the current profile, the
// automatic subscription updates, duplicate subscriptions, deleting a
// profile and the switch to the account's subscription.

#include <chrono>

#include <QUrl>

#include "base/coro.h"
#include "base/log.h"
#include "core/core_controller.h"
#include "core/file_ops.h"
#include "core/profile_files.h"
#include "l10n/localized_messages.h"
#include "shell/function_tags.h"
#include "shell/profile_download.h"
#include "shell/setup_pipeline.h"
#include "storage/config_providers.h"
#include "storage/core_state.h"
#include "storage/database_notifiers.h"
#include "storage/global_state.h"
#include "storage/proxy_state.h"
#include "storage/setup_state.h"
#include "storage/state_notifiers.h"
#include "window/app_controller.h"
#include "window/safe_run.h"

namespace corvanta::window {

using namespace std::chrono_literals;

namespace {
// Brings the chosen profile into the core and looks after the list of profiles around it. Applying
// is queued through lastSetup_, so setups run one after another, each loading groups and providers
// once the configuration is in. Deleting a profile may move the current one on or stop the run,
// and removing duplicate subscriptions goes through the same deletion. The switch to the
// subscription uses a forced apply and then watches the group state to decide which notice to
// post.
constexpr base::Millis switchSettle{150};
constexpr base::Millis groupCheckPause{500};
// With the pause above, the groups get up to 5 × 500 ms, or 2.5 s, to appear.
constexpr int groupChecks = 5;

// The port a URL reaches, its scheme's default when it names none.
int effectivePort(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    // An https URL without a port and one that names 443 both give 443 and so compare as equal.
    // Another scheme without a port gives -1.
    return url.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
}
}  // namespace

QCoro::Task<> AppController::applyProfile(bool quiet, bool force, std::function<void()> onSetupSent)
{
    std::shared_ptr<rx::Container> c = container;
    if (!c)
        co_return;
    // Without force, having no current profile or a setup state that needs no new setup ends the
    // call before it joins the queue.
    if (!force) {
        const std::optional<std::int64_t> id = c->read(storage::currentProfileIdProvider);
        if (!id)
            co_return;
        auto reading = c->readAsync(storage::setupStateProvider(id));
        const storage::SetupState next = co_await reading;
        if (!storage::needsSetup(next, storage::globalState().lastSetupState))
            co_return;
    }
    // One setup at a time, in the order asked: two at once can write the
    // configuration file out of order and leave the core on the older one.
    std::shared_ptr<base::Completion<void>> previous = lastSetup_;
    auto mine = std::make_shared<base::Completion<void>>();
    // Replaced before the wait below, so callers form a chain: while A runs, B waits for A, and C,
    // arriving later, waits for B.
    lastSetup_ = mine;
    // Ended however it ends (an error, the controller going away).
    struct Done {
        std::shared_ptr<base::Completion<void>> setup;
        // Runs on every way out of the coroutine. If the completion were never set, the next setup
        // in the chain would wait for ever, and those behind it too.
        ~Done() { setup->set({}); }
    } done{mine};
    if (previous && !previous->isSet()) {
        auto waiting = previous->wait();
        co_await waiting;
    }
    SafeRunOptions options;
    if (!quiet) {
        // The hooks hold the container and not the controller, so the loading mark can still be
        // taken off if the controller has gone.
        options.onStart = [c] { c->notifier(storage::loadingProvider(core::LoadingTag::proxies)).startLoading(); };
        options.onEnd = [c] { c->notifier(storage::loadingProvider(core::LoadingTag::proxies)).finishLoading(); };
    }
    auto running = safeRun([this, onSetupSent] { return applyProfileSteps(onSetupSent); }, std::move(options));
    co_await running;
}

QCoro::Task<> AppController::applyProfileSteps(std::function<void()> onSetupSent)
{
    // Groups and providers are read from the core, so they come after the setup; read earlier they
    // would describe the previous configuration.
    auto setup = shell::setupCoreConfig(setupHost(), std::move(onSetupSent));
    co_await setup;
    auto groups = updateGroups();
    co_await groups;
    auto providers = refreshProviders();
    co_await providers;
}

QCoro::Task<> AppController::autoUpdateProfiles()
{
    auto run = autoUpdateFlight_.run([this] { return autoUpdatePass(); });
    co_await run;
}

QCoro::Task<> AppController::autoUpdatePass()
{
    // A copy of the list: the updates below suspend, and the stored profiles may change while the
    // loop is still going.
    const storage::Profiles profiles = state().read(storage::profilesProvider);
    for (const core::Profile& profile : profiles) {
        if (!profile.autoUpdate)
            continue;
        // A profile without an update date skips the time check and counts as due at once.
        if (profile.lastUpdateDate) {
            const std::int64_t due = profile.lastUpdateDate->toMSecsSinceEpoch()
                                     + std::chrono::duration_cast<base::Millis>(profile.autoUpdateDuration).count();
            // Due strictly after the interval: with an update at 10:00 and 60 minutes between
            // updates, 11:00 exactly is still too early and a millisecond later is not.
            if (!(due < base::scheduler().nowMs()))
                continue;
        }
        if (profile.url.isEmpty())
            continue;
        // Caught for one profile at a time, so a failing subscription doesn't keep the others from
        // updating.
        try {
            auto updating = services_.updateProfile ? services_.updateProfile(profile)
                                                    : shell::updateProfile(profile, profileUpdateHost());
            co_await updating;
        } catch (const std::exception& e) {
            base::appLog(QString::fromUtf8(e.what()), base::LogLevel::warning);
        }
    }
}

void AppController::dedupeSubscriptionProfiles()
{
    try {
        const storage::Profiles profiles = state().read(storage::profilesProvider);
        // Points into the local copy above, which therefore has to stay unchanged while the
        // pointer is used.
        const core::Profile* subscription = nullptr;
        for (const core::Profile& p : profiles) {
            if (p.id == subscriptionProfileId)
                subscription = &p;
        }
        // Without the subscription profile, its URL or a host in it there is nothing to compare
        // with, and nothing is deleted.
        if (!subscription || subscription->url.isEmpty())
            return;
        const QUrl reference(subscription->url);
        if (reference.host().isEmpty())
            return;
        std::vector<std::int64_t> duplicates;
        for (const core::Profile& p : profiles) {
            // The subscription itself is passed over, as are profiles without a URL and those
            // whose URL lacks this word.
            if (p.id == subscriptionProfileId || p.url.isEmpty() || !p.url.contains(QLatin1String("subscribe")))
                continue;
            // Only copies of the same panel's subscription: another
            // provider's subscription is the user's own.
            const QUrl url(p.url);
            // Host and effective port both have to match; the path and the query are not compared.
            if (url.host() != reference.host() || effectivePort(url) != effectivePort(reference))
                continue;
            base::appLog(QStringLiteral("清理重复的订阅配置: id=%1, url=%2").arg(p.id).arg(p.url));
            duplicates.push_back(p.id);
        }
        for (std::int64_t id : duplicates)
            base::detach(deleteProfile(id), "delete duplicate subscription");
    } catch (const std::exception& e) {
        base::appLog(QStringLiteral("清理重复订阅配置失败: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> AppController::deleteProfile(std::int64_t id)
{
    std::shared_ptr<rx::Container> c = container;
    // Removed first, so that the remaining list read below can't offer the deleted profile as the
    // next current one.
    c->notifier(storage::profilesProvider).removeProfile(id);
    base::detach(deleteProfileFiles(id), "delete profile files");
    // Deleting a profile that isn't current changes neither the selection nor the run.
    if (c->read(storage::currentProfileIdProvider) != id)
        co_return;
    const storage::Profiles remaining = c->read(storage::profilesProvider);
    if (!remaining.empty()) {
        c->set(storage::currentProfileIdProvider, std::optional<std::int64_t>(remaining.front().id));
        co_return;
    }
    // With no profile left, the current id is emptied and the run is stopped in the background.
    c->set(storage::currentProfileIdProvider, std::optional<std::int64_t>{});
    base::detach(updateStatus(false), "stop the run");
}

QCoro::Task<> AppController::deleteProfileFiles(std::int64_t id)
{
    // The app removes the profile's file itself, while its providers folder, named after the id,
    // goes through the core.
    auto removing = core::deleteIfExists(core::profilePath(id), true);
    co_await removing;
    auto asking = core().deleteFile(core::providersDirectory() + QLatin1Char('/') + QString::number(id));
    co_await asking;
}

QCoro::Task<> AppController::switchToSubscriptionProfile(QPointer<QObject> page, core::Profile profile,
                                                         std::function<void(const SubscriptionNotice&)> post)
{
    std::shared_ptr<rx::Container> c = container;
    updateProfileAndReapply(profile);
    c->set(storage::currentProfileIdProvider, std::optional<std::int64_t>(subscriptionProfileId));
    // Gives an apply set off by the two changes above time to be queued, so that the cancel below
    // can drop it in favour of the forced one.
    auto settling = base::sleepFor(switchSettle);
    co_await settling;
    shell::debouncer().cancel(shell::FunctionTag::applyProfile);
    auto applying = applyProfile(true, true);
    co_await applying;
    bool loaded = false;
    for (int check = 0; check < groupChecks; ++check) {
        auto pausing = base::sleepFor(groupCheckPause);
        co_await pausing;
        // The switch itself is finished by now. A closed page ends only the waiting and the
        // notice.
        if (!page)
            co_return;
        // Checked after the pause and left at the first group found, so success is reported as
        // soon as it is seen.
        if (!c->read(storage::currentGroupsStateProvider).value.empty()) {
            loaded = true;
            break;
        }
    }
    if (!page)
        co_return;
    const SubscriptionNotice notice =
        loaded ? SubscriptionNotice{l10n::LocalizedMessages().updateNodeSubscriptionSuccess(), 1}
               : SubscriptionNotice{QStringLiteral("配置已更新，但未能加载代理节点，请重试"), 2};
    if (post)
        post(notice);
}

}  // namespace corvanta::window
