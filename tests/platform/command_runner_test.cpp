/*
 * Runs real system tools through ProcessCommandRunner and checks how arguments, output, exit codes
 * and failures come back, then checks where ToolPaths locates the tools. Most runner tests go
 * through run(), which waits for the task to finish. The time-out test instead starts the task
 * itself, learns the child's process id through a named pipe and then moves a virtual clock, so no
 * real ten seconds pass.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <gtest/gtest.h>

#include "platform/command_runner.h"
#include "platform/tool_paths.h"
#include "support/run_task.h"
#include "support/virtual_clock.h"

using namespace std::chrono_literals;
using namespace corvanta::platform;
using corvanta::test::runTask;
using corvanta::test::VirtualClock;

namespace {
const QString printf_ = QStringLiteral("/usr/bin/printf");
const QString sh = QStringLiteral("/bin/sh");

CommandResult run(const QString& program, const QStringList& arguments, std::chrono::milliseconds timeout = 5s)
{
    ProcessCommandRunner runner;
    return runTask(runner.run(program, arguments, timeout));
}

// The first line the child writes to the named pipe at path. Waits for it
// (bounded only against a hang) instead of guessing how long the child takes.
std::string readLineFromPipe(const QString& path)
{
    // Without O_NONBLOCK this open would wait until a writer opens the pipe, and would hang if the
    // child never started.
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return {};
    std::string line;
    pollfd p{fd, POLLIN, 0};
    // Reads until a newline has arrived, since a line may come in pieces. The 10000 ms apply to
    // each wait and are real time, not virtual. On a time-out the caller gets whatever was read,
    // perhaps nothing, and its number check fails.
    while (line.find('\n') == std::string::npos && ::poll(&p, 1, 10000) > 0) {
        char buffer[64];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            line.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EAGAIN)
            break;  // the writer is gone
    }
    ::close(fd);
    return line;
}
}  // namespace

TEST(ProcessCommandRunner, PassesEveryArgumentIntactWithoutAShell)
{
    // printf repeats its format for each remaining argument, so the eight arguments after the
    // format give eight bracketed lines. The empty QString must arrive as an argument of its own
    // and print "[]"; a shell would have expanded or split several of the others.
    const QStringList arguments{QStringLiteral("[%s]\n"),  QStringLiteral("Wi-Fi 2"), QStringLiteral("$HOME"),
                                QStringLiteral("a;b"),     QStringLiteral("\"q\""),   QStringLiteral("'s'"),
                                QString(),                 QStringLiteral("*"),       QStringLiteral("`id`")};
    const CommandResult r = run(printf_, arguments);
    EXPECT_EQ(r.failure, CommandFailure::none);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.standardOutput, QStringLiteral("[Wi-Fi 2]\n[$HOME]\n[a;b]\n[\"q\"]\n['s']\n[]\n[*]\n[`id`]\n"));
}

TEST(ProcessCommandRunner, KeepsOutputErrorAndExitCodeApart)
{
    const CommandResult r = run(sh, {QStringLiteral("-c"), QStringLiteral("printf 'out ü'; printf err >&2; exit 3")});
    EXPECT_EQ(r, (CommandResult{3, QStringLiteral("out ü"), QStringLiteral("err"), CommandFailure::none}));
    EXPECT_FALSE(r.succeeded());
}

TEST(ProcessCommandRunner, ToolsThatNeverExitByThemselvesAreNeverExitCodeZero)
{
    struct Case {
        const char* what;
        QString program;
        QStringList arguments;
        CommandFailure failure;
    };
    // QTemporaryFile creates its file without execute permission, which gives a path that exists
    // but cannot be started.
    QTemporaryFile plainFile;
    ASSERT_TRUE(plainFile.open());
    const Case cases[] = {
        {"missing program", QStringLiteral("/nonexistent/networksetup"), {}, CommandFailure::failedToStart},
        {"not executable", plainFile.fileName(), {}, CommandFailure::failedToStart},
        {"bare name, not looked up in PATH", QStringLiteral("true"), {}, CommandFailure::failedToStart},
        {"crash", sh, {QStringLiteral("-c"), QStringLiteral("kill -SEGV $$")}, CommandFailure::crashed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CommandResult r = run(c.program, c.arguments);
        EXPECT_EQ(r.failure, c.failure);
        EXPECT_EQ(r.exitCode, -1);
        EXPECT_FALSE(r.succeeded());
    }
}

TEST(ProcessCommandRunner, KillsAToolThatOutlivesItsTimeOut)
{
    VirtualClock clock;
    QTemporaryDir dir;
    const QString pipePath = dir.filePath(QStringLiteral("pid"));
    ASSERT_EQ(::mkfifo(pipePath.toLocal8Bit().constData(), 0600), 0);

    // sh -c takes the argument after the script as $0, so the pipe's path needs no quoting inside
    // the script. exec replaces the shell with sleep under the same process id, so the id written
    // by echo is that of the process the runner has to kill.
    ProcessCommandRunner runner;
    std::optional<CommandResult> result;
    // The lambda captures nothing because its temporary object is gone after this statement while
    // the coroutine is still suspended; the task and the reference are parameters, which live in
    // the coroutine's frame. result must outlive the coroutine.
    [](QCoro::Task<CommandResult> t, std::optional<CommandResult>& out) -> QCoro::Task<> {
        out.emplace(co_await std::move(t));
    }(runner.run(sh, {QStringLiteral("-c"), QStringLiteral("echo $$ > \"$0\"; exec sleep 60"), pipePath}, 10s), result);

    bool isNumber = false;
    const pid_t pid = QString::fromStdString(readLineFromPipe(pipePath)).trimmed().toInt(&isNumber);
    ASSERT_TRUE(isNumber);
    clock.advance(9999ms);
    QCoreApplication::processEvents();
    EXPECT_FALSE(result.has_value());
    // Signal 0 delivers nothing and only tests whether the process exists.
    EXPECT_EQ(::kill(pid, 0), 0);  // still there before its time-out

    clock.advance(1ms);
    ASSERT_TRUE(corvanta::test::processEventsUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->failure, CommandFailure::timedOut);
    EXPECT_EQ(result->exitCode, -1);
    // A killed child that has not been waited for still answers signal 0, so ESRCH proves that it
    // was reaped as well.
    EXPECT_EQ(::kill(pid, 0), -1);  // killed and reaped
    EXPECT_EQ(errno, ESRCH);
}

TEST(ToolPaths, DefaultsToTheMacOSPathsAndMovesEveryToolIntoOneDirectory)
{
    const ToolPaths macos;
    EXPECT_EQ(macos.networksetup, QStringLiteral("/usr/sbin/networksetup"));
    EXPECT_EQ(macos.route, QStringLiteral("/sbin/route"));
    EXPECT_EQ(macos.scutil, QStringLiteral("/usr/sbin/scutil"));
    EXPECT_EQ(macos.stat, QStringLiteral("/usr/bin/stat"));
    EXPECT_EQ(macos.osascript, QStringLiteral("/usr/bin/osascript"));
    EXPECT_EQ(macos.uname, QStringLiteral("/usr/bin/uname"));

    const ToolPaths moved = ToolPaths::inDirectory(QStringLiteral("/opt/tools/"));
    EXPECT_EQ(moved, (ToolPaths{QStringLiteral("/opt/tools/networksetup"), QStringLiteral("/opt/tools/route"),
                                QStringLiteral("/opt/tools/scutil"), QStringLiteral("/opt/tools/stat"),
                                QStringLiteral("/opt/tools/osascript"), QStringLiteral("/opt/tools/uname")}));

    // The directory is given here without the trailing slash used above, and both forms must give
    // equal paths. The variable is removed again below so that the defaults apply to later code in
    // this process.
    qputenv("CORVANTA_TOOLS_DIR", "/opt/tools");
    EXPECT_EQ(ToolPaths::fromEnvironment(), moved);
    qunsetenv("CORVANTA_TOOLS_DIR");
    EXPECT_EQ(ToolPaths::fromEnvironment(), macos);
}
