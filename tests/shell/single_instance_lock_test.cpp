// The lock in process: held by another open file, or on a home that cannot
// be used. Taking it is left to the process tests (it is held for good).

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/app_paths.h"
#include "shell/single_instance_lock.h"
#include "support/log_capture.h"

using namespace corvanta;

TEST(SingleInstanceLock, HeldElsewhereLeavesTheFileAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tessavoCore.lock"));
    const int holder = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::write(holder, "x", 1), 1);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    struct stat before{};
    ::fstat(holder, &before);

    test::LogCapture errors(base::LogLevel::error);
    EXPECT_EQ(shell::acquireSingleInstanceLockAt(path), shell::LockOutcome::heldElsewhere);
    struct stat after{};
    ::fstat(holder, &after);
    EXPECT_EQ(after.st_size, 1) << "not truncated by the loser";
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_TRUE(errors.lines.empty()) << "a second instance is no error";
    ::close(holder);
}

TEST(SingleInstanceLock, AnUnusableHomeFailsAndIsLogged)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    test::LogCapture errors(base::LogLevel::error);
    // A home below a plain file can be neither created nor written, even by root.
    platform::AppPaths::setHomeOverride(dir.filePath(QStringLiteral("file/home")));
    EXPECT_EQ(shell::acquireSingleInstanceLock(), shell::LockOutcome::failed);
    platform::AppPaths::setHomeOverride({});
    EXPECT_EQ(shell::acquireSingleInstanceLockAt(dir.filePath(QStringLiteral("file/tessavoCore.lock"))),
              shell::LockOutcome::failed);
    ASSERT_EQ(errors.lines.size(), 2u);
    EXPECT_TRUE(errors.lines[0].contains(QStringLiteral("single instance lock")));
}
