#include <signal.h>

#include <cerrno>

#include <QTemporaryFile>
#include <gtest/gtest.h>

#include "platform/command_runner.h"
#include "platform/tool_paths.h"
#include "support/run_task.h"

using namespace std::chrono_literals;
using namespace corvanta::platform;
using corvanta::test::runTask;

namespace {
const QString printf_ = QStringLiteral("/usr/bin/printf");
const QString sh = QStringLiteral("/bin/sh");

CommandResult run(const QString& program, const QStringList& arguments, std::chrono::milliseconds timeout = 5s)
{
    ProcessCommandRunner runner;
    return runTask(runner.run(program, arguments, timeout));
}
}  // namespace

TEST(ProcessCommandRunner, PassesEveryArgumentIntactWithoutAShell)
{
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
    const CommandResult r = run(sh, {QStringLiteral("-c"), QStringLiteral("echo $$; exec sleep 60")}, 300ms);
    EXPECT_EQ(r.failure, CommandFailure::timedOut);
    EXPECT_EQ(r.exitCode, -1);
    bool isNumber = false;
    const pid_t pid = r.standardOutput.trimmed().toInt(&isNumber);
    ASSERT_TRUE(isNumber) << r.standardOutput.toStdString();
    EXPECT_EQ(::kill(pid, 0), -1);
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

    qputenv("CORVANTA_TOOLS_DIR", "/opt/tools");
    EXPECT_EQ(ToolPaths::fromEnvironment(), moved);
    qunsetenv("CORVANTA_TOOLS_DIR");
    EXPECT_EQ(ToolPaths::fromEnvironment(), macos);
}
