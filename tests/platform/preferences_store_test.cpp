#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "base/log.h"
#include "platform/preferences_store.h"

using namespace corvanta;
using platform::FilePreferencesStore;

namespace {
void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}
}  // namespace

TEST(FilePreferencesStore, KeepsTypesAcrossReopenInAnOwnerOnlyFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs/preferences.json"));
    {
        FilePreferencesStore store(path);
        store.setValue(QStringLiteral("version"), 1);
        store.setValue(QStringLiteral("flag"), true);
        store.setValue(QStringLiteral("config"), std::string(R"({"a":1})"));
        store.setValue(QStringLiteral("gone"), 3.0);
        store.remove(QStringLiteral("gone"));
    }
    FilePreferencesStore reopened(path);
    EXPECT_TRUE(reopened.value(QStringLiteral("version"))->is_number_integer());
    EXPECT_EQ(*reopened.value(QStringLiteral("flag")), base::Json(true));
    EXPECT_EQ(*reopened.value(QStringLiteral("config")), base::Json(R"({"a":1})"));
    EXPECT_FALSE(reopened.value(QStringLiteral("gone")));
    EXPECT_EQ(reopened.keys().size(), 3u);

    struct stat info {};
    ASSERT_EQ(stat(path.toUtf8().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    reopened.clear();
    EXPECT_TRUE(FilePreferencesStore(path).keys().empty());
}

TEST(FilePreferencesStore, DamagedFileIsMovedAsideAndTheStoreStartsEmpty)
{
    for (const QByteArray& damaged : {QByteArray("{\"config\": tru"), QByteArray("[1, 2]"), QByteArray("\xff\xfe")}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preferences.json"));
        writeFile(path, damaged);
        std::vector<QString> warnings;
        base::setLogSink([&](base::LogLevel level, const QString& line) {
            if (level == base::LogLevel::warning)
                warnings.push_back(line);
        });
        FilePreferencesStore store(path);
        base::setLogSink({});
        EXPECT_TRUE(store.keys().empty());
        EXPECT_EQ(warnings.size(), 1u);
        const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("preferences.json.corrupt-*")});
        ASSERT_EQ(aside.size(), 1);
        QFile kept(dir.filePath(aside[0]));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), damaged) << "the damaged content is kept, not lost";
        store.setValue(QStringLiteral("version"), 1);
        EXPECT_EQ(FilePreferencesStore(path).keys().size(), 1u);
    }
}

TEST(FilePreferencesStore, FailedWriteKeepsMemoryInStepWithTheFile)
{
    QTemporaryDir dir;
    const QString sub = dir.filePath(QStringLiteral("sub"));
    const QString path = sub + QStringLiteral("/preferences.json");
    FilePreferencesStore store(path);
    store.setValue(QStringLiteral("version"), 1);
    // A plain file where the folder was makes the next write fail.
    ASSERT_TRUE(QDir().rename(sub, dir.filePath(QStringLiteral("moved"))));
    writeFile(sub, "not a folder");
    EXPECT_THROW(store.setValue(QStringLiteral("version"), 2), std::runtime_error);
    EXPECT_EQ(*store.value(QStringLiteral("version")), base::Json(1));
    ASSERT_TRUE(QFile::remove(sub));
    ASSERT_TRUE(QDir().rename(dir.filePath(QStringLiteral("moved")), sub));
    EXPECT_EQ(*FilePreferencesStore(path).value(QStringLiteral("version")), base::Json(1));
}
