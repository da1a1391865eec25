#pragma once
// Where profiles keep their configuration text and how it is stored: every
// profile file is the configuration XORed with the storage passphrase,
// written atomically and owner-only. The core parses a stored profile.
//
//   Profile saved = co_await saveProfileFile(profileConfigCore(), profile, bytes);
//   base::Json raw = co_await readProfileConfig(profileConfigCore(), saved.id);
//
// Layout under the home directory H:
//   H/profiles/<id>.yaml                         a profile's protected text
//   H/profiles/providers/<id>/{proxies,rules}/…  files the core downloads
//   H/scripts/<id>.js                            override scripts

#include <cstdint>
#include <functional>
#include <optional>
#include <set>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include "base/json.h"
#include "core/profile.h"
#include "core/result.h"

namespace corvanta::core {

class CoreController;

QString profilesDirectory();
QString providersDirectory();
QString scriptsDirectory();
// profilesDirectory()/<id>.yaml
QString profilePath(std::int64_t id);

// The path of profile's file; with create, an empty owner-only file is made
// (and its folders) when there is none.
QString loadProfileFile(const Profile& profile, bool create = true);

// XOR with the storage passphrase: its own inverse, same length.
QByteArray protectProfileBytes(const QByteArray& bytes);

// Atomic and owner-only, creating missing folders. Throws ConfigError.
void writeProfileBytes(const QString& path, const QByteArray& bytes);

// The two core requests the profile files need; the real one goes through
// coreController(), tests use a fake.
class ProfileConfigCore {
public:
    virtual ~ProfileConfigCore() = default;
    // The core's error text, empty when valid; none without an answer.
    virtual QCoro::Task<std::optional<QString>> validateConfigBytes(QByteArray bytes) = 0;
    // The parsed configuration, rules under "rule"; none without an answer.
    virtual QCoro::Task<std::optional<Result<base::Json>>> getConfigBytes(QByteArray bytes) = 0;
    // The same, where large lists may stay held as text (core_json.h).
    virtual QCoro::Task<std::optional<Result<base::Json>>> getConfigBytesKeepingLists(QByteArray bytes)
    {
        return getConfigBytes(std::move(bytes));
    }
};

class ControllerProfileCore final : public ProfileConfigCore {
public:
    explicit ControllerProfileCore(CoreController& controller) : controller_(controller) {}
    QCoro::Task<std::optional<QString>> validateConfigBytes(QByteArray bytes) override;
    QCoro::Task<std::optional<Result<base::Json>>> getConfigBytes(QByteArray bytes) override;
    QCoro::Task<std::optional<Result<base::Json>>> getConfigBytesKeepingLists(QByteArray bytes) override;

private:
    CoreController& controller_;
};

// Over the process-wide coreController().
ProfileConfigCore& profileConfigCore();

// The stored profile's configuration map, rules under "rules". Throws
// ConfigError: "Profile file not found", the core's message unchanged, or
// coreNoAnswerText(). With keepLargeLists its large lists may be held as
// text (core_json.h): the setup passes most of them on unread.
QCoro::Task<base::Json> readProfileConfig(ProfileConfigCore& core, std::int64_t id, bool keepLargeLists = false);

// Has the core validate bytes, then stores them protected and returns
// profile with lastUpdateDate now. Throws ConfigError with the core's text
// (or coreNoAnswerText()), writing nothing, or when the file cannot be
// written.
QCoro::Task<Profile> saveProfileFile(ProfileConfigCore& core, Profile profile, QByteArray bytes);

// Downloads and stores a profile again (fetchProfileFromUrl of the shell).
using ProfileFetch = std::function<QCoro::Task<Profile>(Profile)>;

// none when the file exists or the profile is local; otherwise the profile
// fetch returns (its errors reach the caller).
QCoro::Task<std::optional<Profile>> restoreMissingProfileFile(Profile profile, ProfileFetch fetch);

// Files of the profiles, providers and scripts folders (direct entries,
// links and folders skipped) whose name without extension is not the
// decimal id of a profile (scripts: of a script).
QStringList scanOrphanFilePaths(const QString& home, const std::set<std::int64_t>& profileIds,
                                const std::set<std::int64_t>& scriptIds);
// The same on a worker, for the home directory.
QCoro::Task<QStringList> collectOrphanFilePaths(std::set<std::int64_t> profileIds, std::set<std::int64_t> scriptIds);

}  // namespace corvanta::core
