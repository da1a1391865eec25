/*
 * Checks that the application's home directory is created on demand with mode 0700, and that the
 * build's name and version are reported. The home tests point the process-wide override at a
 * temporary folder and reset it with an empty string at the end, so that later tests do not
 * inherit a deleted path.
 */
#include <sys/stat.h>

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/app_paths.h"
#include "platform/package_info.h"
#include "platform/preferences_store.h"

using namespace corvanta::platform;

TEST(AppPaths, HomeIsCreatedOwnerOnlyAndStable)
{
    QTemporaryDir root;
    const QString home = root.filePath(QStringLiteral("nested/home"));
    AppPaths::setHomeOverride(home);
    EXPECT_EQ(appHomeDirectory(), QDir::cleanPath(home));
    EXPECT_EQ(appHomeDirectory(), appHomeDirectory());

    struct stat info {};
    ASSERT_EQ(stat(home.toUtf8().constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The preferences follow the overridden home too.
    EXPECT_EQ(defaultPreferencesPath(), QDir(home).filePath(QStringLiteral("preferences.json")));
    AppPaths::setHomeOverride({});
}

TEST(AppPaths, ExistingLooseHomeIsTightened)
{
    QTemporaryDir root;
    const QString home = root.filePath(QStringLiteral("loose"));
    ASSERT_TRUE(QDir().mkpath(home));
    // Sets the mode explicitly because the one mkpath gives depends on the umask, which might
    // leave nothing to tighten.
    chmod(home.toUtf8().constData(), 0755);
    AppPaths::setHomeOverride(home);
    appHomeDirectory();
    struct stat info {};
    ASSERT_EQ(stat(home.toUtf8().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    AppPaths::setHomeOverride({});
}

TEST(PackageInfo, CarriesTheBuildsVersion)
{
    const PackageInfo& info = readPackageInfo();
    EXPECT_EQ(info.appName, QStringLiteral("Corvanta"));
    EXPECT_EQ(info.version, QStringLiteral(CORVANTA_VERSION));
    // Comparing addresses shows that repeated calls return one shared object.
    EXPECT_EQ(&info, &readPackageInfo());
}
