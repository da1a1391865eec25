// The start-up sequence in process: a damaged store ends on the error view
// with its trace. Its own executable: the global state starts once per process.

#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "base/stack_trace.h"
#include "shell/start_app.h"
#include "shell/startup_error_view.h"
#include "support/fake_window_manager.h"
#include "support/run_task.h"

using namespace corvanta;

// Named, not static and not inlined, so the trace can name them.
__attribute__((noinline)) void corvantaTestRaiseTraced()
{
    throw base::TracedError("raised deep down");
}

__attribute__((noinline)) void corvantaTestCallsTheRaiser()
{
    corvantaTestRaiseTraced();
    asm volatile("");  // no tail call: this frame stays on the stack
}

__attribute__((noinline)) base::CaughtError corvantaTestCatcher(const std::function<void()>& body)
{
    try {
        body();
    } catch (...) {
        return base::describeCaught(std::current_exception());
    }
    return {};
}

TEST(StackTrace, OwnErrorsNameWhereTheyWereRaisedOthersWhereTheyWereCaught)
{
    const base::CaughtError own = corvantaTestCatcher(corvantaTestCallsTheRaiser);
    EXPECT_EQ(own.type, QStringLiteral("corvanta::base::TracedError"));
    EXPECT_EQ(own.message, QStringLiteral("raised deep down"));
    EXPECT_TRUE(own.stackTrace.startsWith(QStringLiteral("#0 corvantaTestRaiseTraced()"))) << own.stackTrace.toStdString();
    EXPECT_TRUE(own.stackTrace.contains(QStringLiteral("corvantaTestCallsTheRaiser()")));

    const base::CaughtError other = corvantaTestCatcher([] { throw std::out_of_range("index 7"); });
    EXPECT_EQ(other.type, QStringLiteral("std::out_of_range"));
    EXPECT_EQ(other.message, QStringLiteral("index 7"));
    EXPECT_TRUE(other.stackTrace.contains(QStringLiteral("corvantaTestCatcher"))) << other.stackTrace.toStdString();

    const base::CaughtError odd = corvantaTestCatcher([] { throw 42; });
    EXPECT_EQ(odd.type, QStringLiteral("int"));
}

TEST(StartupErrorView, MasksAddressesInWhatItShowsAndCopies)
{
    shell::StartupErrorView view(QStringLiteral("fetch https://panel.example/sub?token=abc failed"),
                                 QStringLiteral("#0 f() at http://x.example/t"));
    EXPECT_FALSE(view.shownText().contains(QStringLiteral("token=abc")));
    EXPECT_FALSE(view.findChild<QPlainTextEdit*>()->toPlainText().contains(QStringLiteral("x.example")));
}

TEST(Startup, ADamagedStoreShowsTheErrorViewWithItsTrace)
{
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    QFile prefs(QDir(home).filePath(QStringLiteral("preferences.json")));
    ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
    prefs.write(R"({"version":1,"config":"{\"appSettingProps\":5}"})");
    prefs.close();
    qputenv("CORVANTA_HOME", QFile::encodeName(home));  // the home and the preferences file

    QMainWindow window;
    test::FakeWindowManager wm;
    test::runTask(shell::runStartup(&window, wm, {}));
    qunsetenv("CORVANTA_HOME");

    auto* view = qobject_cast<shell::StartupErrorView*>(window.centralWidget());
    ASSERT_NE(view, nullptr);
    const QString text = view->shownText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Local data is damaged. A reset is required to fix this issue.\n\n"
                                               "corvanta::base::TracedError\n#0 ")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Migration::migrateConfig"))) << text.toStdString();
    EXPECT_TRUE(wm.calls.contains(QStringLiteral("show"))) << "the error state shows the window";
    EXPECT_TRUE(QFile::exists(QDir(home).filePath(QStringLiteral("tessavoCore.lock")))) << "the lock came first";
}
