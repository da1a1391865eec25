/*
 * Installs a SIGTERM handler that wakes the event loop through a pipe, where drain() empties it
 * and emits received().
 */
#include "sigterm_watch.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace corvanta::standins {

namespace {
volatile sig_atomic_t writeFd = -1;

void onSigterm(int)
{
    // The handler may interrupt code that is about to read errno.
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already holds a pending wake-up; losing this byte is fine.
    [[maybe_unused]] const ssize_t n = ::write(writeFd, &byte, 1);
    errno = savedErrno;
}
}  // namespace

SigtermWatch::SigtermWatch(QObject* parent) : QObject(parent)
{
    int fds[2];
    // Non-blocking on both ends: the handler cannot hang on a full pipe, and the loop in drain()
    // ends once it is empty.
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
        qFatal("tessavoCore: cannot create the signal pipe");
    readFd_ = fds[0];
    writeFd = fds[1];
    notifier_ = new QSocketNotifier(readFd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SigtermWatch::drain);

    // Installed last, when the pipe is ready.
    struct sigaction action {};
    action.sa_handler = onSigterm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

// The handler goes first, so it cannot write to a closed descriptor.
SigtermWatch::~SigtermWatch()
{
    ::signal(SIGTERM, SIG_DFL);
    ::close(writeFd);
    writeFd = -1;
    ::close(readFd_);
}

// Three signals before a drain give one received().
void SigtermWatch::drain()
{
    char buffer[64];
    bool any = false;
    while (::read(readFd_, buffer, sizeof buffer) > 0)
        any = true;
    if (any)
        emit received();
}

}  // namespace corvanta::standins
