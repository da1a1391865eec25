#pragma once
// A real event loop for benchmarks, as the application runs one: polling
// processEvents in a loop would put its own pauses into the stall figures.

#include <algorithm>
#include <optional>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <qcoro/qcorotask.h>

namespace corvanta::bench {

template <typename T>
T await(QCoro::Task<T> task)
{
    std::optional<T> result;
    QEventLoop loop;
    [](QCoro::Task<T> t, std::optional<T>& out, QEventLoop& l) -> QCoro::Task<> {
        out.emplace(co_await std::move(t));
        l.quit();
    }(std::move(task), result, loop);
    if (!result)
        loop.exec();
    return std::move(*result);
}

inline void awaitDone(QCoro::Task<> task)
{
    bool done = false;
    QEventLoop loop;
    [](QCoro::Task<> t, bool& d, QEventLoop& l) -> QCoro::Task<> {
        co_await std::move(t);
        d = true;
        l.quit();
    }(std::move(task), done, loop);
    if (!done)
        loop.exec();
}

inline void runLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The longest gap between the ticks of a 1 ms timer while running: how long
// the event loop was kept from other work.
class StallMeter {
public:
    StallMeter()
    {
        ticker_.setInterval(1);
        QObject::connect(&ticker_, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        sinceTick_.start();
        ticker_.start();
    }
    void stop()
    {
        tick();
        ticker_.stop();
    }
    double maxStallMs() const { return maxStall_; }

private:
    void tick()
    {
        maxStall_ = std::max(maxStall_, static_cast<double>(sinceTick_.nsecsElapsed()) / 1e6);
        sinceTick_.restart();
    }

    QTimer ticker_;
    QElapsedTimer sinceTick_;
    double maxStall_ = 0;
};

}  // namespace corvanta::bench
