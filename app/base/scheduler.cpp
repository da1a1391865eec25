/*
 * Keeps wall-clock time and timers behind one replaceable scheduler and builds the coroutine delay
 * on it. An armed timer is a QTimer plus a shared entry: the handle cancels through the entry's
 * flag and onCancel, and the timer's lambda checks the same flag before it calls back. Callers get
 * the installed scheduler or, without one, a default made on first use.
 */
#include "base/scheduler.h"

#include <QTimer>

#include "base/log.h"

namespace corvanta::base {

std::int64_t Clock::nowMs() const
{
    return std::chrono::duration_cast<Millis>(now().time_since_epoch()).count();
}

void TimerHandle::cancel()
{
    if (!entry_ || entry_->cancelled)
        return;
    // Set before onCancel runs, so a second cancel returns at once and a timeout still to come
    // does nothing.
    entry_->cancelled = true;
    if (auto onCancel = std::move(entry_->onCancel))
        onCancel();
}

bool TimerHandle::isActive() const
{
    return entry_ && !entry_->cancelled;
}

void Scheduler::invoke(detail::TimerEntry& entry)
{
    try {
        entry.callback();
    } catch (const std::exception& e) {
        appLog(QStringLiteral("timer callback failed: %1").arg(QString::fromUtf8(e.what())), LogLevel::error);
    } catch (...) {
        appLog(QStringLiteral("timer callback failed"), LogLevel::error);
    }
}

TimePoint QtScheduler::now() const
{
    return std::chrono::system_clock::now();
}

TimerHandle QtScheduler::singleShot(Millis delay, std::function<void()> callback)
{
    return arm(delay, false, std::move(callback));
}

TimerHandle QtScheduler::periodic(Millis interval, std::function<void()> callback)
{
    return arm(interval, true, std::move(callback));
}

TimerHandle QtScheduler::arm(Millis interval, bool periodic, std::function<void()> callback)
{
    auto entry = std::make_shared<detail::TimerEntry>();
    entry->callback = std::move(callback);
    entry->interval = interval;
    entry->periodic = periodic;

    auto* timer = new QTimer;
    timer->setSingleShot(!periodic);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(interval);
    QPointer<QTimer> guard(timer);
    entry->onCancel = [guard] {
        if (guard) {
            guard->stop();
            // Deleted later, not at once, because cancel may be called from the timer's own
            // callback.
            guard->deleteLater();
        }
    };
    // The timer keeps the entry alive until it fires for the last time or is
    // cancelled.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, entry] {
        if (entry->cancelled)
            return;
        if (!entry->periodic) {
            // Marked before the callback runs, so inside it isActive is false and cancel does
            // nothing.
            entry->cancelled = true;
            entry->onCancel = nullptr;
            timer->deleteLater();
        }
        invoke(*entry);
    });
    timer->start();
    return TimerHandle(entry);
}

namespace {
Scheduler* current = nullptr;

Scheduler& defaultScheduler()
{
    static QtScheduler instance;
    return instance;
}
}  // namespace

Scheduler& scheduler()
{
    return current ? *current : defaultScheduler();
}

Scheduler* setScheduler(Scheduler* s)
{
    // Never null, so the result can be passed back later to restore it. s is not owned and must
    // live for as long as it is installed.
    Scheduler* previous = current ? current : &defaultScheduler();
    current = s;
    return previous;
}

namespace {
struct SleepAwaiter {
    Millis delay;
    // Never ready, so even a delay of 0 suspends and resumes from a timer callback.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        scheduler().singleShot(delay, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};
}  // namespace

QCoro::Task<> sleepFor(Millis d)
{
    SleepAwaiter awaiter{d};
    co_await awaiter;
}

}  // namespace corvanta::base
