/*
 * Checks that settings are split between a JSON file and a secret store on writing and joined
 * again on reading, that values left in the file are moved out, and that saves keep their order
 * and report failures. Most checks go through Preferences and then look at the raw file or the
 * secret store behind it. A second Preferences over the same file and secrets plays the part of a
 * restarted application. The last pair of tests runs this test program again as a child and kills
 * it in the middle of saving.
 */
#include <csignal>
#include <map>

#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "storage/preferences.h"
#include "support/run_task.h"

using namespace corvanta;
using namespace corvanta::storage;
using test::runTask;

namespace {
// The path is built from dir and the store from the path, so the order of the members matters. The
// folder is removed last, after the store is gone.
struct Fixture {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("preferences.json"));
    std::shared_ptr<platform::FilePreferencesStore> store = std::make_shared<platform::FilePreferencesStore>(path);
    std::shared_ptr<platform::MemorySecretStore> secrets = std::make_shared<platform::MemorySecretStore>();
    Preferences prefs{store, secrets};

    // Reads the bytes on disk and not the store's own view of them. A file that cannot be opened
    // gives an empty text, so a check that something is absent from it proves little alone.
    QByteArray fileText() const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};
}  // namespace

TEST(Preferences, AbsentAndDamagedValuesReadAsNone)
{
    Fixture f;
    EXPECT_EQ(runTask(f.prefs.getPreferencesVersion()), 0);
    EXPECT_FALSE(runTask(f.prefs.getConfigMap()));
    // In turn: text that is not JSON, an array in text, a number in text, and a value that is not
    // a text at all. None of them is an object in text form, the one form that is read.
    for (const base::Json& stored : {base::Json("{not json"), base::Json("[1, 2]"), base::Json("3"), base::Json(7)}) {
        f.store->setValue(QStringLiteral("config"), stored);
        f.store->setValue(QStringLiteral("clash_config"), stored);
        EXPECT_FALSE(runTask(f.prefs.getConfigMap())) << stored.dump();
        EXPECT_FALSE(runTask(f.prefs.getClashConfigMap())) << stored.dump();
    }
    f.store->setValue(QStringLiteral("config"), R"({"overrideDns":true})");
    EXPECT_EQ(*runTask(f.prefs.getConfigMap()), base::parseJson(R"({"overrideDns":true})"));

    // A version of the wrong type throws, unlike an absent one, which reads as 0. Writing the
    // version afterwards replaces the bad value.
    f.store->setValue(QStringLiteral("version"), "1");
    EXPECT_THROW(runTask(f.prefs.getPreferencesVersion()), PreferencesTypeError);
    runTask(f.prefs.setPreferencesVersion());
    EXPECT_EQ(runTask(f.prefs.getPreferencesVersion()), 1);
    EXPECT_TRUE(f.store->value(QStringLiteral("version"))->is_number_integer());

    runTask(f.prefs.clearClashConfig());
    runTask(f.prefs.clearClashConfig());  // a missing key is no error
    EXPECT_FALSE(f.store->value(QStringLiteral("clash_config")));
}

// A missing store is answered with 0, false or no value, whereas a store whose write fails makes
// the operation throw.
TEST(Preferences, WithoutAStoreEveryOperationGivesItsAbsentResult)
{
    auto secrets = std::make_shared<platform::MemorySecretStore>();
    Preferences prefs(nullptr, secrets);
    EXPECT_EQ(runTask(prefs.getPreferencesVersion()), 0);
    EXPECT_FALSE(runTask(prefs.getConfigMap()));
    EXPECT_FALSE(runTask(prefs.saveConfig(core::Config{})));
    EXPECT_FALSE(runTask(prefs.setBoolValue(QStringLiteral("autoLogin"), true)));
    EXPECT_FALSE(runTask(prefs.setStringValue(QStringLiteral("auth_token"), QStringLiteral("t"))));
    EXPECT_FALSE(runTask(prefs.getStringValue(QStringLiteral("auth_token"))));
    runTask(prefs.setPreferencesVersion());
    runTask(prefs.clearPreferences());
    EXPECT_TRUE(secrets->values().empty());
}

// Covers the places a secret can sit: inside the config, as a value of its own, and inside the
// items of a JSON text. Each has to be taken out on saving and put back on reading.
TEST(Preferences, SecretsNeverReachTheFileAndReadBackWhole)
{
    Fixture f;
    core::Config config;
    config.davProps = core::DAVProps{QStringLiteral("https://dav.example"), QStringLiteral("me"),
                                     QStringLiteral("dav-secret-1"), QStringLiteral("backup.zip")};
    EXPECT_TRUE(runTask(f.prefs.saveConfig(config)));
    EXPECT_TRUE(runTask(f.prefs.setStringValue(QStringLiteral("auth_token"), QStringLiteral("token-secret-2"))));
    EXPECT_TRUE(runTask(f.prefs.setStringValue(QStringLiteral("password"), QStringLiteral("login-secret-3"))));
    // The second item has an empty password, which must come back as an empty text and not as a
    // missing field.
    const QString landing = QStringLiteral(
        R"({"activeId":"b","items":[{"id":"a","label":"A","ip":"1.2.3.4","port":1080,"username":"u","password":"land-secret-4","protocol":"socks5"},)"
        R"({"id":"b","label":"B","ip":"5.6.7.8","port":8080,"username":"","password":"","protocol":"http"}]})");
    EXPECT_TRUE(runTask(f.prefs.setStringValue(QStringLiteral("landing_proxy"), landing)));
    EXPECT_TRUE(runTask(f.prefs.setBoolValue(QStringLiteral("autoLogin"), true)));
    EXPECT_TRUE(runTask(f.prefs.setStringValue(QStringLiteral("email"), QStringLiteral("me@example.com"))));

    const QByteArray file = f.fileText();
    for (const char* secret : {"dav-secret-1", "token-secret-2", "login-secret-3", "land-secret-4"})
        EXPECT_FALSE(file.contains(secret)) << secret << " is in the preferences file";
    // Shows that the file was really written. Without this, an empty or missing file would pass
    // the checks above.
    EXPECT_TRUE(file.contains("me@example.com"));

    // A new process: the file and the secret store are all there is.
    Preferences reopened(std::make_shared<platform::FilePreferencesStore>(f.path), f.secrets);
    const auto map = runTask(reopened.getConfigMap());
    ASSERT_TRUE(map);
    EXPECT_EQ(core::readConfigOrDefault(map), config);
    EXPECT_EQ(runTask(reopened.getStringValue(QStringLiteral("auth_token"))), QStringLiteral("token-secret-2"));
    EXPECT_EQ(runTask(reopened.getStringValue(QStringLiteral("password"))), QStringLiteral("login-secret-3"));
    // Compared as parsed JSON, because taking the passwords out and putting them back may change
    // the spacing or the order of the fields.
    EXPECT_EQ(base::parseJson(*runTask(reopened.getStringValue(QStringLiteral("landing_proxy")))),
              base::parseJson(landing));
    EXPECT_FALSE(runTask(reopened.getStringValue(QStringLiteral("missing"))));

    // Signing out stores empty texts: the keys stay, the secrets go.
    runTask(reopened.setStringValue(QStringLiteral("auth_token"), QString()));
    // An optional without a value is not equal to QString(), so this also shows that the key still
    // exists.
    EXPECT_EQ(runTask(reopened.getStringValue(QStringLiteral("auth_token"))), QString());
    EXPECT_FALSE(f.secrets->values().contains(authTokenKey));

    runTask(reopened.clearPreferences());
    EXPECT_TRUE(f.secrets->values().empty());
    // A new store has only the file to read from, so this shows that the clearing reached the
    // disk.
    EXPECT_TRUE(platform::FilePreferencesStore(f.path).keys().empty());
}

TEST(Preferences, SecretsLeftInTheFileByAnEarlierVersionAreMoved)
{
    Fixture f;
    // Written straight to the store, past the Preferences accessors, so the secrets really lie in
    // the file when the move begins.
    f.store->setValue(QStringLiteral("auth_token"), "old-token");
    f.store->setValue(QStringLiteral("config"),
                      R"({"davProps":{"uri":"https://d","user":"u","password":"old-dav","fileName":"backup.zip"}})");
    f.store->setValue(QStringLiteral("landing_proxy"), R"({"items":[{"id":"a","password":"old-land"}]})");
    runTask(f.prefs.moveSecretsOutOfFile());
    const QByteArray file = f.fileText();
    for (const char* secret : {"old-token", "old-dav", "old-land"})
        EXPECT_FALSE(file.contains(secret)) << secret;
    // Readers see the same values as before the move: the accessors fetch them from the secret
    // store and put them back in place.
    EXPECT_EQ(runTask(f.prefs.getStringValue(QStringLiteral("auth_token"))), QStringLiteral("old-token"));
    EXPECT_EQ(runTask(f.prefs.getConfigMap())->at("davProps").at("password"), base::Json("old-dav"));
    EXPECT_TRUE(runTask(f.prefs.getStringValue(QStringLiteral("landing_proxy")))->contains(QStringLiteral("old-land")));

    // Every start moves again: what was moved already, and a secret added
    // since through the accessors, must survive it.
    EXPECT_TRUE(runTask(f.prefs.setStringValue(
        QStringLiteral("landing_proxy"),
        QStringLiteral(R"({"items":[{"id":"a","password":"old-land"},{"id":"b","password":"new-land"}]})"))));
    // The file holds no secrets by now. A move that took their absence for empty values would
    // overwrite the good ones in the secret store.
    Preferences nextStart(std::make_shared<platform::FilePreferencesStore>(f.path), f.secrets);
    runTask(nextStart.moveSecretsOutOfFile());
    // One item's password was moved at the first start and the other was saved through the
    // accessor later; both must be there after the second move.
    const QString landing = *runTask(nextStart.getStringValue(QStringLiteral("landing_proxy")));
    EXPECT_TRUE(landing.contains(QStringLiteral("old-land")) && landing.contains(QStringLiteral("new-land"))) << landing.toStdString();
    EXPECT_EQ(runTask(nextStart.getStringValue(QStringLiteral("auth_token"))), QStringLiteral("old-token"));
    EXPECT_EQ(runTask(nextStart.getConfigMap())->at("davProps").at("password"), base::Json("old-dav"));
}

TEST(Preferences, AWriteThatDoesNotReachTheFileFailsTheOperation)
{
    QTemporaryDir dir;
    const QString blocked = dir.filePath(QStringLiteral("file"));
    QFile plain(blocked);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // The folder of the preferences file is a plain file: every write fails.
    auto store = std::make_shared<platform::FilePreferencesStore>(blocked + QStringLiteral("/preferences.json"));
    Preferences prefs(store, std::make_shared<platform::MemorySecretStore>());
    EXPECT_THROW(runTask(prefs.saveConfig(core::Config{})), std::runtime_error);
    EXPECT_THROW(runTask(prefs.setBoolValue(QStringLiteral("autoLogin"), true)), std::runtime_error);
    EXPECT_THROW(runTask(prefs.setPreferencesVersion()), std::runtime_error);
    // No new value is given here, yet flush() also reports that the content cannot be written.
    EXPECT_THROW(runTask(prefs.flush()), std::runtime_error);
}

namespace {
// A keyring whose writes finish only when the test releases them.
class GatedSecrets final : public platform::SecretStore {
public:
    // One entry for each write begun, in the order they began. Copies of a Completion share their
    // state, so setting a copy wakes the write that waits on it. Entries are not removed after
    // release.
    std::vector<base::Completion<void>> gates;
    std::map<QString, QString> values;

    // Not gated: reads answer at once, even while writes are waiting.
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        auto it = values.find(key);
        co_return it == values.end() ? std::nullopt : std::optional(it->second);
    }
    // The parameters are taken by value because they are used after the suspension, when the
    // caller's arguments may be gone.
    QCoro::Task<> write(QString key, QString value) override
    {
        base::Completion<void> gate;
        gates.push_back(gate);
        auto waiter = gate.wait();
        co_await waiter;
        // Stored only once the gate opens, so the order of release, not the order of the calls,
        // decides which value stays.
        values[key] = value;
    }
    QCoro::Task<bool> remove(QString key) override
    {
        values.erase(key);
        co_return true;
    }
    QCoro::Task<> clear() override
    {
        values.clear();
        co_return;
    }
};
}  // namespace

// Both saves are begun before a gate is opened. If they ran side by side, both writes would be
// pending and opening the newer one first would let "first" land last. When they run in turn, the
// second write does not exist until the first save is done.
TEST(Preferences, SavesRunOneAfterAnotherSoTheLastOneWins)
{
    QTemporaryDir dir;
    auto store = std::make_shared<platform::FilePreferencesStore>(dir.filePath(QStringLiteral("preferences.json")));
    auto secrets = std::make_shared<GatedSecrets>();
    Preferences prefs(store, secrets);
    auto configWith = [](const char* password) {
        core::Config c;
        c.davProps = core::DAVProps{QStringLiteral("https://d"), QStringLiteral("u"), QString::fromLatin1(password),
                                    QStringLiteral("backup.zip")};
        // True only for the second save, so the part kept in the file can be checked apart from
        // the password kept in the secret store.
        c.overrideDns = QByteArray(password) == "second";
        return c;
    };
    int done = 0;
    // The coroutine reaches prefs and done through the lambda object, so save must live until both
    // tasks have ended. Waiting for done == 2 below sees to that.
    auto save = [&](core::Config c) -> QCoro::Task<> {
        auto saving = prefs.saveConfig(std::move(c));
        co_await std::move(saving);
        ++done;
    };
    base::detach(save(configWith("first")));
    base::detach(save(configWith("second")));
    // Release the newest pending write first: a second save that overtook
    // the first would end with the first one's content.
    ASSERT_TRUE(test::processEventsUntil([&] {
        // A resumed write can append to gates, and a growing vector would invalidate the iterators
        // of this loop. A gate added meanwhile is picked up when the condition is polled again.
        const auto pending = secrets->gates;  // releasing may add gates
        for (auto it = pending.rbegin(); it != pending.rend(); ++it)
            base::Completion<void>(*it).set({});
        return done == 2;
    }));
    EXPECT_EQ(secrets->values[backupPasswordSecret], QStringLiteral("second"));
    EXPECT_TRUE(core::readConfigOrDefault(runTask(prefs.getConfigMap())).overrideDns);
}

namespace {
// Tells the two roles apart: the parent sets this variable to the file path for its child, and in
// an ordinary run it is unset and the child test skips itself.
const char* const killChildPath = "CORVANTA_PREFS_KILL_CHILD";

// One self-checking value: every character the same digit.
std::string generation(int n)
{
    // Number 12 gives 262144 times the character 2. All generations have the same length, so a
    // short text means a cut and two different digits mean a mixture.
    return std::string(256 * 1024, static_cast<char>('0' + n % 10));
}
}  // namespace

// Run by the test below in a child process: saves new content until killed.
TEST(PreferencesKill, ChildSavesUntilKilled)
{
    const QString path = qEnvironmentVariable(killChildPath);
    if (path.isEmpty())
        GTEST_SKIP() << "runs only as the child of KillDuringSaveLeavesOldOrNewContent";
    platform::FilePreferencesStore store(path);
    // There is no way out of this loop except an exception or the kill, so the variable must not
    // be set for an ordinary run.
    for (int n = 0;; ++n)
        store.setValue(QStringLiteral("config"), generation(n));
}

// Whatever moment the kill hits, the file must hold one complete generation. Which one it is does
// not matter, as the child may have saved any number of them.
TEST(PreferencesKill, KillDuringSaveLeavesOldOrNewContent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    for (int round = 0; round < 4; ++round) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(killChildPath), path);
        child.setProcessEnvironment(env);
        // Starts this same program with a filter that leaves only the saving test.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=PreferencesKill.ChildSavesUntilKilled")});
        ASSERT_TRUE(child.waitForStarted(10000));
        // Let it write a few generations, a different number each round.
        ASSERT_TRUE(test::processEventsUntil([&] { return QFile::exists(path); }, std::chrono::seconds(20)));
        // The waits are 20, 57, 94 and 131 ms, so the kill falls at a different point of the
        // saving each round. The file already exists by now; a kill before the first save would
        // leave nothing to check.
        QThread::msleep(static_cast<unsigned long>(20 + 37 * round));
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        // The file may be read only after the child has ended, or it could still be changing.
        // SIGKILL cannot be caught, so the child gets no chance to finish a save.
        ASSERT_TRUE(child.waitForFinished(10000));

        platform::FilePreferencesStore after(path);  // a torn file would be moved aside
        const auto value = after.value(QStringLiteral("config"));
        ASSERT_TRUE(value) << "round " << round << ": the file lost its content";
        const std::string text = value->get<std::string>();
        // Must stop the test on failure: the next check reads text[0] and needs a text that is not
        // empty.
        ASSERT_EQ(text.size(), generation(0).size());
        // The first character names the generation, and finding no other character shows that the
        // text comes from that one alone.
        EXPECT_EQ(text.find_first_not_of(text[0]), std::string::npos) << "round " << round << ": mixed content";
    }
}
