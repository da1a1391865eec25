// The campus-network mode against the panel stand-in's DNS-over-HTTPS
// routes and the stand-in core: what is pinned, what is refused, what is
// given back, and the card that drives it.

#include <map>

#include <QFile>
#include <QTest>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include "account/panel_host_resolver.h"
#include "base/yaml.h"
#include "core/campus_host.h"
#include "core/config_file.h"
#include "core/config_scramble.h"
#include "editors/campus/campus_card.h"
#include "editors/campus/campus_dns.h"
#include "editors/campus/campus_mode.h"
#include "l10n/localized_messages.h"
#include "panel_server.h"
#include "storage/config_providers.h"
#include "support/run_task.h"
#include "views/views_fixture.h"
#include "widgets/app_card.h"
#include "widgets/switch.h"
#include "window/controller_fixture.h"

namespace corvanta::editors {
namespace {

using base::Json;
using standins::PanelServer;

// Key in the patch's hosts under which the campus list is kept as one encrypted value, beside
// ordinary host entries.
const QString encrypted = QStringLiteral("_encrypted");

// The two resolvers of one stand-in panel, each answering per host name
// from its own table (404 for a name it does not know).
struct DohStandin {
    // Both handlers look in the tables when a request arrives, so a test can fill or change them
    // after construction. They capture this, so the object has to stay where it was built.
    DohStandin()
    {
        for (const char* path : {"/resolve", "/dns-query"}) {
            const QByteArray route(path);
            panel.route(route, [this, route](const PanelServer::Request& r) {
                const QString name = QUrlQuery(QString::fromLatin1(r.query)).queryItemValue(QStringLiteral("name"));
                auto& table = route == "/resolve" ? ali : cloudflare;
                const auto it = table.find(name);
                if (it == table.end())
                    return PanelServer::Reply{404, "{}"};
                return PanelServer::Reply{it->second.first, QByteArray::fromStdString(base::dumpJson(it->second.second))};
            });
        }
    }
    // Both resolvers get the same base address; the request path tells them apart and selects the
    // table.
    account::DohResolvers resolvers() const { return {panel.url(QString()), panel.url(QString())}; }

    PanelServer panel;
    std::map<QString, std::pair<int, Json>> ali, cloudflare;
};

// Builds a DNS reply in JSON form with one type 1 (A) record per entry. Status 0 means success;
// another status marks the look-up as failed, whatever records come with it.
Json aAnswer(std::initializer_list<const char*> data, int status = 0)
{
    Json answer = Json::array();
    for (const char* d : data)
        answer.push_back({{"name", "x"}, {"type", 1}, {"TTL", 60}, {"data", d}});
    return {{"Status", status}, {"Answer", answer}};
}

TEST(CampusDns, OnlyAddressesOfARecordsAreTaken)
{
    Json answer = aAnswer({"10.0.0.1", "not an address", "10.0.0.1", " 10.0.0.2 ", "2001:db8::1", "999.1.1.1"});
    answer["Answer"].push_back({{"type", 5}, {"data", "10.0.0.9"}});
    answer["Answer"].push_back({{"type", 1}, {"data", 167772163}});
    EXPECT_EQ(addressesOfAnswer(answer), (std::vector<QString>{"10.0.0.1", "10.0.0.2"}));
    EXPECT_TRUE(addressesOfAnswer(aAnswer({"10.0.0.1"}, 2)).empty()) << "a failed look-up";
    EXPECT_TRUE(addressesOfAnswer(Json::array()).empty());
    for (const char* good : {"edu.example", "a-b.c1.example", "x"})
        EXPECT_TRUE(isValidCampusHost(QString::fromLatin1(good))) << good;
    for (const char* bad : {"", "a b.example", "-a.example", "a..example", "a.example/path", "a_b.example", "a,b"})
        EXPECT_FALSE(isValidCampusHost(QString::fromLatin1(bad))) << bad;
    // One character over the 63 that DNS allows for a label.
    EXPECT_FALSE(isValidCampusHost(QString(64, QLatin1Char('a'))));
}

// Runs the real mode on the controller fixture, with host names resolved through the test panel.
// Checks can then look at the patch, the DNS switch, the requests to the core and the written
// config file.
class CampusModeTest : public test::ControllerFixture {
protected:
    // The base fixture comes first because the rest uses its controller. Applying a profile here
    // means that a config has been set up before the mode changes it.
    void SetUp() override
    {
        test::ControllerFixture::SetUp();
        resolver = std::make_unique<account::PanelHostResolver>(std::vector<QString>{}, doh.resolvers());
        connect();
        addProfile(1);
        ASSERT_TRUE(finish(app->applyProfile(false, true)));
    }
    // The client configuration is set through a free function and not held by the fixture, so it
    // is cleared here to keep it out of the next test.
    void TearDown() override
    {
        account::setCurrentClientConfig(nullptr);
        resolver.reset();
        test::ControllerFixture::TearDown();
    }
    void useCampusHosts(std::vector<QString> hosts)
    {
        auto config = std::make_shared<account::ClientConfig>();
        config->campusHosts = std::move(hosts);
        account::setCurrentClientConfig(config);
    }
    // The callbacks capture the fixture, so the services must not outlive it. The host names come
    // from the client configuration through the resolver, the same way a test's useCampusHosts
    // sets them.
    CampusServices services()
    {
        CampusServices s;
        s.container = state.get();
        s.preferences = [this]() -> storage::Preferences& { return *prefs; };
        s.campusHosts = [this]() -> QCoro::Task<std::vector<QString>> {
            auto reading = resolver->getClientConfig();
            const account::ClientConfig config = co_await reading;
            co_return config.campusHosts;
        };
        s.lookup = [this](QString host) { return lookupARecords(resolver->client(), resolver->resolvers(), host); };
        s.applyProfile = [this] { return app->applyProfile(false, true); };
        return s;
    }
    // Runs one switch to its end and returns the outcome. The task and the shared pointer are
    // passed to the inner coroutine as parameters because those are copied or moved into its
    // frame, while captures would live in the temporary lambda. If the task does not finish, the
    // EXPECT fails and enableFailed is returned as a filler.
    CampusOutcome run(bool enable)
    {
        auto outcome = std::make_shared<std::optional<CampusOutcome>>();
        CampusMode mode(services());
        EXPECT_TRUE(finish([](QCoro::Task<CampusOutcome> t, std::shared_ptr<std::optional<CampusOutcome>> out)
                               -> QCoro::Task<> { *out = co_await std::move(t); }(
                                   enable ? mode.enableCampusMode() : mode.disableCampusMode(), outcome)));
        return outcome->value_or(CampusOutcome::enableFailed);
    }
    core::ClashConfig patch() const { return state->read(storage::patchClashConfigProvider); }
    bool overrideDns() const { return state->read(storage::overrideDnsProvider); }
    // Counts since the fixture started, so tests compare it with a number taken beforehand.
    std::size_t setups() const { return requestsFor("setupConfig").size(); }
    // Reads the file meant for the core, undoing the scrambling before parsing the YAML. It shows
    // what the core is given, which may differ from the patch held in the app.
    Json loadedConfig() const
    {
        QFile file(core::coreConfigFilePath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return base::parseYaml(core::unscrambleConfigText(file.readAll().toStdString()));
    }

    DohStandin doh;
    std::unique_ptr<account::PanelHostResolver> resolver;
};

TEST_F(CampusModeTest, EnablingPinsTheResolvedHostsAndTurnsTheDnsOverrideOn)
{
    useCampusHosts({QStringLiteral("a.campus.test"), QStringLiteral("not a host"), QStringLiteral("b.campus.test")});
    // For each host one resolver gives addresses while the other fails, the first time by DNS
    // status and the second by HTTP status. One good answer is enough, and the entry that is no
    // address is left out.
    doh.ali[QStringLiteral("a.campus.test")] = {200, aAnswer({"10.0.0.1", "evil.example", "10.0.0.2"})};
    doh.cloudflare[QStringLiteral("a.campus.test")] = {200, aAnswer({}, 2)};
    doh.ali[QStringLiteral("b.campus.test")] = {500, Json::object()};
    doh.cloudflare[QStringLiteral("b.campus.test")] = {200, aAnswer({"10.0.1.1"})};
    const std::size_t before = setups();
    const std::int64_t startedMs = base::scheduler().nowMs();

    EXPECT_EQ(run(true), CampusOutcome::enabled);
    // Kept in a named variable because patch() returns a copy and find() below gives a pointer
    // into it, which would dangle on a temporary.
    const core::ClashConfig enabled = patch();
    const QString* value = enabled.hosts.find(encrypted);
    ASSERT_TRUE(value);
    const auto hosts = core::decryptCampusHosts(*value);
    base::OrderedMap<QString, QString> expected;
    expected.set(QStringLiteral("a.campus.test"), QStringLiteral("10.0.0.1,10.0.0.2"));
    expected.set(QStringLiteral("b.campus.test"), QStringLiteral("10.0.1.1"));
    EXPECT_EQ(hosts, expected);
    // Undoes the layers by hand: Base64, then the XOR with the host key, then JSON. The time stamp
    // t has to lie between the start of the test and now.
    const auto raw = QByteArray::fromBase64Encoding(value->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    ASSERT_TRUE(raw);
    const std::int64_t stamped = base::parseJson(QString::fromUtf8(core::xorWithHostKey(*raw)))["t"].get<std::int64_t>();
    EXPECT_GE(stamped, startedMs);
    EXPECT_LE(stamped, base::scheduler().nowMs());
    EXPECT_TRUE(overrideDns());
    EXPECT_EQ(setups(), before + 1) << "one forced setup";
    const Json written = loadedConfig();
    // Two addresses become a list in the core's file, a single one stays a plain string.
    EXPECT_EQ(written["hosts"]["a.campus.test"], Json::array({"10.0.0.1", "10.0.0.2"}));
    EXPECT_EQ(written["hosts"]["b.campus.test"], "10.0.1.1");
    EXPECT_FALSE(written["hosts"].contains("_encrypted"));
    EXPECT_EQ(doh.panel.requestsFor("/dns-query").back().header("accept"), "application/dns-json");
    // The state of the switch before enabling is remembered under its own key, so that disabling
    // can restore it.
    EXPECT_EQ(test::runTask(prefs->getBoolValue(campusOverrideDnsBeforeKey)), std::optional<bool>(false));
    EXPECT_TRUE(logged(base::LogLevel::warning, QStringLiteral("campus host skipped")));

    // Disabling needs a setup of its own, or the core's file would go on holding the pinned hosts.
    EXPECT_EQ(run(false), CampusOutcome::disabled);
    EXPECT_FALSE(patch().hosts.contains(encrypted));
    EXPECT_FALSE(overrideDns());
    EXPECT_EQ(setups(), before + 2);
    EXPECT_FALSE(loadedConfig()["hosts"].contains("a.campus.test"));
}

TEST_F(CampusModeTest, NothingIsWrittenUnlessEveryStepSucceeded)
{
    struct Case {
        const char* what;
        std::vector<QString> hosts;
        std::pair<int, Json> ali, cloudflare;
        CampusOutcome outcome;
    };
    const QString host = QStringLiteral("c.campus.test");
    // The first two cases give both resolvers good answers, so the failure can come from the host
    // list alone: without a usable name the outcome is configNotFound. In the other two the name
    // is fine but no address is found: an HTTP 503 beside DNS status 3, then a reply without an
    // address beside one that is a JSON string and not an object. Both end as enableFailed.
    const std::vector<Case> cases = {
        {"no campus hosts", {}, {200, aAnswer({"10.0.0.1"})}, {200, aAnswer({"10.0.0.1"})},
         CampusOutcome::configNotFound},
        {"only names that are no host names", {QStringLiteral("bad name"), QStringLiteral("-x")},
         {200, aAnswer({"10.0.0.1"})}, {200, aAnswer({"10.0.0.1"})}, CampusOutcome::configNotFound},
        {"both resolvers fail", {host}, {503, Json::object()}, {200, aAnswer({"10.0.0.1"}, 3)},
         CampusOutcome::enableFailed},
        {"answers without an address", {host}, {200, aAnswer({"cname.example"})}, {200, Json("not json {")},
         CampusOutcome::enableFailed},
    };
    const core::ClashConfig patchBefore = patch();
    const std::size_t before = setups();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useCampusHosts(c.hosts);
        doh.ali[host] = c.ali;
        doh.cloudflare[host] = c.cloudflare;
        EXPECT_EQ(run(true), c.outcome);
        // Checked after each round against the state before the first, so a change left behind by
        // one case would show. The remembered DNS switch must not be stored either, as nothing was
        // turned on.
        EXPECT_EQ(patch(), patchBefore);
        EXPECT_FALSE(overrideDns());
        EXPECT_EQ(setups(), before);
        EXPECT_FALSE(store->memory.value(campusOverrideDnsBeforeKey));
    }
    // No client configuration at all: the look-up of it fails.
    account::setCurrentClientConfig(nullptr);
    EXPECT_EQ(run(true), CampusOutcome::enableFailed);
    EXPECT_EQ(patch(), patchBefore);
}

TEST_F(CampusModeTest, DisablingGivesBackAnOverrideThatWasAlreadyOn)
{
    useCampusHosts({QStringLiteral("a.campus.test")});
    doh.ali[QStringLiteral("a.campus.test")] = {200, aAnswer({"10.0.0.1"})};
    // Turned on before the mode is enabled. Disabling must then remove the campus list but leave
    // the switch on, whereas the first test starts with it off and gets it back off.
    state->set(storage::overrideDnsProvider, true);
    EXPECT_EQ(run(true), CampusOutcome::enabled);
    EXPECT_EQ(run(true), CampusOutcome::enabled) << "enabling again keeps the first remembered switch";
    EXPECT_EQ(run(false), CampusOutcome::disabled);
    EXPECT_TRUE(overrideDns());
    EXPECT_FALSE(patch().hosts.contains(encrypted));
}

// The card with its mode's steps held by the test.
class CampusCardTest : public ::testing::Test {
protected:
    // Replaces the network and the controller. The host list is fixed, applying a profile just
    // counts, and the look-up waits until the test completes answer, which holds the card in its
    // busy state for as long as the checks need.
    CampusCardTest()
    {
        services.container = &w.container;
        services.preferences = [this]() -> storage::Preferences& { return prefs; };
        services.campusHosts = []() -> QCoro::Task<std::vector<QString>> {
            co_return std::vector<QString>{QStringLiteral("a.campus.test")};
        };
        services.lookup = [this](QString) -> QCoro::Task<std::vector<QString>> {
            auto waiting = answer.wait();
            std::vector<QString> found = co_await waiting;
            co_return found;
        };
        services.applyProfile = [this]() -> QCoro::Task<> {
            ++applied;
            co_return;
        };
    }
    views::test::ViewsWindow w;
    // Both stores are in memory, so the remembered switch lasts no longer than the fixture.
    storage::Preferences prefs{std::make_shared<platform::MemoryPreferencesStore>(),
                               std::make_shared<platform::MemorySecretStore>()};
    base::Completion<std::vector<QString>> answer;
    CampusServices services;
    int applied = 0;
};

TEST_F(CampusCardTest, OnAsksShowsProgressAndReportsTheOutcome)
{
    const l10n::LocalizedMessages msgs;
    auto* card = new CampusNetworkCard(services);
    w.open<QWidget>([card] { return card; });
    EXPECT_FALSE(card->toggle()->isChecked());

    QTest::mouseClick(card->card()->surface(), Qt::LeftButton);
    w.settle();
    // The note first; cancelling leaves everything off.
    ASSERT_TRUE(w.nav->top());
    // Found by its translated label, since the dialog offers no handle. The result is null when no
    // button matches, hence the assertion before the click.
    auto* cancel = [&]() -> QAbstractButton* {
        for (auto* b : w.nav->top()->widget()->findChildren<QAbstractButton*>())
            if (b->text() == msgs.cancel())
                return b;
        return nullptr;
    }();
    ASSERT_TRUE(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    w.settle();
    EXPECT_FALSE(card->busy());
    EXPECT_FALSE(card->toggle()->isChecked());

    // The second click opens a new dialog, so its buttons are searched for again.
    QTest::mouseClick(card->card()->surface(), Qt::LeftButton);
    w.settle();
    QAbstractButton* confirm = nullptr;
    for (auto* b : w.nav->top()->widget()->findChildren<QAbstractButton*>())
        if (b->text() == msgs.confirm())
            confirm = b;
    ASSERT_TRUE(confirm);
    QTest::mouseClick(confirm, Qt::LeftButton);
    w.settle();
    // The look-up is still waiting here, so progress text and a checked switch have to appear
    // before the outcome is known.
    EXPECT_EQ(card->progressText(), msgs.enablingCampusNetwork());
    EXPECT_TRUE(card->toggle()->isChecked());
    QTest::mouseClick(card->card()->surface(), Qt::LeftButton);  // ignored while busy
    // Releases the waiting look-up; the remaining steps run while the window settles. The count of
    // 1 below also shows that the click made while busy started nothing.
    answer.set({QStringLiteral("10.0.0.1")});
    w.settle();
    EXPECT_EQ(applied, 1);
    EXPECT_TRUE(card->progressText().isEmpty());
    EXPECT_TRUE(card->toggle()->isChecked()) << "the patch now holds a list";
    ASSERT_FALSE(w.host->displayed().empty());
    EXPECT_EQ(w.host->displayed().front().text, msgs.campusNetworkEnabled());

    // Off needs no question.
    QTest::mouseClick(card->card()->surface(), Qt::LeftButton);
    w.settle();
    // The hosts need no look-up this time, but the profile is applied once more, which brings the
    // count to 2.
    EXPECT_FALSE(card->toggle()->isChecked());
    EXPECT_EQ(applied, 2);
}

}  // namespace
}  // namespace corvanta::editors
