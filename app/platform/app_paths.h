#pragma once
// The application's directories, resolved once per process. The home
// directory (application support) holds the lock file, the database, the
// profiles, the scripts, the core configuration and the geo-data files; it is
// created owner-only on first use.
//
// Tests and end-to-end runs point the home elsewhere with setHomeOverride()
// or the CORVANTA_HOME environment variable.

#include <QString>

namespace corvanta::platform {

class AppPaths {
public:
    static AppPaths& instance();

    QString homeDirectory();       // application support, created 0700
    // The app's own folder in the system's temporary directory, created 0700
    // and refused when it is a link or belongs to another user.
    QString tempDirectory();
    QString downloadsDirectory();
    QString cacheDirectory();

    // Replaces the home directory (empty: back to the platform's). Takes
    // effect for the next read.
    static void setHomeOverride(const QString& path);
    // The override, else CORVANTA_HOME; empty when the platform's is used.
    static QString overriddenHome();
    // Replaces the temporary directory (empty: back to the app's own).
    static void setTempOverride(const QString& path);

private:
    AppPaths() = default;
    QString home_;
    QString temp_;
    QString downloads_;
    QString cache_;
};

// The home directory path; the same text for every call.
QString appHomeDirectory();

// Creates path (and its parents) if needed and makes it owner-only.
// Throws std::runtime_error when it cannot.
void ensurePrivateDirectory(const QString& path);

}  // namespace corvanta::platform
