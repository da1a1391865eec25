#pragma once
// What the package says of itself: names and version, fixed by the build.

#include <QDateTime>
#include <QString>

namespace corvanta::platform {

struct PackageInfo {
    QString appName;
    QString packageName;
    QString version;
    QString buildNumber;
    QDateTime installTime;
    QDateTime updateTime;

    bool operator==(const PackageInfo&) const = default;
};

// Read once; later calls return the first result.
const PackageInfo& readPackageInfo();

}  // namespace corvanta::platform
