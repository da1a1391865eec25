/*
 * Puts old, current and damaged settings into in-memory stores, runs the start-up migration over
 * them and checks the returned Config, the stores, the database rows and the files. Each migrate()
 * call reads the config text back through Preferences and hands it to Migration with a sync
 * callback that works on the database. What one call leaves in the store is the input of the next,
 * so the steps inside a test depend on their order. The files live in a temporary home that the
 * application paths point to while a test runs.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "base/record_json.h"
#include "platform/app_paths.h"
#include "storage/app_database.h"
#include "storage/daos.h"
#include "storage/migration.h"
#include "storage/preferences.h"
#include "support/run_task.h"

using namespace corvanta;
using namespace corvanta::storage;
using base::Json;
using test::runTask;

namespace {
// Members are built in the order written, and the later ones use the earlier: prefs needs both
// stores, dbPath needs home, db needs dbPath and migration needs prefs. They are destroyed in
// reverse, so the database is gone before its folder is removed.
class MigrationTest : public ::testing::Test {
protected:
    QTemporaryDir home;
    std::shared_ptr<platform::MemoryPreferencesStore> store = std::make_shared<platform::MemoryPreferencesStore>();
    std::shared_ptr<platform::MemorySecretStore> secrets = std::make_shared<platform::MemorySecretStore>();
    Preferences prefs{store, secrets};
    QString dbPath = home.filePath(QStringLiteral("database.sqlite"));
    AppDatabase db{dbPath};
    Migration migration{prefs};
    // Captures this, so it may only run while the fixture lives. The failure test passes another
    // callback in its place to make the storing step throw.
    MigrationSync sync = [this](core::MigrationData data) { return syncMigrationData(db, prefs, std::move(data)); };

    // The override is not tied to the fixture object. Without the reset in TearDown, later tests
    // in the same process would resolve paths into a folder that has been deleted.
    void SetUp() override { platform::AppPaths::setHomeOverride(home.path()); }
    void TearDown() override { platform::AppPaths::setHomeOverride({}); }

    // Reads the config map anew on each call, so a call acts like one application start on
    // whatever the store holds. An exception from the migration comes out through runTask to the
    // caller.
    core::Config migrate()
    {
        return runTask(migration.migrateConfig(runTask(prefs.getConfigMap()), sync));
    }
    // Stores the JSON as one text value, not as a parsed object, which is why later checks compare
    // with a Json built from a text.
    void storeConfig(const char* json) { store->setValue(QStringLiteral("config"), json); }
    // A copy of the whole store, used to show that a start wrote nothing and to search all values
    // for a text at once.
    Json everything() const
    {
        Json all = Json::object();
        for (const QString& key : store->keys())
            all[key.toStdString()] = *store->value(key);
        return all;
    }
    // The assertion returns from this helper only; the calling test goes on after a failure here.
    void writeFile(const QString& relative, const QByteArray& content)
    {
        const QString path = home.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // The marker keeps an absent file apart from an empty one in a failed comparison.
    QByteArray readFile(const QString& relative) const
    {
        QFile f(home.filePath(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};
}  // namespace

// Three starts over one store: the second relies on the version 1 that the first one saved.
TEST_F(MigrationTest, StoredVersions)
{
    // Fresh install: the default configuration saved, version 1, no rows.
    EXPECT_EQ(migrate(), core::Config{});
    EXPECT_EQ(migration.oldVersion, 0);
    EXPECT_EQ(*store->value(QStringLiteral("version")), Json(1));
    EXPECT_EQ(core::readConfigOrDefault(runTask(prefs.getConfigMap())), core::Config{});
    // The AppDatabase object exists already, so the absent file shows that constructing it does
    // not create one.
    EXPECT_FALSE(QFile::exists(dbPath)) << "nothing to restore, no statement";

    // Version 1: read, nothing written.
    storeConfig(R"({"overrideDns":true})");
    // Taken after storeConfig, so a difference afterwards can only come from migrate().
    const Json before = everything();
    EXPECT_TRUE(migrate().overrideDns);
    EXPECT_EQ(everything(), before);

    // Version 2: not converted, saved again as version 1.
    store->setValue(QStringLiteral("version"), 2);
    storeConfig(R"({"overrideDns":true,"scripts":[{"id":"s","content":"x","label":"l"}]})");
    EXPECT_TRUE(migrate().overrideDns);
    EXPECT_EQ(*store->value(QStringLiteral("version")), Json(1));
    EXPECT_FALSE(runTask(prefs.getConfigMap())->contains("scripts")) << "saved as a Config";
    // Converting layout 0 writes script contents into this folder, so its absence shows that the
    // script in the input was left alone.
    EXPECT_FALSE(QDir(home.filePath(QStringLiteral("scripts"))).exists());
}

// The number 5 stands where an object is expected. The same damage stops the first start and is
// accepted by the second.
TEST_F(MigrationTest, UnreadableVersionOneData)
{
    store->setValue(QStringLiteral("version"), 1);
    storeConfig(R"({"appSettingProps":5})");
    try {
        migrate();
        FAIL() << "damaged data must stop the start-up";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Local data is damaged. A reset is required to fix this issue.");
    }
    EXPECT_EQ(*store->value(QStringLiteral("config")), Json(R"({"appSettingProps":5})")) << "nothing reset";

    // With "proxiesStyle" it is taken for layout 0, which rebuilds the settings.
    storeConfig(R"({"appSettingProps":5,"proxiesStyle":{"layout":"tight"}})");
    // The stored version is still 1 here, so oldVersion 0 comes from the key in the config and not
    // from the number.
    const core::Config config = migrate();
    EXPECT_EQ(migration.oldVersion, 0);
    EXPECT_EQ(config.proxiesStyleProps.layout, core::ProxiesLayout::tight);
    EXPECT_EQ(*store->value(QStringLiteral("version")), Json(1));
}

// The input uses text ids and the rows get new ones, so the checks follow the references between
// rows instead of expecting fixed numbers.
TEST_F(MigrationTest, LayoutZeroIsConverted)
{
    storeConfig(R"({
      "proxiesStyle": {"layout": "tight"},
      "appSetting": {"recoveryStrategy": "override", "locale": "zh_CN"},
      "dav": {"uri": "https://dav.example", "user": "u", "password": "dav-pw-zz"},
      "scripts": [],
      "scriptProps": {"scripts": [{"id": "x", "content": "main = c => c", "label": "S"},
                                  {"id": "y", "label": "no content"}]},
      "rules": [{"id": "x", "value": "DOMAIN,a.com,DIRECT"}, {"id": "r2", "value": "MATCH,DIRECT"}],
      "profiles": [
        {"id": "p1", "label": "P1", "url": "https://sub.example", "autoUpdateDuration": 86400000000,
         "overwrite": {"type": "script",
                       "standardOverwrite": {"addedRules": [{"id": "r3", "value": "DOMAIN,b.com,REJECT"}],
                                             "disabledRuleIds": ["r2", "ghost"]},
                       "scriptOverwrite": {"scriptId": "x"}}},
        {"id": "p2", "label": "P2", "url": "", "autoUpdateDuration": 0},
        {"id": "../evil", "label": "E", "url": "", "autoUpdateDuration": 0},
        {"label": "without an id"}
      ],
      "currentProfileId": "p1"
    })");
    store->setValue(QStringLiteral("clash_config"), R"({"mixed-port": 7777})");
    // Only p1 has a file to copy. The other file lies exactly where "profiles/../evil.yaml" leads,
    // so a copy made from that id would find it and show up below.
    writeFile(QStringLiteral("profiles/p1.yaml"), "proxies: []\n");
    writeFile(QStringLiteral("evil.yaml"), "outside\n");

    const core::Config config = migrate();
    EXPECT_EQ(config.appSettingProps.locale, QStringLiteral("zh_CN"));
    EXPECT_EQ(config.appSettingProps.restoreStrategy, core::RestoreStrategy::override);
    EXPECT_EQ(config.proxiesStyleProps.layout, core::ProxiesLayout::tight);
    EXPECT_EQ(config.patchClashConfig.mixedPort, 7777);
    ASSERT_TRUE(config.davProps);
    EXPECT_EQ(config.davProps->password, QStringLiteral("dav-pw-zz"));
    EXPECT_FALSE(store->value(QStringLiteral("clash_config")));
    EXPECT_FALSE(everything().dump().find("dav-pw-zz") != std::string::npos) << "the password moved to the secret store";

    const Profiles profiles = runTask(db.profilesDao().orderedProfiles());
    // Four profiles go in and the one without an id is dropped. The indexes below depend on this
    // size.
    ASSERT_EQ(profiles.size(), 3u);
    const core::Profile& p1 = profiles[0];
    EXPECT_EQ(config.currentProfileId, p1.id);
    EXPECT_EQ(p1.overwriteType, core::OverwriteType::script);
    const Scripts scripts = runTask(db.scriptsDao().allScripts());
    ASSERT_EQ(scripts.size(), 1u) << "the script without content gives no row";
    EXPECT_EQ(p1.scriptId, scripts[0].id);
    EXPECT_EQ(readFile(QStringLiteral("scripts/%1.js").arg(scripts[0].id)), QByteArray("main = c => c"));

    const Rules rules = runTask(db.rulesDao().profileRules(p1.id));
    // The shared rules are x and r2, and p1 adds r3: three, less the disabled r2, leaves x and r3.
    ASSERT_EQ(rules.size(), 2u) << "r2 disabled for p1; the unknown disabled id gives no link";
    EXPECT_EQ(rules[0].id, scripts[0].id) << "a rule and a script with the same old id share the new one";
    EXPECT_EQ(rules[1].value, QStringLiteral("DOMAIN,b.com,REJECT"));
    // The second profile disables nothing and gets x and r2; r3 belongs to p1 alone.
    EXPECT_EQ(runTask(db.rulesDao().profileRules(profiles[1].id)).size(), 2u);

    EXPECT_EQ(readFile(QStringLiteral("profiles/%1.yaml").arg(p1.id)), QByteArray("proxies: []\n"));
    EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("profiles/%1.yaml").arg(profiles[1].id))));
    EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("profiles/%1.yaml").arg(profiles[2].id))))
        << "an id that is not a plain name copies no file";
    EXPECT_EQ(*store->value(QStringLiteral("version")), Json(1));
}

// The first start fails while converting, the second while storing. Both must leave the old patch
// in place and write no version, or the next start would not convert again.
TEST_F(MigrationTest, AFailedConversionOrSyncKeepsTheOldPatchForTheNextStart)
{
    storeConfig(R"({"currentProfileId": "nope", "rules": [{"value": "MATCH,DIRECT"}]})");
    store->setValue(QStringLiteral("clash_config"), R"({"mixed-port": 7777})");
    EXPECT_THROW(migrate(), std::exception) << "a rule without a text id";
    EXPECT_TRUE(store->value(QStringLiteral("clash_config")));
    EXPECT_FALSE(store->value(QStringLiteral("version")));

    storeConfig(R"({"currentProfileId": "nope"})");
    MigrationSync failing = [](core::MigrationData) -> QCoro::Task<core::Config> {
        // The co_return after the throw makes this lambda a coroutine, so the exception travels in
        // the task and surfaces when it is awaited, not at the call.
        throw std::runtime_error("disk full");
        co_return core::Config{};
    };
    EXPECT_THROW(runTask(migration.migrateConfig(runTask(prefs.getConfigMap()), failing)), std::runtime_error);
    EXPECT_TRUE(store->value(QStringLiteral("clash_config")));
    EXPECT_FALSE(store->value(QStringLiteral("version")));

    const core::Config config = migrate();
    EXPECT_FALSE(config.currentProfileId) << "an id that names no converted profile";
    // The patch was stored once, before both failures, so 7777 shows that it survived them.
    EXPECT_EQ(config.patchClashConfig.mixedPort, 7777);
    EXPECT_FALSE(store->value(QStringLiteral("clash_config")));
}
