// The geo-data files: each missing one copied from the assets, none that is
// there looked at, and a failed copy ending the app with 1 once the core is
// stopped, with no partial file left.

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "core/core_fixture.h"
#include "shell/geo_data.h"
#include "shell/single_instance_lock.h"

using namespace corvanta;

namespace {

// launch() holds a value: a void task ends in true.
QCoro::Task<bool> copyEnded(QCoro::Task<> task)
{
    // If the inner task throws, the exception leaves through this await, so true is reached just
    // when the task ended normally.
    co_await std::move(task);
    co_return true;
}

// Starts each test with an assets directory whose files hold known bytes, so the content found in
// home tells where a file came from.
class GeoData : public test::CoreFixture {
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        assets = dir.filePath(QStringLiteral("assets"));
        ASSERT_TRUE(QDir().mkpath(assets));
        // The bytes name their file: GEOIP.dat holds "asset GEOIP.dat", so two files copied under
        // each other's names would show.
        for (const QString& name : shell::geoDataFiles)
            write(QDir(assets).filePath(name), "asset " + name.toUtf8());
    }

    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // A file that cannot be opened reads as "<missing>" and not as empty bytes, which keeps an
    // absent file apart from an empty one.
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QString inHome(const QString& name) const { return QDir(home).filePath(name); }

    QString assets;
};

}  // namespace

TEST_F(GeoData, MissingFilesAreCopiedAndPresentOnesNeverTouched)
{
    write(inHome(QStringLiteral("GEOSITE.dat")), "updated by the core");
    write(inHome(QStringLiteral("ASN.mmdb")), "");
    test::runTask(shell::copyGeoDataFiles(home, assets));
    EXPECT_EQ(read(inHome(QStringLiteral("GEOIP.metadb"))), "asset GEOIP.metadb");
    EXPECT_EQ(read(inHome(QStringLiteral("GEOIP.dat"))), "asset GEOIP.dat");
    EXPECT_EQ(read(inHome(QStringLiteral("GEOSITE.dat"))), "updated by the core");
    EXPECT_EQ(read(inHome(QStringLiteral("ASN.mmdb"))), "") << "an empty file counts as present";
    EXPECT_EQ(QDir(home).entryList(QDir::Files).size(), 4) << "no temporary file left";
}

TEST_F(GeoData, AMissingHomeIsCreatedOwnerOnlyFromTheShippedAssets)
{
    // Two levels are missing here, so the parent has to be created along with the home.
    const QString nested = dir.filePath(QStringLiteral("new/home"));
    test::runTask(shell::copyGeoDataFiles(nested, shell::geoDataAssetDirectory()));
    // The struct keyword is needed: stat is also the name of the function called below.
    struct stat info{};
    ASSERT_EQ(::stat(QFile::encodeName(nested).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    for (const QString& name : shell::geoDataFiles) {
        // Without this check two absent files would both read as "<missing>" and pass the
        // comparison below.
        EXPECT_GT(QFileInfo(QDir(nested).filePath(name)).size(), 0) << name.toStdString();
        EXPECT_EQ(read(QDir(nested).filePath(name)), read(QDir(shell::geoDataAssetDirectory()).filePath(name)));
    }
}

TEST_F(GeoData, AMissingAssetEndsWithOneAfterTheCoreStoppedInTableOrder)
{
    startCore();
    QFile::remove(QDir(assets).filePath(QStringLiteral("GEOIP.dat")));
    std::vector<int> ends;
    // Any start value but 0 will do: the 0 expected below then proves that endProcess ran and took
    // the count itself.
    std::size_t coresAtEnd = 99;
    shell::GeoDataInstallation how{
        .home = home,
        .assetDirectory = assets,
        .shutdownCore = [this]() -> QCoro::Task<> { co_await service->shutdownCore(); },
        .endProcess =
            [&](int code) {
                ends.push_back(code);
                coresAtEnd = service->liveProcessCount();
            },
    };
    auto installing = test::launch(copyEnded(shell::installGeoDataFiles(how)));
    ASSERT_TRUE(test::processEventsUntil([&] { return installing->done; }));
    EXPECT_THROW(std::rethrow_exception(installing->error), shell::ProcessEnding);
    EXPECT_EQ(ends, std::vector<int>{1});
    EXPECT_EQ(coresAtEnd, 0u);
    EXPECT_TRUE(logged(base::LogLevel::error, QStringLiteral("GEOIP.dat")));
    // The first of the table was written, the failed one left nothing, the rest never began.
    EXPECT_EQ(QDir(home).entryList(QDir::Files), QStringList{"GEOIP.metadb"});
}

TEST_F(GeoData, TheFilesAreInPlaceBeforeTheCoresFirstInitialisation)
{
    startCore();
    bool presentAtInit = false;
    controller->setGeoDataPreparation([this, &presentAtInit]() -> QCoro::Task<> {
        // The two callbacks stay unset, as all four assets exist and no copy is expected to fail.
        shell::GeoDataInstallation how{.home = home, .assetDirectory = assets};
        co_await shell::installGeoDataFiles(how);
        // Taken as the preparation ends, so it also shows that initClash ran the preparation at
        // all.
        presentAtInit = QDir(home).entryList(QDir::Files).size() == 4;
    });
    EXPECT_TRUE(test::runTask(controller->initClash(1)));
    EXPECT_TRUE(presentAtInit);
    EXPECT_EQ(requestsFor("initClash").size(), 1u);
}
