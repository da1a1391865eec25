#pragma once
// The root tree's listener of the core, for the life of the UI: the one
// receiver of the core's events (log lines and connections into their lists,
// the rest to the controller), and the listeners that re-apply another
// profile, push changed settings to a running core and switch its log
// stream.
//
//   auto* wrapper = new CoreManager(container, content, CoreManager::defaultServices());

#include <cstdint>
#include <optional>

#include <QWidget>

#include "base/rx.h"
#include "core/core_event_dispatcher.h"

namespace corvanta::window {

class AppController;

class CoreManager final : public QWidget, public core::CoreEventListener {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CoreManager)

public:
    struct Services {
        AppController* controller = nullptr;
        core::CoreEventDispatcher* dispatcher = nullptr;
    };
    // The process's controller and dispatcher.
    static Services defaultServices();

    CoreManager(base::rx::Container& container, QWidget* child, Services services, QWidget* parent = nullptr);
    ~CoreManager() override;

    void onLog(const core::Log& log) override;
    void onDelay(const core::Delay& delay) override;
    void onRequest(const core::TrackerInfo& info) override;
    void onLoaded(const QString& providerName) override;
    void onCrash(const QString& message) override;

    // An error line the user is not shown: the core's complaints about an
    // empty or missing config.yaml.
    static bool isSilencedErrorLine(const QString& payload);

private:
    base::rx::Container& container_;
    Services services_;
    std::optional<std::int64_t> profileId_;
    std::optional<bool> openLogs_;
    base::rx::Subscription profile_;
    base::rx::Subscription params_;
    base::rx::Subscription logs_;
};

}  // namespace corvanta::window
