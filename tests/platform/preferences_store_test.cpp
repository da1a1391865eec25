/*
 * Drives FilePreferencesStore through real files in temporary folders: types and permissions
 * across a reopen, damaged files, failing writes and the order of writes. Changes are visible in
 * memory at once, while storing them may happen later. A test therefore flushes the store, or lets
 * it go out of scope, before it looks at the file through a second store. Log capture and a fixed
 * clock make warnings and file names predictable.
 */
#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "base/log.h"
#include "platform/preferences_store.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/virtual_clock.h"

using namespace corvanta;
using platform::FilePreferencesStore;
using test::runTask;

namespace {
void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    // A failed ASSERT in a helper leaves only the helper, not the test that called it. The QFile
    // closes on return, so the content is in the file before the caller goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so comparing with non-empty content also proves
    // that the file exists.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

using Warnings = test::LogCapture;
}  // namespace

TEST(FilePreferencesStore, KeepsTypesAcrossReopenInAnOwnerOnlyFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs/preferences.json"));
    {
        FilePreferencesStore store(path);
        store.setValue(QStringLiteral("version"), 1);
        store.setValue(QStringLiteral("flag"), true);
        // The text looks like JSON but has to come back as a string, not as a parsed object.
        store.setValue(QStringLiteral("config"), std::string(R"({"a":1})"));
        store.setValue(QStringLiteral("gone"), 3.0);
        store.remove(QStringLiteral("gone"));
    }
    FilePreferencesStore reopened(path);
    // An integer must not return as a floating-point number.
    EXPECT_TRUE(reopened.value(QStringLiteral("version"))->is_number_integer());
    EXPECT_EQ(*reopened.value(QStringLiteral("flag")), base::Json(true));
    EXPECT_EQ(*reopened.value(QStringLiteral("config")), base::Json(R"({"a":1})"));
    EXPECT_FALSE(reopened.value(QStringLiteral("gone")));
    EXPECT_EQ(reopened.keys().size(), 3u);

    struct stat info {};
    ASSERT_EQ(stat(path.toUtf8().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    reopened.clear();
    runTask(reopened.flush());
    EXPECT_TRUE(FilePreferencesStore(path).keys().empty());
}

TEST(FilePreferencesStore, DamagedFileIsMovedAsideAndTheStoreStartsEmpty)
{
    test::VirtualClock clock;
    // The virtual clock stands still unless advanced, so the stamp computed here equals the one
    // the store puts into the file name.
    const QString stamp = QDateTime::fromMSecsSinceEpoch(clock.nowMs()).toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // Three kinds of damage: JSON cut off in the middle, valid JSON that is not an object, and
    // bytes that are not valid UTF-8.
    for (const QByteArray& damaged : {QByteArray("{\"config\": tru"), QByteArray("[1, 2]"), QByteArray("\xff\xfe")}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preferences.json"));
        writeFile(path, damaged);
        std::vector<QString> warnings;
        // The optional lets the store outlive the block below, so the capture sees only what the
        // constructor logs.
        std::optional<FilePreferencesStore> store;
        {
            Warnings logged;
            store.emplace(path);
            warnings = logged.lines;
        }
        EXPECT_TRUE(store->keys().empty());
        EXPECT_EQ(warnings.size(), 1u);
        EXPECT_EQ(readFile(path + QStringLiteral(".corrupt-") + stamp), damaged)
            << "moved aside under the clock's time, content kept";
        store->setValue(QStringLiteral("version"), 1);
        runTask(store->flush());
        EXPECT_EQ(FilePreferencesStore(path).keys().size(), 1u);
    }
}

TEST(FilePreferencesStore, ADamagedFileThatCannotBeMovedAsideIsNeverWrittenOver)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    const QByteArray damaged("{\"config\": tru");
    writeFile(path, damaged);
    int renames = 0;
    // Takes the place of the store's rename step, making it fail on demand and counting the
    // attempts.
    auto refuse = [&](const QString&, const QString&) {
        ++renames;
        return false;
    };
    // The second start shows that a refused file stays refused: each start tries one rename, which
    // makes the total of 2 checked below.
    for (int start = 0; start < 2; ++start) {
        try {
            FilePreferencesStore store(path, refuse);
            // Reached only if the constructor did not throw.
            ADD_FAILURE() << "opened over a damaged file it could not move aside";
            store.setValue(QStringLiteral("version"), 1);
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("cannot be moved aside"))) << e.what();
        }
        EXPECT_EQ(readFile(path), damaged);
    }
    EXPECT_EQ(renames, 2);
    // Neither a set-aside copy nor a temporary file may be left beside the original.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("preferences.json")});
}

TEST(FilePreferencesStore, AFailedWriteIsRaisedByFlushLoggedOnceAndTriedAgain)
{
    QTemporaryDir dir;
    const QString sub = dir.filePath(QStringLiteral("sub"));
    const QString path = sub + QStringLiteral("/preferences.json");
    FilePreferencesStore store(path);
    store.setValue(QStringLiteral("version"), 1);
    runTask(store.flush());
    // A plain file where the folder was makes the next writes fail.
    ASSERT_TRUE(QDir().rename(sub, dir.filePath(QStringLiteral("moved"))));
    writeFile(sub, "not a folder");
    Warnings warnings;
    // A change to the store does not throw even though it cannot be written; the error surfaces in
    // flush.
    store.setValue(QStringLiteral("version"), 2);
    EXPECT_EQ(*store.value(QStringLiteral("version")), base::Json(2)) << "memory has the change at once";
    EXPECT_THROW(runTask(store.flush()), std::runtime_error);
    store.setValue(QStringLiteral("version"), 3);
    EXPECT_THROW(runTask(store.flush()), std::runtime_error);
    EXPECT_EQ(warnings.lines.size(), 1u) << "one warning for a run of failures";
    EXPECT_EQ(*FilePreferencesStore(dir.filePath(QStringLiteral("moved/preferences.json"))).value(QStringLiteral("version")),
              base::Json(1))
        << "the file keeps what was stored";

    // With the folder back, the next flush stores the newest content.
    ASSERT_TRUE(QFile::remove(sub));
    // The plain file has to be removed first, because the rename needs the name to be free.
    ASSERT_TRUE(QDir().rename(dir.filePath(QStringLiteral("moved")), sub));
    // Nothing was changed since the value 3, so this flush must itself retry the write that
    // failed.
    runTask(store.flush());
    EXPECT_EQ(*FilePreferencesStore(path).value(QStringLiteral("version")), base::Json(3));
}

TEST(FilePreferencesStore, WritesKeepTheirOrderAndTheStoreFlushesWhenItGoes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    {
        FilePreferencesStore store(path);
        // A burst: writes may merge, but the file never goes back to older content.
        for (int n = 0; n < 200; ++n) {
            // Both keys follow n, so older content would show in either: after the last round
            // count is 199 and text has 199 * 64 = 12736 characters.
            store.setValue(QStringLiteral("count"), n);
            store.setValue(QStringLiteral("text"), std::string(static_cast<std::size_t>(n) * 64, 'x'));
        }
        runTask(store.flush());
        FilePreferencesStore seen(path);
        EXPECT_EQ(*seen.value(QStringLiteral("count")), base::Json(199));
        EXPECT_EQ(seen.value(QStringLiteral("text"))->get<std::string>().size(), 199u * 64);

        // Deliberately not followed by a flush: the destructor at the end of this block has to
        // store both changes.
        store.setValue(QStringLiteral("last"), true);
        store.remove(QStringLiteral("text"));
    }
    FilePreferencesStore reopened(path);
    EXPECT_EQ(*reopened.value(QStringLiteral("last")), base::Json(true)) << "written before the store went";
    EXPECT_FALSE(reopened.value(QStringLiteral("text")));
}
