// The "launch_at_startup" channel end to end: the library's AutoLaunch and
// channel over the host bridge, the host's handler, and the autostart entry in
// a temporary XDG_CONFIG_HOME.

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "host/host_bridge_impl.h"
#include "host/launch_at_startup.h"
#include "host/login_item.h"
#include "shell/auto_launch.h"
#include "shell/host_method_channel.h"
#include "support/run_task.h"

using namespace corvanta;
using base::Json;

namespace {

// Switches launch at login on and off from the library side and checks the result on disk. A call
// passes through the channel and the bridge to the host's handler, which works on the fixture's
// login item; the reply and the entry file are then compared with what the setting should give.
// The fixture points XDG_CONFIG_HOME at a temporary folder before it derives the entry path, and
// that order must stay. Expected texts come from desktopEntryText, so these tests cover when an
// entry is written or accepted, not its exact wording. The program path has a space so that
// quoting takes part.
const QString program = QStringLiteral("/opt/Corvanta App/corvanta");

// A file that cannot be opened reads as empty, the same as an empty file, so tests that care about
// absence ask QFile::exists instead.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the parent folders first, because opening a QFile for writing does not create them. A
// failed ASSERT leaves just this helper: the test is marked as failed but its body goes on.
void writeFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// The struct starts zeroed, so a failed stat gives mode 0, which matches none of the expected
// modes. The mask drops the file type bits: 0100600 becomes 0600.
unsigned modeOf(const QString& path)
{
    struct stat info{};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

// Member order matters: the channel is built from the bridge and so comes after it, and the login
// item is declared before the bridge so that it is destroyed after the handler that uses it.
struct LaunchAtStartupTest : ::testing::Test {
    QTemporaryDir home;
    QString entryPath;
    std::unique_ptr<host::LoginItem> loginItem;
    host::HostBridgeImpl bridge{QString()};
    shell::HostMethodChannel channel{bridge, shell::AutoLaunch::channelName};

    void SetUp() override
    {
        // Has to come before defaultEntryPath, which reads this variable; otherwise the tests
        // would work on the autostart folder of the user running them.
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
        entryPath = host::LoginItem::defaultEntryPath();
        useProgram(program);
    }

    // Replaces the login item and registers the handler again. The handler captures the fixture
    // and looks up loginItem on each call, so it works with the item that is current at that
    // moment.
    void useProgram(const QString& path)
    {
        loginItem = std::make_unique<host::LoginItem>(entryPath, path);
        bridge.setHostMethodHandler(host::launchAtStartupChannel, [this](const base::MethodCall& call) {
            return host::handleLaunchAtStartupCall(*loginItem, call);
        });
    }

    // Runs the asynchronous call to its end. An error reply comes out as a MethodChannelError
    // exception, which errorOf relies on.
    Json call(const char* method, Json arguments = nullptr)
    {
        return test::runTask(channel.invokeMethod(QString::fromLatin1(method), std::move(arguments)));
    }
    // A reply that is not a boolean makes get throw, so a null reply fails the test instead of
    // passing for "off".
    bool isEnabled() { return call("launchAtStartupIsEnabled").get<bool>(); }
    Json setEnabled(Json arguments) { return call("launchAtStartupSetEnabled", std::move(arguments)); }

    // The error code of a call that must fail.
    QString errorOf(const char* method, Json arguments)
    {
        try {
            call(method, std::move(arguments));
        } catch (const shell::MethodChannelError& error) {
            return error.code;
        }
        // ADD_FAILURE rather than FAIL, because FAIL returns without a value and cannot be used in
        // a function that returns a QString.
        ADD_FAILURE() << method << " did not fail";
        return {};
    }
};

}  // namespace

TEST_F(LaunchAtStartupTest, TheEntryFollowsTheSettingAndReadsBack)
{
    EXPECT_EQ(entryPath, home.path() + "/config/autostart/corvanta.desktop");
    // No config folder exists yet; a missing entry means "off", not an error.
    EXPECT_FALSE(isEnabled());
    EXPECT_EQ(setEnabled({{"setEnabledValue", true}}), Json(nullptr));
    EXPECT_TRUE(isEnabled());
    EXPECT_EQ(readFile(entryPath), host::desktopEntryText(program));
    EXPECT_EQ(modeOf(entryPath), 0600u);
    // Enabling also had to create both folders, and each must be open to the owner alone, like the
    // entry itself.
    EXPECT_EQ(modeOf(home.path() + "/config/autostart"), 0700u);
    EXPECT_EQ(modeOf(home.path() + "/config"), 0700u);

    EXPECT_EQ(setEnabled({{"setEnabledValue", false}}), Json(nullptr));
    EXPECT_FALSE(isEnabled());
    EXPECT_FALSE(QFile::exists(entryPath));
    EXPECT_EQ(setEnabled({{"setEnabledValue", false}}), Json(nullptr));  // already off
}

TEST_F(LaunchAtStartupTest, TheAppsAutoLaunchTalksToTheRealHost)
{
    shell::AutoLaunch autoLaunch(channel);
    test::runTask(shell::applyAutoLaunch(autoLaunch, true));
    // Asks the login item directly, so the check does not depend on the channel that made the
    // change.
    EXPECT_TRUE(loginItem->isEnabled());
    test::runTask(shell::applyAutoLaunch(autoLaunch, false));
    EXPECT_FALSE(QFile::exists(entryPath));
}

TEST_F(LaunchAtStartupTest, AnEntryCountsOnlyWhenOursForThisProgramAndSwitchedOn)
{
    const QByteArray ours = host::desktopEntryText(program);
    struct Case {
        const char* what;
        QByteArray text;
        bool enabled;
    };
    // Lines appended to our text join its last group, which is how the Hidden and GNOME keys take
    // effect. The "another group" case cuts our first line and puts [Other] in its place, so the
    // same keys no longer count. The foreign case starts the right program and is still not
    // accepted, so a matching Exec alone does not make an entry ours.
    const Case cases[] = {
        {"ours", ours, true},
        {"with CRLF line ends", QByteArray(ours).replace("\n", "\r\n"), true},
        {"a stale program", host::desktopEntryText("/old/place/corvanta"), false},
        {"Hidden=true", ours + "Hidden=true\n", false},
        {"Hidden = true, spaced", ours + "Hidden = true\n", false},
        {"Hidden=false", ours + "Hidden=false\n", true},
        {"switched off for GNOME", ours + "X-GNOME-Autostart-enabled=false\n", false},
        {"in another group", "[Other]\n" + ours.mid(ours.indexOf('\n') + 1), false},
        {"foreign", "[Desktop Entry]\nType=Application\nExec=\"/opt/Corvanta App/corvanta\"\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Opening for writing truncates the file, so no case sees the text of the one before.
        writeFile(entryPath, c.text);
        EXPECT_EQ(isEnabled(), c.enabled);
    }

    // A stale or switched-off entry of ours is replaced on enable.
    writeFile(entryPath, ours + "Hidden=true\n");
    setEnabled({{"setEnabledValue", true}});
    // Comparing the full text shows that the Hidden line is gone, not just outweighed by a later
    // key.
    EXPECT_EQ(readFile(entryPath), ours);
}

TEST_F(LaunchAtStartupTest, AForeignEntryIsNeverTouched)
{
    const QByteArray foreign = "[Desktop Entry]\nType=Application\nExec=corvanta --minimized\n";
    writeFile(entryPath, foreign);
    // Switching off succeeds without deleting anything, since no entry of ours is there to remove.
    // Switching on would have to overwrite the foreign file, so that is an error instead.
    EXPECT_EQ(setEnabled({{"setEnabledValue", false}}), Json(nullptr));
    EXPECT_EQ(readFile(entryPath), foreign);
    EXPECT_EQ(errorOf("launchAtStartupSetEnabled", {{"setEnabledValue", true}}), "login_item_failed");
    EXPECT_EQ(readFile(entryPath), foreign);
}

TEST_F(LaunchAtStartupTest, ArgumentsThatAreNotASettingChangeNothing)
{
    struct Case {
        const char* what;
        Json arguments;
        QString error;  // empty: an empty success
    };
    // Arguments that are not a map get an empty success, while a map must hold a real boolean
    // under the right key: neither the text "true" nor the number 1 is converted.
    const Case cases[] = {
        {"no arguments", nullptr, {}},
        {"a list", Json::array({true}), {}},
        {"a bool", true, {}},
        {"a map without the key", {{"enabled", true}}, "invalid_arguments"},
        {"a map with a text", {{"setEnabledValue", "true"}}, "invalid_arguments"},
        {"a map with a number", {{"setEnabledValue", 1}}, "invalid_arguments"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.error.isEmpty())
            EXPECT_EQ(setEnabled(c.arguments), Json(nullptr));
        else
            EXPECT_EQ(errorOf("launchAtStartupSetEnabled", c.arguments), c.error);
        EXPECT_FALSE(QFile::exists(entryPath));
    }
}

TEST_F(LaunchAtStartupTest, AnUnknownMethodIsNotImplemented)
{
    EXPECT_EQ(errorOf("launchAtStartupToggle", nullptr), shell::MethodChannelError::notImplementedCode);
    // A channel the host does not answer at all.
    shell::HostMethodChannel other(bridge, QStringLiteral("window_manager"));
    EXPECT_THROW(test::runTask(other.invokeMethod(QStringLiteral("show"), nullptr)), shell::MethodChannelError);
}

TEST_F(LaunchAtStartupTest, AFolderThatCannotBeMadeGivesAnErrorReply)
{
    // The autostart folder's place is taken by a file.
    writeFile(home.path() + "/config/autostart", "not a folder");
    EXPECT_EQ(errorOf("launchAtStartupSetEnabled", {{"setEnabledValue", true}}), "login_item_failed");
}

TEST_F(LaunchAtStartupTest, AReadOnlyFolderGivesAnErrorReply)
{
    // Root may write to a folder whatever its mode, so the failures expected below would not
    // occur.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    QDir().mkpath(home.path() + "/config/autostart");
    // Mode 0500 lets the owner list and enter the folder but not create or remove files in it.
    QFile::setPermissions(home.path() + "/config/autostart", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(errorOf("launchAtStartupSetEnabled", {{"setEnabledValue", true}}), "login_item_failed");
    QFile::setPermissions(home.path() + "/config/autostart", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setEnabled({{"setEnabledValue", true}});
    // Removing a file needs write permission on its folder, not on the file, so taking it away
    // here makes switching off fail while the entry stays.
    QFile::setPermissions(home.path() + "/config/autostart", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(errorOf("launchAtStartupSetEnabled", {{"setEnabledValue", false}}), "login_item_failed");
    EXPECT_TRUE(QFile::exists(entryPath));
    // Write permission is given back so that the temporary folder can be deleted with its
    // contents.
    QFile::setPermissions(home.path() + "/config/autostart", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(LaunchAtStartupTest, APathWithAControlCharacterIsRefusedAndNothingWritten)
{
    // Written as it stands, the newline would end the Exec line early and start a second one,
    // "X-Injected=true/corvanta", which would read as a key of its own.
    useProgram(QStringLiteral("/opt/evil\nX-Injected=true/corvanta"));
    EXPECT_EQ(errorOf("launchAtStartupSetEnabled", {{"setEnabledValue", true}}), "login_item_failed");
    EXPECT_FALSE(QFile::exists(entryPath));
}

TEST(LoginItemPath, FollowsXdgConfigHomeOnlyWhenAbsolute)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    const QString fallback = home.path() + "/.config/autostart/corvanta.desktop";
    // The trailing slash must not double up in the result, and a relative or empty value counts as
    // if the variable were not set.
    const std::pair<const char*, QString> cases[] = {
        {"/srv/conf/", "/srv/conf/autostart/corvanta.desktop"},
        {"relative/conf", fallback},
        {"", fallback},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value);
        qputenv("XDG_CONFIG_HOME", value);
        EXPECT_EQ(host::LoginItem::defaultEntryPath(), expected);
    }
    // Unset and empty are different states of a variable, so the unset one is checked separately.
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(host::LoginItem::defaultEntryPath(), fallback);
}
