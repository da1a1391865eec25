#include "core/file_ops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace corvanta::core {

namespace {

bool isStrictlyInside(const QString& path, const QString& dir)
{
    const QString prefix = dir.endsWith(u'/') ? dir : dir + u'/';
    return path.size() > prefix.size() && path.startsWith(prefix);
}

}  // namespace

QCoro::Task<> deleteIfExists(QString path, bool recursive)
{
    try {
        const QFileInfo info(path);
        if (info.isSymLink() || (info.exists() && !info.isDir())) {
            QFile::remove(path);
        } else if (info.isDir()) {
            if (recursive)
                QDir(path).removeRecursively();
            else
                QDir().rmdir(path);
        }
    } catch (...) {
        // Never fails: the caller only wants the path gone if it can be.
    }
    co_return;
}

std::optional<QString> pathInsideHome(const QString& home, const QString& path)
{
    const QString realHome = QFileInfo(home).canonicalFilePath();
    if (realHome.isEmpty() || path.isEmpty())
        return std::nullopt;
    const QString cleaned = QDir::cleanPath(QDir(home).absoluteFilePath(path));
    // The nearest existing folder above the last component is resolved;
    // the missing rest below it holds no link, unless one dangles there.
    QString existing = QFileInfo(cleaned).path();
    QString rest = QFileInfo(cleaned).fileName();
    QString realParent = QFileInfo(existing).canonicalFilePath();
    while (realParent.isEmpty()) {
        const QFileInfo missing(existing);
        if (missing.isSymLink() || missing.isRoot() || existing.isEmpty())
            return std::nullopt;
        rest = missing.fileName() + u'/' + rest;
        existing = missing.path();
        realParent = QFileInfo(existing).canonicalFilePath();
    }
    if (rest.isEmpty())
        return std::nullopt;
    const QString resolved = QDir(realParent).filePath(rest);
    if (!isStrictlyInside(resolved, realHome))
        return std::nullopt;
    // A link is acted on only when it leads inside too: the other end may
    // follow it.
    const QFileInfo entry(resolved);
    if (entry.isSymLink()) {
        const QString target = entry.canonicalFilePath();
        if (target.isEmpty() || !isStrictlyInside(target, realHome))
            return std::nullopt;
    }
    return resolved;
}

}  // namespace corvanta::core
