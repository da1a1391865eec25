/*
 * Takes an exclusive flock on a file in the app's home directory and reports whether this process
 * has it. The winning descriptor is parked in a file-level variable, because closing it would drop
 * the lock. A caller left without the lock passes the outcome to endWithoutLock, which picks the
 * exit code and queues the exit, so it returns while the process still runs.
 */
#include "shell/single_instance_lock.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QCoreApplication>
#include <QFile>

#include "base/log.h"
#include "base/host_bridge.h"
#include "base/scheduler.h"
#include "platform/app_paths.h"
#include "shell/host_method_channel.h"

namespace corvanta::shell {

namespace {
int heldDescriptor = -1;  // kept open for the life of the process

LockOutcome lockFailure(const QString& what)
{
    base::appLog(QStringLiteral("single instance lock: %1").arg(what), base::LogLevel::error);
    return LockOutcome::failed;
}
}  // namespace

QString singleInstanceLockPath()
{
    return QDir(platform::appHomeDirectory()).filePath(QStringLiteral("tessavoCore.lock"));
}

LockOutcome acquireSingleInstanceLock()
{
    QString path;
    try {
        path = singleInstanceLockPath();
    } catch (const std::exception& e) {
        return lockFailure(QString::fromUtf8(e.what()));
    }
    return acquireSingleInstanceLockAt(path);
}

LockOutcome acquireSingleInstanceLockAt(const QString& path)
{
    // flock treats two opens of one file as rivals even within a process, so a repeat call would
    // otherwise report heldElsewhere against itself.
    if (heldDescriptor >= 0)
        return LockOutcome::acquired;
    const QByteArray native = QFile::encodeName(path);
    // O_NOFOLLOW makes the open fail when the path is a symbolic link.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return lockFailure(QStringLiteral("cannot open the lock file: %1").arg(QString::fromUtf8(std::strerror(errno))));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, since close may overwrite errno.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return LockOutcome::heldElsewhere;
        return lockFailure(QStringLiteral("cannot lock: %1").arg(QString::fromUtf8(std::strerror(error))));
    }
    // Held: whatever an older build left in it goes.
    if (::ftruncate(fd, 0) != 0)
        base::appLog(QStringLiteral("single instance lock: cannot empty the lock file"), base::LogLevel::warning);
    heldDescriptor = fd;
    return LockOutcome::acquired;
}

void endWithoutLock(LockOutcome outcome)
{
    // QCoreApplication::exit has no effect before the event loop runs, hence the zero-delay timer.
    const auto exitLater = [](int code) {
        base::scheduler().singleShot(base::Millis(0), [code] { QCoreApplication::exit(code); });
    };
    if (outcome != LockOutcome::heldElsewhere) {
        exitLater(1);
        return;
    }
    base::appLog(QStringLiteral("another instance is running"));
    base::HostBridge* bridge = hostBridge();
    if (!bridge) {
        exitLater(0);
        return;
    }
    bridge->requestReopen([exitLater](bool) { exitLater(0); });
}

}  // namespace corvanta::shell
