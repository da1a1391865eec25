/*
 * Exercises how profiles and the core's config are kept on disk and how failures reach the user.
 * Saving hands the plain bytes to the core for validation, then stores them XORed with a
 * passphrase; reading reverses the XOR and lets the core parse the result. The config file takes a
 * different form, Base64 with a substituted alphabet. The fixture points the application's home at
 * a fresh temporary folder and supplies FakeCore, whose answers a test sets before running a task
 * and whose recorded bytes it checks afterwards.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "base/json.h"
#include "core/config_file.h"
#include "core/config_scramble.h"
#include "core/profile_files.h"
#include "core/profile_passphrase.h"
#include "core/setup_errors.h"
#include "platform/app_paths.h"
#include "l10n/localized_messages.h"
#include "support/run_task.h"
#include "support/scoped_locale.h"
#include "support/virtual_clock.h"

namespace corvanta::core {
namespace {

using base::Json;
using base::parseJson;
using namespace std::chrono_literals;

// No execute bit and nothing for group or others; folders add ExeOwner to this, since they cannot
// be entered without it.
constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QFileDevice::Permissions permissionsOf(const QString& path)
{
    // ReadUser and friends mirror the owner bits for the current user.
    return QFileInfo(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

// A file that cannot be opened gives a marker text, so a missing file is not mistaken for an empty
// one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Creates the missing parent folders and leaves an empty file, truncating an existing one. The
// ASSERT ends only this helper, so the calling test carries on after a failure here.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

Profile profileWith(std::int64_t id, const QString& label = {}, const QString& url = {})
{
    Profile p;
    p.id = id;
    p.label = label;
    p.url = url;
    return p;
}

// Replays fixed answers and records what it was given. The answers are copied, not used up, so
// several calls in a row get the same one; the rejection test depends on that when it saves two
// profiles per answer.
class FakeCore final : public ProfileConfigCore {
public:
    QCoro::Task<std::optional<QString>> validateConfigBytes(QByteArray bytes) override
    {
        validated.push_back(bytes);
        std::optional<QString> answer = validation;  // co_return moves from an lvalue
        co_return answer;
    }
    QCoro::Task<std::optional<Result<Json>>> getConfigBytes(QByteArray bytes) override
    {
        parsed.push_back(bytes);
        std::optional<Result<Json>> answer = parse;
        co_return answer;
    }
    // Holds three outcomes: an empty text accepts the config, any other text is the reason for
    // rejecting it, and nullopt means the core gave no answer. The parse answer below separates no
    // answer from an error in the same way.
    std::optional<QString> validation = QString();
    std::optional<Result<Json>> parse = Result<Json>::success(Json::object());
    std::vector<QByteArray> validated;
    std::vector<QByteArray> parsed;
};

// The home folder is only named here, not created, so the code under test has to make the folders
// it writes to. The override is static and outlives the fixture object, which is why TearDown
// clears it; otherwise later tests would be pointed at a deleted folder.
class ProfileFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        home = dir.filePath(QStringLiteral("home"));
        platform::AppPaths::setHomeOverride(home);
    }
    void TearDown() override { platform::AppPaths::setHomeOverride({}); }

    // Runs the task to its end and returns the text of a ConfigError, or a marker if it succeeds.
    // Other exception types are not caught and fail the test.
    QString errorOf(QCoro::Task<Json> task)
    {
        try {
            test::runTask(std::move(task));
        } catch (const ConfigError& e) {
            return e.text();
        }
        return QStringLiteral("<no error>");
    }

    // Saved profiles are stamped with this clock's time although it is never passed to them, so it
    // has to exist while a save runs.
    test::VirtualClock clock;
    QTemporaryDir dir;
    QString home;
    FakeCore core;
};

TEST(ProfileProtection, XorWithThePassphraseIsItsOwnInverse)
{
    QByteArray plain;
    // Since 7 and 256 share no factor, the first 256 steps produce every byte value once, zero and
    // the high ones included. The length of 300 also makes the 27-byte key wrap several times.
    for (int i = 0; i < 300; ++i)
        plain.append(static_cast<char>(i * 7));
    const QByteArray stored = protectProfileBytes(plain);
    ASSERT_EQ(stored.size(), plain.size());
    EXPECT_NE(stored, plain);
    EXPECT_EQ(protectProfileBytes(stored), plain);
    // The key repeats every 27 bytes.
    const QByteArray zeros(54, '\0');
    // XOR with zero leaves the key bytes themselves, so 54 zeros expose exactly two rounds of the
    // key.
    const QByteArray key = protectProfileBytes(zeros);
    EXPECT_EQ(key.left(27), QByteArray(profileStoragePassphrase.data(), 27));
    EXPECT_EQ(key.mid(27), key.left(27));
    EXPECT_TRUE(protectProfileBytes({}).isEmpty());
}

TEST_F(ProfileFilesTest, OrphanScanReportsFilesOfNoProfileOrScript)
{
    const QString profiles = home + QStringLiteral("/profiles");
    // Profile 5 and script 3 are the known ids, so 5.yaml, the file below providers/5 and 3.js are
    // kept. Names that are no id, such as abc.yaml and .hidden, count as orphans as well. 77 is
    // not a known id, so 77.yaml is absent from the result only because it is a link.
    for (const char* name : {"/5.yaml", "/123.yaml", "/abc.yaml", "/.hidden", "/providers/9",
                             "/providers/5/proxies/0123456789abcdef0123456789abcdef"})
        touch(profiles + QString::fromUtf8(name));
    touch(home + QStringLiteral("/scripts/3.js"));
    touch(home + QStringLiteral("/scripts/4.js"));
    touch(home + QStringLiteral("/scripts/x.js"));
    // A link is not followed, nor collected.
    ASSERT_TRUE(QFile::link(profiles + QStringLiteral("/5.yaml"), profiles + QStringLiteral("/77.yaml")));

    // The order of the scan is not part of the contract, so both lists are sorted before
    // comparing.
    QStringList found = test::runTask(collectOrphanFilePaths({5}, {3}));
    found.sort();
    QStringList expected{profiles + "/.hidden", profiles + "/123.yaml", profiles + "/abc.yaml",
                         profiles + "/providers/9", home + "/scripts/4.js", home + "/scripts/x.js"};
    expected.sort();
    EXPECT_EQ(found, expected);
}

TEST(ProfileFilesScan, MissingFoldersGiveNothing)
{
    EXPECT_TRUE(scanOrphanFilePaths(QStringLiteral("/nonexistent/corvanta-home"), {}, {}).isEmpty());
}

TEST(ConfigFileText, ScrambleIsABijectionThatKeepsPadding)
{
    // One, two and three bytes cover each padding length: "a" encodes with two "=" signs, "ab"
    // with one and "abc" with none.
    for (const char* text : {"a", "ab", "abc", "mixed-port: 7890\n", "名前: \"値\"\n"}) {
        const std::string scrambled = scrambleConfigFileText(text);
        const std::string plainBase64 = QByteArray(text).toBase64().toStdString();
        // The loop indexes both strings with one counter, so a difference in length has to stop
        // the test here.
        ASSERT_EQ(scrambled.size(), plainBase64.size()) << text;
        // Each character is replaced by the one at the same position in the other alphabet. For
        // "a" the Base64 text is "YQ==": Y has index 24, so scrambleAlphabet[24] is expected
        // first, and both "=" stay.
        for (std::size_t i = 0; i < scrambled.size(); ++i) {
            if (plainBase64[i] == '=')
                EXPECT_EQ(scrambled[i], '=') << text;
            else
                EXPECT_EQ(scrambled[i], scrambleAlphabet[base64Alphabet.find(plainBase64[i])]) << text;
        }
        EXPECT_EQ(unscrambleConfigText(scrambled), text);
    }
    EXPECT_EQ(scrambleConfigFileText(""), "");
}

TEST_F(ProfileFilesTest, ConfigTextIsWrittenAtomicallyAndOwnerOnly)
{
    const QString path = home + QStringLiteral("/nested/config.yaml");
    writePrivateFile(path, "first");
    EXPECT_EQ(readAll(path), "first");
    EXPECT_EQ(permissionsOf(path), ownerOnly);
    writePrivateFile(path, "");
    EXPECT_EQ(readAll(path), "");
    // After two writes the folder holds the target alone, so no temporary file is left beside it.
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), QStringList{"config.yaml"});

    // A folder where the file should be: an error naming the file only.
    QDir().mkpath(home + QStringLiteral("/blocked/config.yaml"));
    try {
        writePrivateFile(home + QStringLiteral("/blocked/config.yaml"), "x");
        ADD_FAILURE() << "no error";
    } catch (const ConfigError& e) {
        // Only the start is compared, because what follows the file name may vary with the system.
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Cannot write config.yaml"))) << e.text().toStdString();
    }
}

TEST_F(ProfileFilesTest, EncodedConfigEndsWithALineBreak)
{
    const QString path = home + QStringLiteral("/config.yaml");
    // The text "443" must come out in quotes, or a YAML reader would take it for a number; the
    // real number 1 has none.
    writeConfigFile(path, parseJson(R"({"port": 1, "name": "443"})"));
    EXPECT_EQ(unscrambleConfigText(readAll(path).toStdString()), "port: 1\nname: \"443\"\n");
}

TEST_F(ProfileFilesTest, SaveValidatesThenStoresProtectedAndStamped)
{
    const Profile profile = profileWith(7, QStringLiteral("Home"));
    const QByteArray bytes = "proxies: []\n";
    const Profile saved = test::runTask(saveProfileFile(core, profile, bytes));
    EXPECT_EQ(core.validated, std::vector<QByteArray>{bytes});
    EXPECT_EQ(saved.lastUpdateDate, QDateTime::fromMSecsSinceEpoch(clock.nowMs()));
    // Copies the input and takes over only the new date, so a save that altered another field
    // would fail the comparison.
    Profile expected = profile;
    expected.lastUpdateDate = saved.lastUpdateDate;
    EXPECT_EQ(saved, expected);
    EXPECT_EQ(readAll(profilePath(7)), protectProfileBytes(bytes));
    EXPECT_EQ(permissionsOf(profilePath(7)), ownerOnly);
    EXPECT_EQ(permissionsOf(profilesDirectory()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
              ownerOnly | QFileDevice::ExeOwner);
}

TEST_F(ProfileFilesTest, RejectedOrUnansweredSaveWritesNothing)
{
    // Profile 7 already has a file and profile 8 has none, so the loop covers both harms of a
    // failed save: overwriting the old content and leaving a new file behind.
    writeProfileBytes(profilePath(7), protectProfileBytes("old"));
    struct Case {
        std::optional<QString> answer;
        QString error;
    } cases[] = {{QStringLiteral("proxy group G: proxies are empty"), QStringLiteral("proxy group G: proxies are empty")},
                 {std::nullopt, l10n::LocalizedMessages().coreNoAnswer()}};
    for (const auto& c : cases) {
        core.validation = c.answer;
        for (std::int64_t id : {7, 8}) {
            try {
                test::runTask(saveProfileFile(core, profileWith(id), "new"));
                ADD_FAILURE() << "no error " << id;
            } catch (const ConfigError& e) {
                EXPECT_EQ(e.text(), c.error);
            }
        }
    }
    EXPECT_EQ(readAll(profilePath(7)), protectProfileBytes("old"));
    EXPECT_FALSE(QFileInfo::exists(profilePath(8)));
}

TEST_F(ProfileFilesTest, ReadSendsPlainBytesAndMovesRuleToRules)
{
    writeProfileBytes(profilePath(3), protectProfileBytes("rules:\n- MATCH,DIRECT\n"));
    // The core returns the list under "rule", and reading moves it to "rules".
    core.parse = Result<Json>::success(parseJson(R"({"rule": ["MATCH,DIRECT"], "mode": "rule"})"));
    EXPECT_EQ(test::runTask(readProfileConfig(core, 3)), parseJson(R"({"mode": "rule", "rules": ["MATCH,DIRECT"]})"));
    EXPECT_EQ(core.parsed.back(), "rules:\n- MATCH,DIRECT\n");

    // Present but empty: sent as empty bytes, the answer decides.
    writeProfileBytes(profilePath(4), {});
    core.parse = Result<Json>::success(Json::object());
    // With no "rule" in the answer, "rules" is still added, holding null, so the key is present
    // either way.
    EXPECT_EQ(test::runTask(readProfileConfig(core, 4)), parseJson(R"({"rules": null})"));
    EXPECT_TRUE(core.parsed.back().isEmpty());
}

TEST_F(ProfileFilesTest, ReadFailures)
{
    EXPECT_EQ(errorOf(readProfileConfig(core, 99)), QStringLiteral("Profile file not found"));
    // A missing file fails before the core is asked, unlike the empty file below, which is sent.
    EXPECT_TRUE(core.parsed.empty());

    writeProfileBytes(profilePath(3), {});
    core.parse = Result<Json>::error(QStringLiteral("yaml: line 2: did not find expected key"));
    EXPECT_EQ(errorOf(readProfileConfig(core, 3)), QStringLiteral("yaml: line 2: did not find expected key"));
    core.parse = std::nullopt;
    EXPECT_EQ(errorOf(readProfileConfig(core, 3)), QStringLiteral("The core did not answer"));
    // Shown to the user: in their language.
    const test::ScopedLocale japanese(QStringLiteral("ja"));
    EXPECT_EQ(errorOf(readProfileConfig(core, 3)), QStringLiteral("コアが応答しませんでした"));
}

TEST_F(ProfileFilesTest, RestoreDownloadsOnlyAMissingFileOfAUrlProfile)
{
    int fetches = 0;
    // The lambda is a coroutine and its captures live in the closure object, so fetch must outlive
    // the tasks it starts; here runTask finishes each one before the next line. It writes no file,
    // which is why the test creates one itself before the last call.
    ProfileFetch fetch = [&fetches](Profile p) -> QCoro::Task<Profile> {
        ++fetches;
        p.label = QStringLiteral("fetched");
        co_return p;
    };
    const Profile remote = profileWith(1, {}, QStringLiteral("https://sub.test/s?token=t"));
    const Profile local = profileWith(2);
    EXPECT_EQ(test::runTask(restoreMissingProfileFile(local, fetch)), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(profilePath(2)));  // looking never creates it
    const auto restored = test::runTask(restoreMissingProfileFile(remote, fetch));
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->label, QStringLiteral("fetched"));
    writeProfileBytes(profilePath(1), "x");
    EXPECT_EQ(test::runTask(restoreMissingProfileFile(remote, fetch)), std::nullopt);
    EXPECT_EQ(fetches, 1);
}

TEST(SetupErrors, ClassifierTable)
{
    using K = SetupErrorKind;
    // Each kind is paired with near misses. Matching ignores case but needs the full combination:
    // "cannot unmarshal" counts only together with RawConfig, and a missing file only with "stat "
    // and either config.yaml or the .config/mihomo folder. An answer that fits no pattern gives
    // nullopt, so it is not taken for one of these kinds.
    struct Case {
        const char* answer;
        std::optional<K> kind;
    } cases[] = {
        {"configuration file /h/config.yaml is empty", K::emptyConfigFile},
        {"Configuration File X IS EMPTY", K::emptyConfigFile},
        {"proxy group G: proxies is empty", std::nullopt},  // no "configuration file"
        {"YAML: Unmarshal errors:\n line 3", K::unreadableConfig},
        {"yaml: line 3: mapping values are not allowed", std::nullopt},
        {"cannot unmarshal !!str into config.RawConfig", K::unreadableConfig},
        {"cannot unmarshal !!str into int", std::nullopt},
        {"UnmarshalRawConfig error: x", K::unreadableConfig},
        {"CreateFile C:\\config.yaml: denied", K::windowsFileMissing},
        {"The system cannot find the file specified.", K::windowsFileMissing},
        {"the system cannot find the path", std::nullopt},
        {"stat /h/config.yaml: no such file or directory", K::statFileMissing},
        {"stat /u/.config/mihomo/x: no such file", K::statFileMissing},
        {"open /h/config.yaml: no such file or directory", std::nullopt},  // no "stat "
        {"stat /h/other.yaml: no such file or directory", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(classifySetupError(QString::fromUtf8(c.answer)), c.kind) << c.answer;
    EXPECT_EQ(silencedSetupErrorText(QStringLiteral("m")), QStringLiteral("配置文件相关错误（已静默处理）: m"));
}

}  // namespace
}  // namespace corvanta::core
