/*
 * Keeps profile files on disk in protected form and passes their plain bytes through the core,
 * which checks a configuration before it is saved and parses it when it is read.
 * protectProfileBytes sits on both paths: writeProfileBytes expects its output, and
 * readStoredBytes undoes it. The orphan scan only lists files whose names match no known id; it
 * removes nothing.
 */
#include "core/profile_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/scheduler.h"
#include "base/worker.h"
#include "core/config_file.h"
#include "core/core_controller.h"
#include "core/profile_passphrase.h"
#include "core/setup_errors.h"
#include "core/stored_time.h"
#include "platform/app_paths.h"

namespace corvanta::core {

namespace {

// What a worker reads of a profile file; missing is not an exception so the
// caller raises the one error text.
struct StoredBytes {
    // Tells a missing file from an empty one, which is found with no bytes.
    bool found = false;
    QByteArray plain;
};

StoredBytes readStoredBytes(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw ConfigError(QStringLiteral("Cannot read the profile file: ") + file.errorString());
    return {true, protectProfileBytes(file.readAll())};
}

void collectFrom(const QString& directory, const std::set<std::int64_t>& ids, QStringList& out)
{
    const QDir dir(directory);
    if (!dir.exists())
        return;
    const auto entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        bool ok = false;
        // The id is the name without its last suffix: with 12 known, "12.yaml" is passed over,
        // while "12.yaml.tmp" and "notes.txt" give no number and are listed.
        const std::int64_t value = entry.completeBaseName().toLongLong(&ok, 10);
        if (!ok || !ids.contains(value))
            out.append(entry.filePath());
    }
}

}  // namespace

// scanOrphanFilePaths spells the same folder names itself, from the home it is given, so a rename
// has to be made in both places.
QString profilesDirectory()
{
    return QDir(platform::appHomeDirectory()).filePath(QStringLiteral("profiles"));
}

QString providersDirectory()
{
    return QDir(profilesDirectory()).filePath(QStringLiteral("providers"));
}

QString scriptsDirectory()
{
    return QDir(platform::appHomeDirectory()).filePath(QStringLiteral("scripts"));
}

QString profilePath(std::int64_t id)
{
    return QDir(profilesDirectory()).filePath(QString::number(id) + QStringLiteral(".yaml"));
}

QString loadProfileFile(const Profile& profile, bool create)
{
    const QString path = profilePath(profile.id);
    if (create && !QFileInfo::exists(path))
        writeProfileBytes(path, {});
    return path;
}

// XOR with the repeated passphrase is its own inverse: the same call protects and restores, and
// the size stays equal. With a key of 3 bytes, byte 3 uses key[0] again. The key must not be
// empty, and files stored under one key cannot be read with another.
QByteArray protectProfileBytes(const QByteArray& bytes)
{
    QByteArray out(bytes.size(), Qt::Uninitialized);
    const auto& key = profileStoragePassphrase;
    const char* in = bytes.constData();
    char* o = out.data();
    std::size_t k = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        o[i] = static_cast<char>(in[i] ^ key[k]);
        if (++k == key.size())
            k = 0;
    }
    return out;
}

// Writes the bytes as given; for a profile the caller has to pass them through protectProfileBytes
// first, since reading applies it again.
void writeProfileBytes(const QString& path, const QByteArray& bytes)
{
    writePrivateFile(path, bytes);
}

QCoro::Task<std::optional<QString>> ControllerProfileCore::validateConfigBytes(QByteArray bytes)
{
    return controller_.validateConfigBytes(std::move(bytes));
}

QCoro::Task<std::optional<Result<base::Json>>> ControllerProfileCore::getConfigBytes(QByteArray bytes)
{
    return controller_.getConfigBytes(std::move(bytes));
}

QCoro::Task<std::optional<Result<base::Json>>> ControllerProfileCore::getConfigBytesKeepingLists(QByteArray bytes)
{
    return controller_.getConfigBytes(std::move(bytes), true);
}

ProfileConfigCore& profileConfigCore()
{
    // Created on first use and never deleted, so the reference stays valid until the process ends,
    // even while other statics are destroyed.
    static auto* instance = new ControllerProfileCore(coreController());
    return *instance;
}

QCoro::Task<base::Json> readProfileConfig(ProfileConfigCore& core, std::int64_t id, bool keepLargeLists)
{
    const QString path = profilePath(id);
    // A large profile is read and unprotected off the event loop.
    auto read = base::runOnWorker([path] { return readStoredBytes(path); });
    StoredBytes stored = co_await std::move(read);
    if (!stored.found)
        throw ConfigError(profileFileNotFoundText);
    auto request = keepLargeLists ? core.getConfigBytesKeepingLists(std::move(stored.plain))
                                  : core.getConfigBytes(std::move(stored.plain));
    std::optional<Result<base::Json>> result = co_await std::move(request);
    // No result means the core gave no answer, and a failed one carries its message; even a
    // success must still hold a map.
    if (!result)
        throw ConfigError(coreNoAnswerText());
    if (!result->isSuccess())
        throw ConfigError(result->message);
    if (!result->data || !result->data->is_object())
        throw ConfigError(QStringLiteral("The core returned no configuration"));
    base::Json config = std::move(*result->data);
    // The core's "rule" becomes "rules". Its value is moved out before the erase, which ends the
    // iterator. Without "rule" the new key is null, which buildRealProfile treats as an empty
    // list.
    auto rule = config.find("rule");
    base::Json rules = rule == config.end() ? base::Json() : std::move(*rule);
    if (rule != config.end())
        config.erase(rule);
    config["rules"] = std::move(rules);
    co_return config;
}

QCoro::Task<Profile> saveProfileFile(ProfileConfigCore& core, Profile profile, QByteArray bytes)
{
    // bytes is copied here because it is still needed for the write below. An empty answer means
    // valid; other text is raised as the error.
    auto validation = core.validateConfigBytes(bytes);
    const std::optional<QString> answer = co_await std::move(validation);
    if (!answer)
        throw ConfigError(coreNoAnswerText());
    if (!answer->isEmpty())
        throw ConfigError(*answer);
    // Not loadProfileFile(create): a write that fails must not leave an
    // empty file behind, which would pass for a stored profile.
    writeProfileBytes(loadProfileFile(profile, false), protectProfileBytes(bytes));
    // Set only after the write has gone through. The caller gets the changed copy and has to store
    // the record itself.
    profile.lastUpdateDate = wholeSecondNow();
    co_return profile;
}

QCoro::Task<std::optional<Profile>> restoreMissingProfileFile(Profile profile, ProfileFetch fetch)
{
    // An empty result means nothing was fetched: the file exists, or the profile is local and has
    // no URL to fetch from.
    if (QFileInfo::exists(loadProfileFile(profile, false)))
        co_return std::nullopt;
    if (profile.url.isEmpty())
        co_return std::nullopt;
    auto download = fetch(std::move(profile));
    Profile updated = co_await std::move(download);
    co_return updated;
}

QStringList scanOrphanFilePaths(const QString& home, const std::set<std::int64_t>& profileIds,
                                const std::set<std::int64_t>& scriptIds)
{
    const QDir h(home);
    const QString profiles = h.filePath(QStringLiteral("profiles"));
    QStringList out;
    collectFrom(profiles, profileIds, out);
    collectFrom(QDir(profiles).filePath(QStringLiteral("providers")), profileIds, out);
    collectFrom(h.filePath(QStringLiteral("scripts")), scriptIds, out);
    return out;
}

QCoro::Task<QStringList> collectOrphanFilePaths(std::set<std::int64_t> profileIds, std::set<std::int64_t> scriptIds)
{
    const QString home = platform::appHomeDirectory();
    // The job holds its own home and id sets, so the scan does not depend on this coroutine's
    // locals.
    auto scan = base::runOnWorker([home, profileIds = std::move(profileIds), scriptIds = std::move(scriptIds)] {
        return scanOrphanFilePaths(home, profileIds, scriptIds);
    });
    QStringList paths = co_await std::move(scan);
    co_return paths;
}

}  // namespace corvanta::core
