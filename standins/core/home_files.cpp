#include "home_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace corvanta::standins {

namespace {

bool isStrictlyInside(const QString& path, const QString& dir)
{
    return path.startsWith(dir.endsWith(u'/') ? dir : dir + u'/') && path.size() > dir.size() + 1;
}

std::string failure(const char* what, const QString& path)
{
    return std::string(what) + " " + path.toStdString();
}

}  // namespace

std::string deleteInsideHome(const QString& homeDir, const QString& path)
{
    const QString home = QFileInfo(homeDir).canonicalFilePath();
    if (home.isEmpty())
        return failure("home directory not found:", homeDir);
    const QString cleaned = QDir::cleanPath(path);
    if (!QDir::isAbsolutePath(cleaned))
        return failure("refusing a relative path:", path);
    // Resolve every link above the last component, so a linked folder cannot
    // lead outside; the last component itself is removed, never followed.
    const QFileInfo entry(cleaned);
    const QString parent = QFileInfo(entry.path()).canonicalFilePath();
    const QString lexicalHome = QDir::cleanPath(homeDir);
    if (parent.isEmpty()) {
        // Nothing exists there; refuse anyway when it points outside.
        if (isStrictlyInside(cleaned, lexicalHome) || isStrictlyInside(cleaned, home))
            return {};
        return failure("refusing a path outside the home directory:", path);
    }
    const QString resolved = parent + u'/' + entry.fileName();
    if (!isStrictlyInside(resolved, home))
        return failure("refusing a path outside the home directory:", path);
    const QFileInfo target(resolved);
    if (!target.exists() && !target.isSymLink())
        return {};
    const bool removed = target.isDir() && !target.isSymLink() ? QDir(resolved).removeRecursively()
                                                                : QFile::remove(resolved);
    return removed ? std::string() : failure("cannot remove", path);
}

std::string refreshGeoFile(const QString& homeDir, const QString& fileName)
{
    if (fileName.isEmpty() || fileName.contains(u'/') || fileName == u"." || fileName == u"..")
        return failure("invalid geo file name:", fileName);
    QFile file(QDir(homeDir).filePath(fileName));
    if (!file.exists())
        return failure("geo file not found:", fileName);
    if (!file.open(QIODevice::ReadWrite) || !file.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime))
        return failure("cannot update geo file", fileName);
    return {};
}

}  // namespace corvanta::standins
