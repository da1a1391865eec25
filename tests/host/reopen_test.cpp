// Reopen on a second launch, between two test hosts over the owner-only socket.

#include <sys/stat.h>

#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "host/reopen_channel.h"
#include "support/run_task.h"
#include "test_host_process.h"

using corvanta::test::TestHostProcess;

namespace {

// Starts test hosts as separate processes that share a temporary runtime folder, and checks what
// reaches the first one through its reopen socket. The test process works out the same socket path
// for itself, so it can inspect the file or connect to it directly. Members are initialised in
// order of declaration, so the folder must stay first: the environment and the path are both made
// from it.
struct ReopenTest : ::testing::Test {
    QTemporaryDir runtime;
    QProcessEnvironment environment = [this] {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }();
    // The path is computed in this process, so its own environment needs the same runtime folder
    // as the hosts get.
    const QString socketPath = [this] {
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        return corvanta::host::reopenSocketPath();
    }();

    // A second instance asking the first; its "delivered" answer.
    QString secondInstance()
    {
        TestHostProcess second({QStringLiteral("--request-reopen")}, environment);
        EXPECT_TRUE(second.waitForEnd());
        // value(0) gives an empty string when nothing was printed, so the comparison fails instead
        // of reading past the end.
        return second.lines().value(0);
    }
};

}  // namespace

TEST_F(ReopenTest, ASecondInstanceShowsTheFirstOnesWindow)
{
    EXPECT_EQ(socketPath, runtime.path() + QStringLiteral("/corvanta-%1.reopen").arg(::getuid()));
    TestHostProcess first({}, environment);
    ASSERT_TRUE(first.waitForLine(QStringLiteral("ready listening=true")));
    struct stat info{};
    ASSERT_EQ(::stat(QFile::encodeName(socketPath).constData(), &info), 0);
    // Only the owner may connect, so other users cannot raise the window.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    EXPECT_EQ(secondInstance(), QStringLiteral("delivered true"));
    EXPECT_TRUE(first.waitForLine(QStringLiteral("reopen visible=true")));
}

TEST_F(ReopenTest, EachHomeHasASocketOfItsOwn)
{
    const QByteArray previous = qgetenv("CORVANTA_HOME");
    auto pathFor = [](const char* home) {
        qputenv("CORVANTA_HOME", home);
        return corvanta::host::reopenSocketPath();
    };
    const QString a = pathFor("/tmp/home-a");
    // A trailing slash must not give a second socket, or two launches with the same home would
    // miss each other.
    EXPECT_EQ(pathFor("/tmp/home-a/"), a) << "the same folder however written";
    EXPECT_NE(pathFor("/tmp/home-b"), a);
    EXPECT_NE(a, socketPath);
    // With a home set, a dash and a further part follow the user id; without one the name goes
    // straight on to ".reopen".
    EXPECT_TRUE(a.startsWith(runtime.path() + QStringLiteral("/corvanta-%1-").arg(::getuid())));
    // Put back because the fixture and the hosts of later tests in this process take over its
    // environment. qgetenv returns an empty value for an unset variable as well, hence the unset
    // below.
    qputenv("CORVANTA_HOME", previous);
    if (previous.isEmpty())
        qunsetenv("CORVANTA_HOME");
}

TEST_F(ReopenTest, NothingButTheFixedTextIsHeard)
{
    TestHostProcess first({}, environment);
    ASSERT_TRUE(first.waitForLine(QStringLiteral("ready listening=true")));
    // An unrelated word, the right text with one byte too many, and the right text in another
    // case.
    for (const QByteArray& text : {QByteArray("hello"), QByteArray("reopenX"), QByteArray("REOPEN")}) {
        SCOPED_TRACE(text.constData());
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        ASSERT_TRUE(socket.waitForConnected(5000));
        socket.write(text);
        // The host hangs up on anything else.
        ASSERT_TRUE(corvanta::test::processEventsUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; }));
    }
    // The answer shows that the host survived the bad messages and that its event loop still runs,
    // so the count that follows is not taken from a stuck process.
    ASSERT_TRUE(first.ping());
    EXPECT_EQ(first.countOf(QStringLiteral("reopen visible=true")), 0);

    // The exact text still works afterwards, so the refusals did not stop the listener.
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    ASSERT_TRUE(socket.waitForConnected(5000));
    socket.write("reopen");
    EXPECT_TRUE(first.waitForLine(QStringLiteral("reopen visible=true")));
}

TEST_F(ReopenTest, ASecondHostLeavesTheFirstListeningAndAStaleSocketIsReplaced)
{
    auto first = std::make_unique<TestHostProcess>(QStringList{}, environment);
    ASSERT_TRUE(first->waitForLine(QStringLiteral("ready listening=true")));
    {
        TestHostProcess second({}, environment);
        EXPECT_TRUE(second.waitForLine(QStringLiteral("ready listening=false")));
    }
    // The second host has ended by now, and its end must not have removed the socket file of the
    // first.
    EXPECT_EQ(secondInstance(), QStringLiteral("delivered true"));
    EXPECT_TRUE(first->waitForLine(QStringLiteral("reopen visible=true")));

    first.reset();  // killed: the socket file stays behind
    ASSERT_TRUE(QFileInfo::exists(socketPath));
    // The file is there but nobody accepts on it, so the request must report failure instead of
    // trusting that the file exists.
    EXPECT_EQ(secondInstance(), QStringLiteral("delivered false"));
    TestHostProcess next({}, environment);
    EXPECT_TRUE(next.waitForLine(QStringLiteral("ready listening=true")));
    EXPECT_EQ(secondInstance(), QStringLiteral("delivered true"));
}
