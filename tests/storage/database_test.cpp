/*
 * Runs the application database against a real SQLite file in a temporary folder and checks both
 * what its calls return and what ends up in the file. The fixture hands each test a new database
 * object; runTask waits for its asynchronous reads and writes, while a second, raw connection
 * inspects or alters the file. The file is opened at first use, so some tests take its absence as
 * proof that no statement ran. Watched queries report through callbacks, so tests pump events
 * until the expected call arrives.
 */
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "base/record_json.h"
#include "base/record_text.h"
#include "storage/app_database.h"
#include "storage/daos.h"
#include "support/run_task.h"

using namespace corvanta;
using namespace corvanta::storage;
using test::processEventsUntil;
using test::runTask;

namespace {
// Member order matters: path needs dir and db needs path, and destruction in reverse closes the
// database before the folder is removed.
class DatabaseTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("database.sqlite"));
    std::unique_ptr<AppDatabase> db = std::make_unique<AppDatabase>(path);

    // A second connection, for looking at the file as SQLite sees it.
    void sql(const std::string& statement)
    {
        // Opens a connection per call and closes it on return. Opening also creates a missing
        // file, which lets a test prepare a database before db first touches it.
        SqliteConnection raw(path);
        raw.exec(statement);
    }
    std::vector<std::vector<SqlValue>> rows(const std::string& query)
    {
        SqliteConnection raw(path);
        SqliteStatement stmt(raw, query);
        std::vector<std::vector<SqlValue>> out;
        while (stmt.step()) {
            std::vector<SqlValue> row;
            for (int i = 0; i < stmt.columnCount(); ++i)
                row.push_back(stmt.value(i));
            out.push_back(row);
        }
        return out;
    }
    // An empty read is enough to make the lazy database open its file and create the schema.
    void touch() { runTask(db->read([](Connection&) {})); }
};

core::Profile profile(std::int64_t id, std::optional<int> order = std::nullopt)
{
    core::Profile p;
    p.id = id;
    p.label = QStringLiteral("P%1").arg(id);
    p.url = QStringLiteral("https://example.com/%1").arg(id);
    p.autoUpdateDuration = std::chrono::hours(1);
    p.order = order;
    return p;
}

std::vector<std::int64_t> ids(const std::vector<core::Profile>& list)
{
    std::vector<std::int64_t> out;
    for (const auto& p : list)
        out.push_back(p.id);
    return out;
}

std::vector<std::int64_t> ruleIds(const std::vector<core::Rule>& list)
{
    std::vector<std::int64_t> out;
    for (const auto& r : list)
        out.push_back(r.id);
    return out;
}
}  // namespace

TEST_F(DatabaseTest, NewFileGetsTheSchemaInOneStepAndReopeningCreatesNothing)
{
    EXPECT_FALSE(QFile::exists(path)) << "opened lazily";
    touch();
    // The text key of the link table brings SQLite's own autoindex.
    const auto schema = rows("SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY rowid");
    ASSERT_EQ(schema.size(), 5u);
    const char* expected[] = {"profiles", "scripts", "rules", "profile_rule_mapping", "idx_profile_scene_order"};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(schema[i][1].text(), QString::fromLatin1(expected[i]));
    EXPECT_EQ(rows("PRAGMA user_version")[0][0].integer(), 1);
    EXPECT_EQ(rows("PRAGMA foreign_keys")[0][0].integer(), 0);
    const auto profilesSql = rows("SELECT sql FROM sqlite_master WHERE name = 'profiles'")[0][0].text();
    EXPECT_TRUE(profilesSql.contains(QStringLiteral("\"auto_update\" INTEGER NOT NULL CHECK (\"auto_update\" IN (0, 1))")));
    EXPECT_TRUE(profilesSql.endsWith(QStringLiteral("PRIMARY KEY (\"id\"))")));

    // The new object is built before the assignment destroys the old one, so without the close
    // both would hold the file for a moment.
    runTask(db->close());
    db = std::make_unique<AppDatabase>(path);
    touch();
    EXPECT_EQ(rows("SELECT count(*) FROM sqlite_master")[0][0].integer(), 6);
}

TEST_F(DatabaseTest, AnotherSchemaVersionIsRefusedAndTheFileLeftAlone)
{
    // The raw connection makes a file whose version is 2, where the database itself writes 1. The
    // bytes read before and after the refused calls must match exactly.
    sql("CREATE TABLE other (x); PRAGMA user_version = 2;");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    EXPECT_THROW(runTask(db->profilesDao().orderedProfiles()), DatabaseError);
    EXPECT_THROW(runTask(db->profilesDao().orderedProfiles()), DatabaseError) << "and every later statement";
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);

    // Missing parent folders are not created, and the failure shows at the first query, not in the
    // constructor.
    AppDatabase unreachable(dir.filePath(QStringLiteral("missing/folder/database.sqlite")));
    EXPECT_THROW(runTask(unreachable.profilesDao().orderedProfiles()), DatabaseError);
    EXPECT_THROW(runTask(unreachable.profilesDao().orderedProfiles()), DatabaseError);
}

TEST_F(DatabaseTest, ProfileColumnsRoundTripInTheirStoredForms)
{
    core::Profile a = profile(1);
    // Dates are stored in whole seconds: 1,700,000,000,900 ms becomes 1,700,000,000 and comes back
    // as 1,700,000,000,000 ms, 900 ms short.
    a.lastUpdateDate = QDateTime::fromMSecsSinceEpoch(1'700'000'000'900);
    a.autoUpdate = false;
    // An info object full of zeros is stored as JSON, whereas profile b has none and must be
    // stored as NULL.
    a.subscriptionInfo = core::SubscriptionInfo{};
    a.selectedMap.set(QStringLiteral("G"), QStringLiteral("HK"));
    a.unfoldSet = {QStringLiteral("G")};
    a.overwriteType = core::OverwriteType::script;
    a.scriptId = 9;
    core::Profile b = profile(2);
    runTask(db->profilesDao().putProfile(a));
    runTask(db->profilesDao().putProfile(b));

    const auto stored = rows("SELECT last_update_date, auto_update, subscription_info, selected_map, unfold_set, "
                             "overwrite_type, auto_update_duration_millis FROM profiles ORDER BY id");
    EXPECT_EQ(stored[0][0].integer(), 1'700'000'000);
    EXPECT_EQ(stored[0][1].integer(), 0);
    EXPECT_EQ(stored[0][2].text(), QStringLiteral(R"({"upload":0,"download":0,"total":0,"expire":0})"));
    EXPECT_EQ(stored[0][3].text(), QStringLiteral(R"({"G":"HK"})"));
    EXPECT_EQ(stored[0][4].text(), QStringLiteral(R"(["G"])"));
    EXPECT_EQ(stored[0][5].text(), QStringLiteral("script"));
    EXPECT_EQ(stored[0][6].integer(), 3'600'000);
    EXPECT_EQ(stored[1][1].integer(), 1);
    EXPECT_TRUE(stored[1][2].isNull());
    EXPECT_EQ(stored[1][3].text(), QStringLiteral("{}"));
    EXPECT_EQ(stored[1][4].text(), QStringLiteral("[]"));

    const auto list = runTask(db->profilesDao().orderedProfiles());
    ASSERT_EQ(list.size(), 2u);
    core::Profile expected = a;
    expected.lastUpdateDate = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    EXPECT_EQ(list[0], expected) << "only the part of a second is lost";
    EXPECT_EQ(list[1], b);
}

TEST_F(DatabaseTest, ProfileListOrderAndReplaceAll)
{
    // Orders 5, none, 2 and 2 for ids 1 to 4 give 3, 4, 1, 2: the equal orders come out with ids
    // ascending and a missing order goes last. SQLite by default sorts NULL first in ascending
    // order, so the query has to arrange for that.
    runTask(db->profilesDao().putProfile(profile(1, 5)));
    runTask(db->profilesDao().putProfile(profile(2)));
    runTask(db->profilesDao().putProfile(profile(3, 2)));
    runTask(db->profilesDao().putProfile(profile(4, 2)));
    EXPECT_EQ(ids(runTask(db->profilesDao().orderedProfiles())), (std::vector<std::int64_t>{3, 4, 1, 2}));

    // Ids 1, 2 and 3 disappear, 4 stays, and 10 and 7 are added; the order is rewritten from the
    // position in the list, 0 to 2.
    runTask(db->profilesDao().replaceAllProfiles({profile(10), profile(4), profile(7)}));
    EXPECT_EQ(rows("SELECT id, \"order\" FROM profiles ORDER BY \"order\"").size(), 3u);
    const auto stored = rows("SELECT id, \"order\" FROM profiles ORDER BY \"order\"");
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(stored[i][1].integer(), static_cast<std::int64_t>(i));
    EXPECT_EQ(stored[0][0].integer(), 10);
    EXPECT_EQ(stored[1][0].integer(), 4);
    EXPECT_EQ(stored[2][0].integer(), 7);

    runTask(db->profilesDao().replaceAllProfiles({}));
    EXPECT_TRUE(rows("SELECT id FROM profiles").empty());
}

TEST_F(DatabaseTest, RefusedWritesChangeNothing)
{
    ProfilesCompanion noUrl = toProfilesCompanion(profile(1));
    noUrl.url = Value<QString>::absent();
    // Caught by hand because the message is checked too: it has to name the missing column.
    try {
        runTask(db->upsertRow(noUrl));
        FAIL() << "a write without url must be refused";
    } catch (const DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("url"), std::string::npos);
    }
    EXPECT_FALSE(QFile::exists(path)) << "refused before any SQL";

    // This gap is found only when the statement runs, so unlike the missing url it gets as far as
    // the file.
    ProfilesCompanion noSelection = toProfilesCompanion(profile(1));
    noSelection.selectedMap = Value<base::OrderedMap<QString, QString>>::absent();
    EXPECT_THROW(runTask(db->upsertRow(noSelection)), DatabaseError) << "SQLite's NOT NULL";

    // The rule exists, so the missing id is what the link below is refused for.
    RulesCompanion rule{.id = 1, .value = QStringLiteral("MATCH,DIRECT")};
    runTask(db->upsertRow(rule));
    ProfileRuleLinksCompanion link;
    link.ruleId = 1;
    EXPECT_THROW(runTask(db->upsertRow(link)), DatabaseError) << "a link needs its text id";
    EXPECT_TRUE(rows("SELECT id FROM profiles").empty());
    EXPECT_TRUE(rows("SELECT id FROM profile_rule_mapping").empty());
}

TEST_F(DatabaseTest, AnUnreadableRowFailsTheWholeList)
{
    runTask(db->profilesDao().putProfile(profile(1)));
    runTask(db->profilesDao().putProfile(profile(2)));
    sql("UPDATE profiles SET overwrite_type = 'weird' WHERE id = 2");
    EXPECT_THROW(runTask(db->profilesDao().orderedProfiles()), DatabaseError);
    // The outer optional tells "not called yet" from "called with an error", which arrives with
    // error set and value empty.
    std::optional<QueryResult<Profiles>> live;
    auto watch = db->profilesDao().watchOrderedProfiles([&](const QueryResult<Profiles>& r) { live = r; });
    ASSERT_TRUE(processEventsUntil([&] { return live.has_value(); }));
    EXPECT_TRUE(live->error);
    EXPECT_FALSE(live->value);
    // The overwrite_type becomes readable again, so only selected_map, a JSON array where an
    // object belongs, can fail the read.
    sql("UPDATE profiles SET overwrite_type = 'standard', selected_map = '[1]' WHERE id = 2");
    EXPECT_THROW(runTask(db->profilesDao().orderedProfiles()), DatabaseError);
}

namespace {
// Without a profile id the link is global. The order starts empty; tests set it afterwards where
// they need one.
core::ProfileRuleLink link(std::optional<std::int64_t> profileId, std::int64_t ruleId,
                           std::optional<core::RuleScene> scene)
{
    return core::ProfileRuleLink{profileId, ruleId, scene, std::nullopt};
}

core::Rule rule(std::int64_t id)
{
    return core::Rule{id, QStringLiteral("DOMAIN,r%1.com,DIRECT").arg(id), std::nullopt};
}
}  // namespace

// Profile 3 sees global rule 1 and its own rule 5, because its disabled link hides global rule 2;
// profile 4 has no links and sees both globals. Keys sort descending among the globals, a1 before
// a0. Rule 5 still comes last with the higher key a5, so the added rule follows the global ones
// despite its key.
TEST_F(DatabaseTest, RulesOfAProfileWithGlobalAddedAndDisabledLinks)
{
    using core::RuleScene;
    runTask(db->restoreMigrationData({}, {}, {rule(1), rule(2), rule(5)},
                                 {link({}, 1, {}), link({}, 2, {}), link(3, 5, RuleScene::added),
                                  link(3, 2, RuleScene::disabled)}));
    runTask(db->rulesDao().setGlobalRuleOrder(1, QStringLiteral("a1")));
    runTask(db->rulesDao().setGlobalRuleOrder(2, QStringLiteral("a0")));
    sql("UPDATE profile_rule_mapping SET \"order\" = 'a5' WHERE id = '3_5_added'");

    const auto forP = runTask(db->rulesDao().profileRules(3));
    EXPECT_EQ(ruleIds(forP), (std::vector<std::int64_t>{1, 5}));
    EXPECT_EQ(forP[0].order, QStringLiteral("a1"));
    EXPECT_EQ(ruleIds(runTask(db->rulesDao().profileRules(4))), (std::vector<std::int64_t>{1, 2}));

    const auto linkIds = rows("SELECT id FROM profile_rule_mapping ORDER BY id");
    // A global link's id is the bare rule id; in text order the four ids are 1, 2, 3_2_disabled
    // and 3_5_added.
    EXPECT_EQ(linkIds[0][0].text(), QStringLiteral("1"));
    EXPECT_EQ(linkIds[3][0].text(), QStringLiteral("3_5_added"));
}

TEST_F(DatabaseTest, LiveQueriesRunAgainAfterWritesThatTouchTheirTables)
{
    runTask(db->restoreMigrationData({profile(3)}, {}, {rule(1), rule(2)},
                                 {link({}, 1, {}), link(3, 2, core::RuleScene::added)}));
    std::vector<std::vector<std::int64_t>> seen;
    auto live = db->rulesDao().watchProfileRules(3, [&](const QueryResult<Rules>& r) {
        ASSERT_TRUE(r.value);
        seen.push_back(ruleIds(*r.value));
    });
    ASSERT_TRUE(processEventsUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen[0], (std::vector<std::int64_t>{1, 2}));

    EXPECT_EQ(runTask(db->rulesDao().deleteRules({2})), 1);
    ASSERT_TRUE(processEventsUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[1], (std::vector<std::int64_t>{1}));
    EXPECT_EQ(rows("SELECT id FROM profile_rule_mapping").size(), 2u) << "links stay";

    runTask(db->profilesDao().deleteProfile(3));
    ASSERT_TRUE(processEventsUntil([&] { return seen.size() == 3; })) << "a profile delete counts for the links";
    EXPECT_EQ(rows("SELECT id FROM profile_rule_mapping").size(), 2u);

    runTask(db->scriptsDao().putScript(core::Script{1, QStringLiteral("s"), QDateTime::fromSecsSinceEpoch(5)}));
    // Dropping the handle ends the watch, so deleting rule 1, a write to a table the query reads,
    // must not bring a fourth call.
    live.reset();
    runTask(db->rulesDao().deleteRules({1}));
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.size(), 3u) << "scripts are not its table; a stopped query stays quiet";
}

TEST_F(DatabaseTest, GlobalRulesKeepTheirPlaceWhenSavedAgain)
{
    EXPECT_GT(runTask(db->rulesDao().putGlobalRule(rule(1))), 0);
    EXPECT_GT(runTask(db->rulesDao().putGlobalRule(rule(2))), 0);
    // Keys compare byte by byte and upper case sorts before lower case, so Zz lies below a1 and
    // moves rule 1 to the end of the descending list.
    runTask(db->rulesDao().setGlobalRuleOrder(1, QStringLiteral("Zz")));
    core::Rule edited = rule(1);
    edited.value = QStringLiteral("MATCH,REJECT");
    runTask(db->rulesDao().putGlobalRule(edited));
    // A new rule gets the key after the highest in use: a1 belongs to rule 2, so rule 3 gets a2
    // and leads the list.
    runTask(db->rulesDao().putGlobalRule(rule(3)));

    const auto keys = rows("SELECT rule_id, \"order\" FROM profile_rule_mapping ORDER BY \"order\" DESC");
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0][0].integer(), 3);
    EXPECT_EQ(keys[0][1].text(), QStringLiteral("a2"));
    EXPECT_EQ(keys[1][1].text(), QStringLiteral("a1"));
    EXPECT_EQ(keys[2][0].integer(), 1);
    EXPECT_EQ(keys[2][1].text(), QStringLiteral("Zz")) << "editing kept the moved key";

    std::optional<Rules> global;
    auto live = db->rulesDao().watchGlobalRules([&](const QueryResult<Rules>& r) { global = r.value; });
    ASSERT_TRUE(processEventsUntil([&] { return global.has_value(); }));
    EXPECT_EQ(ruleIds(*global), (std::vector<std::int64_t>{3, 2, 1}));
    EXPECT_EQ((*global)[2].value, QStringLiteral("MATCH,REJECT"));
}

TEST_F(DatabaseTest, RestoreOfNothingRunsNoStatementAndRestoreNeverDeletesProfiles)
{
    runTask(db->restoreMigrationData({}, {}, {}, {}));
    EXPECT_FALSE(QFile::exists(path));

    runTask(db->profilesDao().putProfile(profile(1)));
    runTask(db->restoreMigrationData({}, {}, {rule(1)}, {}));
    // Profiles are merged and rules replaced: profile 1 survives beside 2, while of the rules only
    // 2 remains.
    runTask(db->restoreMigrationData({profile(2)}, {}, {rule(2)}, {}));
    EXPECT_EQ(rows("SELECT id FROM profiles").size(), 2u);
    const auto ruleRows = rows("SELECT id FROM rules");
    ASSERT_EQ(ruleRows.size(), 1u);
    EXPECT_EQ(ruleRows[0][0].integer(), 2);
}

TEST_F(DatabaseTest, AWriteThatEndsAfterTheDatabaseIsGoneTouchesNothing)
{
    touch();
    // The task is kept and not awaited yet, so the database can be destroyed between the job and
    // the resumption.
    auto write = db->write(Tables::rules, [](Connection& c) {
        SqliteConnection& raw = c;
        raw.exec("INSERT INTO rules (id, value) VALUES (7, 'MATCH,DIRECT')");
    });
    db.reset();  // joins the worker: the job has run, its resume is still queued
    EXPECT_NO_THROW(runTask(std::move(write))) << "the write succeeded; resuming touches nothing gone";
    const auto ruleRows = rows("SELECT id FROM rules");
    ASSERT_EQ(ruleRows.size(), 1u) << "committed before the database went";
    EXPECT_EQ(ruleRows[0][0].integer(), 7);
}

TEST(DatabaseRows, TextFormsAndColumnMaps)
{
    EXPECT_EQ(base::textForm(RawRule{7, QStringLiteral("MATCH,DIRECT")}), QStringLiteral("RawRule(id: 7, value: MATCH,DIRECT)"));
    EXPECT_EQ(base::textForm(RawProfileRuleLink{QStringLiteral("7"), std::nullopt, 7, std::nullopt, std::nullopt}),
              QStringLiteral("RawProfileRuleLink(id: 7, profileId: null, ruleId: 7, scene: null, order: null)"));

    // A companion field can be absent, null or set. An absent one leaves no entry in the column
    // map, while null leaves an entry that holds SQL NULL, so the two must stay distinct.
    ProfileRuleLinksCompanion onlyOrder;
    onlyOrder.order = std::optional<QString>(QStringLiteral("a0"));
    const ColumnMap map = columnMap(onlyOrder);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map[0].first, "order");
    ProfileRuleLinksCompanion nullScene;
    nullScene.scene = std::optional<core::RuleScene>();
    ASSERT_EQ(columnMap(nullScene).size(), 1u);
    EXPECT_TRUE(columnMap(nullScene)[0].second.isNull());
    EXPECT_FALSE(onlyOrder == nullScene);
    EXPECT_EQ(nullScene.text(), QStringLiteral("ProfileRuleLinksCompanion(id: Value.absent(), profileId: Value.absent(), "
                                               "ruleId: Value.absent(), scene: Value(null), order: Value.absent(), "
                                               "rowid: Value.absent())"));

    // The parts are joined with underscores and unset ones left out: 3, 7 and added give
    // 3_7_added, rule 7 alone gives 7.
    EXPECT_EQ(buildLinkId(core::ProfileRuleLink{3, 7, core::RuleScene::added, std::nullopt}), QStringLiteral("3_7_added"));
    EXPECT_EQ(buildLinkId(core::ProfileRuleLink{std::nullopt, 7, std::nullopt, std::nullopt}), QStringLiteral("7"));
    RawScript script{1, QStringLiteral("s"), QDateTime::fromMSecsSinceEpoch(5000)};
    // JSON carries the time in milliseconds, 5000 here, unlike the profiles table with its whole
    // seconds.
    EXPECT_EQ(base::toJson(script).at("lastUpdateTime"), base::Json(5000));
}
