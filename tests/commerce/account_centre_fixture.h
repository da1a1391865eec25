/*
 * Prepares a signed-in account on the demo panel and lets a test drive an AccountCenterState
 * against it. SetUp fills the account, stores its token and opens the window; a test then adjusts
 * the account, scripts answers or sets flags, and calls make(). The state reports through hooks()
 * into the recorder fields, which the test reads after until() or spin() has moved the loop and
 * the clock. The API base address and client config are shared by the whole process, so TearDown
 * puts them back.
 */
#pragma once
// The account centre's state against the in-process demo panel on the
// virtual clock, with recording hooks: one signed-in account on plan 2
// (Pro), 30 days left, 1 GB of 10 used. Preferences sit on a memory file
// that can be told to fail a key, secrets on the fake keyring.

#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "account/panel_api_service.h"
#include "account/panel_host_resolver.h"
#include "commerce/account_centre/account_centre_state.h"
#include "demo_panel.h"
#include "l10n/localized_messages.h"
#include "l10n/message_loader.h"
#include "platform/preferences_store.h"
#include "platform/secret_store.h"
#include "shell/profile_download.h"
#include "storage/account_state.h"
#include "storage/preferences.h"
#include "support/failing_store.h"
#include "support/fake_keyring.h"
#include "support/run_task.h"
#include "support/until.h"
#include "views/views_fixture.h"

namespace corvanta::commerce::test {

using namespace std::chrono_literals;

using corvanta::test::FailingStore;

struct AccountCentreFixture : ::testing::Test {
    static constexpr std::int64_t GB = 1'073'741'824;

    // Declared first so that it is destroyed last; the window keeps a pointer to it.
    corvanta::test::VirtualClock clock;
    standins::DemoPanel demo;
    // Read while the fixture is constructed, before SetUp points the process at the demo panel.
    std::optional<QString> savedBase = shell::currentApiBaseUrl();
    std::shared_ptr<FailingStore> file = std::make_shared<FailingStore>();
    std::shared_ptr<corvanta::test::FakeKeyring> keyring = std::make_shared<corvanta::test::FakeKeyring>();
    std::unique_ptr<storage::Preferences> prefs;
    account::PanelApiService panel;
    std::unique_ptr<views::test::ViewsWindow> w;
    std::int64_t accountId = 0;
    // SetUp reads this when it creates the window, so another size has to be chosen before SetUp
    // runs.
    QSize windowSize{680, 580};

    // What the hooks saw.
    std::vector<std::pair<QString, bool>> snacks;  // text, error look
    int loadingShown = 0;
    int loadingClosed = 0;
    std::vector<std::int64_t> openedPlans;
    int plansSwitches = 0;
    // Input, not a record: the profileIds hook answers with whatever the test puts here.
    std::vector<std::int64_t> profiles;
    std::vector<std::int64_t> deleted;
    // Makes the deleteProfile hook fail, after it has noted the id in deleted.
    bool deleteFails = false;
    int trays = 0;
    int logins = 0;

    void SetUp() override
    {
        l10n::loadLocalizedMessages(l10n::Locale{QStringLiteral("en"), {}, {}});
        shell::setCurrentApiBaseUrl(demo.apiBase());
        account::setCurrentClientConfig(nullptr);
        prefs = std::make_unique<storage::Preferences>(file, std::make_shared<platform::KeychainSecretStore>(keyring));
        panel.setPreferences(prefs.get());
        // runTask returns once the task has finished, so the steps of SetUp run strictly one after
        // another.
        corvanta::test::runTask(prefs->moveSecretsOutOfFile());
        standins::DemoPanel::Account& a = demo.signUp(QStringLiteral("centre@demo.test"), QStringLiteral("pass-word"));
        accountId = a.id;
        a.planId = 2;
        a.expiredAt = nowSeconds() + 30 * 86'400;
        a.transferEnable = 10 * GB;
        a.d = GB;
        a.resetDay = 12;
        // Signs in by storing the token directly, without a login request that would show up in
        // the request counts.
        corvanta::test::runTask(panel.saveAuthToken(QString::fromUtf8(a.token)));
        corvanta::test::runTask(prefs->setBoolValue(QStringLiteral("hasLoggedInBefore"), true));
        w = std::make_unique<views::test::ViewsWindow>(windowSize, &clock);
    }
    void TearDown() override
    {
        // The state holds pointers to the panel and to the window's container, so it has to go
        // before the window.
        state.reset();
        w.reset();
        shell::setCurrentApiBaseUrl(savedBase);
        account::setCurrentClientConfig(nullptr);
    }

    std::int64_t nowSeconds() const { return base::scheduler().nowMs() / 1000; }
    standins::DemoPanel::Account& account() { return *demo.findAccount(QStringLiteral("centre@demo.test")); }
    base::rx::Container& container() { return w->container; }

    // The callbacks capture this and write to the fields above, so they must not be called once
    // the fixture is gone.
    AccountCentreHooks hooks()
    {
        AccountCentreHooks h;
        h.showSnackBar = [this](const QString& text, std::chrono::milliseconds, bool error) {
            snacks.emplace_back(text, error);
        };
        h.showPlanLoading = [this]() -> std::function<void()> {
            ++loadingShown;
            // The returned function closes the loading display; equal loadingShown and
            // loadingClosed counts mean that each one was closed.
            return [this] { ++loadingClosed; };
        };
        h.openPlanDetail = [this](const account::PurchasePlan& plan) { openedPlans.push_back(plan.id); };
        h.switchToPlans = [this] { ++plansSwitches; };
        h.profileIds = [this] { return profiles; };
        h.deleteProfile = [this](std::int64_t id) -> QCoro::Task<> {
            deleted.push_back(id);
            // Inside a coroutine the exception is kept in the returned task and surfaces where
            // that task is awaited, not at the call.
            if (deleteFails)
                throw std::runtime_error("database is locked");
            co_return;
        };
        h.updateTray = [this] { ++trays; };
        h.openLogin = [this] { ++logins; };
        return h;
    }

    std::unique_ptr<AccountCenterState> state;
    AccountCenterState& make()
    {
        // A second call builds the new state before the old one is destroyed.
        state = std::make_unique<AccountCenterState>(AccountCentreEnvironment{&panel, &container()}, hooks());
        return *state;
    }

    // Runs the loop and the virtual clock until done holds.
    template <typename Pred>
    bool until(Pred done, int steps = 400, std::chrono::milliseconds step = 10ms)
    {
        // The defaults allow 400 steps of 10 ms, that is 4 seconds of virtual time.
        return corvanta::test::until(clock, done, steps, step);
    }
    // The condition does not come true, so all steps run: 20 of them pass 200 ms of virtual time,
    // enough to show that nothing more happens within it.
    void spin(int steps = 20) { until([] { return false; }, steps); }
    // Takes the path without its prefix, as script() does: "/user/info" counts requests for
    // /api/v1/user/info.
    int requests(const char* path) { return int(demo.server().requestsFor(QByteArray("/api/v1") + path).size()); }
    void script(const char* path, int status, const char* json)
    {
        demo.scriptApi(path, standins::PanelScript::json(status, json));
    }
};

}  // namespace corvanta::commerce::test
