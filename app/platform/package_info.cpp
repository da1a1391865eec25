/*
 * Builds the application's name, version and file times once and hands out the same object from
 * then on.
 */
#include "platform/package_info.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace corvanta::platform {

const PackageInfo& readPackageInfo()
{
    // The first call fixes the result: made before a QCoreApplication exists, it leaves both times
    // null for the whole run.
    static const PackageInfo info = [] {
        PackageInfo p;
        p.appName = QStringLiteral("Corvanta");
        p.packageName = QStringLiteral("corvanta");
        p.version = QStringLiteral(CORVANTA_VERSION);
        p.buildNumber = QStringLiteral(CORVANTA_BUILD_NUMBER);
        // The executable's own file times stand for install and update.
        const QString exe = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
        if (!exe.isEmpty()) {
            const QFileInfo file(exe);
            // Not every file system records a birth time; the modification time then serves for
            // both.
            p.installTime = file.birthTime().isValid() ? file.birthTime() : file.lastModified();
            p.updateTime = file.lastModified();
        }
        return p;
    }();
    return info;
}

}  // namespace corvanta::platform
