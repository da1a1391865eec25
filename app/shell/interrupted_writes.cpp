#include "shell/interrupted_writes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "base/log.h"
#include "platform/app_paths.h"
#include "platform/preferences_store.h"
#include "shell/geo_data.h"

namespace corvanta::shell {

namespace {

// QSaveFile's template is the target's name plus ".XXXXXX"; Qt fills the
// six places with ASCII letters only.
QRegularExpression temporaryOf(const QString& targetPattern)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(
        QStringLiteral("(?:%1)\\.[A-Za-z]{6}").arg(targetPattern)));
}

QString anyOf(const QStringList& names)
{
    QStringList escaped;
    for (const QString& name : names)
        escaped << QRegularExpression::escape(name);
    return escaped.join(QLatin1Char('|'));
}

// Plain files only: we never write through a link, so one by this name is
// not ours to remove.
void removeIn(const QString& folder, const QRegularExpression& pattern, QStringList& removed)
{
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::NoSymLinks)) {
        if (!pattern.match(name).hasMatch())
            continue;
        const QString path = dir.filePath(name);
        if (QFile::remove(path))
            removed << path;
        else
            base::appLog(QStringLiteral("cannot remove %1").arg(path), base::LogLevel::warning);
    }
}

}  // namespace

QStringList removeInterruptedWrites(const QString& home, const QString& preferencesFile)
{
    QStringList homeTargets{QStringLiteral("config.yaml")};
    for (const QString& name : geoDataFiles)
        homeTargets << name;
    const QFileInfo preferences(preferencesFile);
    QStringList removed;
    removeIn(preferences.absolutePath(), temporaryOf(QRegularExpression::escape(preferences.fileName())), removed);
    removeIn(home, temporaryOf(anyOf(homeTargets)), removed);
    // core::profilePath: "<id>.yaml" in home/profiles.
    removeIn(QDir(home).filePath(QStringLiteral("profiles")), temporaryOf(QStringLiteral("-?[0-9]+\\.yaml")), removed);
    return removed;
}

void removeInterruptedWrites()
{
    const QStringList removed = removeInterruptedWrites(platform::appHomeDirectory(), platform::defaultPreferencesPath());
    if (!removed.isEmpty())
        base::appLog(QStringLiteral("removed what interrupted writes left: %1").arg(removed.join(QStringLiteral(", "))));
}

}  // namespace corvanta::shell
