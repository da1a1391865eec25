// The registration, reset and change-password states against the demo panel
// with scripted answers, memory stores, a fake clipboard and the virtual
// clock.

#include <QUrlQuery>
#include <gtest/gtest.h>

#include "account/account_endpoints.h"
#include "panel_test_support.h"
#include "account/panel_api_service.h"
#include "account/panel_host_resolver.h"
#include "account/password_page_states.h"
#include "account/register_page_state.h"
#include "demo_panel.h"
#include "l10n/localized_messages.h"
#include "platform/preferences_store.h"
#include "platform/secret_store.h"
#include "shell/profile_download.h"
#include "storage/preferences.h"
#include "support/fake_clipboard.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/virtual_clock.h"

namespace corvanta::account {
namespace {

using namespace std::chrono_literals;
using base::Json;
using standins::DemoPanel;
using standins::PanelScript;

// Drives the three page states directly, without widgets, so each test calls setters and
// coroutines and then reads the fields, the hook records and what the demo panel received. The
// fixture wires one panel service, preferences and clipboard into the pages it builds; hooks write
// to shared counters and the snack list, which a test with several cases must clear itself. Timed
// behaviour moves only when the virtual clock is advanced, while network work needs the event loop
// to run. A request is therefore held open by a scripted delay, observed in flight, and released
// by advancing the clock.
class FailingClipboard final : public platform::Clipboard {
public:
    QCoro::Task<> setClipboardText(QString) override { co_return; }
    QString clipboardText() override { throw std::runtime_error("clipboard denied"); }
};

// Members are declared in the order they depend on each other: the stores come before the
// preferences that hold them, and the preferences before the service that gets a pointer to them
// in SetUp. A page keeps raw pointers to the service, resolver and clipboard, so a page must not
// outlive the fixture.
struct Pages : ::testing::Test {
    test::VirtualClock clock;
    DemoPanel demo;
    std::shared_ptr<platform::MemoryPreferencesStore> file = std::make_shared<platform::MemoryPreferencesStore>();
    std::shared_ptr<platform::MemorySecretStore> secrets = std::make_shared<platform::MemorySecretStore>();
    storage::Preferences prefs{file, secrets};
    PanelApiService panel;
    PanelHostResolver resolver{std::vector<QString>{}, DohResolvers{}};
    test::FakeClipboard clipboard;
    const l10n::LocalizedMessages m{};
    // The isMounted hooks read this at call time, so setting it to false makes every page built
    // from this fixture look closed, including ones created earlier.
    bool mounted = true;
    int homes = 0;
    int closes = 0;
    std::vector<std::pair<QString, bool>> snacks;  // text, on the primary colour

    // The API base is global to the process, so it is set before a page can send anything and
    // cleared in TearDown. The account created here is the one the reset and change-password tests
    // work on.
    void SetUp() override
    {
        shell::setCurrentApiBaseUrl(demo.apiBase());
        panel.setPreferences(&prefs);
        demo.signUp(QStringLiteral("user@demo.test"), QStringLiteral("secret-pass"));
    }
    void TearDown() override { shell::setCurrentApiBaseUrl(std::nullopt); }

    // Without an argument the page reads the shared fake clipboard; a test passes its own board to
    // make reading fail. That board must live as long as the page, since only its address is
    // passed.
    std::unique_ptr<RegisterPageState> registerPage(platform::Clipboard* board = nullptr)
    {
        RegisterPageHooks hooks;
        hooks.isMounted = [this] { return mounted; };
        hooks.openHome = [this] { ++homes; };
        hooks.showSnackBar = [this](const QString& t, std::chrono::milliseconds, bool primary) {
            snacks.emplace_back(t, primary);
        };
        return std::make_unique<RegisterPageState>(RegisterEnvironment{&panel, &resolver, board ? board : &clipboard},
                                                   hooks);
    }
    // This page has no colour flag in its snack bar hook, so its messages are recorded with false.
    // Closing is counted rather than done, and the page object stays readable after a successful
    // reset.
    std::unique_ptr<ResetPasswordPageState> resetPage()
    {
        ResetPasswordHooks hooks;
        hooks.isMounted = [this] { return mounted; };
        hooks.showSnackBar = [this](const QString& t, std::chrono::milliseconds) { snacks.emplace_back(t, false); };
        hooks.close = [this] { ++closes; };
        return std::make_unique<ResetPasswordPageState>(&panel, hooks);
    }
    // Lets the network work without moving the clock.
    void settle(const std::function<bool()>& done) { ASSERT_TRUE(test::processEventsUntil(done)); }
    // Takes the path without the /api/v1 prefix and returns the matching requests received so far,
    // so a size of 1 after two attempts proves that the second one was never sent.
    std::vector<standins::PanelServer::Request> sent(const char* path)
    {
        return demo.server().requestsFor(QByteArray("/api/v1") + path);
    }
    // Reads through the preferences rather than the file store, so a value kept in the secret
    // store, such as the password, is found too.
    std::optional<QString> stored(const QString& key) { return test::runTask(prefs.getStringValue(key)); }
};

// Feeds raw guest configurations straight into a page, then checks the failed download separately.
// Each row gets a new page so that no suffix or flag carries over from the row before.
TEST_F(Pages, GuestConfigurationValuesFollowTheirRules)
{
    struct Row {
        const char* given;
        bool verify, invite;
        QStringList suffixes;
    };
    // A flag is on only for the number 1: 1.0 counts, while true, the string "1" and 2 do not.
    // Suffixes must come as an array, so a lone string gives none, and empty or null entries are
    // dropped, leaving two of the four in the last row.
    const Row rows[] = {
        {R"({"is_email_verify": true, "is_invite_force": "1"})", false, false, {}},
        {R"({"is_email_verify": 2, "is_invite_force": 2})", false, false, {}},
        {R"({"is_email_verify": 1, "is_invite_force": 1.0})", true, true, {}},
        {R"({"email_whitelist_suffix": "@a.test"})", false, false, {}},
        {R"({"email_whitelist_suffix": ["@a.test", "", null, "@b.test"]})", false, false, {"@a.test", "@b.test"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.given);
        auto page = registerPage();
        page->applyGuestConfig(Json::parse(row.given));
        EXPECT_EQ(page->fields().isEmailVerify, row.verify);
        EXPECT_EQ(page->fields().isInviteForce, row.invite);
        EXPECT_EQ(page->fields().emailWhitelistSuffixes, row.suffixes);
        // The first suffix that survives filtering becomes the selection; with none left the
        // selection is empty and the full address has to be typed.
        EXPECT_EQ(page->fields().selectedEmailSuffix,
                  row.suffixes.isEmpty() ? std::nullopt : std::optional<QString>(row.suffixes.front()));
    }

    // A failed download must still end the loading state, or the form would stay blocked. The
    // flags and suffixes keep their defaults, so the page acts as if no code and no suffix were
    // required.
    demo.scriptApi("/guest/comm/config", PanelScript::json(500, R"({"message": "down"})"));
    auto page = registerPage();
    test::runTask(page->loadRegisterConfig());
    EXPECT_EQ(page->fields().errorMessage, QStringLiteral("获取配置失败，请稍后重试"));
    EXPECT_FALSE(page->fields().isLoadingConfig);
    EXPECT_FALSE(page->fields().isEmailVerify);
    EXPECT_TRUE(page->fields().emailWhitelistSuffixes.isEmpty());
}

// With suffixes configured the typed text is only the part before the @, and the address is that
// text, trimmed, plus the selected suffix. Without suffixes the typed text is the whole address.
TEST_F(Pages, TheAddressIsComposedAndCheckedByTheSuffixRule)
{
    // Has to be in place before loadRegisterConfig asks for it; the page takes its suffixes from
    // that answer.
    demo.state().guestConfig = Json::parse(R"({"email_whitelist_suffix": ["@demo.test", "@b.test"]})");
    auto page = registerPage();
    test::runTask(page->loadRegisterConfig());
    page->setTypedEmail(QStringLiteral(" alice "));
    EXPECT_EQ(page->fields().email, QStringLiteral("alice@demo.test"));
    // In suffix mode the validator wants the bare name. A full address is an input error because
    // the suffix would be added twice, and "@demo.test" counts as a missing name rather than a
    // malformed one.
    EXPECT_EQ(page->validateEmail(QStringLiteral("alice")), std::nullopt);
    EXPECT_EQ(page->validateEmail(QStringLiteral("alice@demo.test")), m.emailInputError());
    EXPECT_EQ(page->validateEmail(QStringLiteral("@demo.test")), m.emailInput());
    page->selectEmailSuffix(QStringLiteral("@b.test"));
    EXPECT_EQ(page->fields().email, QStringLiteral("alice@b.test"));
    test::runTask(page->sendRegisterEmailCode());
    ASSERT_EQ(sent("/passport/comm/sendEmailVerify").size(), 1u);
    EXPECT_EQ(formField(sent("/passport/comm/sendEmailVerify")[0], QStringLiteral("email")),
              QStringLiteral("alice@b.test"));

    // This page never loads the configuration, so it has no suffix. The composed address is
    // trimmed, yet the validator sees the raw text, which is why the same input gives a usable
    // email field and a validation error.
    auto free = registerPage();
    free->setTypedEmail(QStringLiteral(" new@demo.test "));
    EXPECT_EQ(free->fields().email, QStringLiteral("new@demo.test"));
    EXPECT_EQ(free->validateEmail(free->fields().typedEmail), m.pleaseInputEmail()) << "blanks fail the pattern";
    EXPECT_EQ(free->validateEmail(QStringLiteral("new@demo.test")), std::nullopt);
    // Seven characters are refused and eight accepted, which pins the lower limit on both sides.
    free->setPassword(QStringLiteral("1234567"));
    EXPECT_EQ(free->validate().password, m.passwordInputMustBeAtLeast8Characters());
    free->setPassword(QStringLiteral("12345678"));
    EXPECT_EQ(free->validate().password, std::nullopt);
}

// Covers the link parser by itself, then the delayed fill through a page: a usable link, plain
// text, a page destroyed while waiting, and a clipboard that throws.
TEST_F(Pages, TheClipboardFillsTheInvitationCodeOnceAfterHalfASecond)
{
    // The code parameter is found both in a query inside the fragment and in the ordinary query,
    // and is percent-decoded, so AB%2012 becomes "AB 12". Text that is not a link, or a link with
    // an empty code, gives nothing.
    EXPECT_EQ(extractInviteCode(QStringLiteral("https://x.test/#/register?code=AB%2012")), QStringLiteral("AB 12"));
    EXPECT_EQ(extractInviteCode(QStringLiteral("https://x.test/register?code=CD34")), QStringLiteral("CD34"));
    EXPECT_EQ(extractInviteCode(QStringLiteral("AB12")), std::nullopt);
    EXPECT_EQ(extractInviteCode(QStringLiteral("https://x.test/#/register?code=")), std::nullopt);

    // Captures from here to the end of the test, so the final loop sees the log lines of all four
    // pages.
    test::LogCapture log(base::LogLevel::info);
    clipboard.texts << QStringLiteral("  https://x.test/#/register?code=AB12 \n");
    auto page = registerPage();
    // The task finishes before the field is filled; the fill waits on a timer. At 499 ms the field
    // is still empty and one more millisecond completes the 500.
    test::runTask(page->pasteInviteCodeFromClipboard());
    clock.advance(499ms);
    EXPECT_TRUE(page->fields().inviteCode.isEmpty());
    clock.advance(1ms);
    EXPECT_EQ(page->fields().inviteCode, QStringLiteral("AB12"));
    ASSERT_EQ(snacks.size(), 1u);
    EXPECT_EQ(snacks[0], std::make_pair(m.inviteCodeAutoFilled() + QStringLiteral(": AB12"), true));

    // The bare code has no link around it, so nothing is filled even after a full second.
    clipboard.texts << QStringLiteral("AB12");
    auto bare = registerPage();
    test::runTask(bare->pasteInviteCodeFromClipboard());
    clock.advance(1s);
    EXPECT_TRUE(bare->fields().inviteCode.isEmpty());

    clipboard.texts << QStringLiteral("https://x.test/#/register?code=EF56");
    auto closed = registerPage();
    test::runTask(closed->pasteInviteCodeFromClipboard());
    // Destroys the page while its 500 ms timer is pending. Advancing the clock past that point
    // would touch freed memory if the timer were not tied to the page's life.
    closed.reset();
    clock.advance(1s);  // the pending fill of a closed page does nothing

    FailingClipboard failing;
    // The exception from the clipboard must be caught inside the page and logged; if it escaped,
    // runTask would not complete normally here.
    auto denied = registerPage(&failing);
    test::runTask(denied->pasteInviteCodeFromClipboard());
    const std::vector<QString> expected{QStringLiteral("检查剪贴板失败: clipboard denied")};
    std::vector<QString> clipboardLines;
    // Invitation codes must never reach the log. Lines about the clipboard are cut at the start of
    // their message to drop any prefix, and comparing the whole list then shows that the failure
    // was the only clipboard line written.
    for (const QString& line : log.lines) {
        EXPECT_FALSE(line.contains(QStringLiteral("AB12")) || line.contains(QStringLiteral("EF56"))) << line.toStdString();
        if (line.contains(QStringLiteral("剪贴板")))
            clipboardLines.push_back(line.mid(line.indexOf(QStringLiteral("检查"))));
    }
    EXPECT_EQ(clipboardLines, expected);
}

// The count starts at 60 and still runs at 0, so it takes 61 one-second ticks to end: 60 of them
// reach 0 and one more stops it.
TEST_F(Pages, TheCodeCountdownRunsSixtyOneTicksAndStopsWithThePage)
{
    auto page = registerPage();
    page->setTypedEmail(QStringLiteral("new@demo.test"));
    // Holds the answer back for 50 ms of virtual time, which keeps the request in flight until the
    // clock is advanced below.
    demo.scriptApi("/passport/comm/sendEmailVerify", PanelScript::delay(50ms));
    // Started but not awaited, so that the test can act while the page is busy. The task is kept
    // and run to its end later.
    auto sending = page->sendRegisterEmailCode();
    settle([&] { return page->fields().isSubmitting; });
    // Sending the code and registering share isSubmitting, so a registration during the code
    // request returns without reaching the panel.
    test::runTask(page->submitRegister());
    EXPECT_TRUE(sent("/passport/auth/register").empty()) << "busy: the register button does nothing";
    demo.unscriptApi("/passport/comm/sendEmailVerify");
    clock.advance(50ms);
    test::runTask(std::move(sending));
    EXPECT_FALSE(page->fields().isSubmitting);
    ASSERT_TRUE(page->isCountingDown());
    EXPECT_EQ(page->countdown().seconds(), 60);
    EXPECT_EQ(snacks.back().first, m.emailCodeSendSuccess());
    clock.advance(1s);
    EXPECT_EQ(page->countdown().seconds(), 59);
    // One second has already passed, so 59 more take the count from 59 to 0. Zero is still part of
    // the countdown, and the send that follows is refused.
    clock.advance(59s);
    EXPECT_EQ(page->countdown().seconds(), 0);
    EXPECT_TRUE(page->isCountingDown());
    test::runTask(page->sendRegisterEmailCode());
    EXPECT_EQ(sent("/passport/comm/sendEmailVerify").size(), 1u) << "no second request during the countdown";
    clock.advance(1s);
    EXPECT_FALSE(page->isCountingDown());

    auto reset = resetPage();
    reset->setEmail(QStringLiteral("user@demo.test"));
    test::runTask(reset->sendResetEmailCode());
    ASSERT_TRUE(reset->isCountingDown());
    int changes = 0;
    // Connected after the code was sent, so only changes caused by ticks are counted. With mounted
    // false the next tick stops the countdown silently, and the five seconds after it bring no
    // further signal.
    QObject::connect(reset.get(), &ResetPasswordPageState::changed, [&] { ++changes; });
    mounted = false;
    clock.advance(1s);
    EXPECT_FALSE(reset->isCountingDown()) << "a tick on a closed page ends the countdown";
    clock.advance(5s);
    EXPECT_EQ(changes, 0);
}

// Registration is followed by a login. The first half makes that login fail to show what is stored
// by then; the second lets it pass and checks where the user ends up.
TEST_F(Pages, RegistrationRemembersTheLoginAndSignsIn)
{
    // Only the login is refused. The account is created on the panel and the credentials are
    // saved, but the page shows the login's message and does not open home.
    demo.scriptApi("/passport/auth/login", PanelScript::json(500, R"({"message": "登录暂不可用"})"));
    auto page = registerPage();
    resolver.leaveOfflineMode();
    page->setTypedEmail(QStringLiteral("new@demo.test"));
    page->setPassword(QStringLiteral("new-pass-1"));
    test::runTask(page->submitRegister());
    EXPECT_EQ(page->fields().errorMessage, QStringLiteral("登录暂不可用"));
    EXPECT_NE(demo.findAccount(QStringLiteral("new@demo.test")), nullptr);
    EXPECT_EQ(homes, 0);
    EXPECT_EQ(stored(QStringLiteral("email")), QStringLiteral("new@demo.test"));
    EXPECT_EQ(stored(QStringLiteral("password")), QStringLiteral("new-pass-1"));
    // The preferences route the password to the secret store. It must be readable there, while the
    // file's entry, whether absent or present, must not contain its text.
    EXPECT_EQ(test::runTask(secrets->read(QStringLiteral("password"))), QStringLiteral("new-pass-1"));
    EXPECT_EQ(file->value(QStringLiteral("password")).value_or(Json()).dump().find("new-pass"), std::string::npos)
        << "the password stays out of the file";
    EXPECT_EQ(test::runTask(prefs.getBoolValue(QStringLiteral("autoLogin"))), false);
    EXPECT_EQ(test::runTask(prefs.getBoolValue(QStringLiteral("rememberAccount"))), true);

    demo.unscriptApi("/passport/auth/login");
    // Starts the second registration in offline mode, so the later check shows that a successful
    // sign-in leaves that mode.
    test::runTask(resolver.enterOfflineMode());
    auto second = registerPage();
    second->setTypedEmail(QStringLiteral("other@demo.test"));
    second->setPassword(QStringLiteral("other-pass"));
    test::runTask(second->submitRegister());
    EXPECT_EQ(second->fields().errorMessage, std::nullopt);
    EXPECT_EQ(homes, 1);
    EXPECT_FALSE(resolver.isOfflineMode());
    EXPECT_TRUE(test::runTask(panel.readAuthToken()).has_value());
}

// The reset form checks only that fields are filled and leaves the judgement to the panel. Neither
// a refused nor an accepted reset may leave a stored value or a token behind.
TEST_F(Pages, ResetSendsWhatWasTypedAndStoresNothing)
{
    auto page = resetPage();
    EXPECT_TRUE(demo.server().requestsFor("/api/v1/guest/comm/config").empty());
    test::runTask(page->submitResetPassword());
    EXPECT_EQ(page->fields().errors.newPassword, m.newPassword());
    EXPECT_EQ(page->fields().errors.email, m.pleaseInputEmail());
    test::runTask(page->sendResetEmailCode());
    EXPECT_EQ(page->fields().errorMessage, m.pleaseInputEmail());

    // An address without @ and a one-letter password are both sent unchanged, in contrast to the
    // registration page's rules. The panel refuses them, so there is an error and the page stays
    // open.
    page->setEmail(QStringLiteral("no-at-sign"));
    page->setEmailCode(QStringLiteral("123456"));
    page->setNewPassword(QStringLiteral("x"));
    test::runTask(page->submitResetPassword());
    ASSERT_EQ(sent("/passport/auth/forget").size(), 1u);
    EXPECT_EQ(formField(sent("/passport/auth/forget")[0], QStringLiteral("email")), QStringLiteral("no-at-sign"));
    EXPECT_EQ(formField(sent("/passport/auth/forget")[0], QStringLiteral("password")), QStringLiteral("x"));
    EXPECT_TRUE(page->fields().errorMessage.has_value());
    EXPECT_EQ(closes, 0);

    page->setEmail(QStringLiteral("user@demo.test"));
    test::runTask(page->sendResetEmailCode());
    // The demo panel creates the code when the mail is requested, so it can be looked up only
    // after sendResetEmailCode has finished.
    page->setEmailCode(demo.state().emailCodes.at(QStringLiteral("user@demo.test")));
    page->setNewPassword(QStringLiteral("fresh-pass-1"));
    test::runTask(page->submitResetPassword());
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(snacks.back().first, m.resetPasswordSuccess());
    EXPECT_EQ(demo.findAccount(QStringLiteral("user@demo.test"))->password, QStringLiteral("fresh-pass-1"));
    EXPECT_TRUE(file->keys().empty());
    EXPECT_FALSE(test::runTask(panel.readAuthToken()).has_value());
}

// Adds the hooks of the change-password page, which record deletions, tray updates and root
// openings. The page is a member so that a test can destroy it while its coroutine is still
// running.
struct Change : Pages {
    std::vector<std::int64_t> profiles{1, subscriptionProfileId};
    std::vector<std::int64_t> deleted;
    int trays = 0, roots = 0;
    std::unique_ptr<ChangePasswordPageState> page;

    ChangePasswordPageState& open()
    {
        ChangePasswordHooks hooks;
        hooks.isMounted = [this] { return mounted; };
        hooks.showSnackBar = [this](const QString& t, std::chrono::milliseconds) { snacks.emplace_back(t, false); };
        hooks.profileIds = [this] { return profiles; };
        // Records the id before any suspension and completes at once, so the order and number of
        // deletions are known when the submit task ends.
        hooks.deleteProfile = [this](std::int64_t id) -> QCoro::Task<> {
            deleted.push_back(id);
            co_return;
        };
        hooks.updateTray = [this] { ++trays; };
        hooks.openRoot = [this] { ++roots; };
        page = std::make_unique<ChangePasswordPageState>(&panel, hooks);
        return *page;
    }
    // Leaves a token, a stored address and automatic login in place, the three things an accepted
    // change has to clear. It works only while the panel's password is secret-pass.
    void signIn()
    {
        test::runTask(postLogin(panel, QStringLiteral("user@demo.test"), QStringLiteral("secret-pass")));
        test::runTask(prefs.setStringValue(QStringLiteral("email"), QStringLiteral("user@demo.test")));
        test::runTask(prefs.setBoolValue(QStringLiteral("autoLogin"), true));
    }
    // Writes through the current page, so open() must have been called first.
    void fill(const QString& old, const QString& fresh, const QString& again)
    {
        page->setOldPassword(old);
        page->setNewPassword(fresh);
        page->setConfirmPassword(again);
    }
};

// The limit here is six characters, not the eight of registration. Confirmation is compared with
// case, so Secret1 and secret1 differ, and an empty confirmation is reported as missing rather
// than as a mismatch.
TEST_F(Change, ValidatorsTable)
{
    struct Row {
        const char* fresh;
        const char* again;
        std::optional<QString> newError, confirmError;
    };
    const Row rows[] = {
        {"123456", "123456", std::nullopt, std::nullopt},
        {"12345", "12345", m.passwordLengthCannotBeLessThan6(), std::nullopt},
        {"Secret1", "secret1", std::nullopt, m.inputNewPasswordAgainError()},
        {"secret1", "", std::nullopt, m.confirmNewPassword()},
        {"", "", m.pleaseInputNewPassword(), m.confirmNewPassword()},
    };
    open();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fresh);
        fill(QStringLiteral("old"), QString::fromUtf8(row.fresh), QString::fromUtf8(row.again));
        EXPECT_EQ(page->validate().newPassword, row.newError);
        EXPECT_EQ(page->validate().confirmPassword, row.confirmError);
    }
    fill(QString(), QStringLiteral("123456"), QStringLiteral("123456"));
    EXPECT_EQ(page->validate().oldPassword, m.pleaseInputCurrentPassword());
}

TEST_F(Change, AnAcceptedChangeEndsTheSession)
{
    struct Row {
        const char* situation;
        std::vector<std::int64_t> profiles;
        bool closeDuringRequest;
    };
    const Row rows[] = {
        {"with the subscription profile", {1, subscriptionProfileId}, false},
        {"without it", {1}, false},
        {"page closed during the request", {subscriptionProfileId}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.situation);
        snacks.clear();
        deleted.clear();
        trays = roots = 0;
        mounted = true;
        profiles = row.profiles;
        // The previous row changed this password to brand-new-pass, so it is put back before
        // signIn logs in with the old one.
        demo.findAccount(QStringLiteral("user@demo.test"))->password = QStringLiteral("secret-pass");
        signIn();
        test::LogCapture log(base::LogLevel::info);
        open();
        fill(QStringLiteral("secret-pass"), QStringLiteral("brand-new-pass"), QStringLiteral("brand-new-pass"));
        demo.scriptApi("/user/changePassword", PanelScript::delay(50ms));
        auto submitting = page->submitChangePassword();
        settle([&] { return page->fields().isSubmitting; });
        // Both the mounted flag and the page object go while the answer is pending. The submit
        // coroutine must finish the sign-out without touching the page.
        if (row.closeDuringRequest) {
            mounted = false;
            page.reset();
        }
        demo.unscriptApi("/user/changePassword");
        clock.advance(50ms);
        test::runTask(std::move(submitting));
        EXPECT_EQ(demo.findAccount(QStringLiteral("user@demo.test"))->password, QStringLiteral("brand-new-pass"));
        // Only the subscription profile may be deleted, and only if the list has it; profile 1
        // stays in each row. The log line about the removal follows the same condition.
        const bool hadProfile = std::count(row.profiles.begin(), row.profiles.end(), subscriptionProfileId) > 0;
        EXPECT_EQ(deleted, hadProfile ? std::vector<std::int64_t>{subscriptionProfileId} : std::vector<std::int64_t>{});
        const bool logged = std::any_of(log.lines.begin(), log.lines.end(),
                                        [](const QString& l) { return l.contains(QStringLiteral("已清除订阅配置文件")); });
        EXPECT_EQ(logged, hadProfile);
        EXPECT_FALSE(test::runTask(panel.readAuthToken()).has_value());
        // Accepts a removed entry as well as an emptied one, as does the automatic login check
        // below.
        EXPECT_EQ(stored(QStringLiteral("email")).value_or(QString()), QString());
        EXPECT_EQ(test::runTask(prefs.getBoolValue(QStringLiteral("autoLogin"))).value_or(false), false);
        // The tray update and the return to the root happen once even when the page has gone; only
        // the success message depends on the page being open.
        EXPECT_EQ(trays, 1);
        EXPECT_EQ(roots, 1);
        EXPECT_EQ(snacks.size(), row.closeDuringRequest ? 0u : 1u);
        if (!row.closeDuringRequest) {
            EXPECT_EQ(snacks[0].first, m.changePasswordSuccess());
        }
    }
}

// A refusal must leave the session as it was: token, address and profiles stay and the root is not
// opened. The message keeps its "Exception: " prefix, and the page can be submitted again.
TEST_F(Change, ARefusedChangeShowsTheWholeTextAndChangesNothing)
{
    signIn();
    open();
    demo.scriptApi("/user/changePassword", PanelScript::json(500, R"({"message": "Exception: 旧密码有误"})"));
    fill(QStringLiteral("wrong"), QStringLiteral("brand-new-pass"), QStringLiteral("brand-new-pass"));
    test::runTask(page->submitChangePassword());
    ASSERT_EQ(snacks.size(), 1u);
    EXPECT_TRUE(snacks[0].first.endsWith(QStringLiteral("Exception: 旧密码有误"))) << snacks[0].first.toStdString();
    EXPECT_TRUE(deleted.empty());
    EXPECT_EQ(roots, 0);
    EXPECT_TRUE(test::runTask(panel.readAuthToken()).has_value());
    EXPECT_EQ(stored(QStringLiteral("email")), QStringLiteral("user@demo.test"));
    EXPECT_FALSE(page->fields().isSubmitting);
}

}  // namespace
}  // namespace corvanta::account
