// Core authorisation for TUN: the stat check, the administrator prompt and
// what the wanted TUN state turns into.

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "shell/core_authorization.h"
#include "standin_tools.h"
#include "support/fake_command_runner.h"
#include "support/run_task.h"

using namespace corvanta;
using core::AuthorizeCode;
using core::Result;
using corvanta::test::exitedWith;
using corvanta::test::macosPaths;
using corvanta::test::runTask;

namespace {
const QString appCore = QStringLiteral("/Applications/Corvanta.app/Contents/MacOS/tessavoCore");
// Makes stat print owner, group and the permission string, as in "root:admin -rwsr-xr-x". The s in
// the owner's part is the set-uid bit.
const QString statFormat = QStringLiteral("%Su:%Sg %Sp");

// Holds the TUN state as a plain flag and counts restarts. A restart leaves the flag alone, so a
// change of it comes from the code under test.
struct FakeTunHost final : shell::TunAuthorizationHost {
    bool tun = false;
    int restarts = 0;
    bool realTunEnable() const override { return tun; }
    void setRealTunEnable(bool enabled) override { tun = enabled; }
    QCoro::Task<> restartCore() override
    {
        ++restarts;
        co_return;
    }
};

// An executable file standing for the core, under a folder whose name needs
// quoting for AppleScript and the shell alike.
QString makeCore(const QString& base)
{
    // The double quotes and the backslash are special inside an AppleScript string. The blank, the
    // semicolon, $HOME and the single quote are special to the shell.
    const QString folder = base + QStringLiteral("/Corvanta Core \"beta\" $HOME; it's a\\b");
    // Failure to create the folder or the file is reported as an empty path, which callers have to
    // check before using it.
    if (!QDir().mkpath(folder))
        return {};
    const QString path = folder + QStringLiteral("/tessavoCore");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("#!/bin/sh\n");
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// Has the tun.enable field that applyCoreSettings may change, plus a port that shows whether the
// other settings arrive unaltered.
struct FakeParams {
    struct {
        bool enable = false;
    } tun;
    int mixedPort = 7890;
};
}  // namespace

TEST(CoreAuthorization, TheScriptQuotesThePathForTheShellInsideAnAppleScriptString)
{
    EXPECT_EQ(shell::coreAuthorizationScript(appCore),
              "do shell script \"chown root:admin '" + appCore + "'; chmod +sx '" + appCore +
                  "'\" with administrator privileges");
    // Quoting happens twice, for the shell first. There it's becomes it'\''s, and the AppleScript
    // string then doubles the backslash to give it'\\''s. A double quote gets a backslash in
    // front, and a backslash in the path is doubled.
    EXPECT_EQ(shell::coreAuthorizationScript(QStringLiteral("/A B/it's \"x\"\\core")),
              QStringLiteral("do shell script \"chown root:admin '/A B/it'\\\\''s \\\"x\\\"\\\\core'; chmod +sx "
                             "'/A B/it'\\\\''s \\\"x\\\"\\\\core'\" with administrator privileges"));
    // A path with a line feed or a carriage return yields no script at all, so callers have to
    // handle the missing value.
    EXPECT_EQ(shell::coreAuthorizationScript(QStringLiteral("/a\nb/core")), std::nullopt);
    EXPECT_EQ(shell::coreAuthorizationScript(QStringLiteral("/a\rb/core")), std::nullopt);
}

TEST(CoreAuthorization, StatDecidesAndOsascriptRunsOnlyWhenNeeded)
{
    struct Case {
        const char* what;
        platform::CommandResult stat;
        bool authorized;
    };
    // Owner, group and set-uid bit must all be right; one wrong part is enough for a prompt. A
    // failing stat is treated as not authorised and not as an error of its own.
    const Case cases[] = {
        {"root:admin with set-uid", exitedWith(0, "root:admin -rwsr-xr-x\n"), true},
        {"other owner", exitedWith(0, "alice:staff -rwsr-xr-x\n"), false},
        {"group wheel", exitedWith(0, "root:wheel -rwsr-xr-x\n"), false},
        {"no set-uid bit", exitedWith(0, "root:admin -rwxr-xr-x\n"), false},
        {"stat fails", exitedWith(1, {}, "No such file or directory"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::FakeCommandRunner runner;
        runner.answer(macosPaths.stat, {"-f", statFormat, appCore}, c.stat);
        // This also answers osascript, with exit code 0, so a prompt shown here counts as
        // accepted.
        runner.answerOthers(exitedWith(0));
        shell::CoreAuthorization auth(runner, macosPaths, appCore);
        EXPECT_EQ(runTask(auth.checkCoreAuthorized()), c.authorized);
        // The calls examined below are then those of authorizeCore() alone.
        runner.clearCalls();

        // The code none means that nothing had to be done, while success means that the user was
        // asked and agreed.
        EXPECT_EQ(runTask(auth.authorizeCore()), c.authorized ? AuthorizeCode::none : AuthorizeCode::success);
        std::vector<QStringList> prompts;
        if (!c.authorized)
            prompts.push_back({"-e", *shell::coreAuthorizationScript(appCore)});
        EXPECT_EQ(runner.argumentsOf(macosPaths.osascript), prompts);
        for (const auto& call : runner.calls()) {
            if (call.program == macosPaths.osascript) {
                EXPECT_EQ(call.timeout, shell::CoreAuthorization::promptTimeout);
            }
        }
    }
}

TEST(CoreAuthorization, WantedTunStateTurnsIntoAResult)
{
    struct Case {
        const char* what;
        bool current, wanted;
        bool authorized;
        int osascriptExit;
        Result<bool> result;
        bool tunAfter;
        int restarts;
        std::size_t stats;
    };
    // Without a change, or when switching off, stat is not run, so the authorised flag has no
    // effect in the first three rows. An accepted prompt restarts the core and returns an error
    // with an empty message, leaving TUN off for now. A refused prompt is a normal result of
    // false, with no restart.
    const Case cases[] = {
        {"off stays off", false, false, false, 0, Result<bool>::success(false), false, 0, 0},
        {"switching off never checks", true, false, false, 0, Result<bool>::success(false), false, 0, 0},
        {"on stays on", true, true, false, 0, Result<bool>::success(true), true, 0, 0},
        {"already authorised", false, true, true, 0, Result<bool>::success(true), true, 0, 1},
        {"prompt accepted", false, true, false, 0, Result<bool>::error({}), false, 1, 1},
        {"prompt refused", false, true, false, 1, Result<bool>::success(false), false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::FakeCommandRunner runner;
        runner.answer(macosPaths.stat, {"-f", statFormat, appCore},
                      exitedWith(0, c.authorized ? "root:admin -rwsr-xr-x\n" : "alice:staff -rwxr-xr-x\n"));
        runner.answerOthers(exitedWith(c.osascriptExit));
        shell::CoreAuthorization auth(runner, macosPaths, appCore);
        FakeTunHost host;
        host.tun = c.current;
        EXPECT_EQ(runTask(shell::requestCoreAuthorization(auth, host, c.wanted)), c.result);
        EXPECT_EQ(host.tun, c.tunAfter);
        EXPECT_EQ(host.restarts, c.restarts);
        EXPECT_EQ(runner.argumentsOf(macosPaths.stat).size(), c.stats);
    }
}

// The settings ask for TUN in all cases, but what is sent carries the state that authorisation
// allowed. After a refusal the core still gets its settings, with TUN switched off.
TEST(CoreAuthorization, ApplyingCoreSettingsSendsTheTunStateInForce)
{
    struct Case {
        const char* what;
        QString statOutput;
        int osascriptExit;
        // An empty text means that the core accepted the settings. In the last case they are sent
        // first, and the core's answer is then raised as a TextError with the same text.
        QString coreError;
        std::optional<bool> sentTun;  // absent: nothing sent
        bool throws;
    };
    const Case cases[] = {
        {"authorised", "root:admin -rwsr-xr-x", 0, {}, true, false},
        {"refused", "alice:staff -rwxr-xr-x", 1, {}, false, false},
        {"accepted: the restart takes over", "alice:staff -rwxr-xr-x", 0, {}, std::nullopt, false},
        {"the core refuses", "root:admin -rwsr-xr-x", 0, "port in use", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::FakeCommandRunner runner;
        runner.answer(macosPaths.stat, {"-f", statFormat, appCore}, exitedWith(0, c.statOutput));
        runner.answerOthers(exitedWith(c.osascriptExit));
        shell::CoreAuthorization auth(runner, macosPaths, appCore);
        FakeTunHost host;
        FakeParams params;
        params.tun.enable = true;
        params.mixedPort = 7891;
        std::optional<FakeParams> sent;
        // The coroutine uses its captures by reference, so the lambda is a named local that
        // outlives the run below.
        auto send = [&](FakeParams p) -> QCoro::Task<QString> {
            sent = p;
            co_return c.coreError;
        };
        bool threw = false;
        try {
            runTask(shell::applyCoreSettings(auth, host, params, send));
        } catch (const shell::TextError& e) {
            threw = true;
            EXPECT_EQ(e.text(), c.coreError);
        }
        EXPECT_EQ(threw, c.throws);
        EXPECT_EQ(sent.has_value(), c.sentTun.has_value());
        // The expectation above does not stop the test when it fails, so both values are checked
        // before they are read.
        if (sent && c.sentTun) {
            EXPECT_EQ(sent->tun.enable, *c.sentTun);
            EXPECT_EQ(sent->mixedPort, 7891);
        }
    }
}

// Against the stand-in tools, which keep the simulated owner and mode.

TEST(CoreAuthorizationEndToEnd, APromptOnceMakesTheCoreAuthorisedUnderAnAwkwardPath)
{
    test::StandinTools tools;
    tools.writeState({{"refuseAuthorization", false}});
    const QString core = makeCore(tools.directory());
    ASSERT_FALSE(core.isEmpty());
    shell::CoreAuthorization auth(tools.runner, tools.paths(), core);
    FakeTunHost host;

    EXPECT_FALSE(runTask(auth.checkCoreAuthorized()));
    // The first request finds the core unauthorised, prompts and restarts it, which is why no TUN
    // state is returned yet. The tools then report the new owner and mode, and the check that
    // follows succeeds.
    EXPECT_EQ(runTask(shell::requestCoreAuthorization(auth, host, true)), Result<bool>::error({}));
    EXPECT_EQ(host.restarts, 1);
    EXPECT_TRUE(runTask(auth.checkCoreAuthorized()));
    // The path reaches stat as a single argument, exactly as it was created, with none of its
    // special characters altered.
    EXPECT_EQ(tools.invocations("stat").back(), QStringList({"-f", statFormat, core}));

    // The second request passes the stat check and switches TUN on, with no second prompt and no
    // second restart.
    EXPECT_EQ(runTask(shell::requestCoreAuthorization(auth, host, true)), Result<bool>::success(true));
    EXPECT_TRUE(host.tun);
    EXPECT_EQ(host.restarts, 1);
    EXPECT_EQ(tools.invocations("osascript").size(), 1u);
}

TEST(CoreAuthorizationEndToEnd, ARefusedPromptLeavesTunOffAndSwitchingOffNeverAsks)
{
    test::StandinTools tools;
    tools.writeState({{"refuseAuthorization", true}});
    const QString core = makeCore(tools.directory());
    ASSERT_FALSE(core.isEmpty());
    shell::CoreAuthorization auth(tools.runner, tools.paths(), core);
    FakeTunHost host;

    EXPECT_EQ(runTask(shell::requestCoreAuthorization(auth, host, true)), Result<bool>::success(false));
    EXPECT_FALSE(host.tun);
    EXPECT_EQ(host.restarts, 0);
    EXPECT_FALSE(runTask(auth.checkCoreAuthorized()));

    // The refused request has already run both tools, so the record is emptied to let the checks
    // below speak for switching off alone.
    tools.clearInvocations();
    host.tun = true;
    EXPECT_EQ(runTask(shell::requestCoreAuthorization(auth, host, false)), Result<bool>::success(false));
    EXPECT_TRUE(tools.invocations("stat").empty());
    EXPECT_TRUE(tools.invocations("osascript").empty());
}

TEST(CoreAuthorizationEndToEnd, APathWithALineBreakIsNeverHandedToTheShell)
{
    test::StandinTools tools;
    // The line break sits in a parent folder, and the file really exists there, so the error below
    // is not caused by a missing core.
    const QString core = makeCore(tools.directory() + QStringLiteral("/line\nbreak"));
    ASSERT_FALSE(core.isEmpty());
    shell::CoreAuthorization auth(tools.runner, tools.paths(), core);
    // Differs from a refusal: no script can be built for this path, so the user is not asked. stat
    // still runs once, since it takes the path as an argument of its own and not as part of a
    // command text.
    EXPECT_EQ(runTask(auth.authorizeCore()), AuthorizeCode::error);
    EXPECT_EQ(tools.invocations("stat").size(), 1u);
    EXPECT_TRUE(tools.invocations("osascript").empty());
}
