#pragma once
// The core's geo-IP, geo-site and ASN databases: a copy of each travels
// among the assets (assets/data/ next to the executable) and is put into the
// home directory before the core's first initialisation. A file already
// there is never looked at or replaced: the core or the user may have
// updated it since.
//
//   coreController().setGeoDataPreparation([] { return installGeoDataFiles(); });

#include <array>
#include <functional>
#include <stdexcept>

#include <QString>
#include <qcoro/qcorotask.h>

namespace corvanta::shell {

// In the order they are handled.
inline const std::array<QString, 4> geoDataFiles = {
    QStringLiteral("GEOIP.metadb"),
    QStringLiteral("GEOIP.dat"),
    QStringLiteral("GEOSITE.dat"),
    QStringLiteral("ASN.mmdb"),
};

// A file that could not be put into the home directory, and why.
class GeoDataError : public std::runtime_error {
public:
    GeoDataError(QString fileName, QString reason);
    const QString fileName;
    const QString reason;
};

// "assets/data" in the executable's directory.
QString geoDataAssetDirectory();

// Creates home (owner-only) when missing, then writes each missing file from
// assetDirectory: to a temporary file in home, flushed and renamed into
// place, so a partly written file never counts as present. Throws
// std::runtime_error when home cannot be made, GeoDataError when a copy fails.
QCoro::Task<> copyGeoDataFiles(QString home, QString assetDirectory);

struct GeoDataInstallation {
    QString home;            // empty: the app's home directory
    QString assetDirectory;  // empty: geoDataAssetDirectory()
    std::function<QCoro::Task<>()> shutdownCore;  // empty: the process-wide core bridge's
    std::function<void(int code)> endProcess;     // empty: the application's exit
};

// copyGeoDataFiles; a copy failure is logged at error, the core shut down
// and the process ended with code 1 (the task then throws ProcessEnding).
QCoro::Task<> installGeoDataFiles(GeoDataInstallation how = {});

}  // namespace corvanta::shell
