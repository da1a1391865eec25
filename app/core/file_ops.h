#pragma once
// File removal that never fails its caller.
//
//   co_await deleteIfExists(socketPath);
//   co_await deleteIfExists(profileDir, /*recursive=*/true);

#include <QString>
#include <qcoro/qcorotask.h>

namespace corvanta::core {

// Deletes the file, link or (empty, or with recursive any) directory at
// path when something is there; every error is ignored. A link is removed,
// never followed.
QCoro::Task<> deleteIfExists(QString path, bool recursive = false);

}  // namespace corvanta::core
