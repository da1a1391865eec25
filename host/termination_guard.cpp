#include "host/termination_guard.h"

#include <fcntl.h>
#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>

namespace corvanta::host {

namespace {

// Everything the signal handler and the watchdog touch: lock-free atomics,
// a pipe and a semaphore, all async-signal-safe and never destroyed.
std::atomic<pid_t> forcedExitChild{0};
std::atomic<bool> requested{false};
std::atomic<bool> signalSeen{false};
int signalPipe[2] = {-1, -1};
sem_t watchdogArmed;

const char watchdogText[] = "corvanta: the application did not end after a quit request; ending it\n";
const char secondSignalText[] = "corvanta: second termination signal; ending the application\n";

[[noreturn]] void forceExit(const char* text, size_t length)
{
    if (const pid_t child = forcedExitChild.load(); child > 0)
        ::kill(child, SIGKILL);
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, text, length);
    ::_exit(1);
}

// Starts the watchdog's count the first time any request comes in.
void arm()
{
    if (!requested.exchange(true))
        ::sem_post(&watchdogArmed);
}

void onSignal(int signal)
{
    const int savedErrno = errno;
    if (signal != SIGHUP && signalSeen.exchange(true))
        forceExit(secondSignalText, sizeof(secondSignalText) - 1);
    arm();
    const char byte = char(signal);
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

void runWatchdog(std::chrono::milliseconds limit)
{
    while (::sem_wait(&watchdogArmed) != 0) {
    }
    // A plain sleep on purpose: this guards an event loop that may be blocked.
    std::this_thread::sleep_for(limit);
    forceExit(watchdogText, sizeof(watchdogText) - 1);
}

}  // namespace

TerminationGuard::TerminationGuard(std::function<void()> forward, std::chrono::milliseconds watchdogLimit,
                                   QObject* parent)
    : QObject(parent), forward_(std::move(forward))
{
    if (signalPipe[0] >= 0)
        throw std::logic_error("one TerminationGuard per process");
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error(std::string("signal pipe: ") + std::strerror(errno));
    ::sem_init(&watchdogArmed, 0, 0);
    // Detached: it must outlive a main() that never returns, and dies with the process.
    std::thread(runWatchdog, watchdogLimit).detach();

    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationGuard::readSignals);

    struct sigaction action{};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);

    QCoreApplication::instance()->installEventFilter(this);
}

TerminationGuard::~TerminationGuard()
{
    // The handlers stay: a signal during teardown is still a request, and the
    // pipe and the watchdog live as long as the process.
    notifier_->setEnabled(false);
}

void TerminationGuard::setForcedExitChild(qint64 pid)
{
    forcedExitChild.store(pid_t(pid));
}

bool TerminationGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
        event->ignore();
        request();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void TerminationGuard::readSignals()
{
    char bytes[64];
    ssize_t count = 0;
    while ((count = ::read(signalPipe[0], bytes, sizeof(bytes))) > 0) {
        for (ssize_t i = 0; i < count; ++i)
            request();
    }
}

void TerminationGuard::request()
{
    arm();
    forward_();
}

}  // namespace corvanta::host
