/*
 * Exercises the run that turns the current profile into a config file and hands it to the core,
 * with no real core or network. A fake host supplies the inputs the run asks for and records the
 * calls it makes, while files are really written below a temporary home. Tests prepare the host's
 * fields, start the run, then read the config file back or look at the records. The order inside
 * the run shows in what was recorded when it stops early, as after a refused authorization or a
 * missing profile file.
 */
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "base/json.h"
#include "base/log.h"
#include "base/yaml.h"
#include "core/config_file.h"
#include "core/config_scramble.h"
#include "core/profile_files.h"
#include "core/setup_errors.h"
#include "platform/app_paths.h"
#include "shell/setup_pipeline.h"
#include "l10n/localized_messages.h"
#include "support/run_task.h"
#include "support/virtual_clock.h"

namespace corvanta::shell {
namespace {

using base::Json;
using base::parseJson;
using core::Profile;

// Stands in for the core's parser. Validation answers with an empty string, which stands for "no
// error", whatever the bytes are, so a test that needs a rejected file cannot get it from here.
class SetupCore final : public core::ProfileConfigCore {
public:
    QCoro::Task<std::optional<QString>> validateConfigBytes(QByteArray) override { co_return QString(); }
    QCoro::Task<std::optional<core::Result<Json>>> getConfigBytes(QByteArray bytes) override
    {
        // The stand-in's answer: the YAML parsed, rules under "rule".
        Json parsed = base::parseYaml(bytes.toStdString());
        // An empty document parses to null. Turning it into an object keeps the answer a mapping,
        // which callers can search by key.
        if (parsed.is_null())
            parsed = Json::object();
        if (parsed.contains("rules")) {
            parsed["rule"] = parsed["rules"];
            parsed.erase("rules");
        }
        co_return core::Result<Json>::success(std::move(parsed));
    }
};

// No value means that no landing proxy is configured, so the written config holds only what the
// tests put in.
class NoLanding final : public core::LandingProxyPreference {
public:
    QCoro::Task<std::optional<QString>> landingProxyJson() override { co_return std::nullopt; }
};

// Answers from its public fields and counts or stores the calls, so a test can steer a run
// beforehand and inspect it afterwards.
class FakeSetupHost final : public SetupHost {
public:
    std::optional<Profile> currentProfile() const override { return profile; }
    // Keeps a history and also replaces the current profile, so a later run sees the updated one.
    void putProfile(const Profile& p) override
    {
        stored.push_back(p);
        profile = p;
    }
    core::ClashConfig patchClashConfig() const override { return patch; }
    // The wish is recorded before the answer is chosen, so a refused request is visible too.
    // Success carries the wanted value back.
    QCoro::Task<core::Result<bool>> requestCoreAuthorization(bool wanted) override
    {
        authorizations.push_back(wanted);
        core::Result<bool> r = authorizeOk ? core::Result<bool>::success(wanted) : core::Result<bool>::error({});
        co_return r;
    }
    bool realTunEnable() const override { return false; }
    core::NetworkProps networkSetting() const override { return {}; }
    bool overrideDns() const override { return false; }
    // Hands out a copy with the requested id filled in. Tests therefore set only rules, script and
    // type, and the id found later in the last state shows which profile the run asked for.
    QCoro::Task<storage::SetupState> setupState(std::optional<std::int64_t> id) override
    {
        storage::SetupState s = state;
        s.profileId = id;
        co_return s;
    }
    void setLastSetupState(const storage::SetupState& s) override { last = s; }
    platform::PackageInfo packageInfo() const override
    {
        platform::PackageInfo info;
        info.version = QStringLiteral("1.0.0");
        return info;
    }
    core::SetupParams buildSetupParams() const override { return {}; }
    // Calls onSent first, as if the config had just gone out, and then gives the core's answer.
    // The callback is optional and may be empty.
    QCoro::Task<std::optional<QString>> setupConfig(core::SetupParams, std::function<void()> onSent) override
    {
        if (onSent)
            onSent();
        ++setups;
        std::optional<QString> a = answer;  // co_return moves from an lvalue
        co_return a;
    }
    void bumpCheckIpNum() override { ++checkIpNum; }
    core::LandingProxyPreference& landingProxyPreference() override { return landing; }
    QCoro::Task<QString> externalControllerSecret() override
    {
        ++secretReads;
        co_return QStringLiteral("s3cr3tS3cr3tS3cr3tS3cr3tS3cr3t00");
    }
    core::ProfileConfigCore& profileCore() override { return core; }
    // Acts like a finished download: it writes the file for this id in its protected form and
    // returns the profile with a new label. It does not store the profile itself, so an entry in
    // the history proves that the run did.
    QCoro::Task<Profile> fetchProfile(Profile p) override
    {
        ++fetches;
        core::writeProfileBytes(core::profilePath(p.id), core::protectProfileBytes(profileYaml));
        p.label = QStringLiteral("downloaded");
        co_return p;
    }
    QCoro::Task<std::optional<QString>> scriptText(core::Script) override
    {
        co_return QStringLiteral("function main(c) { return c; }");
    }
    // Ignores the script text, keeps the config it was given and returns a fixed result. Its proxy
    // list is empty on purpose: proxies in the written file must then have come from the profile.
    QCoro::Task<Json> runOverrideScript(QString, Json config) override
    {
        scriptSaw = config;
        Json result = parseJson(R"({"from-script": true, "proxies": [], "rules": ["MATCH,DIRECT"]})");
        co_return result;
    }

    std::optional<Profile> profile;
    int secretReads = 0;
    core::ClashConfig patch;
    storage::SetupState state;
    bool authorizeOk = true;
    // An empty string is acceptance, a text is the core's complaint, and no value means that the
    // core gave no answer.
    std::optional<QString> answer = QString();
    QByteArray profileYaml = "proxies:\n- {name: A, type: ss}\nrules:\n- MATCH,DIRECT\n";
    std::vector<bool> authorizations;
    std::vector<Profile> stored;
    // Stays empty until a run stores a state, which tells a run that stopped early from one that
    // got further.
    std::optional<storage::SetupState> last;
    std::optional<Json> scriptSaw;
    int setups = 0;
    int checkIpNum = 0;
    int fetches = 0;
    SetupCore core;
    NoLanding landing;
};

// Without a url the profile counts as a local one, which cannot be downloaded again.
Profile profileWith(std::int64_t id, const QString& url = {})
{
    Profile p;
    p.id = id;
    p.url = url;
    return p;
}

core::Rule addedRule()
{
    core::Rule rule;
    rule.id = 9;
    rule.value = QStringLiteral("DOMAIN,a.test,DIRECT");
    return rule;
}

core::Script scriptWith(std::int64_t id)
{
    core::Script script;
    script.id = id;
    return script;
}

// Gives each test its own home directory and log sink, and takes both back afterwards since they
// are process-wide.
class SetupPipelineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Set before any path is asked for, so profiles and config.yaml land in the temporary
        // directory, which removes itself with the fixture.
        platform::AppPaths::setHomeOverride(dir.filePath(QStringLiteral("home")));
        base::setLogSink([this](base::LogLevel level, const QString& line) { logs.emplace_back(level, line); });
    }
    void TearDown() override
    {
        base::setLogSink({});
        platform::AppPaths::setHomeOverride({});
    }

    // Writes the same protected form as the fake download does, so reading a stored file takes the
    // same way in both cases.
    void storeProfile(std::int64_t id, const QByteArray& yaml)
    {
        core::writeProfileBytes(core::profilePath(id), core::protectProfileBytes(yaml));
    }

    // config.yaml unscrambled and parsed.
    Json writtenConfig() const
    {
        // A non-fatal check, because ASSERT can only be used in functions that return void.
        QFile file(core::coreConfigFilePath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray stored = file.readAll();
        return base::parseYaml(core::unscrambleConfigText(stored.toStdString()));
    }

    // Returns the text of a config error, or a marker when the run completes. The marker keeps a
    // completed run apart from an error with an empty text. Other exceptions are not caught and
    // fail the test.
    QString setupError()
    {
        try {
            test::runTask(setupCoreConfig(host));
        } catch (const core::ConfigError& e) {
            return e.text();
        }
        return QStringLiteral("<no error>");
    }

    test::VirtualClock clock;
    QTemporaryDir dir;
    FakeSetupHost host;
    std::vector<std::pair<base::LogLevel, QString>> logs;
};

TEST_F(SetupPipelineTest, WritesTheScrambledConfigOwnerOnlyAndSetsUp)
{
    host.profile = profileWith(1);
    // The profile asks for port 1 and has no rules. The written file must carry the host's own
    // port instead, and the added rule as its only rule. The quoted values have to come back as
    // strings.
    storeProfile(1, "mixed-port: 1\nproxies:\n- {name: A, type: ss, port: \"443\", x: \"\", y: \"true\", z: \"null\"}\n");
    host.state.addedRules = {addedRule()};
    bool sent = false;
    test::runTask(setupCoreConfig(host, [&sent] { sent = true; }));
    EXPECT_TRUE(sent);
    EXPECT_EQ(host.checkIpNum, 1);
    const Json config = writtenConfig();
    EXPECT_EQ(config["proxies"][0], parseJson(R"({"name": "A", "type": "ss", "port": "443", "x": "", "y": "true", "z": "null"})"));
    EXPECT_EQ(config["rules"], parseJson(R"(["DOMAIN,a.test,DIRECT"])"));
    EXPECT_EQ(config["mixed-port"], host.patch.mixedPort);
    // Masks the permissions down to the read bit for others, which must be off.
    EXPECT_EQ(QFileInfo(core::coreConfigFilePath()).permissions() & QFileDevice::ReadOther, QFileDevice::Permissions());
    ASSERT_TRUE(host.last);
    EXPECT_EQ(host.last->profileId, 1);
}

// The same host and file serve all rows; only the core's answer changes. An answer either ends the
// run with its text or is swallowed with a warning.
TEST_F(SetupPipelineTest, CoreAnswersAreClassified)
{
    host.profile = profileWith(1);
    storeProfile(1, "proxies: []\n");
    // Two of the answers end in "no such file or directory", but the one starting with "stat" is
    // swallowed and the one starting with "open" is raised, so the common ending alone cannot
    // decide. No answer at all gives the localized text.
    struct Case {
        std::optional<QString> answer;
        QString error;  // empty: completes
        bool warned;
    } cases[] = {
        {QStringLiteral("YAML: unmarshal errors:\n line 1"), {}, true},
        {QStringLiteral("stat /h/config.yaml: no such file or directory"), {}, true},
        {QStringLiteral("open /h/config.yaml: no such file or directory"),
         QStringLiteral("open /h/config.yaml: no such file or directory"), false},
        {QStringLiteral("proxy group G: proxies is empty"), QStringLiteral("proxy group G: proxies is empty"), false},
        {std::nullopt, l10n::LocalizedMessages().coreNoAnswer(), false},
    };
    for (const auto& c : cases) {
        // Emptied for each row, or a warning from an earlier one would count for a later one.
        logs.clear();
        host.answer = c.answer;
        EXPECT_EQ(setupError(), c.error.isEmpty() ? QStringLiteral("<no error>") : c.error);
        const bool warned = std::any_of(logs.begin(), logs.end(), [](const auto& l) {
            return l.first == base::LogLevel::warning && l.second.contains(QStringLiteral("配置文件相关错误（已静默处理）: "));
        });
        EXPECT_EQ(warned, c.warned) << c.answer.value_or(QStringLiteral("<none>")).toStdString();
    }
    // Still zero after all five rows, so the two swallowed answers do not trigger an IP check
    // either.
    EXPECT_EQ(host.checkIpNum, 0);
}

TEST_F(SetupPipelineTest, ScriptProfileGetsNoAddedRulesAndKeepsItsProxies)
{
    host.profile = profileWith(2);
    storeProfile(2, "proxies:\n- {name: A, type: ss, server: s.test, password: pw}\n"
                    "proxy-providers:\n  p: {type: inline, payload: []}\nrules:\n- MATCH,REJECT\n");
    host.state.overwriteType = core::OverwriteType::script;
    host.state.script = scriptWith(5);
    host.state.addedRules = {addedRule()};
    test::runTask(setupCoreConfig(host));
    ASSERT_TRUE(host.scriptSaw);
    // The script gets the proxies without their passwords.
    EXPECT_FALSE((*host.scriptSaw)["proxies"][0].contains("password"));
    const Json config = writtenConfig();
    EXPECT_EQ(config["from-script"], true);
    // The script's own rule wins: neither the profile's MATCH,REJECT nor the added rule is in the
    // file.
    EXPECT_EQ(config["rules"], parseJson(R"(["MATCH,DIRECT"])"));
    // The script returned an empty list, so this proxy was put back from the profile with its
    // password. The provider is restored in the same way.
    EXPECT_EQ(config["proxies"][0]["password"], "pw");
    EXPECT_TRUE(config["proxy-providers"].contains("p"));
}

TEST_F(SetupPipelineTest, MissingFileIsDownloadedForUrlProfilesOnly)
{
    host.profile = profileWith(3, QStringLiteral("https://sub.test/s"));
    test::runTask(setupCoreConfig(host));
    EXPECT_EQ(host.fetches, 1);
    // The profile returned by the download was handed back to the host, new label included.
    ASSERT_EQ(host.stored.size(), 1u);
    EXPECT_EQ(host.stored[0].label, QStringLiteral("downloaded"));
    EXPECT_EQ(writtenConfig()["proxies"][0]["name"], "A");

    host.profile = profileWith(4);
    // Reset so that the check below speaks of the second run alone. The number of fetches is left
    // at 1 and must stay there, as a profile without a url is not fetched.
    host.setups = 0;
    EXPECT_EQ(setupError(), QStringLiteral("Profile file not found"));
    EXPECT_EQ(host.fetches, 1);
    EXPECT_EQ(host.setups, 0);
    ASSERT_TRUE(host.last);
    EXPECT_EQ(host.last->profileId, 4);  // kept although the run failed
}

// The host starts without a profile. The run still writes a file, an empty mapping and not an
// empty document, and still calls the core once.
TEST_F(SetupPipelineTest, WithoutProfileTheEmptyConfigIsWrittenAndSent)
{
    test::runTask(setupCoreConfig(host));
    EXPECT_EQ(host.setups, 1);
    QFile file(core::coreConfigFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(base::parseYaml(core::unscrambleConfigText(file.readAll().toStdString())), Json::object());
}

TEST_F(SetupPipelineTest, RefusedAuthorizationEndsTheRunQuietly)
{
    // Enabling tun is what makes the run ask for authorization, since the host reports it as not
    // active yet.
    host.patch.tun.enable = true;
    host.authorizeOk = false;
    test::runTask(setupCoreConfig(host));
    EXPECT_EQ(host.authorizations, std::vector<bool>{true});
    EXPECT_EQ(host.setups, 0);
    // Authorization comes before the state is stored and before the file is written, so a refusal
    // leaves no trace of either. The call returns normally, without an exception.
    EXPECT_FALSE(host.last);
    EXPECT_FALSE(QFileInfo::exists(core::coreConfigFilePath()));
}

}  // namespace
}  // namespace corvanta::shell
