// Quit interception, in the test host: every request is cancelled and
// forwarded once, and a hung library cannot keep the process alive.

#include <signal.h>

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/run_task.h"
#include "test_host_process.h"

using corvanta::test::TestHostProcess;

namespace {

// Long enough never to fire while a test runs.
const QStringList noWatchdog{QStringLiteral("--watchdog-ms"), QStringLiteral("600000")};

// Each test talks to its own host process and reads the lines it prints. The runtime folder must
// be declared before the environment, whose initialiser uses its path.
struct GuardTest : ::testing::Test {
    QTemporaryDir runtime;
    QProcessEnvironment environment = [this] {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }();

    // Waits for the ready line, which the host prints after its guard is built. A signal sent
    // earlier could meet the default action and simply kill the process.
    std::unique_ptr<TestHostProcess> start(QStringList options)
    {
        auto host = std::make_unique<TestHostProcess>(options, environment);
        EXPECT_TRUE(host->waitForLine(QStringLiteral("ready listening=true")));
        return host;
    }
};

// A dead process, or one that died and was not reaped yet.
bool isGone(qint64 pid)
{
    // Signal 0 is not delivered; it just reports whether the process can be signalled.
    if (::kill(pid_t(pid), 0) != 0)
        return true;
    // A process that has ended but was not reaped still answers kill. Its stat line then reads
    // like "1234 (sleep) Z ...", with the state right after the name in brackets.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    return stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") Z ");
}

}  // namespace

TEST_F(GuardTest, EachRequestIsForwardedOnceAndTheProcessLivesOn)
{
    struct Case {
        const char* what;
        std::function<void(TestHostProcess&)> request;
    };
    const Case cases[] = {
        {"SIGTERM", [](TestHostProcess& h) { h.signal(SIGTERM); }},
        {"SIGINT", [](TestHostProcess& h) { h.signal(SIGINT); }},
        {"SIGHUP", [](TestHostProcess& h) { h.signal(SIGHUP); }},
        {"QEvent::Quit", [](TestHostProcess& h) { h.quitEvent(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh host for each case, because a second termination signal to the same one would
        // end it.
        auto host = start(noWatchdog);
        c.request(*host);
        ASSERT_TRUE(host->waitForLine(QStringLiteral("shouldTerminate")));
        // The answer shows that the event loop went on after the request, which gives a duplicate
        // the chance to appear before the lines are counted.
        ASSERT_TRUE(host->ping());
        EXPECT_EQ(host->countOf(QStringLiteral("request")), 1);
        EXPECT_EQ(host->countOf(QStringLiteral("shouldTerminate")), 1);
        EXPECT_TRUE(host->isRunning());
    }
}

TEST_F(GuardTest, RequestsThatDoNotForceAnExitAreEachForwarded)
{
    auto host = start(noWatchdog);
    host->quitEvent();
    ASSERT_TRUE(host->waitForLine(QStringLiteral("shouldTerminate")));
    host->signal(SIGHUP);
    ASSERT_TRUE(host->waitForLine(QStringLiteral("shouldTerminate"), 2));
    // A first SIGTERM is still just forwarded, although two requests came before it: a quit event
    // and SIGHUP do not count towards the forced exit.
    host->signal(SIGTERM);
    ASSERT_TRUE(host->waitForLine(QStringLiteral("shouldTerminate"), 3));
    ASSERT_TRUE(host->ping());
    EXPECT_EQ(host->countOf(QStringLiteral("shouldTerminate")), 3);
    EXPECT_TRUE(host->isRunning());
}

TEST_F(GuardTest, WithoutALibraryHandlerTheRequestIsCancelledAndNothingSent)
{
    auto host = start(noWatchdog + QStringList{QStringLiteral("--no-handler")});
    host->signal(SIGTERM);
    // The guard still reports the request here; what is missing is the library's side, so no
    // shouldTerminate line follows.
    ASSERT_TRUE(host->waitForLine(QStringLiteral("request")));
    host->quitEvent();
    ASSERT_TRUE(host->waitForLine(QStringLiteral("request"), 2));
    ASSERT_TRUE(host->ping());
    EXPECT_EQ(host->countOf(QStringLiteral("shouldTerminate")), 0);
    EXPECT_TRUE(host->isRunning());
}

TEST_F(GuardTest, ASecondTerminationSignalEndsAHungProcessAtOnce)
{
    // The first signal below is SIGINT, so this covers both a repeated signal and a mixed pair.
    for (const int second : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(second);
        auto host = start(noWatchdog + QStringList{QStringLiteral("--hang"), QStringLiteral("--child")});
        const qint64 child = host->valueOf(QStringLiteral("child"));
        ASSERT_GT(child, 0);
        host->signal(SIGINT);
        // The fake library now blocks the event loop for good.
        ASSERT_TRUE(host->waitForLine(QStringLiteral("shouldTerminate")));
        // The event loop is blocked by now, so this signal has to take effect without it.
        host->signal(second);
        ASSERT_TRUE(host->waitForEnd());
        EXPECT_EQ(host->exitStatus(), QProcess::NormalExit);
        // Code 1 with a normal exit means that the process ended itself rather than being killed
        // by the signal.
        EXPECT_EQ(host->exitCode(), 1);
        EXPECT_EQ(host->standardError().count(QLatin1Char('\n')), 1);
        // The child is a separate process and may take a moment to disappear after the host, so
        // its end is polled for.
        EXPECT_TRUE(corvanta::test::processEventsUntil([&] { return isGone(child); }));
        if (!isGone(child))
            ::kill(pid_t(child), SIGKILL);  // the test failed: leave nothing behind
    }
}

// The one test that waits in real time: the watchdog guards a blocked loop.
TEST_F(GuardTest, TheWatchdogEndsAProcessTheLibraryDoesNotEnd)
{
    // With the loop blocked and just one signal sent, nothing but the 200 ms limit can end this
    // host.
    auto host = start({QStringLiteral("--watchdog-ms"), QStringLiteral("200"), QStringLiteral("--hang"),
                       QStringLiteral("--child")});
    const qint64 child = host->valueOf(QStringLiteral("child"));
    ASSERT_GT(child, 0);
    host->signal(SIGTERM);
    ASSERT_TRUE(host->waitForEnd());
    EXPECT_EQ(host->countOf(QStringLiteral("shouldTerminate")), 1);
    EXPECT_EQ(host->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host->exitCode(), 1);
    // The message tells this exit apart from other ways of ending with code 1.
    EXPECT_TRUE(host->standardError().contains(QLatin1String("did not end")));
    EXPECT_TRUE(corvanta::test::processEventsUntil([&] { return isGone(child); }));
    if (!isGone(child))
        ::kill(pid_t(child), SIGKILL);
}
