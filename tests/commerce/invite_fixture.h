/*
 * Prepares a signed-in account on the in-process panel and lets a test open the invitation page,
 * drive it and read back what it sent. The language, base URL and client config are shared state
 * outside the fixture, so they are set before the window exists, and the token is saved before a
 * page makes its first request. open() returns after the first load, and until() moves the event
 * loop and the virtual clock together. Tests then compare the panel's recorded requests with the
 * snack bar and the dialogs.
 */
#pragma once
// The invitation page offscreen against the in-process demo panel on the
// virtual clock, with the clipboard and file-picker fakes: one signed-in
// account holding 1200 cents of commission.

#include <memory>

#include <QLabel>
#include <gtest/gtest.h>

#include "account/panel_api_service.h"
#include "account/panel_host_resolver.h"
#include "commerce/open_dialogs.h"
#include "commerce/invite/invite_page.h"
#include "demo_panel.h"
#include "l10n/localized_messages.h"
#include "l10n/message_loader.h"
#include "shell/profile_download.h"
#include "support/fake_clipboard.h"
#include "support/fake_file_picker.h"
#include "support/run_task.h"
#include "support/snack_bar.h"
#include "support/until.h"
#include "views/views_fixture.h"

namespace corvanta::commerce::test {

using namespace std::chrono_literals;

struct InviteFixture : ::testing::Test {
    corvanta::test::VirtualClock clock;
    standins::DemoPanel demo;
    // Read while the fixture is constructed, before SetUp points the base URL at the demo panel,
    // so TearDown can put the earlier value back.
    std::optional<QString> savedBase = shell::currentApiBaseUrl();
    account::PanelApiService panel;
    std::unique_ptr<views::test::ViewsWindow> w;
    corvanta::test::FakeClipboard clipboard;
    corvanta::test::FakeFilePicker picker;
    std::int64_t accountId = 0;
    QSize windowSize{680, 580};

    void SetUp() override
    {
        l10n::loadLocalizedMessages(l10n::Locale{QStringLiteral("en"), {}, {}});
        shell::setCurrentApiBaseUrl(demo.apiBase());
        account::setCurrentClientConfig(nullptr);
        const standins::DemoPanel::Account& a = demo.signUp(QStringLiteral("invite@demo.test"), QStringLiteral("pass"));
        accountId = a.id;
        corvanta::test::runTask(panel.saveAuthToken(QString::fromUtf8(a.token)));
        w = std::make_unique<views::test::ViewsWindow>(windowSize, &clock);
    }
    void TearDown() override
    {
        // The window goes first, so its pages are gone before the base URL changes.
        w.reset();
        shell::setCurrentApiBaseUrl(savedBase);
        account::setCurrentClientConfig(nullptr);
    }

    // Needs the sign-up of SetUp, as the result is dereferenced unchecked. It refers to the
    // panel's own record, so balances read through it are current.
    standins::DemoPanel::Account& account() { return *demo.findAccount(QStringLiteral("invite@demo.test")); }
    void addCodes(int n)
    {
        // Numbering starts at CODE0 on each call, so a second call repeats the same codes.
        for (int i = 0; i < n; ++i)
            demo.addInviteCode(account(), QStringLiteral("CODE%1").arg(i));
    }

    InvitePage* open(widgets::SheetType type = widgets::SheetType::page)
    {
        InvitePage* page = w->open<InvitePage>([this, type] { return new InvitePage(type, {&panel}); });
        EXPECT_TRUE(until([page] { return !page->state()->fields().isLoadingInvite; }));
        return page;
    }
    // Runs the loop and the virtual clock until done holds.
    template <typename Pred>
    bool until(Pred done, int steps = 400)
    {
        return corvanta::test::until(clock, done, steps);
    }
    // A few turns of the loop without a condition (requests that should not come).
    void spin(int steps = 20) { until([] { return false; }, steps); }
    // Counts since the start of the test; the path comes without /api/v1, as it does for script().
    int requests(const char* path) { return int(demo.server().requestsFor(QByteArray("/api/v1") + path).size()); }
    QString snackText() const { return corvanta::test::snackBarText(w->nav); }
    template <typename D>
    D* dialog() const
    {
        return openDialog<D>(w->nav);
    }
    void script(const char* path, int status, const char* json)
    {
        demo.scriptApi(path, standins::PanelScript::json(status, json));
    }
};

}  // namespace corvanta::commerce::test
