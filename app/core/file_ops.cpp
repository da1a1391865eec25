#include "core/file_ops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace corvanta::core {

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

}  // namespace corvanta::core
