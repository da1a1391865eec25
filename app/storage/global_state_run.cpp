// The proxy run of the global state: the core's listener, the run's start
// time and the one-second ticker that samples the run.

#include <chrono>
#include <exception>

#include "base/coro.h"
#include "base/log.h"
#include "core/core_controller.h"
#include "storage/global_state.h"

namespace corvanta::storage {

namespace {
constexpr base::Millis tickerPeriod{1000};
}

bool GlobalState::hasStarted() const
{
    return startTime && startTime->toMSecsSinceEpoch() < base::scheduler().nowMs();
}

void GlobalState::startUpdateTasks(std::optional<std::vector<UpdateTask>> next)
{
    if (next)
        tasks = std::move(*next);
    if (timer && timer->isActive())
        return;
    // A pass of this run is under way; it arms the next one itself. A pass
    // left over from a stopped run ends on its own.
    if (passGeneration_ == tickerGeneration_)
        return;
    timer.reset();
    if (tasks.empty())
        return;
    base::detach(runUpdatePass(tickerGeneration_), "run ticker");
}

void GlobalState::stopUpdateTasks()
{
    if (timer)
        timer->cancel();
    timer.reset();
    ++tickerGeneration_;
}

bool GlobalState::updateTasksRunning() const
{
    return (timer && timer->isActive()) || passGeneration_ == tickerGeneration_;
}

QCoro::Task<> GlobalState::runUpdatePass(std::uint64_t generation)
{
    passGeneration_ = generation;
    const std::vector<UpdateTask> pass = tasks;  // a start meanwhile may replace the list
    for (const UpdateTask& task : pass) {
        try {
            auto running = task();
            co_await running;
        } catch (const std::exception& e) {
            base::appLog(QStringLiteral("run task failed: ") + QString::fromUtf8(e.what()), base::LogLevel::warning);
        } catch (...) {
            base::appLog(QStringLiteral("run task failed"), base::LogLevel::warning);
        }
        if (generation != tickerGeneration_)
            break;  // stopped during the pass: no next one
    }
    if (passGeneration_ == generation)
        passGeneration_.reset();
    if (generation != tickerGeneration_)
        co_return;
    timer = base::scheduler().singleShot(tickerPeriod, [this] {
        timer.reset();
        startUpdateTasks();
    });
}

QCoro::Task<bool> GlobalState::startProxyRun(std::vector<UpdateTask> runTasks, core::CoreController& core)
{
    auto listening = core.startListener();
    const bool started = co_await listening;
    if (!started) {
        base::appLog(QStringLiteral("start listener failed"), base::LogLevel::warning);
        co_return false;
    }
    if (!startTime)
        startTime = QDateTime::fromMSecsSinceEpoch(base::scheduler().nowMs());
    startUpdateTasks(std::move(runTasks));
    co_return true;
}

QCoro::Task<bool> GlobalState::startProxyRun(std::vector<UpdateTask> runTasks)
{
    auto task = startProxyRun(std::move(runTasks), core::coreController());
    co_return co_await task;
}

QCoro::Task<> GlobalState::stopProxyRun(core::CoreController& core)
{
    startTime.reset();
    // The ticker first: no sample is taken while the listener closes.
    stopUpdateTasks();
    auto stopping = core.stopListener();
    co_await stopping;
}

QCoro::Task<> GlobalState::stopProxyRun()
{
    auto task = stopProxyRun(core::coreController());
    co_await task;
}

}  // namespace corvanta::storage
