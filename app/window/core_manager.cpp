/*
 * Sits in the widget tree as a plain wrapper and joins the core's events to the app's state.
 * Events from the dispatcher go into a list notifier or on to the controller, while three
 * container subscriptions turn changes of profile id, update parameters and the log setting into
 * controller calls. The constructor registers with the dispatcher and the destructor removes the
 * entry again, so controller and dispatcher must outlive the widget.
 */
#include "window/core_manager.h"

#include <QVBoxLayout>

#include "base/coro.h"
#include "core/core_controller.h"
#include "storage/config_providers.h"
#include "storage/core_state.h"
#include "storage/state_notifiers.h"
#include "window/app_controller.h"
#include "window/message_host.h"

namespace corvanta::window {

CoreManager::Services CoreManager::defaultServices()
{
    return {&appController(), &core::coreEventDispatcher()};
}

CoreManager::CoreManager(base::rx::Container& container, QWidget* child, Services services, QWidget* parent)
    : QWidget(parent), container_(container), services_(services)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);

    services_.dispatcher->addListener(this);
    AppController* controller = services_.controller;

    // The id itself, not the profile's setup state: that state is none while
    // another profile's loads, which would make one switch apply twice.
    profileId_ = container_.read(storage::currentProfileIdProvider);
    profile_ = container_.listen(storage::currentProfileIdProvider,
                                 [this, controller](const std::optional<std::int64_t>& id) {
                                     if (id == profileId_)
                                         return;
                                     // Remembered before the controller is called, so a repeated
                                     // notice of the same id ends at the check above.
                                     profileId_ = id;
                                     controller->handleProfileChange();
                                 });
    params_ = container_.listen(storage::updateParamsProvider, [controller](const auto& prev, const auto& next) {
        // Without a previous value there is nothing to compare, so the first value pushes no
        // update.
        if (prev && *prev != next)
            controller->debouncedUpdateConfig();
    });
    logs_ = container_.listen(
        storage::appSettingProvider,
        [this, controller](const core::AppSettingProps& settings) {
            // openLogs_ starts empty and an empty optional equals neither true nor false, so the
            // first settings to arrive set the log stream either way. Later edits of other
            // settings stop here.
            if (openLogs_ == settings.openLogs)
                return;
            openLogs_ = settings.openLogs;
            if (settings.openLogs)
                controller->core().startLog();
            else
                controller->core().stopLog();
        },
        true);
}

CoreManager::~CoreManager()
{
    services_.dispatcher->removeListener(this);
}

bool CoreManager::isSilencedErrorLine(const QString& payload)
{
    // Lower-cased once, so the fragments below must be written in lower case. "Stat
    // /x/config.yaml: no such file or directory" is silenced; the same line about another file
    // name is not.
    const QString p = payload.toLower();
    auto has = [&p](const char* text) { return p.contains(QLatin1String(text)); };
    if (has("configuration file") && has("is empty"))
        return true;
    return has("stat ") && (has("no such file") || has("no such file or directory")) &&
           (has("config.yaml") || has(".config/mihomo"));
}

void CoreManager::onLog(const core::Log& log)
{
    // The list gets the line before the filter, so a silenced error can still be found in the
    // logs.
    container_.notifier(storage::logsProvider).add(log);
    if (log.logLevel != base::LogLevel::error || isSilencedErrorLine(log.payload) || log.payload.isEmpty())
        return;
    if (QWidget* context = services_.controller->context)
        showCommonMessage(context, log.payload);
}

void CoreManager::onRequest(const core::TrackerInfo& info)
{
    container_.notifier(storage::requestsProvider).add(info);
}

void CoreManager::onDelay(const core::Delay& delay)
{
    services_.controller->debouncedUpdateDelay(delay);
}

void CoreManager::onLoaded(const QString& providerName)
{
    base::detach(services_.controller->handleProviderLoaded(providerName), "provider loaded");
}

void CoreManager::onCrash(const QString& message)
{
    base::detach(services_.controller->handleCoreCrash(message), "core crash");
}

}  // namespace corvanta::window
