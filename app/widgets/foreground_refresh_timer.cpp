/*
 * Runs a periodic callback and ties it to the application's state. Qt's state is translated into
 * the pages' own enum, and that decides whether the timer starts or stops. start and stop may also
 * be called directly; both replace the one handle that isRunning asks.
 */
#include "widgets/foreground_refresh_timer.h"

#include <QGuiApplication>

namespace corvanta::widgets {

AppLifecycleState lifecycleStateOf(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        return AppLifecycleState::resumed;
    case Qt::ApplicationInactive:
        return AppLifecycleState::inactive;
    case Qt::ApplicationHidden:
        return AppLifecycleState::hidden;
    case Qt::ApplicationSuspended:
        return AppLifecycleState::paused;
    }
    // Reached for a value that matches none of the cases; it neither starts nor stops the timer.
    return AppLifecycleState::detached;
}

ForegroundRefreshTimer::ForegroundRefreshTimer(std::function<bool()> hasItems, std::function<void()> onTick,
                                               QObject* parent, bool followApplication)
    : QObject(parent), hasItems_(std::move(hasItems)), onTick_(std::move(onTick))
{
    if (followApplication && qGuiApp) {
        // The connection ends with this object: no notification after disposal.
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState s) { onAppLifecycleChanged(lifecycleStateOf(s)); });
    }
}

ForegroundRefreshTimer::~ForegroundRefreshTimer()
{
    // The scheduled callback captures this, so it has to be cancelled before the object goes.
    stop();
}

void ForegroundRefreshTimer::onAppLifecycleChanged(AppLifecycleState state)
{
    switch (state) {
    case AppLifecycleState::resumed:
        // A running timer keeps its rhythm. The list is asked at this moment, and an earlier
        // stop() is not remembered: coming back with items starts the timer even if the owner had
        // stopped it.
        if (!isRunning() && hasItems_ && hasItems_())
            start();
        break;
    case AppLifecycleState::paused:
    case AppLifecycleState::inactive:
        stop();
        break;
    case AppLifecycleState::hidden:
    case AppLifecycleState::detached:
        break;
    }
}

void ForegroundRefreshTimer::start()
{
    // Cancelling first keeps a second call from leaving two timers ticking.
    stop();
    timer_ = base::scheduler().periodic(period, [this] {
        if (onTick_)
            onTick_();
    });
}

void ForegroundRefreshTimer::stop()
{
    timer_.cancel();
    timer_ = base::TimerHandle();
}

}  // namespace corvanta::widgets
