#pragma once
// A list page's background refresh while the application is in the
// foreground: idle or running one periodic timer. Leaving the foreground
// stops it; coming back starts it again when the list shows something. The
// owner starts it after its first successful load and disposes of it with
// the page (no tick and no lifecycle change reaches it afterwards).
//
//   refresh_ = new ForegroundRefreshTimer([this] { return !tickets_.empty(); },
//                                         [this] { base::detach(refreshTicketsSilently()); }, this);
//   refresh_->start();   // after the first load with the start-timer option

#include <functional>

#include <QObject>

#include "base/scheduler.h"

namespace corvanta::widgets {

// The application's lifecycle as the pages see it.
enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };
AppLifecycleState lifecycleStateOf(Qt::ApplicationState state);

class ForegroundRefreshTimer : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ForegroundRefreshTimer)

public:
    static constexpr base::Millis period{15000};

    // hasItems: the list shows at least one entry; onTick: one silent
    // refresh, not awaited. followApplication: listen to the application's
    // state changes (tests feed onAppLifecycleChanged themselves).
    ForegroundRefreshTimer(std::function<bool()> hasItems, std::function<void()> onTick, QObject* parent = nullptr,
                           bool followApplication = true);
    ~ForegroundRefreshTimer() override;

    // resumed: starts when idle and the list is not empty; paused or
    // inactive: stops; the others change nothing.
    void onAppLifecycleChanged(AppLifecycleState state);
    // A new timer in place of any running one: the first tick one period on.
    void start();
    void stop();
    bool isRunning() const { return timer_.isActive(); }

private:
    std::function<bool()> hasItems_;
    std::function<void()> onTick_;
    base::TimerHandle timer_;
};

}  // namespace corvanta::widgets
