// A damaged store ends on the fallback application's error page with its
// trace. Its own executable: the global state starts once per process.

#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "account/startup_error_page.h"
#include "shell/start_app.h"
#include "support/fake_window_manager.h"
#include "support/run_task.h"

using namespace corvanta;

TEST(StartupErrorApplication, AVersionThatIsNoIntegerShowsThePageWithItsTrace)
{
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    QFile prefs(QDir(home).filePath(QStringLiteral("preferences.json")));
    ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
    // Valid JSON with a string where the version number belongs, so it is the value's type, not a
    // parse error, that stops the startup.
    prefs.write(R"({"version":"one","config":"{}"})");
    prefs.close();
    // Has to be set before runStartup() so that the startup finds the damaged file, and is removed
    // right after it because the variable belongs to the whole process.
    qputenv("CORVANTA_HOME", QFile::encodeName(home));

    QMainWindow window;
    test::FakeWindowManager wm;
    shell::StartupHooks hooks;
    hooks.startupErrorApplication = &account::createStartupErrorApplication;
    test::runTask(shell::runStartup(&window, wm, std::move(hooks)));
    qunsetenv("CORVANTA_HOME");

    ASSERT_NE(window.centralWidget(), nullptr);
    // findChild() searches all descendants, so the page may sit inside other widgets.
    auto* page = window.centralWidget()->findChild<account::StartupErrorPage*>();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->errorText().isEmpty());
    EXPECT_TRUE(page->stackTraceText().contains(QStringLiteral("#0 "))) << page->stackTraceText().toStdString();
    // The window must become visible even though the startup failed.
    EXPECT_TRUE(wm.calls.contains(QStringLiteral("show")));
}
