/*
 * Supplies the tools' paths, taking the directory from the environment when it names one, and
 * keeps the first answer for the process.
 */
#include "platform/tool_paths.h"

#include <QDir>
#include <QFileInfo>

namespace corvanta::platform {

ToolPaths ToolPaths::inDirectory(const QString& directory)
{
    const QDir dir(QDir(directory).absolutePath());
    ToolPaths paths;
    // Each default gives its own base name: for /opt/t, /sbin/route becomes /opt/t/route. A tool
    // left out here would keep its default path.
    for (QString ToolPaths::*tool : {&ToolPaths::networksetup, &ToolPaths::route, &ToolPaths::scutil,
                                     &ToolPaths::stat, &ToolPaths::osascript, &ToolPaths::uname}) {
        QString& path = paths.*tool;
        path = QDir::cleanPath(dir.filePath(QFileInfo(path).fileName()));
    }
    return paths;
}

ToolPaths ToolPaths::fromEnvironment()
{
    const QString directory = qEnvironmentVariable("CORVANTA_TOOLS_DIR");
    return directory.isEmpty() ? ToolPaths{} : inDirectory(directory);
}

const ToolPaths& toolPaths()
{
    static const ToolPaths paths = ToolPaths::fromEnvironment();
    return paths;
}

}  // namespace corvanta::platform
