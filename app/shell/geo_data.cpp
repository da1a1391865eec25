/*
 * Puts the databases shipped with the app into the home directory and ends the app when one cannot
 * be written. The copying runs file by file, each on a worker while the calling coroutine waits.
 * The installer wraps it: on a copy failure it logs, waits for the core to shut down, requests the
 * exit and throws, in that order.
 */
#include "shell/geo_data.h"

#include <optional>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "base/log.h"
#include "base/worker.h"
#include "core/core_controller.h"
#include "platform/app_paths.h"
#include "shell/single_instance_lock.h"

namespace corvanta::shell {

namespace {
// On a worker: a real database is tens of megabytes. Returns why it failed.
std::optional<QString> copyOne(const QString& source, const QString& target)
{
    QFile asset(source);
    if (!asset.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read the asset: ") + asset.errorString();
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    while (!asset.atEnd()) {
        const QByteArray chunk = asset.read(1 << 20);
        // An empty chunk alone is no failure; only together with a device error does it end the
        // copy. Returning before the commit discards the temporary file, so target stays absent.
        if (chunk.isEmpty() && asset.error() != QFileDevice::NoError)
            return QStringLiteral("cannot read the asset: ") + asset.errorString();
        if (file.write(chunk) != chunk.size())
            return file.errorString();
    }
    // Set before the commit, so the file already has its owner-only mode when it appears under its
    // final name.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Flushed to disk and renamed into place; until then nothing is at target.
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}
}  // namespace

GeoDataError::GeoDataError(QString file, QString why)
    : std::runtime_error((file + QStringLiteral(": ") + why).toStdString()), fileName(std::move(file)), reason(std::move(why))
{
}

QString geoDataAssetDirectory()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("assets/data"));
}

QCoro::Task<> copyGeoDataFiles(QString home, QString assetDirectory)
{
    platform::ensurePrivateDirectory(home);
    const QDir homeDir(home);
    const QDir assets(assetDirectory);
    for (const QString& name : geoDataFiles) {
        const QString target = homeDir.filePath(name);
        if (QFileInfo::exists(target))
            continue;
        auto copy = [source = assets.filePath(name), target] { return copyOne(source, target); };
        auto copying = base::runOnWorker(std::move(copy));
        const std::optional<QString> failure = co_await std::move(copying);
        // The first failure ends the loop. Files copied before it stay, and a later run skips
        // them.
        if (failure)
            throw GeoDataError(name, *failure);
    }
}

QCoro::Task<> installGeoDataFiles(GeoDataInstallation how)
{
    const QString home = how.home.isEmpty() ? platform::appHomeDirectory() : how.home;
    const QString assets = how.assetDirectory.isEmpty() ? geoDataAssetDirectory() : how.assetDirectory;
    // Carries the error out of the handler, since a coroutine cannot co_await inside a catch
    // block. Other exceptions, such as a home that cannot be made, pass straight to the caller.
    std::optional<GeoDataError> failure;
    try {
        auto copying = copyGeoDataFiles(home, assets);
        co_await std::move(copying);
    } catch (const GeoDataError& e) {
        failure.emplace(e);
    }
    if (!failure)
        co_return;
    base::appLog(QStringLiteral("cannot install the geo data file %1: %2").arg(failure->fileName, failure->reason),
                 base::LogLevel::error);
    // The core would run without its databases: stop it and end the app.
    auto stopping = how.shutdownCore ? how.shutdownCore() : core::shutdownCoreBridge();
    co_await std::move(stopping);
    if (how.endProcess)
        how.endProcess(1);
    else
        QCoreApplication::exit(1);
    // QCoreApplication::exit only tells the event loop to stop and then returns, so the throw
    // keeps the awaiting caller from going on to start the core.
    throw ProcessEnding{1};
}

}  // namespace corvanta::shell
