#pragma once
// Where the macOS command-line tools are. The defaults are the macOS paths;
// on Linux CORVANTA_TOOLS_DIR names one directory that holds every tool under
// its base name (the build's bin/macos-tools stand-ins).

#include <QString>

namespace corvanta::platform {

struct ToolPaths {
    QString networksetup = QStringLiteral("/usr/sbin/networksetup");
    QString route = QStringLiteral("/sbin/route");
    QString scutil = QStringLiteral("/usr/sbin/scutil");
    QString stat = QStringLiteral("/usr/bin/stat");
    QString osascript = QStringLiteral("/usr/bin/osascript");
    QString uname = QStringLiteral("/usr/bin/uname");

    bool operator==(const ToolPaths&) const = default;

    // Every tool as directory/<base name>; a relative directory is taken from
    // the working directory, so the paths stay absolute.
    static ToolPaths inDirectory(const QString& directory);
    // inDirectory(CORVANTA_TOOLS_DIR) when that is set and not empty, else
    // the defaults.
    static ToolPaths fromEnvironment();
};

// fromEnvironment(), read once per process.
const ToolPaths& toolPaths();

}  // namespace corvanta::platform
