/*
 * Turns the old configuration map into the current configuration plus rows for rules, scripts,
 * profiles and links, and runs that conversion once at start-up. migrateConfig reads the stored
 * version, hands a layout-0 map to a worker through convertOldLayout, and passes the result to the
 * sync callback. The version is recorded only after the sync succeeds, so a failed run is tried
 * again at the next start. Inside the worker a Converter walks the map in a fixed order, because
 * its table from old text ids to new numbers must hold scripts and rules before profiles refer to
 * them.
 */
#include "storage/migration.h"

#include <map>
#include <stdexcept>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include "base/log.h"
#include "base/stack_trace.h"
#include "base/record_json.h"
#include "base/worker.h"
#include "core/snowflake_id.h"
#include "platform/app_paths.h"
#include "storage/app_database.h"
#include "storage/daos.h"
#include "storage/preferences.h"
#include "core/stored_time.h"

namespace corvanta::storage {

namespace {
using base::Json;

// Does not return, so the helpers below can use the value directly after their type check.
[[noreturn]] void wrongType(const std::string& what, const Json& value, const char* expected)
{
    throw std::runtime_error("old data: " + what + " is a " + base::jsonTypeName(value) + ", expected " + expected);
}

// The map under key; nullptr when absent or null.
Json* mapAt(Json& owner, const char* key, const std::string& what)
{
    // The result points into owner, so writes through it change owner. Adding a key to owner can
    // move its values, so finish with the pointer before owner grows.
    auto it = owner.find(key);
    if (it == owner.end() || it->is_null())
        return nullptr;
    if (!it->is_object())
        wrongType(what, *it, "a map");
    return &*it;
}

// The list under key; an empty one when absent or null.
Json listAt(const Json& owner, const char* key, const std::string& what)
{
    auto it = owner.find(key);
    if (it == owner.end() || it->is_null())
        return Json::array();
    if (!it->is_array())
        wrongType(what, *it, "a list");
    // A copy: callers rewrite ids in the items while the list inside owner stays as it was.
    return *it;
}

// An absent or null key gives no value, while a value of another type throws. An empty text counts
// as present.
std::optional<QString> textAt(const Json& owner, const char* key, const std::string& what)
{
    auto it = owner.find(key);
    if (it == owner.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        wrongType(what, *it, "a text");
    return it->get<QString>();
}

// Copies whatever is under key without a type check. An absent key gives null, so assigning the
// result to a new key writes null there.
Json valueAt(const Json& owner, const char* key)
{
    auto it = owner.find(key);
    return it == owner.end() ? Json() : *it;
}

Json& requireMap(Json& item, const std::string& what)
{
    if (!item.is_object())
        wrongType(what, item, "a map");
    return item;
}

// Writes through QSaveFile, which puts the new content in place only at commit. A failure before
// that leaves an existing file at path unchanged.
void writeTextFile(const QString& path, const QString& text)
{
    platform::ensurePrivateDirectory(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    const bool opened = file.open(QIODevice::WriteOnly);
    // Done before the write, so that the content goes into a file already limited to its owner.
    if (opened)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The checks stop at the first failure, so a short write is not committed.
    if (!opened || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// An old id names a file only when it is a plain name.
bool isPlainId(const QString& id)
{
    // An empty id, "a/b" and "a.b" do not match.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return plain.match(id).hasMatch();
}

// Holds the state of one conversion. The methods change map_, fill ids_ and append to the four row
// lists, which run hands over at the end.
class Converter {
public:
    Converter(Json map, QString oldBase, QString newBase)
        : map_(std::move(map)), oldBase_(std::move(oldBase)), newBase_(std::move(newBase))
    {
    }

    // Call it once per object, since it moves the row lists out. Scripts and rules come before
    // profiles because overwrite looks up their new ids in ids_.
    core::MigrationData run()
    {
        settings();
        scripts();
        rules();
        profiles();
        // Read after profiles(), which gives the profiles their numbers. An id that is not a text
        // or has no number becomes null instead of failing the conversion.
        const std::optional<QString> current = textOrNone(valueAt(map_, "currentProfileId"));
        map_["currentProfileId"] = mapped(current);
        return core::MigrationData{map_, std::move(rules_), std::move(scripts_), std::move(profiles_),
                                   std::move(links_)};
    }

private:
    // Gives the same number for the same old id however often it is asked: if "a" first gets 101,
    // a later call with "a" returns 101. The table is shared by scripts, rules and profiles.
    std::int64_t newId(const QString& oldId)
    {
        auto [it, added] = ids_.try_emplace(oldId, 0);
        // The 0 is only a placeholder; the generator is asked just for an id not seen before.
        if (added)
            it->second = generator_.next();
        return it->second;
    }
    // Looks up without adding, so a reference to something that was not converted becomes null and
    // does not get a number of its own.
    Json mapped(const std::optional<QString>& oldId) const
    {
        if (!oldId)
            return Json();
        auto it = ids_.find(*oldId);
        return it == ids_.end() ? Json() : Json(it->second);
    }
    // The lenient counterpart of textAt: a value of another type counts as missing instead of
    // throwing.
    static std::optional<QString> textOrNone(const Json& value)
    {
        return value.is_string() ? std::optional(value.get<QString>()) : std::nullopt;
    }

    // Copies settings to their current keys and leaves the old keys in the map. A setting whose
    // old key is absent gets null under the new one.
    void settings()
    {
        Json* vpn = mapAt(map_, "vpnProps", "vpnProps");
        // The separate on/off flag is folded into the access control map first, so the copy placed
        // in vpnProps carries it too.
        if (Json* ac = mapAt(map_, "accessControl", "accessControl")) {
            (*ac)["enable"] = valueAt(map_, "isAccessControl");
            if (vpn)
                (*vpn)["accessControl"] = *ac;
        }
        // Runs after the copy above, so it takes the top-level access control when there is one
        // and otherwise what vpnProps already held.
        if (vpn)
            (*vpn)["accessControlProps"] = valueAt(*vpn, "accessControl");
        // From here on map_ gains keys, which can move its values; vpn must not be used below.
        map_["davProps"] = valueAt(map_, "dav");
        Json app = Json::object();
        // Without an old appSetting the new map holds only a null restoreStrategy.
        if (Json* old = mapAt(map_, "appSetting", "appSetting"))
            app = *old;
        app["restoreStrategy"] = valueAt(app, "recoveryStrategy");
        map_["appSettingProps"] = app;
        map_["proxiesStyleProps"] = valueAt(map_, "proxiesStyle");
    }

    void scripts()
    {
        Json list = listAt(map_, "scripts", "scripts");
        // An empty top-level list falls back to the nested one just as a missing list does.
        if (list.empty()) {
            if (Json* props = mapAt(map_, "scriptProps", "scriptProps"))
                list = listAt(*props, "scripts", "scriptProps.scripts");
        }
        for (Json& item : list) {
            requireMap(item, "a script");
            const auto id = textAt(item, "id", "a script's id");
            const auto content = textAt(item, "content", "a script's content");
            const auto label = textAt(item, "label", "a script's label");
            // An incomplete script is skipped and gets no number, so a profile naming it ends up
            // with a null scriptId. A field of the wrong type has already thrown above.
            if (!id || !content || !label)
                continue;
            const std::int64_t scriptId = newId(*id);
            // The script's text goes to a file named after the new id; the row below carries only
            // id, label and time.
            writeTextFile(QDir(newBase_).filePath(QStringLiteral("scripts/%1.js").arg(scriptId)), *content);
            scripts_.push_back(core::Script{scriptId, *label, core::wholeSecondNow()});
        }
    }

    // Replaces the text id in the map before the record is read from it. Unlike a script or
    // profile, a rule without an id fails the whole conversion.
    core::Rule convertRule(Json& ruleMap, const std::string& what)
    {
        requireMap(ruleMap, what);
        const auto id = textAt(ruleMap, "id", what + "'s id");
        if (!id)
            throw std::runtime_error("old data: " + what + " has no text id");
        ruleMap["id"] = newId(*id);
        return base::fromJson<core::Rule>(ruleMap);
    }

    void rules()
    {
        for (Json& ruleMap : listAt(map_, "rules", "rules")) {
            core::Rule rule = convertRule(ruleMap, "a rule");
            // The link has neither profile nor scene, unlike the links made in overwrite. It is
            // built before the move below because it needs rule.id.
            links_.push_back(core::ProfileRuleLink{std::nullopt, rule.id, std::nullopt, std::nullopt});
            rules_.push_back(std::move(rule));
        }
    }

    // Must run before the profile record is read, since it adds scriptId and overwriteType to
    // profileMap. A profile without an overwrite map gets neither key here.
    void overwrite(Json& profileMap, std::int64_t profileId)
    {
        Json* found = mapAt(profileMap, "overwrite", "a profile's overwrite");
        if (!found)
            return;
        Json copy = *found;  // profileMap grows below, which moves its values
        Json* over = &copy;
        if (Json* standard = mapAt(*over, "standardOverwrite", "standardOverwrite")) {
            // Added rules are converted before the disabled ids are looked up, so a disabled id
            // may also name a rule added by this same profile.
            for (Json& ruleMap : listAt(*standard, "addedRules", "addedRules")) {
                core::Rule rule = convertRule(ruleMap, "an added rule");
                links_.push_back(core::ProfileRuleLink{profileId, rule.id, core::RuleScene::added, std::nullopt});
                rules_.push_back(std::move(rule));
            }
            for (const Json& oldId : listAt(*standard, "disabledRuleIds", "disabledRuleIds")) {
                // Entries that are not texts or name no converted item are dropped. With "r1"
                // mapped to 101, the list ["r1", "gone"] yields one link, to 101.
                const Json target = mapped(textOrNone(oldId));
                if (!target.is_null())
                    links_.push_back(core::ProfileRuleLink{profileId, target.get<std::int64_t>(),
                                                           core::RuleScene::disabled, std::nullopt});
            }
        }
        if (Json* script = mapAt(*over, "scriptOverwrite", "scriptOverwrite"))
            profileMap["scriptId"] = mapped(textAt(*script, "scriptId", "scriptOverwrite.scriptId"));
        profileMap["overwriteType"] = valueAt(*over, "type");
    }

    void profiles()
    {
        for (Json& profileMap : listAt(map_, "profiles", "profiles")) {
            requireMap(profileMap, "a profile");
            const auto oldId = textAt(profileMap, "id", "a profile's id");
            // A profile without an id is skipped, and its file is not copied.
            if (!oldId)
                continue;
            const std::int64_t id = newId(*oldId);
            profileMap["id"] = id;
            overwrite(profileMap, id);
            copyOldProfileFile(*oldId, id);
            profiles_.push_back(base::fromJson<core::Profile>(profileMap));
        }
    }

    // A profile with an unsuitable id is still converted; only its file stays behind.
    void copyOldProfileFile(const QString& oldId, std::int64_t id)
    {
        const QString folder = QDir(oldBase_).filePath(QStringLiteral("profiles"));
        const QString source = QDir(folder).filePath(oldId + QStringLiteral(".yaml"));
        // Compares the folder the source would really lie in with the profiles folder: an id of
        // "a/b" gives profiles/a, which differs.
        const bool inside = QFileInfo(source).absolutePath() == QFileInfo(folder).absoluteFilePath();
        if (!isPlainId(oldId) || !inside) {
            base::appLog(QStringLiteral("old profile id is not a plain name; its file is not copied"),
                         base::LogLevel::warning);
            return;
        }
        copyProfileFile(source, QDir(newBase_).filePath(QStringLiteral("profiles/%1.yaml").arg(id)));
    }

    Json map_;
    QString oldBase_;
    QString newBase_;
    // Old text id to new number, filled by newId alone.
    std::map<QString, std::int64_t> ids_;
    core::SnowflakeGenerator generator_;  // the worker's own
    std::vector<core::Rule> rules_;
    std::vector<core::Script> scripts_;
    std::vector<core::Profile> profiles_;
    std::vector<core::ProfileRuleLink> links_;
};
}  // namespace

void copyProfileFile(const QString& oldFile, const QString& newPath)
{
    // The whole file is read into memory before the target is opened.
    QFile source(oldFile);
    if (!source.exists())
        return;
    if (!source.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + oldFile.toStdString());
    const QByteArray bytes = source.readAll();
    platform::ensurePrivateDirectory(QFileInfo(newPath).absolutePath());
    QSaveFile target(newPath);
    const bool opened = target.open(QIODevice::WriteOnly);
    if (opened)
        target.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!opened || target.write(bytes) != bytes.size() || !target.commit())
        throw std::runtime_error("cannot write " + newPath.toStdString());
}

core::MigrationData buildMigrationData(base::Json map, const QString& oldBase, const QString& newBase)
{
    return Converter(std::move(map), oldBase, newBase).run();
}

// The map and the home path are owned by the job, so the worker does not touch the caller's data.
QCoro::Task<core::MigrationData> convertOldLayout(base::Json configMap)
{
    const QString home = platform::appHomeDirectory();
    // mutable lets the job move its captured map into the conversion instead of copying it.
    auto job = base::runOnWorker([map = std::move(configMap), home]() mutable {
        return buildMigrationData(std::move(map), home, home);
    });
    core::MigrationData data = co_await std::move(job);
    co_return data;
}

// A version equal to currentVersion returns early with the configuration as read. Any other
// version goes through sync, but only version 0 with a map is converted; the rest passes the map
// on with empty row lists.
QCoro::Task<core::Config> Migration::migrateConfig(std::optional<base::Json> configMap, MigrationSync sync)
{
    // Secrets an earlier version kept in the file move to the secret store.
    co_await preferences_.moveSecretsOutOfFile();
    oldVersion = co_await preferences_.getPreferencesVersion();
    if (oldVersion == currentVersion) {
        try {
            co_return core::readConfigOrDefault(configMap);
        } catch (const std::exception&) {
            // The old key proxiesStyle marks a layout-0 map whose recorded version says 1.
            const bool looksOld = configMap && configMap->is_object() && !valueAt(*configMap, "proxiesStyle").is_null();
            if (!looksOld)
                throw base::TracedError(damagedDataText);
            // Falls through to the conversion below, because a coroutine cannot await inside a
            // catch block.
            oldVersion = 0;
        }
    }
    core::MigrationData data{configMap, {}, {}, {}, {}};
    bool readOldPatch = false;
    if (oldVersion == 0 && configMap) {
        const std::optional<base::Json> patch = co_await preferences_.getClashConfigMap();
        if (patch) {
            (*configMap)["patchClashConfig"] = *patch;
            // Remembered so that the old patch is cleared at the end only if it was merged here.
            readOldPatch = true;
        }
        auto conversion = convertOldLayout(*configMap);
        data = co_await std::move(conversion);
    }
    auto written = sync(std::move(data));
    core::Config config = co_await std::move(written);
    // An exception from the conversion or the sync skips this line, so the stored version stays as
    // it was.
    co_await preferences_.setPreferencesVersion();
    // Only now: a failed conversion or write leaves the old patch for the
    // next start to convert again.
    if (readOldPatch)
        co_await preferences_.clearClashConfig();
    co_return config;
}

Migration& migration()
{
    static Migration instance(preferences());
    return instance;
}

QCoro::Task<core::Config> syncMigrationData(AppDatabase& db, Preferences& preferences, core::MigrationData data)
{
    // Read before either write starts, so an unreadable configuration throws with nothing written.
    core::Config config = core::readConfigOrDefault(data.configMap);
    auto restore = db.restoreMigrationData(std::move(data.profiles), std::move(data.scripts), std::move(data.rules),
                                        std::move(data.links));
    auto save = preferences.saveConfig(config);
    // Both writes are under way; each is awaited, and either failure fails the sync.
    std::exception_ptr failure;
    // The error is kept rather than thrown at once, so that the save is still awaited. If both
    // fail, the restore's error is the one reported.
    try {
        co_await std::move(restore);
    } catch (...) {
        failure = std::current_exception();
    }
    bool saved = false;
    try {
        saved = co_await std::move(save);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
    // A save that reports false is only logged; the caller still gets the configuration.
    if (!saved)
        base::appLog(QStringLiteral("the configuration was not saved: no preferences store"), base::LogLevel::warning);
    co_return config;
}

}  // namespace corvanta::storage
