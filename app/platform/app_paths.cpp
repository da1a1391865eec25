#include "platform/app_paths.h"

#include <stdexcept>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace corvanta::platform {

namespace {
QString homeOverride;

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
        path = QDir::cleanPath(QDir(path).absolutePath());
        ensurePrivateDirectory(path);
        home_ = path;
    }
    return home_;
}

QString AppPaths::tempDirectory()
{
    if (temp_.isEmpty())
        temp_ = lookup(QStandardPaths::TempLocation);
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
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    if (!QFile::setPermissions(path, ownerOnly))
        throw std::runtime_error("cannot restrict directory " + path.toStdString());
}

}  // namespace corvanta::platform
