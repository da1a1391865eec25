// The login page's state against the demo panel, memory or file stores and
// the virtual clock: the remembered login across restarts, the automatic
// sign-in, the configuration retry series and the customer-service values.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "account/customer_service.h"
#include "account/login_page_state.h"
#include "account/panel_api_service.h"
#include "account/panel_host_resolver.h"
#include "demo_panel.h"
#include "l10n/localized_messages.h"
#include "platform/preferences_store.h"
#include "platform/secret_store.h"
#include "shell/profile_download.h"
#include "storage/account_state.h"
#include "storage/preferences.h"
#include "support/failing_store.h"
#include "support/fake_keyring.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/virtual_clock.h"

namespace corvanta::account {
namespace {

using namespace std::chrono_literals;
using standins::DemoPanel;
using standins::PanelScript;

// The panel globals of one test, emptied before and after.
struct CleanGlobals {
    CleanGlobals() { reset(); }
    ~CleanGlobals() { reset(); }
    // It is static so that restart() can empty the same globals in the middle of a test: they
    // belong to the process and would otherwise carry the base URL and configuration of one
    // simulated run into the next.
    static void reset()
    {
        shell::setCurrentApiBaseUrl(std::nullopt);
        setCurrentClientConfig(nullptr);
    }
};

using test::FailingStore;

// Everything a restart of the app must keep lives in file, keyring and demo; restart() rebuilds
// the rest around them. Member order matters twice: sources is initialised from demo, and
// destruction runs backwards, so page goes before the container, resolver, panel and prefs it was
// built on, and panel before the prefs it points to.
struct Login : ::testing::Test {
    test::VirtualClock clock;
    CleanGlobals globals;
    DemoPanel demo;
    std::shared_ptr<FailingStore> file = std::make_shared<FailingStore>();
    std::shared_ptr<test::FakeKeyring> keyring = std::make_shared<test::FakeKeyring>();
    std::unique_ptr<storage::Preferences> prefs;
    std::unique_ptr<PanelApiService> panel;
    // restart() passes this list to the new resolver, so a test that assigns other sources has to
    // call restart() before they take effect.
    std::vector<QString> sources{demo.configSourceUrl()};
    std::unique_ptr<PanelHostResolver> resolver;
    std::shared_ptr<base::rx::Container> container;
    QTemporaryDir profiles;
    std::unique_ptr<LoginPageState> page;
    // Answers the page's isMounted hook. The replaceWithHome hook sets it to false, as leaving for
    // home does to a real page, and tests set it to false themselves to play a page that was
    // closed.
    bool mounted = true;
    int homes = 0;
    std::vector<QString> messages;
    std::vector<CustomerServiceTarget> chats;

    // The account is registered once, on the demo panel, which restart() leaves alone, so each
    // later run of the same test can sign in with it.
    void SetUp() override
    {
        demo.signUp(QStringLiteral("user@demo.test"), QStringLiteral("secret-pass"));
        restart();
    }

    // A new run of the app over the same preferences file and keyring.
    void restart()
    {
        // The old page goes first because its environment holds raw pointers to the panel and
        // resolver that are replaced below. References returned earlier by make() or open() dangle
        // from here on.
        page.reset();
        CleanGlobals::reset();
        prefs = std::make_unique<storage::Preferences>(file, std::make_shared<platform::KeychainSecretStore>(keyring));
        panel = std::make_unique<PanelApiService>();
        panel->setPreferences(prefs.get());
        resolver = std::make_unique<PanelHostResolver>(sources, DohResolvers{demo.base(), demo.base()});
        container = std::make_shared<base::rx::Container>();
        // The move is part of every simulated start, so a test that wants to look at the stores
        // before it happens has to rebuild prefs and panel by hand instead of calling restart().
        test::runTask(prefs->moveSecretsOutOfFile());
    }

    // Builds the page without starting it, for tests that drive initLoginPage() themselves or want
    // a page with no configuration loaded. The new page replaces the one held before, so a
    // reference from an earlier call becomes invalid.
    LoginPageState& make()
    {
        // A sign-in earlier in the test has left this false through replaceWithHome; without the
        // reset the new page would count as closed from its first step.
        mounted = true;
        LoginEnvironment env{panel.get(), resolver.get(), container, profiles.path()};
        LoginPageHooks hooks;
        hooks.isMounted = [this] { return mounted; };
        hooks.replaceWithHome = [this] {
            ++homes;
            mounted = false;
        };
        hooks.showMessage = [this](const QString& m) { messages.push_back(m); };
        hooks.openCustomerServicePage = [this](const CustomerServiceTarget& t) { chats.push_back(t); };
        hooks.updateTray = [] {};
        page = std::make_unique<LoginPageState>(env, hooks);
        return *page;
    }

    // Opens the page and lets it settle: configuration loaded, the automatic
    // attempt over.
    LoginPageState& open()
    {
        LoginPageState& p = make();
        base::detach(p.initLoginPage());
        // The two busy flags alone are not enough, since both can be down between the end of the
        // load and the start of the automatic attempt. autoLoginSettled closes that gap.
        drive([&] { return !p.fields().isLoadingConfig && p.fields().autoLoginSettled && !p.fields().isAutoLoggingIn; });
        drive([] { return false; }, 5);  // the frames of a hand-over
        return p;
    }

    // Steps the virtual clock, letting the network work in between.
    void drive(const std::function<bool()>& done, int steps = 600, base::Millis step = 100ms)
    {
        // The defaults allow 600 steps of 100 ms, one minute of virtual time. Each step first
        // gives real events up to 5 ms, then moves the clock unless that finished the work.
        // Running out of steps is not reported, so callers have to check the result themselves; a
        // condition that stays false is a plain way to let a fixed time pass.
        for (int i = 0; i < steps && !done(); ++i) {
            test::processEventsUntil(done, 5ms);
            if (!done())
                clock.advance(step);
        }
    }

    // Signs in by hand on a page that has already settled, so its automatic attempt is over before
    // the form is filled. The boxes exclude each other and autoLogin is set last: passing true for
    // both would leave just auto-login ticked. The assertion at the end returns from this helper
    // but does not stop the calling test.
    void signIn(bool autoLogin, bool remember)
    {
        LoginPageState& p = open();
        p.setEmail(QStringLiteral("user@demo.test"));
        p.setPassword(QStringLiteral("secret-pass"));
        p.setRememberAccountChecked(remember);
        p.setAutoLoginChecked(autoLogin);
        test::runTask(p.submitLogin());
        ASSERT_EQ(p.fields().errorMessage, std::nullopt);
    }

    // Reads through Preferences, which looks at both the file and the keyring. Tests that care
    // where a value lies inspect file->inner or keyring->entries directly.
    std::optional<QString> stored(const QString& key) { return test::runTask(prefs->getStringValue(key)); }
    std::optional<QString> token() { return test::runTask(panel->readAuthToken()); }
};

TEST_F(Login, WhatTheNextLoginPageShows)
{
    // One row is one history: before() runs in a first run of the app, then a restart follows and
    // the page opened after it is compared with the remaining columns.
    struct Row {
        const char* situation;
        std::function<void(Login&)> before;
        bool filled;  // e-mail and password shown
        bool autoOn, rememberOn;
        bool signsInByItself;
    };
    auto clearLogin = [](Login& t) { test::runTask(t.panel->clearRememberedLogin()); };
    const Row rows[] = {
        {"first start", [](Login&) {}, false, false, false, false},
        {"login with auto-login on", [](Login& t) { t.signIn(true, false); }, true, true, false, true},
        {"login with remember-me on", [](Login& t) { t.signIn(false, true); }, true, false, true, false},
        {"registration",
         [](Login& t) {
             // Registration is played by writing the four values straight to the preferences, with
             // no login page and no token. The next page is therefore filled in but has auto-login
             // off and stays where it is.
             test::runTask(t.prefs->setStringValue(QStringLiteral("email"), QStringLiteral("user@demo.test")));
             test::runTask(t.prefs->setStringValue(QStringLiteral("password"), QStringLiteral("secret-pass")));
             test::runTask(t.prefs->setBoolValue(QStringLiteral("rememberAccount"), true));
             test::runTask(t.prefs->setBoolValue(QStringLiteral("autoLogin"), false));
         },
         true, false, true, false},
        {"login with both off", [](Login& t) { t.signIn(false, false); }, false, false, true, false},
        {"password change",
         [&](Login& t) {
             t.signIn(true, false);
             clearLogin(t);
         },
         false, false, true, false},
        {"logout",
         [&](Login& t) {
             t.signIn(true, false);
             clearLogin(t);
             // This write is the one difference from the password change row, and it shows in the
             // remember-me box: with hasLoggedInBefore set to false the box comes up unticked, as
             // on a first start, while after a password change it comes up ticked over empty
             // fields.
             test::runTask(t.prefs->setBoolValue(QStringLiteral("hasLoggedInBefore"), false));
         },
         false, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.situation);
        // Both stores are emptied before the restart, so a row starts as a first start and
        // inherits nothing from the row above it.
        file->inner.clear();
        keyring->entries.clear();
        restart();
        row.before(*this);
        restart();
        // A row that signed in by hand has already counted one hand-over. From zero, the count
        // shows whether the page opened next signs in by itself.
        homes = 0;
        LoginPageState& p = open();
        EXPECT_EQ(p.fields().email, row.filled ? QStringLiteral("user@demo.test") : QString());
        EXPECT_EQ(p.fields().password, row.filled ? QStringLiteral("secret-pass") : QString());
        EXPECT_EQ(p.fields().autoLoginChecked, row.autoOn);
        EXPECT_EQ(p.fields().rememberAccountChecked, row.rememberOn);
        EXPECT_EQ(homes, row.signsInByItself ? 1 : 0);
        // Secrets never reach the file.
        for (const QString& key : file->inner.keys()) {
            // The raw file is read here, not Preferences, because stored() would return the
            // password from the keyring as well and could not tell the two places apart.
            const base::Json v = *file->inner.value(key);
            EXPECT_FALSE(v.is_string() && v.get<QString>().contains(QStringLiteral("secret-pass"))) << key.toStdString();
        }
    }
}

TEST_F(Login, OneAutomaticAttemptPerPageAndTheSignalFlipsOnce)
{
    signIn(true, false);
    EXPECT_EQ(homes, 1);
    // The signal does not flip within submitLogin() but a little later, so a few steps have to
    // pass before it is read.
    drive([] { return false; }, 3);
    EXPECT_TRUE(container->read(storage::loginSuccessSignalProvider)) << "flipped once after the manual sign-in";
    EXPECT_TRUE(resolver->isOfflineMode() == false);

    restart();
    homes = 0;
    LoginPageState& p = open();
    EXPECT_EQ(homes, 1);
    // restart() made a new container, so this true comes from the automatic sign-in and is not
    // left over from the manual one.
    EXPECT_TRUE(container->read(storage::loginSuccessSignalProvider));
    // Both callers may ask again; the guards keep it at one check.
    mounted = true;
    // mounted was put back to true just before, so a closed page cannot be the reason why these
    // two calls do nothing; what holds them back is the page's own memory of the attempt.
    test::runTask(p.tryAutoLogin());
    test::runTask(p.loadApiConfigOnLogin());
    drive([] { return false; }, 5);
    // Both runs talk to the same demo server, so one request is the total for the test: the check
    // made by the second run. The first run started with no stored token.
    EXPECT_EQ(demo.server().requestsFor("/api/v1/user/info").size(), 1u);
    EXPECT_EQ(homes, 1);
}

TEST_F(Login, AFailedCheckClearsTheTokenOnlyWhenThePanelAnswered)
{
    // An HTTP error and a 200 without data are both answers, and the token is dropped. With a
    // time-out or a closed connection nothing is known about the token, so it stays for the next
    // start. The filled form and the stored e-mail and password survive in all four cases.
    struct Case {
        const char* what;
        PanelScript script;
        bool tokenKept;
    };
    const Case cases[] = {
        {"403", PanelScript::json(403, R"({"message": "token expired"})"), false},
        {"200 without data", PanelScript::json(200, R"({"message": "no"})"), false},
        {"time-out", PanelScript::neverAnswer(), true},
        {"connection closed", PanelScript::closeBeforeAnswer(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        file->inner.clear();
        keyring->entries.clear();
        restart();
        signIn(true, false);
        // Scripted after the manual sign-in, so that the automatic check of the next run is what
        // meets the failure.
        demo.scriptApi("/user/info", c.script);
        restart();
        homes = 0;
        LoginPageState& p = make();
        base::detach(p.initLoginPage());
        // open() would give up after one virtual minute. Here 400 steps of 1 s leave the
        // unanswered request enough time to reach its time-out.
        drive([&] { return p.fields().autoLoginSettled && !p.fields().isAutoLoggingIn; }, 400, 1s);
        EXPECT_EQ(homes, 0);
        EXPECT_EQ(p.fields().email, QStringLiteral("user@demo.test"));
        EXPECT_EQ(p.fields().password, QStringLiteral("secret-pass"));
        EXPECT_TRUE(p.fields().autoLoginChecked);
        EXPECT_EQ(token().has_value(), c.tokenKept);
        // value_or() folds a missing value and an empty string together, since either one means
        // that no token is stored.
        EXPECT_EQ(stored(QStringLiteral("auth_token")).value_or(QString()).isEmpty(), !c.tokenKept);
        EXPECT_EQ(stored(QStringLiteral("email")), QStringLiteral("user@demo.test"));
        EXPECT_EQ(stored(QStringLiteral("password")), QStringLiteral("secret-pass"));
        // The demo panel is shared by the cases, so the script has to go before the next case
        // signs in.
        demo.unscriptApi("/user/info");
    }
}

TEST_F(Login, APageClosedDuringTheCheckChangesNothing)
{
    signIn(true, false);
    // The delay keeps the check under way long enough for the page to be closed in the middle of
    // it.
    demo.scriptApi("/user/info", PanelScript::delay(3s));
    restart();
    homes = 0;
    LoginPageState& p = make();
    base::detach(p.initLoginPage());
    drive([&] { return p.fields().isAutoLoggingIn; });
    ASSERT_TRUE(p.fields().isAutoLoggingIn);
    const LoginFields before = p.fields();
    int changes = 0;
    QObject::connect(&p, &LoginPageState::changed, [&] { ++changes; });
    mounted = false;
    // The page object stays alive in the fixture after dispose(), which lets its fields and its
    // changed signal be watched while the late answer arrives.
    p.dispose();
    // 60 steps of 100 ms are 6 s, twice the scripted delay, so the answer has had time to come in
    // before the checks below.
    drive([] { return false; }, 60);
    EXPECT_EQ(homes, 0);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(p.fields().email, before.email);
    EXPECT_FALSE(container->read(storage::loginSuccessSignalProvider));
}

TEST_F(Login, ASignOutTheKeyringCouldNotConfirmStillReadsAsSignedOutAfterARestart)
{
    signIn(true, false);
    ASSERT_TRUE(keyring->entries.contains(QStringLiteral("auth_token")));
    keyring->unreachable = true;  // gone mid-run
    test::runTask(panel->clearRememberedLogin());
    EXPECT_EQ(token(), std::nullopt);
    // The null is a mark and differs from a missing key: it says that the keyring entry of this
    // name is out of date and must not be believed, even when the keyring can be read again.
    EXPECT_TRUE(file->inner.value(QStringLiteral("auth_token"))->is_null()) << "marked cleared in the file";

    // The next start has its keyring back, with the stale entry in it.
    keyring->unreachable = false;
    ASSERT_TRUE(keyring->entries.contains(QStringLiteral("auth_token")));
    // restart() is not used here because it would run moveSecretsOutOfFile() at once and remove
    // the stale entry. The reads below have to give nothing while that entry still exists.
    prefs = std::make_unique<storage::Preferences>(file, std::make_shared<platform::KeychainSecretStore>(keyring));
    panel = std::make_unique<PanelApiService>();
    panel->setPreferences(prefs.get());
    test::runTask(panel->readStoredAuthToken());
    EXPECT_EQ(token(), std::nullopt);
    EXPECT_EQ(stored(QStringLiteral("password")), std::nullopt);
    // With the keyring reachable the pending removal is made up for: first the stale entries go,
    // and the mark, which has then done its work, goes too.
    test::runTask(prefs->moveSecretsOutOfFile());
    EXPECT_FALSE(keyring->entries.contains(QStringLiteral("auth_token"))) << "the stale entry removed";
    EXPECT_FALSE(keyring->entries.contains(QStringLiteral("password")));
    EXPECT_FALSE(file->inner.value(QStringLiteral("auth_token")).has_value()) << "and the mark";
}

TEST_F(Login, ClearingTheRememberedLoginAttemptsEveryWrite)
{
    signIn(false, true);
    // Capture starts after the sign-in, so the single line expected below comes from the clearing
    // alone.
    test::LogCapture log;
    // The failing write sits in the middle of the series. The e-mail is written after it, so
    // finding the e-mail empty shows that the failure did not end the clearing early.
    file->failOn = QStringLiteral("rememberAccount");
    test::runTask(panel->clearRememberedLogin());
    EXPECT_EQ(token(), std::nullopt);
    EXPECT_EQ(stored(QStringLiteral("auth_token")).value_or(QString()), QString());
    EXPECT_EQ(stored(QStringLiteral("email")), QString()) << "written after the failing one";
    EXPECT_EQ(stored(QStringLiteral("password")).value_or(QString()), QString());
    EXPECT_FALSE(keyring->entries.contains(QStringLiteral("password")));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.lines[0].contains(QStringLiteral("rememberAccount")));
    EXPECT_FALSE(log.lines[0].contains(QStringLiteral("secret-pass")));
}

TEST_F(Login, StoredValuesOfTheWrongTypeEndTheAutomaticSignIn)
{
    signIn(true, false);
    // Puts a string where a boolean belongs, directly into the file and past the typed setters.
    // The next start has to end its attempt as settled, without leaving for home and without
    // hanging on the type error.
    file->inner.setValue(QStringLiteral("autoLogin"), "yes");
    restart();
    homes = 0;
    LoginPageState& p = open();
    EXPECT_TRUE(p.fields().autoLoginSettled);
    EXPECT_EQ(homes, 0);
    EXPECT_THROW(test::runTask(prefs->getBoolValue(QStringLiteral("autoLogin"))), storage::PreferencesTypeError);
    EXPECT_THROW(test::runTask(prefs->getStrictStringValue(QStringLiteral("rememberAccount"))),
                 storage::PreferencesTypeError);
    // A missing key is no type error: it reads as no value, while a value of the wrong type
    // throws.
    EXPECT_EQ(test::runTask(prefs->getBoolValue(QStringLiteral("absent"))), std::nullopt);
}

TEST_F(Login, TheRetrySeriesLoadsSixTimesThenAsksForTheUser)
{
    // The address leads to no configuration, so each load fails. It is set before restart(), which
    // builds the resolver from the list.
    sources = {demo.url(QStringLiteral("/config/missing"))};
    restart();
    const l10n::LocalizedMessages m;
    auto loads = [&] { return demo.server().requestsFor("/config/missing").size(); };
    LoginPageState& p = make();
    base::detach(p.initLoginPage());
    drive([&] { return p.fields().isAutoRetrying; });
    // This is the opening load and does not count as a retry, hence 1/5 in the countdown text
    // while one request has already been made.
    EXPECT_EQ(loads(), 1u);
    EXPECT_EQ(p.retryCountdownText(), QStringLiteral("2秒后重试 (1/5)"));
    EXPECT_EQ(p.fields().errorMessage, m.cannotGetConfig());

    std::vector<double> waits;
    auto last = clock.now();
    std::size_t seen = 1;
    // The clock stands while a load is on its way, so a slow answer never
    // moves the next retry.
    for (int i = 0; i < 200; ++i) {
        // Waits in real time for a running load to end. The clock moves just once per round, by 1
        // s, so a load started by that step is noticed in the next round at exactly the virtual
        // time it began.
        test::processEventsUntil([&] { return !p.fields().isLoadingConfig; }, 5s);
        if (loads() > seen) {
            seen = loads();
            waits.push_back(std::chrono::duration<double>(clock.now() - last).count());
            last = clock.now();
        }
        clock.advance(1s);
    }
    // One opening load and five retries. The waits double from 2 s and add up to 2 + 4 + 8 + 16 +
    // 32 = 62 s, so the 200 s of the loop also show that no further load follows the last one.
    EXPECT_EQ(loads(), 6u);
    EXPECT_EQ(waits, (std::vector<double>{2, 4, 8, 16, 32}));
    EXPECT_FALSE(p.fields().isAutoRetrying);
    EXPECT_FALSE(p.hasRetryTimer());
    EXPECT_EQ(p.fields().errorMessage, m.cannotGetConfig() + QStringLiteral("\n") + m.maxRetriesReached());

    // The retry button starts a new series.
    base::detach(p.retryConfigNow());
    drive([&] { return p.fields().isAutoRetrying; });
    EXPECT_EQ(loads(), 7u);
    EXPECT_EQ(p.fields().retryCount, 1);
    EXPECT_EQ(p.retryCountdownText(), QStringLiteral("2秒后重试 (1/5)"));
    // Pressed during the countdown: the countdown stops, the count resets.
    clock.advance(1s);
    // Pressed 1 s into a 2 s countdown. The total goes from 7 to 8, so the press loads at once and
    // the abandoned countdown adds no load of its own.
    base::detach(p.retryConfigNow());
    drive([&] { return p.fields().isAutoRetrying; });
    EXPECT_EQ(loads(), 8u);
    EXPECT_EQ(p.fields().retryCount, 1);
    p.dispose();
    EXPECT_FALSE(p.hasRetryTimer()) << "closing the page stops the countdown";
}

TEST_F(Login, OfflineIsOfferedOnlyForAProfileFileEndingInYaml)
{
    struct Case {
        const char* what;
        std::vector<QString> files, folders;
        bool offered;
    };
    const Case cases[] = {
        {"nothing", {}, {}, false},
        {"upper-case ending", {QStringLiteral("a.YAML")}, {}, false},
        {"a folder named x.yaml", {}, {QStringLiteral("x.yaml")}, false},
        {"a file in a sub-folder", {QStringLiteral("sub/a.yaml")}, {QStringLiteral("sub")}, false},
        {"a.yaml", {QStringLiteral("a.yaml")}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        // Folders come first, since opening a QFile for writing does not create the folder it lies
        // in.
        for (const QString& f : c.folders)
            QDir(dir.path()).mkpath(f);
        for (const QString& f : c.files) {
            QFile out(dir.filePath(f));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        }
        LoginPageState state(LoginEnvironment{panel.get(), resolver.get(), container, dir.path()}, {});
        EXPECT_EQ(test::runTask(state.hasLocalProfileFiles()), c.offered);
    }
    // The folder itself does not exist here; that has to read as no profiles and not as an error.
    LoginPageState missing(LoginEnvironment{panel.get(), resolver.get(), container, profiles.filePath("none")}, {});
    EXPECT_FALSE(test::runTask(missing.hasLocalProfileFiles()));
}

TEST_F(Login, ErrorTextsFollowTheResolversCode)
{
    const l10n::LocalizedMessages m;
    LoginPageState& p = make();
    EXPECT_EQ(p.describeApiConfigError(), m.cannotGetConfigError()) << "no code";
    sources = {demo.url(QStringLiteral("/config/missing"))};
    restart();
    LoginPageState& q = make();
    test::runTask(resolver->ensureApiConfigured());
    EXPECT_EQ(resolver->errorCode(), QStringLiteral("CONFIG_ERROR"));
    EXPECT_EQ(q.describeApiConfigError(), m.cannotGetConfig());
    // A configuration whose hosts all fail.
    base::Json dead = base::parseJson(demo.clientConfigText());
    // This configuration loads and parses, but its one host is a local port where no panel
    // listens. That separates API_HOST_ERROR, no usable host, from CONFIG_ERROR above, no
    // configuration at all.
    dead["hosts"] = base::Json::array({"http://127.0.0.1:9"});
    demo.setConfigSource(QStringLiteral("dead"), base::dumpJsonText(dead));
    sources = {demo.configSourceUrl(QStringLiteral("dead"))};
    restart();
    LoginPageState& r = make();
    bool done = false;
    // The lambda takes its pointers as parameters because a coroutine keeps copies of those in its
    // frame, whereas captures would end with the temporary lambda at the end of this statement.
    // Running it detached lets drive() move the clock meanwhile, and done outlives it as long as
    // the wait succeeds.
    base::detach([](PanelHostResolver* res, bool* d) -> QCoro::Task<> {
        auto t = res->ensureApiConfigured();
        co_await t;
        *d = true;
    }(resolver.get(), &done));
    drive([&] { return done; });
    EXPECT_EQ(resolver->errorCode(), QStringLiteral("API_HOST_ERROR"));
    EXPECT_EQ(r.describeApiConfigError(), m.cannotConnectApiHost());
}

TEST_F(Login, TheFormAndItsBoxes)
{
    LoginPageState& p = make();
    const l10n::LocalizedMessages m;
    p.setAutoLoginChecked(true);
    p.setRememberAccountChecked(true);
    // Ticking one box unticks the other, in both directions, so the later of two ticks wins.
    EXPECT_FALSE(p.fields().autoLoginChecked);
    EXPECT_TRUE(p.fields().rememberAccountChecked);
    p.setAutoLoginChecked(true);
    EXPECT_FALSE(p.fields().rememberAccountChecked);
    p.setAutoLoginChecked(false);
    EXPECT_FALSE(p.fields().autoLoginChecked || p.fields().rememberAccountChecked) << "unticking leaves both off";

    test::runTask(p.submitLogin());
    EXPECT_EQ(p.fields().emailError, m.pleaseInputEmail());
    EXPECT_EQ(p.fields().passwordError, m.pleaseInputPassword());
    // An empty form is stopped by the page itself: both fields get their message and no request
    // leaves.
    EXPECT_TRUE(demo.server().requestsFor("/api/v1/passport/auth/login").empty());

    // No at sign passes the page; the request decides.
    p.setEmail(QStringLiteral("no-at-sign"));
    p.setPassword(QStringLiteral("secret-pass"));
    test::runTask(p.submitLogin());
    EXPECT_EQ(p.fields().emailError, std::nullopt);
    EXPECT_TRUE(p.fields().errorMessage.has_value());
    // The text shown to the user must not carry the prefix of the exception it was made from.
    EXPECT_FALSE(p.fields().errorMessage->contains(QStringLiteral("Exception: ")));
    EXPECT_FALSE(p.fields().isSubmitting);
}

TEST_F(Login, ALoginWithAKnownBaseUrlRunsNoDiscovery)
{
    // Set after SetUp(), whose restart() clears the globals. With a base URL in place
    // submitLogin() goes straight to the panel, which the missing request for the configuration
    // confirms below.
    shell::setCurrentApiBaseUrl(demo.apiBase());
    LoginPageState& p = make();
    p.setEmail(QStringLiteral("user@demo.test"));
    p.setPassword(QStringLiteral("secret-pass"));
    test::runTask(p.submitLogin());
    EXPECT_EQ(homes, 1);
    EXPECT_TRUE(demo.server().requestsFor("/config/client").empty());
    EXPECT_FALSE(container->read(storage::loginSuccessSignalProvider)) << "not before the next turn";
    drive([] { return false; }, 3);
    EXPECT_TRUE(container->read(storage::loginSuccessSignalProvider));
}

TEST_F(Login, TheOfflineStartLeavesForHomeWithoutASignIn)
{
    LoginPageState& p = make();
    test::runTask(p.startOfflineMode());
    EXPECT_EQ(homes, 1);
    EXPECT_EQ(token(), std::nullopt);
    EXPECT_TRUE(messages.empty());
    // Half a second later, with home on screen: the confirmation.
    drive([&] { return !messages.empty(); }, 10);
    EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("离线模式已启用，将使用本地配置")});
    EXPECT_FALSE(container->read(storage::loginSuccessSignalProvider));
}

TEST(CustomerService, SettingValues)
{
    // The table covers these rules: the prefix is matched in any case; a host without a scheme
    // gets https, while a given http with its port is kept; httpbin.example merely begins with
    // those letters and still gets https; the token keeps its inner slash; extra slashes before a
    // salesmartly id are dropped; and a value with no known prefix is taken whole as a Crisp id.
    const l10n::LocalizedMessages m;
    const struct {
        QString value;
        CustomerServiceTarget target;
    } cases[] = {
        {QStringLiteral("CHATWOOT://chat.example/ab/cd"), ChatwootTarget{QStringLiteral("https://chat.example"), QStringLiteral("ab/cd")}},
        {QStringLiteral("chatwoot://chat.example"), CustomerServiceFormatError{m.chatwootConfigFormatError()}},
        {QStringLiteral("chatwoot://https://chat.example/tok"), ChatwootTarget{QStringLiteral("https://chat.example"), QStringLiteral("tok")}},
        {QStringLiteral("chatwoot://http://10.0.0.2:3000/tok"), ChatwootTarget{QStringLiteral("http://10.0.0.2:3000"), QStringLiteral("tok")}},
        {QStringLiteral("chatwoot://httpbin.example/tok"), ChatwootTarget{QStringLiteral("https://httpbin.example"), QStringLiteral("tok")}},
        {QStringLiteral("salesmartly://"), CustomerServiceFormatError{m.salesmartlyConfigFormatError()}},
        {QStringLiteral("SalesMartly:///id42"), SalesmartlyTarget{QStringLiteral("id42")}},
        {QStringLiteral("site-id-1"), CrispTarget{QStringLiteral("site-id-1")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        // Compares the whole target: the kind must match as well as its contents, so a format
        // error with the wrong message fails too.
        EXPECT_TRUE(parseCustomerServiceSetting(c.value) == c.target);
    }
}

TEST_F(Login, CustomerServiceMessagesAndPages)
{
    const l10n::LocalizedMessages m;
    // make() and not open(): no configuration has been loaded, so the page can just say that it is
    // still loading. Once open() has loaded one without a customer-service value, the message
    // below is a different one.
    LoginPageState& p = make();
    test::runTask(p.openCustomerService());
    EXPECT_EQ(messages, std::vector<QString>{m.configLoading()});

    restart();
    LoginPageState& q = open();
    EXPECT_EQ(q.customerServiceValue(), std::nullopt) << "the demo names none";
    messages.clear();
    test::runTask(q.openCustomerService());
    EXPECT_EQ(messages, std::vector<QString>{m.noFoundSubscription()});

    // The current configuration is shared and const, so the test changes a copy and installs that
    // as the new current one. The open page picks it up at its next call without being rebuilt.
    ClientConfig config = *currentClientConfig();
    config.crisp = QStringLiteral("salesmartly:///abc");
    setCurrentClientConfig(std::make_shared<const ClientConfig>(config));
    test::runTask(q.openCustomerService());
    ASSERT_EQ(chats.size(), 1u);
    EXPECT_TRUE(chats[0] == CustomerServiceTarget(SalesmartlyTarget{QStringLiteral("abc")}));
    config.crisp = QStringLiteral("crisp-site");
    setCurrentClientConfig(std::make_shared<const ClientConfig>(config));
    test::runTask(q.openCustomerService());
    EXPECT_TRUE(chats.at(1) == CustomerServiceTarget(CrispTarget{})) << "the login page hands no setting";
}

TEST_F(Login, CustomerServiceValuesNoChatPageCouldOpenAreTheFormatMessage)
{
    const l10n::LocalizedMessages m;
    LoginPageState& p = open();
    const struct {
        const char* value;
        QString message;
    } cases[] = {
        {"chatwoot://host/", m.chatwootConfigFormatError()},
        {"chatwoot://ftp://host/t", m.chatwootConfigFormatError()},
        {"salesmartly://ftp://x", m.salesmartlyConfigFormatError()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Starts from a fresh copy for each value, changing nothing but the customer-service
        // setting.
        ClientConfig config = *currentClientConfig();
        config.crisp = QString::fromUtf8(c.value);
        setCurrentClientConfig(std::make_shared<const ClientConfig>(config));
        messages.clear();
        test::runTask(p.openCustomerService());
        EXPECT_EQ(messages, std::vector<QString>{c.message});
    }
    // A malformed value ends in a message and must not also open a chat page. The check after the
    // loop covers all three values, since nothing empties chats in between.
    EXPECT_TRUE(chats.empty());
}

}  // namespace
}  // namespace corvanta::account
