/*
 * Deletes paths and refreshes file times below a given home directory, and reports failure as
 * text, with the empty text meaning success.
 */
#include "home_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/file_ops.h"

namespace corvanta::standins {

namespace {

std::string failure(const char* what, const QString& path)
{
    return std::string(what) + " " + path.toStdString();
}

}  // namespace

std::string deleteInsideHome(const QString& homeDir, const QString& path)
{
    if (!QDir::isAbsolutePath(path))
        return failure("refusing a relative path:", path);
    // The app's own check: links above the last component are resolved, and
    // the last component is removed, never followed.
    const std::optional<QString> resolved = core::pathInsideHome(homeDir, path);
    if (!resolved)
        return failure("refusing a path outside the home directory:", path);
    const QFileInfo target(*resolved);
    // exists() follows links, so it is false for a link whose target is gone; the isSymLink() test
    // lets such a link still be deleted.
    if (!target.exists() && !target.isSymLink())
        return {};
    // isDir() follows links too. Without the link test, a link to a directory would have the
    // contents of its target removed instead of the link itself.
    const bool removed = target.isDir() && !target.isSymLink() ? QDir(*resolved).removeRecursively()
                                                                : QFile::remove(*resolved);
    return removed ? std::string() : failure("cannot remove", path);
}

std::string refreshGeoFile(const QString& homeDir, const QString& fileName)
{
    // Only a bare name passes: "a/b" or ".." would lead to something other than a file directly in
    // homeDir.
    if (fileName.isEmpty() || fileName.contains(u'/') || fileName == u"." || fileName == u"..")
        return failure("invalid geo file name:", fileName);
    QFile file(QDir(homeDir).filePath(fileName));
    if (!file.exists())
        return failure("geo file not found:", fileName);
    // setFileTime() needs an open file, and ReadWrite opens it without truncating, so the contents
    // stay as they are.
    if (!file.open(QIODevice::ReadWrite) || !file.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime))
        return failure("cannot update geo file", fileName);
    return {};
}

}  // namespace corvanta::standins
