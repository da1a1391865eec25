#pragma once
// File removal that never fails its caller, and the confinement of paths
// that come from outside to the home directory.
//
//   co_await deleteIfExists(socketPath);
//   co_await deleteIfExists(profileDir, /*recursive=*/true);
//   if (const auto inside = pathInsideHome(home, path)) ...;   // *inside is what to act on

#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

namespace corvanta::core {

// Deletes the file, link or (empty, or with recursive any) directory at
// path when something is there; every error is ignored. A link is removed,
// never followed.
QCoro::Task<> deleteIfExists(QString path, bool recursive = false);

// Where path leads, when that is strictly inside home: cleaned first (a
// relative path is taken against home), then with the links of its existing
// parent folders resolved. std::nullopt when it leads to home itself or
// outside, when home does not exist, or when the path names a link whose
// target is not inside home. What to act on is the returned path, so a link
// changed later cannot redirect what was checked.
std::optional<QString> pathInsideHome(const QString& home, const QString& path);

}  // namespace corvanta::core
