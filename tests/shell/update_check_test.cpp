// The update check: version comparison, the manifest per architecture and
// the offer.

#include <stdexcept>

#include <gtest/gtest.h>

#include "shell/update_check.h"
#include "standin_tools.h"
#include "support/fake_command_runner.h"
#include "support/run_task.h"

using namespace corvanta;
using base::Json;
using corvanta::test::exitedWith;
using corvanta::test::macosPaths;
using corvanta::test::runTask;

namespace {

// Exercises shell::UpdateCheck with no network and no real process. FakeReleaseSource supplies the
// configured address, the manifest bodies and the TXT records, and a fake command runner answers
// uname. Check ties both to one UpdateCheck: a test fills the fakes first, then runs
// fetchUpdateOffer to its end with runTask and judges the offer together with the lists of fetched
// and looked-up names. Version comparison and manifest parsing are free functions, driven straight
// from tables.
struct FakeReleaseSource final : shell::ReleaseSource {
    std::optional<QString> updateUrl;
    bool configFails = false;
    std::map<QString, QString> bodies;  // by address
    std::map<QString, Json> txtRecords;  // by domain
    QStringList fetched;
    QStringList looked;

    QCoro::Task<std::optional<QString>> configuredUpdateUrl() override
    {
        // The throw happens inside the coroutine, so the caller meets it on awaiting the task and
        // not on creating it.
        if (configFails)
            throw std::runtime_error("no client config");
        co_return updateUrl;
    }
    QCoro::Task<std::optional<QString>> fetchText(const QString& url) override
    {
        // Logged before the lookup, so an address that ends in the 404 below is recorded as well.
        fetched << url;
        const auto it = bodies.find(url);
        if (it == bodies.end())
            throw std::runtime_error("404");
        co_return it->second;
    }
    QCoro::Task<std::optional<Json>> lookupTxtRelease(const QString& domain) override
    {
        looked << domain;
        const auto it = txtRecords.find(domain);
        // Unlike fetchText, an unknown domain gives nullopt and no exception. Wrapping the record
        // in std::optional<Json> gives the conditional a type that nullopt converts to.
        co_return it == txtRecords.end() ? std::nullopt : std::optional<Json>(it->second);
    }
    std::optional<Json> decodeReleaseText(const QString& text) override { return base::parseJson(text); }
};

// Members are initialised in declaration order, so source and runner exist before check receives
// them, and they are destroyed after it.
struct Check {
    FakeReleaseSource source;
    test::FakeCommandRunner runner;
    shell::UpdateCheck check;

    // The fourth constructor argument marks the machine as macOS, so the default uname text makes
    // it an Intel one. For Apple Silicon a test passes "arm64\n".
    explicit Check(QString running, QString uname = QStringLiteral("x86_64\n"))
        : check(source, runner, macosPaths, true, std::move(running))
    {
        runner.answer(macosPaths.uname, {"-m"}, exitedWith(0, std::move(uname)));
        source.updateUrl = QStringLiteral("https://panel.example/release.json");
    }
    // Files the body under the current updateUrl, which must hold a value when this runs. A second
    // call with the same address replaces the manifest.
    void serve(const Json& manifest) { source.bodies[*source.updateUrl] = QString::fromStdString(manifest.dump()); }
};

// The macos entry has its own version and addresses but no body, so one manifest shows overriding
// and falling back: the version becomes 2.1.0 while the body stays "top notes".
const Json macosManifest = {
    {"version", "2.0.0"},
    {"body", "top notes"},
    {"download_url", "https://dl.example/top.dmg"},
    {"platforms",
     {{"macos",
       {{"version", "2.1.0"},
        {"download_url", "https://dl.example/arm.dmg"},
        {"download_url_amd", "https://dl.example/intel.dmg"}}}}}};
}  // namespace

TEST(UpdateCheck, CompareVersions)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"2.3.1", "2.3.0+15", 1}, {"2.3.0+16", "2.3.0+15", 1}, {"2.3", "2.3.0", 0},   {"2", "2.0.0+0", 0},
        {"1.10.0", "1.9.9", 1},   {"1.0.0", "1.0.1", -1},      {"1.0.0.9", "1.0.0", 0}, {"3.0.0+2", "3.0.0", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const int result = shell::compareVersions(c.a, c.b);
        // Reduces the result to its sign, so the magnitude is left open: 7 gives 1 - 0 = 1, and -3
        // gives 0 - 1 = -1.
        EXPECT_EQ((result > 0) - (result < 0), c.sign);
    }
    // An empty part is an error and not a zero. The leading v is refused here too, yet "v2.0.0+15"
    // gets an offer further down, so the prefix must be gone before this function sees it.
    for (const char* bad : {"2.x.0", "", "2..1", "1.0.0+beta", "v1.0.0"})
        EXPECT_THROW(shell::compareVersions(bad, "1.0.0"), std::invalid_argument) << bad;
}

// Whole objects are compared, so an entry that should be absent counts too: with no address in the
// manifest, download_url must be missing and not empty.
TEST(UpdateCheck, ParseReleaseInfoPerArchitecture)
{
    const QString released = QStringLiteral("New version released");
    struct Case {
        const char* what;
        Json manifest;
        std::optional<QString> arch;
        Json expected;
    };
    // Without an architecture the arm address is taken; an unknown one such as riscv gets the
    // top-level address. The number 3 becomes the text "3", a null body counts as missing, and a
    // macos entry that is a string is passed over.
    const Case cases[] = {
        {"arm", macosManifest, QStringLiteral("arm"),
         {{"version", "2.1.0"}, {"body", "top notes"}, {"download_url", "https://dl.example/arm.dmg"}}},
        {"amd", macosManifest, QStringLiteral("amd"),
         {{"version", "2.1.0"}, {"body", "top notes"}, {"download_url", "https://dl.example/intel.dmg"}}},
        {"no arch", macosManifest, std::nullopt,
         {{"version", "2.1.0"}, {"body", "top notes"}, {"download_url", "https://dl.example/arm.dmg"}}},
        {"other arch", macosManifest, QStringLiteral("riscv"),
         {{"version", "2.1.0"}, {"body", "top notes"}, {"download_url", "https://dl.example/top.dmg"}}},
        {"empty manifest", Json::object(), QStringLiteral("arm"), {{"version", "1.0.0"}, {"body", released}}},
        {"nulls and numbers", {{"version", 3}, {"body", nullptr}, {"platforms", {{"macos", "x"}}}}, QStringLiteral("amd"),
         {{"version", "3"}, {"body", released}}},
        {"not an object", Json::array(), QStringLiteral("arm"), {{"version", "1.0.0"}, {"body", released}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(shell::parseReleaseInfo(c.manifest, c.arch), c.expected);
    }
}

TEST(UpdateCheck, DetectCpuArchitecture)
{
    struct Case {
        const char* what;
        bool isMacOS;
        platform::CommandResult uname;
        QString arch;
        std::size_t runs;
    };
    // Only a successful uname printing arm64, blanks aside, gives "arm". The failing row prints
    // arm64 with exit code 1 and still ends as "amd", so the exit code matters as well as the
    // text.
    const Case cases[] = {
        {"Apple Silicon", true, exitedWith(0, " arm64\n"), "arm", 1},
        {"Intel", true, exitedWith(0, "x86_64\n"), "amd", 1},
        {"uname fails", true, exitedWith(1, "arm64\n"), "amd", 1},
        {"uname missing", true, platform::CommandResult{}, "amd", 1},
        {"not macOS", false, exitedWith(0, "arm64\n"), "amd", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeReleaseSource source;
        test::FakeCommandRunner runner;
        // The row that is not macOS has arm64 prepared as well: had uname been asked, the result
        // would be "arm". Its expected run count is 0.
        runner.answer(macosPaths.uname, {"-m"}, c.uname);
        shell::UpdateCheck check(source, runner, macosPaths, c.isMacOS, "1.0.0");
        EXPECT_EQ(runTask(check.detectCpuArchitecture()), c.arch);
        EXPECT_EQ(runner.argumentsOf(macosPaths.uname).size(), c.runs);
    }
}

TEST(UpdateCheck, ANewerReleaseIsOfferedWithTheAddressForThisMachine)
{
    Check intel("v2.0.0+15");
    intel.serve(macosManifest);
    const std::optional<Json> offer = runTask(intel.check.fetchUpdateOffer());
    ASSERT_TRUE(offer);
    // html_url repeats download_url, and three entries repeat the version, so a change to either
    // value has to reach all of its copies.
    EXPECT_EQ(offer->dump(), Json({{"tag_name", "2.1.0"},
                                   {"name", "2.1.0"},
                                   {"body", "top notes"},
                                   {"html_url", "https://dl.example/intel.dmg"},
                                   {"download_url", "https://dl.example/intel.dmg"},
                                   {"version", "2.1.0"}})
                                 .dump());
    EXPECT_EQ(intel.source.fetched, QStringList{"https://panel.example/release.json"});

    Check arm("2.0.0", "arm64\n");
    arm.serve(macosManifest);
    EXPECT_EQ(runTask(arm.check.fetchUpdateOffer())->at("download_url"), "https://dl.example/arm.dmg");
}

TEST(UpdateCheck, NothingIsOfferedForAnOlderEqualOrUnreadableRelease)
{
    struct Case {
        const char* what;
        Json manifest;
        QString running;
    };
    // A manifest without a version is read as 1.0.0, below 1.2.0. "v2.3" ties with 2.3.0, and
    // build 14 is below 15. "2.3.beta" cannot be compared, and that error must end as no offer,
    // not as an exception.
    const Case cases[] = {
        {"no version means 1.0.0", {{"body", "x"}}, "1.2.0"},
        {"equal", {{"version", "v2.3"}}, "2.3.0"},
        {"older build", {{"version", "2.3.0+14"}}, "2.3.0+15"},
        {"version not a number", {{"version", "2.3.beta"}}, "2.3.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Check check(c.running);
        check.serve(c.manifest);
        EXPECT_EQ(runTask(check.check.fetchUpdateOffer()), std::nullopt);
    }
    Check broken("1.0.0");
    broken.source.bodies[*broken.source.updateUrl] = QStringLiteral("{not json");
    EXPECT_EQ(runTask(broken.check.fetchUpdateOffer()), std::nullopt);
    // No body is registered, so fetchText throws its 404, which fetchUpdateOffer has to absorb.
    Check unreachable("1.0.0");
    EXPECT_EQ(runTask(unreachable.check.fetchUpdateOffer()), std::nullopt);
}

// A rejected address does not cancel the update: 1.0.1 is still offered, with html_url empty and
// download_url left out.
TEST(UpdateCheck, AnAddressThatIsNotHttpsIsDropped)
{
    Check check("1.0.0");
    check.serve({{"version", "1.0.1"}, {"download_url", "http://dl.example/plain.dmg"}});
    const std::optional<Json> offer = runTask(check.check.fetchUpdateOffer());
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->at("html_url"), "");
    EXPECT_FALSE(offer->contains("download_url"));
    EXPECT_EQ(offer->at("body"), "New version released");

    check.serve({{"version", "1.0.1"}, {"download_url", "javascript:alert(1)"}});
    EXPECT_FALSE(runTask(check.check.fetchUpdateOffer())->contains("download_url"));
}

TEST(UpdateCheck, TheManifestComesFromTheConfiguredAddressADomainOrTheDefault)
{
    {
        Check check("1.0.0");
        // A value without a scheme is taken as a domain, so it goes to lookupTxtRelease and
        // nothing is fetched.
        check.source.updateUrl = QStringLiteral("release.panel.example");
        check.source.txtRecords["release.panel.example"] = {{"version", "1.1.0"}};
        EXPECT_EQ(runTask(check.check.fetchUpdateOffer())->at("version"), "1.1.0");
        EXPECT_EQ(check.source.looked, QStringList{"release.panel.example"});
        EXPECT_TRUE(check.source.fetched.isEmpty());
    }
    // Both rounds end at the default address, first through an address without text, then through
    // a configuration that throws. "ignored" is never returned, because the throw comes before it.
    for (const bool fails : {false, true}) {
        Check check("1.0.0");
        check.source.updateUrl = fails ? std::optional<QString>(QStringLiteral("ignored")) : QString();
        check.source.configFails = fails;
        check.source.bodies[shell::defaultReleaseManifestUrl] = QStringLiteral("{\"version\":\"1.0.1\"}");
        EXPECT_EQ(runTask(check.check.fetchUpdateOffer())->at("version"), "1.0.1");
        EXPECT_EQ(check.source.fetched, QStringList{shell::defaultReleaseManifestUrl});
    }
}

TEST(UpdateCheck, NoBuiltInAddressWhileTheConfigurationSourcesAreReplaced)
{
    // The variable belongs to the whole process and would switch off the default address for later
    // tests. The check before qunsetenv is an EXPECT, so its failure does not leave the function
    // early.
    qputenv("CORVANTA_CONFIG_SOURCES", "http://127.0.0.1:9/config");
    Check check("1.0.0");
    check.source.updateUrl = QString();
    check.source.bodies[shell::defaultReleaseManifestUrl] = QStringLiteral("{\"version\":\"1.0.1\"}");
    EXPECT_FALSE(runTask(check.check.fetchUpdateOffer()).has_value());
    qunsetenv("CORVANTA_CONFIG_SOURCES");
    EXPECT_TRUE(check.source.fetched.isEmpty());
}
