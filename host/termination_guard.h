#pragma once
// Quit interception: the application's QEvent::Quit is ignored, and SIGTERM,
// SIGINT and SIGHUP are caught; every such request is cancelled and handed to
// forward(), which tells the library ("shouldTerminate") so that it ends the
// process itself.
//
// Because every request is cancelled, a library that hangs would keep the
// process alive through a logout or a kill request. So after the first
// request a watchdog thread ends the process once limit has passed, and a
// second SIGTERM or SIGINT ends it at once from the signal handler. Both work
// while the event loop is blocked: the registered child (the core) gets
// SIGKILL, one line goes to stderr, and the exit code is 1.

#include <chrono>
#include <functional>

#include <QObject>

class QSocketNotifier;

namespace corvanta::host {

class TerminationGuard final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TerminationGuard)
public:
    static constexpr std::chrono::milliseconds defaultWatchdogLimit{10000};

    // One per process: it owns the signal handlers. Install on the application
    // object after it exists.
    explicit TerminationGuard(std::function<void()> forward,
                              std::chrono::milliseconds watchdogLimit = defaultWatchdogLimit,
                              QObject* parent = nullptr);
    ~TerminationGuard() override;

    // The child to SIGKILL on a forced exit; 0 for none. Safe from any thread.
    static void setForcedExitChild(qint64 pid);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readSignals();
    void request();

    std::function<void()> forward_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace corvanta::host
