// Saving where the user chooses, the log export, file information, writing
// inside the app's folders, and the removal of orphan files against the
// stand-in core.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/core_fixture.h"
#include "platform/app_paths.h"
#include "shell/file_operations.h"
#include "storage/app_database.h"
#include "storage/database_notifiers.h"
#include "storage/state_notifiers.h"
#include "support/fake_file_picker.h"
#include "l10n/localized_messages.h"
#include "support/run_task.h"
#include "support/virtual_clock.h"

using namespace corvanta;
using namespace std::chrono_literals;

namespace {

// Requires read and write for the owner and refuses any bit for group or others. The owner's
// execute bit is not looked at: 0600 and 0700 pass, 0640 does not.
bool isOwnerOnly(QFile::Permissions p)
{
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    return (p & QFileDevice::ReadOwner) && (p & QFileDevice::WriteOwner) && !(p & others);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Makes the parent folders first, so tests can name nested paths freely. A failed open ends
    // this helper only, not the test.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, the same as an empty file; checks for absence
    // use QFile::exists instead.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The message of the task's exception; empty when it succeeded.
template <typename T>
std::string failureOf(QCoro::Task<T> task)
{
    // Only exceptions derived from std::exception are caught, others reach the test. One with an
    // empty message would look like a success.
    try {
        test::runTask(std::move(task));
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// Points the app's home and temporary folders into a fresh directory, so the tests can look at
// everything written there and beside it. Dialogs go to the fake picker: a queued answer is the
// chosen path, and no answer acts as a cancel.
class FileOpsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        home = dir.filePath(QStringLiteral("home"));
        temp = dir.filePath(QStringLiteral("tmp"));
        // The overrides are static and would carry over into later tests, which is why TearDown
        // replaces them. Only home is created here; the temporary folder is left for the code
        // under test to make.
        platform::AppPaths::setHomeOverride(home);
        platform::AppPaths::setTempOverride(temp);
        platform::ensurePrivateDirectory(home);
    }
    void TearDown() override
    {
        platform::AppPaths::setHomeOverride({});
        platform::AppPaths::setTempOverride({});
    }

    // Hidden files count too, so a leftover with a dotted name is noticed. A folder that does not
    // exist gives an empty list.
    QStringList tempFiles() const { return QDir(temp).entryList(QDir::Files | QDir::Hidden); }

    // 5 March 2025 at noon (UTC), the same date in every time zone of the tests.
    test::VirtualClock clock{base::TimePoint(std::chrono::milliseconds(1'741'176'000'000))};
    QTemporaryDir dir;
    QString home;
    QString temp;
    test::FakeFilePicker picker;
};

std::vector<core::Log> sampleLogs()
{
    // The second entry carries a link with a token, a bare address and a bare host name, so the
    // export test can show which of them are masked.
    return {core::Log{core::LogLevel::info, QStringLiteral("[Import] done"), QStringLiteral("2025-03-05 10:00:00")},
            core::Log{core::LogLevel::warning,
                      QStringLiteral("[Provider] sub pull https://panel.example.com/api/v1/client/subscribe?token=s3cr3t "
                                     "via 203.0.113.77 for cdn.example.org"),
                      QStringLiteral("2025-03-05 10:00:01")}};
}

}  // namespace

TEST_F(FileOpsTest, CancelledExportRemovesTheTemporaryFileAndGivesFalse)
{
    base::rx::Container c;
    for (const core::Log& log : sampleLogs())
        c.notifier(storage::logsProvider).add(log);
    QStringList whileOpen;
    // The temporary file is gone once the export returns, so it has to be listed while the dialog
    // is open.
    picker.whileOpen = [&] { whileOpen = tempFiles(); };
    EXPECT_FALSE(test::runTask(shell::exportLogsToFile(c)));
    ASSERT_EQ(picker.saves.size(), 1u);
    // The date in the name comes from the virtual clock, which stands at 2025-03-05.
    EXPECT_EQ(picker.saves[0].suggestedName, QStringLiteral("Orvinex_2025-03-05.log"));
    EXPECT_EQ(picker.saves[0].initialDirectory, platform::AppPaths::instance().downloadsDirectory());
    ASSERT_EQ(whileOpen.size(), 1);
    EXPECT_TRUE(whileOpen[0].startsWith(QStringLiteral("temp")));
    EXPECT_TRUE(tempFiles().isEmpty());
}

TEST_F(FileOpsTest, ConfirmedExportHoldsTheMaskedTextFormsAndLeavesNoTemporaryFile)
{
    base::rx::Container c;
    for (const core::Log& log : sampleLogs())
        c.notifier(storage::logsProvider).add(log);
    const QString target = dir.filePath(QStringLiteral("chosen/Orvinex.log"));
    QDir().mkpath(QFileInfo(target).absolutePath());
    picker.answers.push_back(target);
    // Filled in during the dialog. If no temporary file were found it would stay without any
    // permission, and the owner check would fail.
    QFile::Permissions tempPermissions;
    picker.whileOpen = [&] {
        const QStringList files = tempFiles();
        if (!files.isEmpty())
            tempPermissions = QFileInfo(QDir(temp).filePath(files[0])).permissions();
    };
    EXPECT_TRUE(test::runTask(shell::exportLogsToFile(c)));
    EXPECT_TRUE(isOwnerOnly(tempPermissions)) << "while it exists";
    // The whole link turns into ****, token and path included, while the bare address and host
    // name stay readable. Entries are joined by a newline, with none after the last.
    EXPECT_EQ(QString::fromUtf8(readFile(target)),
              QStringLiteral("Log(logLevel: LogLevel.info, payload: [Import] done, dateTime: 2025-03-05 10:00:00)\n"
                             "Log(logLevel: LogLevel.warning, payload: [Provider] sub pull **** via 203.0.113.77 for "
                             "cdn.example.org, dateTime: 2025-03-05 10:00:01)"));
    EXPECT_TRUE(tempFiles().isEmpty());
}

// One test goes through four saves: over an existing file, into a folder that has to be made, into
// one that cannot be made, and cancelled. Each save takes one queued answer, and the later checks
// rely on the files left by the earlier saves.
TEST_F(FileOpsTest, SaveFileAsCopiesWholeOrNotAtAll)
{
    const QString source = dir.filePath(QStringLiteral("src/config.yaml"));
    writeFile(source, "mixed-port: 7890\n");
    const QString target = dir.filePath(QStringLiteral("config.yaml"));
    writeFile(target, "old");

    picker.answers.push_back(target);  // the dialog confirmed the overwrite
    EXPECT_EQ(test::runTask(shell::saveFileAs(QStringLiteral("config.yaml"), source)), std::optional<QString>(target));
    EXPECT_EQ(readFile(target), QByteArray("mixed-port: 7890\n"));
    EXPECT_TRUE(QFile::exists(source)) << "the source stays";
    // Hidden files are listed as well, so a partial copy left next to the target would be seen.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("config.yaml")})
        << "nothing left beside it";

    const QString nested = dir.filePath(QStringLiteral("missing-folder/config.yaml"));
    picker.answers.push_back(nested);
    EXPECT_EQ(test::runTask(shell::saveFileAs(QStringLiteral("config.yaml"), source)), std::optional<QString>(nested));
    EXPECT_EQ(readFile(nested), QByteArray("mixed-port: 7890\n")) << "its folder made";

    // The folder cannot be made: its parent is a file.
    picker.answers.push_back(target + QStringLiteral("/sub/config.yaml"));
    // The message names the folder that could not be made, not the file that was to go into it.
    EXPECT_EQ(failureOf(shell::saveFileAs(QStringLiteral("config.yaml"), source)),
              l10n::LocalizedMessages().folderNotCreated(target + QStringLiteral("/sub")).toStdString());
    EXPECT_EQ(readFile(target), QByteArray("mixed-port: 7890\n")) << "untouched";
    EXPECT_TRUE(QFile::exists(source)) << "left in place after a failure";

    const QString fresh = dir.filePath(QStringLiteral("new/empty.txt"));
    // No answer is queued, so this save is cancelled and gives no path.
    EXPECT_EQ(test::runTask(shell::saveFileAs(QStringLiteral("empty.txt"), fresh)), std::nullopt);
    EXPECT_FALSE(QFile::exists(fresh)) << "created empty, then removed on the cancel";
}

TEST_F(FileOpsTest, FileInformationTakesPlainNamesOnly)
{
    writeFile(home + QStringLiteral("/profiles/5.yaml"), "12345");
    writeFile(home + QStringLiteral("/GeoIP.dat"), "geo");
    writeFile(dir.filePath(QStringLiteral("outside.yaml")), "secret");
    // The link lies inside the profiles folder under a plain name but leads to a file outside the
    // app's home.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("outside.yaml")), home + QStringLiteral("/profiles/link.yaml")));

    const core::FileInfo profile = test::runTask(shell::getProfileFileInfo(QStringLiteral("5.yaml")));
    EXPECT_EQ(profile.size, 5);
    EXPECT_EQ(profile.lastModified, QFileInfo(home + QStringLiteral("/profiles/5.yaml")).lastModified());
    EXPECT_EQ(test::runTask(shell::getGeoFileInfo(QStringLiteral("GeoIP.dat"))).size, 3);

    // Covers steps upwards, the current folder, an empty name and both kinds of separator.
    // profiles/5.yaml exists and is refused all the same, so the rule is about the form of the
    // name and not about what is found.
    for (const char* name : {"../outside.yaml", "..", ".", "", "profiles/5.yaml", "a\\b"}) {
        EXPECT_NE(failureOf(shell::getGeoFileInfo(QString::fromLatin1(name))).find("not a plain file name"),
                  std::string::npos)
            << name;
    }
    EXPECT_FALSE(failureOf(shell::getProfileFileInfo(QStringLiteral("missing.yaml"))).empty());
    // The name is plain and the target exists, so the failure can only come from where the link
    // leads.
    EXPECT_FALSE(failureOf(shell::getProfileFileInfo(QStringLiteral("link.yaml"))).empty()) << "a link leading out";
}

TEST_F(FileOpsTest, WriteFileBytesStaysInTheAppsFoldersAndIsOwnerOnly)
{
    // The invite folder does not exist yet; writing the file has to make it.
    const QString inTemp = temp + QStringLiteral("/invite/code.png");
    EXPECT_EQ(test::runTask(shell::writeFileBytes(inTemp, "png")), inTemp);
    EXPECT_EQ(readFile(inTemp), QByteArray("png"));
    EXPECT_TRUE(isOwnerOnly(QFileInfo(inTemp).permissions()));

    const QString inHome = home + QStringLiteral("/a/b.bin");
    EXPECT_EQ(test::runTask(shell::writeFileBytes(inHome, "x")), inHome);
    EXPECT_EQ(readFile(inHome), QByteArray("x"));

    // One path lies beside the two folders, two climb out of them with "..", and one is an
    // absolute system path. The climbing ones begin with an allowed folder, so comparing the
    // unresolved start of a path would let them through.
    for (const QString& path : {dir.filePath(QStringLiteral("elsewhere.bin")), home + QStringLiteral("/../escape.bin"),
                                temp + QStringLiteral("/../escape.bin"), QStringLiteral("/etc/corvanta-test.bin")}) {
        EXPECT_FALSE(failureOf(shell::writeFileBytes(path, "x")).empty()) << path.toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("elsewhere.bin"))));
    // Both climbing paths resolve to this same file, because home and tmp share one parent; a
    // single check covers the two.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("escape.bin"))));
}

namespace {

// Gives the void removal a value so that it can be launched. Both arguments are references and
// have to outlive the running task.
QCoro::Task<bool> removeAll(base::rx::Container& c, core::CoreController& controller)
{
    auto task = shell::removeOrphanFiles(c, controller);
    co_await task;
    co_return true;
}

// Puts five files on disk of which two are owned: profile 5 through the seeded profiles and script
// 3 through the database. That leaves three orphans, 7.yaml, providers/8 and 4.js, and removeWith
// relies on this number.
class OrphanFilesTest : public test::CoreFixture {
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        for (const char* name : {"profiles/5.yaml", "profiles/7.yaml", "profiles/providers/8", "scripts/3.js",
                                 "scripts/4.js"})
            writeFile(home + QLatin1Char('/') + QString::fromLatin1(name), "x");
        core::Profile owned;
        owned.id = 5;
        db = std::make_unique<storage::AppDatabase>(dir.filePath(QStringLiteral("db.sqlite")));
        // The container gets a raw pointer to the database, which the fixture keeps owning.
        c = std::make_unique<base::rx::Container>(std::vector<base::rx::Override>{
            base::rx::seed(storage::appDatabaseProvider, db.get()),
            base::rx::seed(storage::profilesProvider, storage::Profiles{owned})});
        // Stored before the removal reads the scripts.
        test::runTask(db->scriptsDao().putScript(core::Script{3, QStringLiteral("S"), QDateTime()}));
    }
    void TearDown() override
    {
        // The container goes before the database it points to.
        c.reset();
        db.reset();
        CoreFixture::TearDown();
    }

    // Starts the core with these answers to the three deletions and runs
    // the removal until every deletion settled.
    std::string removeWith(const base::Json& deletions)
    {
        // The array gives one answer for each deletion, in the order of the requests. It must be
        // set before the core is started.
        useScenario({{"methods", {{"deleteFile", deletions}}}});
        startCore();
        EXPECT_TRUE(test::runTask(controller->initClash(1)));
        auto removal = test::launch(removeAll(*c, *controller));
        // All three requests have to arrive while one is still unanswered, so a deletion without a
        // reply does not hold up the others.
        EXPECT_TRUE(test::processEventsUntil([&] { return requestsFor("deleteFile").size() >= 3; }));
        roundTrip();
        EXPECT_FALSE(removal->done) << "waits for the unanswered deletion";
        // Moves virtual time far enough for the unanswered request to give up; until then the
        // removal stays unfinished.
        clock.advance(180s);
        EXPECT_TRUE(test::processEventsUntil([&] { return removal->done; }));
        // No stored exception means success, given as an empty string; otherwise it is thrown
        // again to get at its message.
        if (!removal->error)
            return {};
        try {
            std::rethrow_exception(removal->error);
        } catch (const std::exception& e) {
            return e.what();
        }
    }

    QStringList deletedPaths() const
    {
        QStringList out;
        for (const base::Json& request : requestsFor("deleteFile"))
            out << QString::fromStdString(request.at("data").get<std::string>());
        return out;
    }

    std::unique_ptr<storage::AppDatabase> db;
    std::unique_ptr<base::rx::Container> c;
};

}  // namespace

TEST_F(OrphanFilesTest, ARefusalAndASilenceFailItOnceAllHaveSettled)
{
    // In request order, 7.yaml gets the plain answer, providers/8 is refused with "file busy" and
    // 4.js gets no reply. There are two failures, and the refusal is the one reported.
    const std::string error = removeWith(base::Json::array({nullptr, {{"data", "file busy"}}, {{"reply", false}}}));
    EXPECT_EQ(error, "file busy");
    // The requests carry resolved paths, so the expected ones start from the canonical home; the
    // temporary directory may itself be reached through a link.
    const QString real = QFileInfo(home).canonicalFilePath();
    EXPECT_EQ(deletedPaths(), (QStringList{real + QStringLiteral("/profiles/7.yaml"),
                                           real + QStringLiteral("/profiles/providers/8"),
                                           real + QStringLiteral("/scripts/4.js")}))
        << "every orphan asked for, the owned files not";
    EXPECT_TRUE(QFile::exists(home + QStringLiteral("/profiles/5.yaml")));
    EXPECT_TRUE(QFile::exists(home + QStringLiteral("/scripts/3.js")));
}

TEST_F(OrphanFilesTest, AnUnansweredDeletionIsAFailureNotASuccess)
{
    // Here the first deletion is the silent one and the other two go through, so their success
    // must not hide it.
    const std::string error = removeWith(base::Json::array({{{"reply", false}}, nullptr, nullptr}));
    EXPECT_EQ(QString::fromStdString(error), l10n::LocalizedMessages().coreNoAnswer());
}
