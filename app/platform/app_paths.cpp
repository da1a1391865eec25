/*
 * Resolves the application's directories on first use and caches each in the single AppPaths
 * object. An empty cached string means not resolved yet, so the override setters clear the
 * matching field to make the next read resolve again. Home and temp are cached only after
 * ensurePrivateDirectory() succeeds, so a call that throws is retried by the next one; downloads
 * and cache are looked up but not created.
 */
#include "platform/app_paths.h"

#include <stdexcept>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace corvanta::platform {

namespace {
QString homeOverride;
QString tempOverride;

QString lookup(QStandardPaths::StandardLocation location)
{
    return QDir::cleanPath(QStandardPaths::writableLocation(location));
}
}  // namespace

AppPaths& AppPaths::instance()
{
    static AppPaths paths;
    return paths;
}

void AppPaths::setHomeOverride(const QString& path)
{
    homeOverride = path;
    instance().home_.clear();
}

QString AppPaths::overriddenHome()
{
    return homeOverride.isEmpty() ? qEnvironmentVariable("CORVANTA_HOME") : homeOverride;
}

QString AppPaths::homeDirectory()
{
    if (home_.isEmpty()) {
        QString path = overriddenHome();
        if (path.isEmpty())
            path = lookup(QStandardPaths::AppDataLocation);
        // A relative path is fixed against the working directory of this first read: with /work
        // current, "data/../home" becomes /work/home and stays so after a change of directory.
        path = QDir::cleanPath(QDir(path).absolutePath());
        ensurePrivateDirectory(path);
        home_ = path;
    }
    return home_;
}

void AppPaths::setTempOverride(const QString& path)
{
    tempOverride = path;
    instance().temp_.clear();
}

QString AppPaths::tempDirectory()
{
    if (temp_.isEmpty()) {
        // The system's folder is shared between users: ours is one inside it.
        const QString path = tempOverride.isEmpty()
                                 ? lookup(QStandardPaths::TempLocation) + QStringLiteral("/corvanta-")
                                       + QString::number(::getuid())
                                 : QDir::cleanPath(QDir(tempOverride).absolutePath());
        const QFileInfo info(path);
        // Must come before ensurePrivateDirectory(), which accepts an existing directory and would
        // change permissions through a link. exists() is false for a dangling link, hence the
        // separate isSymLink().
        if (info.isSymLink() || (info.exists() && info.ownerId() != ::getuid()))
            throw std::runtime_error("temporary directory not ours: " + path.toStdString());
        ensurePrivateDirectory(path);
        temp_ = path;
    }
    return temp_;
}

QString AppPaths::downloadsDirectory()
{
    if (downloads_.isEmpty())
        downloads_ = lookup(QStandardPaths::DownloadLocation);
    return downloads_;
}

QString AppPaths::cacheDirectory()
{
    if (cache_.isEmpty())
        cache_ = lookup(QStandardPaths::CacheLocation);
    return cache_;
}

QString appHomeDirectory()
{
    return AppPaths::instance().homeDirectory();
}

void ensurePrivateDirectory(const QString& path)
{
    if (!QDir().mkpath(path))
        throw std::runtime_error("cannot create directory " + path.toStdString());
    // The execute bit lets the owner enter the directory. An existing directory is narrowed too,
    // but parents made by mkpath() are not.
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    if (!QFile::setPermissions(path, ownerOnly))
        throw std::runtime_error("cannot restrict directory " + path.toStdString());
}

}  // namespace corvanta::platform
