// The landing-proxy editor: the stored shape, the passwords' way through
// the secret store, the checks, one core restart per change of the active
// entry, the dialog's refusals, and a landing proxy chained behind the
// stand-in core's proxies.

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "base/yaml.h"
#include "core/config_file.h"
#include "core/config_scramble.h"
#include "editors/landing/landing_proxy_card.h"
#include "editors/landing/landing_proxy_dialog.h"
#include "editors/landing/landing_proxy_page.h"
#include "editors/landing/landing_proxy_page_state.h"
#include "l10n/localized_messages.h"
#include "platform/app_paths.h"
#include "platform/preferences_store.h"
#include "platform/secret_store.h"
#include "storage/preferences.h"
#include "support/run_task.h"
#include "support/virtual_clock.h"
#include "views/views_fixture.h"
#include "widgets/app_card.h"
#include "widgets/button.h"
#include "widgets/segmented_button.h"
#include "widgets/text_field.h"
#include "window/controller_fixture.h"
#include "window/controller_hosts.h"

namespace corvanta::editors {
namespace {

using base::Json;
using test::runTask;

// Preferences over a store and a keyring of the test's choosing, read the
// way the setup pipeline reads them.
struct LandingBench {
    // The keyring can be passed in so that two benches can share it, as two runs of the program
    // would. It is moved into secrets, and prefs must therefore be given secrets and not the
    // emptied parameter. Both callbacks hold this, so a bench must not be copied or moved.
    explicit LandingBench(std::shared_ptr<platform::PreferencesStore> s,
                          std::shared_ptr<platform::SecretStore> keyring = std::make_shared<platform::MemorySecretStore>())
        : secrets(std::move(keyring)),
          prefs(std::make_unique<storage::Preferences>(std::move(s), secrets)),
          reader([this]() -> storage::Preferences& { return *prefs; }),
          store(std::make_shared<LandingProxyStore>(reader, [this]() -> storage::Preferences& { return *prefs; }))
    {
    }
    // Reads the raw JSON under the preferences key, going around LandingProxyStore, so tests can
    // see what was really written. Empty when nothing has been stored yet.
    std::optional<Json> stored() const
    {
        const auto text = runTask(prefs->getStringValue(storage::landingProxyKey));
        return text ? std::optional<Json>(base::parseJson(*text)) : std::nullopt;
    }

    // Initialised in this order: prefs takes secrets, and the store takes the reader. Reordering
    // the members would hand over objects that are not built yet.
    std::shared_ptr<platform::SecretStore> secrets;
    std::unique_ptr<storage::Preferences> prefs;
    window::PreferencesLandingProxy reader;
    std::shared_ptr<LandingProxyStore> store;
};

// Awaits a page action whose answer the test does not need.
QCoro::Task<> done(QCoro::Task<bool> action)
{
    // Drops the bool, which turns the action into a plain Task<>.
    co_await std::move(action);
}

// Builds an entry that passes the checks by default. Tests give an empty id to an entry that is
// not stored yet; the page state assigns one when it saves.
LandingProxy item(QString id, QString label, QString ip = QStringLiteral("203.0.113.5"), int port = 1080)
{
    LandingProxy p;
    p.id = std::move(id);
    p.label = std::move(label);
    p.ip = std::move(ip);
    p.port = port;
    return p;
}

// Reads a list with gaps and foreign content, edits it and writes it back, then writes a new list
// from nothing.
TEST(LandingProxyStore, ReadsAndWritesTheStoredShapeKeepingUnknownKeys)
{
    // Three elements: a complete item with an unknown key, a string that is no item at all, and an
    // item with only an id and a port of the wrong kind.
    const Json stored = base::parseJson(R"({"activeId": null, "items": [
        {"id": "7", "label": "Home", "ip": "198.51.100.2", "port": 8080, "username": "u", "password": "",
         "protocol": "http", "note": {"keep": true}},
        "not an item",
        {"id": "8", "port": "nine"}]})");
    const LandingProxies read = landingProxiesFromJson(stored);
    EXPECT_FALSE(read.activeId);
    // The string is skipped without spoiling its neighbours, so two of the three elements remain.
    ASSERT_EQ(read.items.size(), 2u);
    EXPECT_EQ(read.items[0].protocol, landingHttp);
    EXPECT_EQ(read.items[0].port, 8080);
    EXPECT_EQ(read.items[1].port, 1080) << "a port of the wrong kind reads as the default";
    // A missing protocol falls back to SOCKS5, just as the unusable port falls back to 1080.
    EXPECT_EQ(read.items[1].protocol, landingSocks5);

    LandingProxies changed = read;
    changed.items[0].label = QStringLiteral("Office");
    changed.activeId = QStringLiteral("7");
    // Drops item 8, so the edited item 7 is the only one written.
    changed.items.pop_back();
    const Json written = landingProxiesToJson(changed);
    EXPECT_EQ(written["activeId"], "7");
    const Json& first = written["items"][0];
    // Collected in written order: the known keys come first in their fixed sequence, and the
    // unknown key follows them.
    std::vector<std::string> keys;
    for (const auto& [key, value] : first.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "label", "ip", "port", "username", "password", "protocol", "note"}));
    EXPECT_EQ(first["label"], "Office");
    EXPECT_EQ(first["note"], Json({{"keep", true}}));

    // None is written as null, and a new item carries every key.
    LandingProxies fresh;
    fresh.items.push_back(item(QStringLiteral("1"), QStringLiteral("L")));
    const Json out = landingProxiesToJson(fresh);
    EXPECT_TRUE(out.at("activeId").is_null());
    EXPECT_EQ(out["items"][0], base::parseJson(R"({"id": "1", "label": "L", "ip": "203.0.113.5", "port": 1080,
        "username": "", "password": "", "protocol": "socks5"})"));
    // Reading, writing and reading again must give an equal list, so repeated saves do not change
    // the data.
    EXPECT_EQ(landingProxiesFromJson(out), landingProxiesFromJson(landingProxiesToJson(landingProxiesFromJson(out))));
}

// Plays two runs of the program with two benches that share only the preferences file and the
// keyring.
TEST(LandingProxyStore, PasswordsStayOutOfThePreferencesFileAndComeBackAfterARestart)
{
    test::VirtualClock clock;
    QTemporaryDir dir;
    platform::AppPaths::setHomeOverride(dir.path());
    // Asked for after the home override, so the path lies in the temporary directory and not in
    // the user's own home.
    const QString path = platform::defaultPreferencesPath();
    auto keyring = std::make_shared<platform::MemorySecretStore>();
    LandingProxies list;
    list.items.push_back(item(QStringLiteral("1"), QStringLiteral("Home")));
    list.items[0].username = QStringLiteral("me");
    list.items[0].password = QStringLiteral("pa55-w0rd-secret");
    list.activeId = QStringLiteral("1");
    {
        // This bench ends with the block. Whatever the second one finds must come from the file or
        // the keyring, not from the first one's memory.
        LandingBench bench(std::make_shared<platform::FilePreferencesStore>(path), keyring);
        runTask(bench.store->save(list));
        // Forces the write to disk, since the test opens the file itself straight afterwards.
        runTask(bench.prefs->flush());
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // These two checks show that the entry did reach the file. Without them an empty file would
    // also pass the password check below.
    EXPECT_TRUE(text.contains("landing_proxy"));
    EXPECT_TRUE(text.contains("Home"));
    EXPECT_FALSE(text.contains("pa55-w0rd-secret"));

    // The next run reads the file and the keyring afresh.
    LandingBench after(std::make_shared<platform::FilePreferencesStore>(path), keyring);
    const LandingProxies read = runTask(after.store->load());
    ASSERT_EQ(read.items.size(), 1u);
    EXPECT_EQ(read.items[0].password, QStringLiteral("pa55-w0rd-secret"));
    EXPECT_EQ(read.activeId, QStringLiteral("1"));
    // The override is static and outlives the test, while the temporary directory does not, so it
    // is cleared for the tests that follow.
    platform::AppPaths::setHomeOverride({});
}

// Each row is one set of form fields with the field expected to be refused and its message; a row
// without a field must be accepted.
TEST(LandingProxyChecks, RefuseWhatTheCoreConfigurationCannotTake)
{
    const l10n::LocalizedMessages msgs;
    struct Case {
        const char* label;
        const char* address;
        const char* port;
        QString protocol;
        std::optional<LandingField> field;
        QString text;
    };
    // Shared by the rows with a malformed address. An empty address has a message of its own.
    const QString bad = msgs.urlTip(msgs.address());
    // The first three rows are accepted and cover IPv4, IPv6 and a host name, with 1 and 65535 as
    // the lowest and highest ports. Each later row breaks exactly one field. The address with a
    // line break matters because the value ends up in a YAML configuration, where the text after
    // the break could read as a key of its own.
    const Case cases[] = {
        {"Home", "203.0.113.5", "1080", landingSocks5, {}, {}},
        {"Home", "2001:db8::1", "1", landingHttp, {}, {}},
        {"Home", "exit-1.example.net", "65535", landingSocks5, {}, {}},
        {"", "203.0.113.5", "1080", landingSocks5, LandingField::label, msgs.emptyTip(msgs.name())},
        {"Home", "", "1080", landingSocks5, LandingField::address, msgs.emptyTip(msgs.address())},
        {"Home", "exit example", "1080", landingSocks5, LandingField::address, bad},
        {"Home", "a.example,b.example", "1080", landingSocks5, LandingField::address, bad},
        {"Home", "a.example\nrules: []", "1080", landingSocks5, LandingField::address, bad},
        {"Home", "exit_1.example", "1080", landingSocks5, LandingField::address, bad},
        {"Home", "ex\u00e4mple.net", "1080", landingSocks5, LandingField::address, bad},
        {"Home", "fe80::1%eth0", "1080", landingSocks5, LandingField::address, bad},
        {"Home", "203.0.113.5", "", landingSocks5, LandingField::port, msgs.emptyTip(msgs.port())},
        {"Home", "203.0.113.5", "0", landingSocks5, LandingField::port, msgs.portTip(msgs.port())},
        {"Home", "203.0.113.5", "65536", landingSocks5, LandingField::port, msgs.portTip(msgs.port())},
        {"Home", "203.0.113.5", "80x", landingSocks5, LandingField::port, msgs.portTip(msgs.port())},
        {"Home", "203.0.113.5", "1080", QStringLiteral("socks4"), LandingField::protocol, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " " + c.port);
        const auto refusal = checkLandingProxy(QString::fromUtf8(c.label), QString::fromUtf8(c.address),
                                               QString::fromUtf8(c.port), c.protocol);
        // Stops here on a mismatch, so that inside the next block c.field is known to hold a
        // value.
        ASSERT_EQ(refusal.has_value(), c.field.has_value());
        if (refusal) {
            EXPECT_EQ(refusal->field, *c.field);
            // An empty text in the table means that only the field is compared, as in the socks4
            // row.
            if (!c.text.isEmpty()) {
                EXPECT_EQ(refusal->text, c.text);
            }
        }
    }
    // 254 letters without a dot exceed both limits of a DNS name, 63 characters for one label and
    // 253 for the whole.
    EXPECT_FALSE(isValidLandingAddress(QString(254, QLatin1Char('a'))));
}

// Walks one page state through a chain of actions, checking after each the answer, the number of
// restarts and both the shown and the stored list.
TEST(LandingProxyPageState, RestartsTheCoreOncePerChangeOfTheActiveEntry)
{
    test::VirtualClock clock;
    LandingBench bench(std::make_shared<platform::MemoryPreferencesStore>());
    int restarts = 0;
    // Counts instead of restarting, so the number of calls can be compared after each step.
    LandingProxyPageState state(bench.store, [&restarts]() -> QCoro::Task<> {
        ++restarts;
        co_return;
    });
    runTask(state.load());
    EXPECT_TRUE(state.proxies().items.empty());

    // One action with its expected results: whether it reports a change, the restart count so far,
    // and the label of the active entry. Labels are compared because the ids are only assigned on
    // saving.
    struct Step {
        const char* what;
        std::function<QCoro::Task<bool>()> act;
        bool changes;
        // A running total since the start of the test, not the restarts of this step alone.
        int restarts;
        std::optional<QString> active;
    };
    QString a, b;
    // Looks the id up when the step runs, not when the table is built; at that point the list is
    // still empty.
    auto idOf = [&state](int i) { return state.proxies().items.at(static_cast<std::size_t>(i)).id; };
    // The steps build on each other and cannot be reordered. Both deletions use index 0: once A is
    // gone, B has moved from index 1 to 0. A restart is due only when the active entry changes, so
    // the total goes from 0 to 5 over twelve steps.
    const std::vector<Step> steps = {
        {"add A", [&] { return state.save(item({}, QStringLiteral("A"))); }, true, 0, {}},
        {"add B", [&] { return state.save(item({}, QStringLiteral("B"))); }, true, 0, {}},
        {"choose A", [&] { return state.select(idOf(0)); }, true, 1, QStringLiteral("A")},
        {"choose A again", [&] { return state.select(idOf(0)); }, false, 1, QStringLiteral("A")},
        {"edit B (not active)", [&] {
             // B is stored with a new port, yet the total stays at 1 because A is the active
             // entry.
             LandingProxy edited = state.proxies().items[1];
             edited.port = 2080;
             return state.save(edited);
         }, true, 1, QStringLiteral("A")},
        {"edit A unchanged", [&] { return state.save(state.proxies().items[0]); }, false, 1, QStringLiteral("A")},
        {"edit A (active)", [&] {
             // Changing the password alone is enough: A is active, so the total goes from 1 to 2.
             LandingProxy edited = state.proxies().items[0];
             edited.password = QStringLiteral("x");
             return state.save(edited);
         }, true, 2, QStringLiteral("A")},
        {"choose none", [&] { return state.select(std::nullopt); }, true, 3, {}},
        {"choose B", [&] { return state.select(idOf(1)); }, true, 4, QStringLiteral("B")},
        {"choose an unknown id", [&] { return state.select(QStringLiteral("404")); }, false, 4, QStringLiteral("B")},
        {"delete A (not active)", [&] { return state.remove(idOf(0)); }, true, 4, QStringLiteral("B")},
        {"delete B (active)", [&] { return state.remove(idOf(0)); }, true, 5, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(runTask(s.act()), s.changes);
        EXPECT_EQ(restarts, s.restarts);
        // Null when no entry is chosen, which the comparison below turns into an empty optional.
        const LandingProxy* active = state.proxies().active();
        EXPECT_EQ(active ? std::optional<QString>(active->label) : std::nullopt, s.active);
        // What the setup pipeline reads is what the page shows.
        const LandingProxies stored = landingProxiesFromJson(*bench.stored());
        EXPECT_EQ(stored.items.size(), state.proxies().items.size());
        const LandingProxy* storedActive = stored.active();
        EXPECT_EQ(storedActive ? std::optional<QString>(storedActive->label) : std::nullopt, s.active);
    }
    // Deleting the active entry leaves the key in place with null, so the stored id does not point
    // to an entry that is gone.
    EXPECT_TRUE(bench.stored()->at("activeId").is_null());
}

// A choice that cannot be written must leave the page as it was and must not restart the core with
// settings that were not stored.
TEST(LandingProxyPageState, AFailedWriteChangesNothingAndRestartsNothing)
{
    test::VirtualClock clock;
    // Kept in a variable of its own so that the failure can be switched on after the bench has
    // been built.
    auto store = std::make_shared<test::TestPreferencesStore>();
    LandingBench bench(store);
    int restarts = 0;
    LandingProxyPageState state(bench.store, [&restarts]() -> QCoro::Task<> {
        ++restarts;
        co_return;
    });
    // Stored while writes still work, so there is an entry to choose. It is not active, hence no
    // restart is counted for it.
    ASSERT_TRUE(runTask(state.save(item({}, QStringLiteral("A")))));
    // From here on flushing fails, and select() has to report that by answering false.
    store->failFlush = true;
    EXPECT_FALSE(runTask(state.select(state.proxies().items[0].id)));
    EXPECT_EQ(restarts, 0);
    EXPECT_FALSE(state.proxies().active());
    // The busy state must end after a failure too, or the page would stay blocked.
    EXPECT_FALSE(state.busy());
}

// Drives the real widgets in a test window over preferences held in memory, and counts the
// restarts they ask for.
class LandingWidgetsTest : public ::testing::Test {
protected:
    LandingWidgetsTest() : bench(std::make_shared<platform::MemoryPreferencesStore>()) {}
    // The callback refers to the fixture's counter through this, so every widget given these
    // services adds to the same count.
    LandingServices services()
    {
        return {bench.store, [this]() -> QCoro::Task<> {
                    ++restarts;
                    co_return;
                }};
    }
    views::test::ViewsWindow w;
    LandingBench bench;
    int restarts = 0;
};

// First tries to save an address with a space in it, then corrects it in the same dialog and saves
// again.
TEST_F(LandingWidgetsTest, TheDialogKeepsARefusalOpenAndClosesWithTheItem)
{
    // The task ends only when the dialog closes, so it is watched instead of awaited. Passing no
    // entry opens the dialog for a new one.
    auto outcome = widgets::test::watch(showLandingProxyDialog(w.nav, std::nullopt));
    w.settle();
    auto* dialog = w.topDialog<LandingProxyDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->passwordField()->lineEdit()->echoMode(), QLineEdit::Password);
    dialog->labelField()->setText(QStringLiteral("Office"));
    dialog->addressField()->setText(QStringLiteral("exit host"));
    dialog->portField()->setText(QStringLiteral("8080"));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    w.settle();
    // Not done means the dialog has not closed; the next check shows that it is still the same
    // dialog and was not opened anew.
    EXPECT_FALSE(outcome->done);
    EXPECT_EQ(w.topDialog<LandingProxyDialog>(), dialog);
    EXPECT_EQ(dialog->addressField()->error(), l10n::LocalizedMessages().urlTip(l10n::LocalizedMessages().address()));
    EXPECT_FALSE(bench.stored()) << "nothing is stored by a refusal";

    dialog->addressField()->setText(QStringLiteral("exit.example.net"));
    EXPECT_FALSE(dialog->addressField()->error()) << "editing clears the refusal";
    // Index 1 is HTTP, as the protocol of the returned item confirms below.
    dialog->protocolButton()->setSelected(1);
    dialog->passwordField()->setText(QStringLiteral("pw"));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    w.settle();
    ASSERT_TRUE(outcome->done);
    ASSERT_TRUE(outcome->value);
    EXPECT_EQ(outcome->value->ip, QStringLiteral("exit.example.net"));
    EXPECT_EQ(outcome->value->port, 8080);
    EXPECT_EQ(outcome->value->protocol, landingHttp);
    EXPECT_EQ(outcome->value->password, QStringLiteral("pw"));
    // The dialog leaves the id of a new entry empty and does not invent one; it is assigned when
    // the page state saves the entry.
    EXPECT_TRUE(outcome->value->id.isEmpty());
}

// Follows a choice all the way round: from the card to the page, into the store and back to the
// card's text.
TEST_F(LandingWidgetsTest, ThePageChoosesAndTheCardShowsTheActiveName)
{
    LandingProxies list;
    list.items = {item(QStringLiteral("1"), QStringLiteral("Home")), item(QStringLiteral("2"), QStringLiteral("Office"))};
    // Saved without an active id, so the card has to start with the text for none.
    runTask(bench.store->save(list));

    auto* card = new LandingProxyCard(services());
    w.open<QWidget>([card] { return card; });
    EXPECT_EQ(card->line(), l10n::LocalizedMessages().none());

    QTest::mouseClick(card->card()->surface(), Qt::LeftButton);
    w.settle();
    // Searched for inside the topmost navigator entry, which is the page the click on the card has
    // just opened.
    auto* page = w.nav->top()->widget()->findChild<LandingProxyPage*>();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->rows().size(), 3u) << "none and one row per item";
    // Row 0 is none and row 1 is Home, so row 2 is Office. The click lands near the row's left
    // edge instead of its centre.
    QTest::mouseClick(page->rows()[2], Qt::LeftButton, {}, QPoint(40, 20));
    // Choosing runs asynchronously. Not being busy is also true before the work starts, so the
    // wait asks for an active entry as well.
    ASSERT_TRUE(test::processEventsUntil([&] { return !page->state().busy() && page->state().proxies().active(); }));
    EXPECT_EQ(page->state().proxies().active()->label, QStringLiteral("Office"));
    // Going from none to Office is a single change and asks for a single restart.
    EXPECT_EQ(restarts, 1);
    w.nav->top()->close();
    w.settle();
    // The card learns of the new choice only after the page has closed and events have run, so its
    // text is waited for.
    ASSERT_TRUE(test::processEventsUntil([&] { return card->line() == QStringLiteral("Office"); }));
}

// The real controller and setup pipeline against the stand-in core: the
// chosen landing proxy shows in the configuration the core loads.
class LandingEndToEndTest : public test::ControllerFixture {};

// Starts the core with a profile, adds a landing proxy, chooses it, and then reads the
// configuration file written for the core.
TEST_F(LandingEndToEndTest, AnActiveLandingProxyIsChainedBehindEveryProxy)
{
    connect();
    addProfile(1);
    ASSERT_TRUE(finish(app->applyProfile(false, true)));
    // Uses the controller fixture's own preferences, so what the page saves is what the
    // controller's setup reads.
    window::PreferencesLandingProxy reader([this]() -> storage::Preferences& { return *prefs; });
    auto store = std::make_shared<LandingProxyStore>(reader, [this]() -> storage::Preferences& { return *prefs; });
    // Here the restart callback is the real one, so choosing an entry goes through the whole setup
    // again.
    LandingProxyPageState page(store, [this] { return app->restartCore(); });
    LandingProxy exit = item({}, QStringLiteral("L"), QStringLiteral("exit.example.net"), 1081);
    exit.username = QStringLiteral("me");
    exit.password = QStringLiteral("pw");
    ASSERT_TRUE(finish(done(page.save(exit))));
    // Counted after saving and before choosing, so the difference found below belongs to the
    // choice alone.
    const std::size_t before = requestsFor("setupConfig").size();
    const QString id = page.proxies().items.at(0).id;
    ASSERT_TRUE(finish(done(page.select(id))));
    // The first start belongs to the initial setup and the second to the choice.
    EXPECT_EQ(recordsOf("start").size(), 2u) << "one restart";
    EXPECT_EQ(requestsFor("setupConfig").size(), before + 1);

    QFile file(core::coreConfigFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is scrambled on disk, so its text has to be unscrambled before it can be parsed as
    // YAML.
    const Json written = base::parseYaml(core::unscrambleConfigText(file.readAll().toStdString()));
    // The chained entry carries the landing proxy's own server and login, and its dialer-proxy
    // names the profile's proxy through which it is reached.
    const Json expected = base::parseJson(R"({"name": "HK 01 → L", "type": "socks5", "server": "exit.example.net",
        "port": 1081, "dialer-proxy": "HK 01", "username": "me", "password": "pw"})");
    // The profile's two proxies are followed by one chained entry for each, so indexes 2 and 3
    // belong to HK 01 and JP 01.
    ASSERT_EQ(written["proxies"].size(), 4u);
    EXPECT_EQ(written["proxies"][2], expected);
    EXPECT_EQ(written["proxies"][3]["dialer-proxy"], "JP 01");
    // Stays null if no group is called GLOBAL, and the comparison after the loop then fails.
    Json global;
    for (const Json& group : written["proxy-groups"]) {
        if (group["name"] == "GLOBAL")
            global = group;
    }
    // The groups offer the chained entries in place of the plain proxies, so a choice in a group
    // cannot bypass the landing proxy. DIRECT is left as it is and gets no chained entry.
    EXPECT_EQ(global["proxies"], Json::array({"HK 01 → L", "JP 01 → L", "DIRECT"}));
    EXPECT_EQ(written["proxy-groups"][0]["proxies"], Json::array({"HK 01 → L", "JP 01 → L"}));
}

}  // namespace
}  // namespace corvanta::editors
