// The real executable against a held lock and an unusable home: it ends
// before writing anything, with 0 (after asking the running one to reopen)
// or 1.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "host/reopen_channel.h"
#include "support/run_task.h"

namespace {

// Runs the real executable to its end with a temporary home and runtime folder, then judges it by
// its exit code and by what it left on disk. In the first test this process plays the running
// instance: it holds the lock and listens on the socket belonging to the same home. The home
// folder is just a path at first; a test that needs it creates it.
struct SecondInstance : ::testing::Test {
    QTemporaryDir runtime;
    QTemporaryDir root;
    QString home = root.filePath(QStringLiteral("home"));

    // Runs the app to its end; its exit code (-1 when it did not end).
    int run(const QString& appHome)
    {
        QProcess app;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("CORVANTA_HOME"), appHome);
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(CORVANTA_HOST_PATH), {});
        // Events are processed while waiting because the listener of the first test lives in this
        // process; a blocking wait would keep it from receiving the app's request.
        const bool ended = corvanta::test::processEventsUntil([&] { return app.state() == QProcess::NotRunning; });
        if (!ended) {
            app.kill();
            app.waitForFinished();
            return -1;
        }
        // A crash also gives -1, so it cannot pass for one of the expected codes.
        return app.exitStatus() == QProcess::NormalExit ? app.exitCode() : -1;
    }
};

}  // namespace

TEST_F(SecondInstance, EndsWithZeroHavingAskedForAReopenAndWrittenNothing)
{
    ASSERT_TRUE(QDir().mkpath(home));
    const QString lockPath = QDir(home).filePath(QStringLiteral("tessavoCore.lock"));
    const int holder = ::open(QFile::encodeName(lockPath).constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(holder, 0);
    // The lock belongs to this open descriptor, so the app's own attempt on the same file
    // conflicts with it until the descriptor is closed.
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    struct stat before{};
    ::fstat(holder, &before);

    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    // The first instance of the same home.
    qputenv("CORVANTA_HOME", QFile::encodeName(home));
    // The socket name depends on the home, so the variable is set just for this call. The app gets
    // its home from run instead.
    const QString socketPath = corvanta::host::reopenSocketPath();
    qunsetenv("CORVANTA_HOME");
    int reopens = 0;
    corvanta::host::ReopenListener listener(socketPath, [&reopens] { ++reopens; });
    ASSERT_TRUE(listener.listen());

    EXPECT_EQ(run(home), 0);
    EXPECT_EQ(reopens, 1);
    EXPECT_EQ(QDir(home).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{QStringLiteral("tessavoCore.lock")})
        << "no preferences, no database";
    struct stat after{};
    ::fstat(holder, &after);
    EXPECT_EQ(after.st_size, 0);
    // An unchanged time, together with size 0, shows that the app neither wrote to the lock file
    // nor truncated it.
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    ::close(holder);
}

TEST_F(SecondInstance, AnUnusableHomeEndsWithOne)
{
    QFile blocker(root.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The parent is a regular file, so this home cannot be created, not even by root.
    EXPECT_EQ(run(root.filePath(QStringLiteral("file/home"))), 1);
    EXPECT_EQ(blocker.size(), 0);
}
