// The invitation page as the account centre opens it (a side sheet of 450)
// against the demo panel: both tabs, both money dialogs with their errors
// and the QR dialog, in both themes at the two window sizes.

#include <QAbstractScrollArea>
#include <QDir>
#include <QScrollBar>
#include <gtest/gtest.h>

#include "account/panel_api_service.h"
#include "account/panel_host_resolver.h"
#include "commerce/invite/invite_page.h"
#include "commerce/open_dialogs.h"
#include "demo_panel.h"
#include "l10n/message_loader.h"
#include "shell/profile_download.h"
#include "support/run_task.h"
#include "support/screenshot_support.h"
#include "views/views_fixture.h"
#include "widgets/button.h"
#include "widgets/refresh_indicator.h"
#include "widgets/tab_bar.h"
#include "widgets/text_field.h"
#include "widgets/theme_scope.h"

namespace corvanta::commerce {
namespace {

using namespace std::chrono_literals;
using standins::DemoPanel;

using corvanta::test::until;

// Saves 24 images: six page states, at two window sizes, in two themes. Each round builds its own
// clock, demo panel, service and window, seeds an account, stores its token, opens the page,
// brings it into the named state and grabs the window. The API base address and the client
// configuration outlive a round, so they are set anew at its start and put back after the loops.
// Besides the waits, the test checks only that an image was saved, not what it shows.
TEST(Screenshots, InvitePage)
{
    const QString dir = QStringLiteral(CORVANTA_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    l10n::loadLocalizedMessages(l10n::Locale{QStringLiteral("en"), {}, {}});
    const std::optional<QString> savedBase = shell::currentApiBaseUrl();
    const QStringList names{"invite-codes",           "invite-records", "invite-withdraw-dialog",
                            "invite-transfer-dialog", "invite-qr",      "invite-qr-error"};
    for (const QString& name : names) {
        for (const QSize size : {QSize(680, 580), QSize(1200, 800)}) {
            for (core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
                // Declared before the window, which keeps its address. Locals are destroyed in
                // reverse order, so the clock outlives the window.
                corvanta::test::VirtualClock clock;
                DemoPanel demo;
                shell::setCurrentApiBaseUrl(demo.apiBase());
                // Clears the long link that an earlier invite-qr-error round may have left behind.
                account::setCurrentClientConfig(nullptr);
                account::PanelApiService panel;
                DemoPanel::Account& a = demo.signUp(QStringLiteral("maria.lopez@mailbox.example"), QStringLiteral("pw"));
                // Balances are in cents: 42.50 here and 18.80 of commission. The transfer dialog
                // below relies on the second figure.
                a.balance = 4250;
                a.commissionBalance = 1880;
                const QByteArray token = a.token;
                for (const char* code : {"K7QM2XPA", "RW4NZ8TB", "HD3CV9LE"})
                    demo.addInviteCode(a, QString::fromLatin1(code));
                demo.state().commissionRecords.push_back({{"id", 3}, {"trade_no", "202401030000003"},
                                                          {"order_amount", 9900}, {"get_amount", 990},
                                                          {"created_at", 1'704'300'000}});
                demo.state().withdrawConfig["withdraw_methods"] = {"Alipay", "USDT (TRC20)"};
                if (name == QStringLiteral("invite-qr-error")) {
                    auto config = std::make_shared<account::ClientConfig>();
                    // The link with the 8-character code comes to 3029 bytes. A QR code holds at
                    // most 2953 bytes of such text, so encoding fails and the dialog shows its
                    // error.
                    config->inviteLink = QStringLiteral("https://example.test/") + QString(3000, QLatin1Char('x'));
                    account::setCurrentClientConfig(config);
                }
                // The token has to be stored before the page opens, since its first load already
                // asks for this account's data.
                corvanta::test::runTask(panel.saveAuthToken(QString::fromUtf8(token)));
                views::test::ViewsWindow w(size, &clock);
                auto* scope = new widgets::ThemeScope(w.host);
                scope->setMode(mode);
                w.settle();

                base::detach(openInvitePage(w.nav->top()->widget(), {&panel}));
                InvitePage* page = nullptr;
                // The page opens asynchronously, so the lookup is repeated inside the condition.
                // Once the wait succeeds, page is set and its content is loaded.
                ASSERT_TRUE(until(clock, [&] {
                    page = w.nav->findChild<InvitePage*>();
                    return page && page->view() == InvitePage::View::content;
                }));
                if (name == QStringLiteral("invite-records")) {
                    page->tabBar()->setCurrentIndex(1);
                    ASSERT_TRUE(until(clock, [&] { return page->recordsView() == InvitePage::RecordsView::list; }));
                    // The layout has to settle first. Before that the scroll bar's maximum may not
                    // yet cover the loaded records, and the view would stop short of the end.
                    w.settle();
                    QScrollBar* bar = page->bodyRefresh()->area()->verticalScrollBar();
                    bar->setValue(bar->maximum());
                }
                if (name == QStringLiteral("invite-withdraw-dialog")) {
                    page->withdrawButton()->click();
                    ASSERT_TRUE(until(clock, [&] { return openDialog<WithdrawDialog>(w.nav) != nullptr; }));
                    // Confirms with nothing filled in, to bring out the dialog's errors.
                    openDialog<WithdrawDialog>(w.nav)->confirmButton()->click();
                }
                if (name == QStringLiteral("invite-transfer-dialog")) {
                    page->transferButton()->click();
                    ASSERT_TRUE(until(clock, [&] { return openDialog<TransferDialog>(w.nav) != nullptr; }));
                    TransferDialog* t = openDialog<TransferDialog>(w.nav);
                    // 25.5 is 2550 cents, above the commission balance of 1880, so confirming
                    // shows the error for an amount over the balance.
                    t->amountField()->setText(QStringLiteral("25.5"));
                    t->confirmButton()->click();
                }
                // The prefix matches both invite-qr and invite-qr-error. They take the same steps
                // and differ only in the link configured above.
                if (name.startsWith(QStringLiteral("invite-qr"))) {
                    page->state()->showInviteQrDialog(QStringLiteral("K7QM2XPA"));
                    ASSERT_TRUE(until(clock, [&] { return openDialog<InviteQrDialog>(w.nav) != nullptr; }));
                }
                // The condition never holds, so this always runs its 10 steps. It gives late
                // updates time to arrive before the grab, and its result does not matter.
                until(clock, [] { return false; }, 10);
                w.settle();
                const QString file = corvanta::test::screenshotFile(dir, name, mode, size);
                // A failed save is reported with its file name, and the remaining images are still
                // made.
                EXPECT_TRUE(w.host->grab().save(file)) << file.toStdString();
            }
        }
    }
    shell::setCurrentApiBaseUrl(savedBase);
    account::setCurrentClientConfig(nullptr);
}

}  // namespace
}  // namespace corvanta::commerce
