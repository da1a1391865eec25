/*
 * Builds the core's path beside the running executable, with symlinks followed, and a socket path
 * whose random number is drawn once per process.
 */
#include "core/core_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

namespace corvanta::core {

QString resolveCorePath()
{
    const QFileInfo self(QCoreApplication::applicationFilePath());
    // canonicalFilePath() is empty when the file no longer exists, so the absolute path stands in.
    const QString resolved = self.canonicalFilePath().isEmpty() ? self.absoluteFilePath() : self.canonicalFilePath();
    return QDir(QFileInfo(resolved).path()).filePath(QStringLiteral("tessavoCore") + QLatin1String(coreExecutableSuffix));
}

QString coreSocketPath()
{
    static const QString path = QStringLiteral("/tmp/tessavoCoreSocket_%1.sock")
                                    .arg(QRandomGenerator::global()->bounded(10000));
    return path;
}

}  // namespace corvanta::core
