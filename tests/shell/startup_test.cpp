// The start-up sequence in process: a damaged store ends on the error view
// with its trace, and what interrupted writes left is removed before it. Its
// own executable: the global state starts once per process.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "base/stack_trace.h"
#include "platform/app_paths.h"
#include "shell/interrupted_writes.h"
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

// Puts a second named frame between the raiser and the catcher, so the test can tell a full trace
// from one that holds just the raising function.
__attribute__((noinline)) void corvantaTestCallsTheRaiser()
{
    corvantaTestRaiseTraced();
    asm volatile("");  // no tail call: this frame stays on the stack
}

// Describes whatever the body throws while the handler is still active, since
// std::current_exception is null outside one. A body that returns normally yields an empty
// CaughtError.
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
    // Frame 0 must be the function with the throw, so frames belonging to the error's own
    // construction may not show up ahead of it.
    EXPECT_TRUE(own.stackTrace.startsWith(QStringLiteral("#0 corvantaTestRaiseTraced()"))) << own.stackTrace.toStdString();
    EXPECT_TRUE(own.stackTrace.contains(QStringLiteral("corvantaTestCallsTheRaiser()")));

    // A standard exception carries no trace of its own. By the time it is caught the throwing
    // lambda's frame is unwound, so the catcher is the nearest place the trace can name.
    const base::CaughtError other = corvantaTestCatcher([] { throw std::out_of_range("index 7"); });
    EXPECT_EQ(other.type, QStringLiteral("std::out_of_range"));
    EXPECT_EQ(other.message, QStringLiteral("index 7"));
    EXPECT_TRUE(other.stackTrace.contains(QStringLiteral("corvantaTestCatcher"))) << other.stackTrace.toStdString();

    // An int has no what() to ask for a message, but its type can still be named.
    const base::CaughtError odd = corvantaTestCatcher([] { throw 42; });
    EXPECT_EQ(odd.type, QStringLiteral("int"));
}

TEST(StartupErrorView, MasksAddressesInWhatItShowsAndCopies)
{
    // One address sits in the message and one in the trace, so both inputs have to pass through
    // the masking. The text for copying and the text in the widget are looked at separately.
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
    // Both the outer document and the JSON text inside "config" parse. The damage is the number 5
    // under appSettingProps, so the start gets past reading the file and fails in the migration.
    prefs.write(R"({"version":1,"config":"{\"appSettingProps\":5}"})");
    prefs.close();
    qputenv("CORVANTA_HOME", QFile::encodeName(home));  // the home and the preferences file

    QMainWindow window;
    test::FakeWindowManager wm;
    test::runTask(shell::runStartup(&window, wm, {}));
    qunsetenv("CORVANTA_HOME");

    // The cast gives null for any other kind of central widget, so this also tells the error view
    // from the normal interface.
    auto* view = qobject_cast<shell::StartupErrorView*>(window.centralWidget());
    ASSERT_NE(view, nullptr);
    const QString text = view->shownText();
    // The expected layout is a fixed sentence, a blank line, the error's type, then the trace from
    // frame 0. The function in frame 0 is left open; the check below asks just that the migration
    // appears somewhere.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Local data is damaged. A reset is required to fix this issue.\n\n"
                                               "corvanta::base::TracedError\n#0 ")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Migration::migrateConfig"))) << text.toStdString();
    EXPECT_TRUE(wm.calls.contains(QStringLiteral("show"))) << "the error state shows the window";
    EXPECT_TRUE(QFile::exists(QDir(home).filePath(QStringLiteral("tessavoCore.lock")))) << "the lock came first";
}

namespace {

// Creates missing parent folders first, which the nested profile paths need. The file is closed
// when the helper returns, so its bytes can be read at once. A failed ASSERT leaves this helper
// but not the calling test.
void plantFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// A missing or unreadable file gives an empty array. Planted contents are never empty, so a
// comparison with them fails for a file that has gone.
QByteArray plantedBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// After the test above: in one process the lock stays where that test took it.
TEST(Startup, RemovesWhatInterruptedWritesLeftAndNothingElse)
{
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    const QDir h(home);
    // The rows marked true share one form: a known file name, a dot and exactly six ASCII letters.
    // The near misses each break it in one way: AbCdE has five letters, AbCdEfG has seven, Ab3dEf
    // has a digit, and .bak adds a tail. For profiles the name must be digits and the file must
    // lie directly in profiles/, so abc.yaml and the deeper provider file stay.
    const struct {
        const char* name;
        bool ours;  // a temporary of one of our atomic writes
    } planted[] = {
        {"preferences.json.AbCdEf", true},
        {"config.yaml.QwErTy", true},
        {"GEOIP.metadb.abcdef", true},
        {"GEOIP.dat.ABCDEF", true},
        {"GEOSITE.dat.xYzAbC", true},
        {"ASN.mmdb.MnOpQr", true},
        {"profiles/1700000000123.yaml.KlMnOp", true},
        {"config.yaml", false},
        {"GEOIP.dat", false},
        {"profiles/1700000000123.yaml", false},
        {"preferences.json.corrupt-20260101-120000", false},  // a damaged file moved aside is kept
        {"preferences.json.AbCdE", false},
        {"config.yaml.AbCdEfG", false},
        {"config.yaml.Ab3dEf", false},
        {"config.yaml.AbCdEf.bak", false},
        {"notes.txt.AbCdEf", false},
        {"1700000000123.yaml.AbCdEf", false},  // a profile's name outside profiles/
        {"profiles/config.yaml.AbCdEf", false},
        {"profiles/abc.yaml.AbCdEf", false},
        {"profiles/providers/7/proxies/1.yaml.AbCdEf", false},
    };
    // Each file holds its own name, so a survivor that was overwritten or swapped with another is
    // noticed as well as one that was deleted.
    for (const auto& p : planted)
        plantFile(h.filePath(QString::fromLatin1(p.name)), QByteArray("planted ") + p.name);
    // The same store as above: the start stops at the migration, so what is
    // gone went before the first step that could write.
    const QByteArray damaged = R"({"version":1,"config":"{\"appSettingProps\":5}"})";
    plantFile(h.filePath(QStringLiteral("preferences.json")), damaged);
    ASSERT_TRUE(h.mkpath(QStringLiteral("GEOSITE.dat.AbCdEf")));  // a folder by a temporary's name
    // The link's name fits the pattern but its target lies outside the home. The checks at the end
    // want both the link and the target's bytes unchanged.
    const QString outside = dir.filePath(QStringLiteral("outside"));
    plantFile(outside, "not ours");
    ASSERT_TRUE(QFile::link(outside, h.filePath(QStringLiteral("ASN.mmdb.AbCdEf"))));
    platform::AppPaths::setHomeOverride(home);

    QMainWindow window;
    test::FakeWindowManager wm;
    test::runTask(shell::runStartup(&window, wm, {}));
    platform::AppPaths::setHomeOverride({});

    for (const auto& p : planted) {
        SCOPED_TRACE(p.name);
        const QString path = h.filePath(QString::fromLatin1(p.name));
        // A row marked ours must be gone and any other must still be there, so one comparison
        // covers both directions.
        EXPECT_EQ(QFileInfo::exists(path), !p.ours);
        if (!p.ours)
            EXPECT_EQ(plantedBytes(path), QByteArray("planted ") + p.name);
    }
    EXPECT_EQ(plantedBytes(h.filePath(QStringLiteral("preferences.json"))), damaged);
    EXPECT_TRUE(QFileInfo(h.filePath(QStringLiteral("GEOSITE.dat.AbCdEf"))).isDir());
    // isSymLink asks about the link itself, whereas exists() would follow it to the target.
    EXPECT_TRUE(QFileInfo(h.filePath(QStringLiteral("ASN.mmdb.AbCdEf"))).isSymLink()) << "we never write through a link";
    EXPECT_EQ(plantedBytes(outside), QByteArray("not ours"));
}

// Here the preferences file lives in config/, apart from the home. Its temporaries count just in
// that folder, and those of config.yaml just in the home, so of the four files with a temporary's
// name two go and two stay.
TEST(InterruptedWrites, ThePreferencesTemporariesOnlyBesideTheirFile)
{
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString preferences = dir.filePath(QStringLiteral("config/preferences.json"));
    const QString besidePreferences = dir.filePath(QStringLiteral("config/preferences.json.AbCdEf"));
    const QString configBesidePreferences = dir.filePath(QStringLiteral("config/config.yaml.AbCdEf"));
    const QString preferencesInHome = QDir(home).filePath(QStringLiteral("preferences.json.AbCdEf"));
    const QString configInHome = QDir(home).filePath(QStringLiteral("config.yaml.AbCdEf"));
    for (const QString& path : {preferences, besidePreferences, configBesidePreferences, preferencesInHome, configInHome})
        plantFile(path, "planted");

    const QStringList removed = shell::removeInterruptedWrites(home, preferences);
    // Compared as sets, because the order in which the removed paths are reported does not matter
    // here.
    EXPECT_EQ(QSet<QString>(removed.begin(), removed.end()), (QSet<QString>{besidePreferences, configInHome}));
    for (const QString& path : {preferences, configBesidePreferences, preferencesInHome})
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_TRUE(shell::removeInterruptedWrites(home, preferences).isEmpty()) << "nothing is left to remove";
}
