// The account centre against the demo panel in each of its looks (loading,
// error, healthy, near expiry, expired, no plan, badges), in both themes at
// the two window sizes.

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

#include "account/panel_api_service.h"
#include "account/panel_host_resolver.h"
#include "account/records/client_config.h"
#include "commerce/account_centre/account_center_view.h"
#include "demo_panel.h"
#include "l10n/message_loader.h"
#include "shell/profile_download.h"
#include "support/run_task.h"
#include "views/views_fixture.h"
#include "widgets/theme_scope.h"

namespace corvanta::commerce {
namespace {

using namespace std::chrono_literals;
using standins::DemoPanel;
using standins::PanelScript;

constexpr std::int64_t GB = 1'073'741'824;
constexpr std::int64_t day = 86'400;
constexpr AccountTile allTiles[] = {AccountTile::orders,          AccountTile::trafficDetail, AccountTile::tickets,
                                    AccountTile::customerService, AccountTile::website,       AccountTile::group};

// Nine looks at two sizes in two themes give 36 images. Each one gets its own clock, panel and
// window, so no account data carries over from one look to the next.
TEST(Screenshots, AccountCentre)
{
    const QString dir = QStringLiteral(CORVANTA_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    l10n::loadLocalizedMessages(l10n::Locale{QStringLiteral("en"), {}, {}});
    const std::optional<QString> savedBase = shell::currentApiBaseUrl();
    // These actions and the page factory below are set outside any view and stay in force for all
    // images; the end of the test empties them again.
    for (AccountTile t : allTiles)
        setAccountTileAction(t, [](QWidget*) {});
    setToolsPageFactory([](QWidget* parent) { return new QWidget(parent); });
    auto config = std::make_shared<account::ClientConfig>();
    config->onlineTicket = config->trafficDetails = config->knowledgeCenter = 1;
    config->crisp = QStringLiteral("crisp-site");
    config->hostSource = QStringLiteral("https://provider.example");
    config->customer = QStringLiteral("https://t.example/group");
    // Each name selects the account data, the scripted answer and the waiting condition below, and
    // also becomes part of the file name. A name without a branch of its own, such as
    // account-healthy, shows the base account.
    const QStringList names{"account-loading",  "account-error",   "account-healthy", "account-near-expiry",
                            "account-expired", "account-no-plan", "account-badges",  "account-bottom",
                            "account-logout-dialog"};
    for (const QString& name : names) {
        for (const QSize size : {QSize(680, 580), QSize(1200, 800)}) {
            for (core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
                // Declared first so that it outlives the panel and the window, which is handed its
                // address.
                corvanta::test::VirtualClock clock;
                DemoPanel demo;
                shell::setCurrentApiBaseUrl(demo.apiBase());
                account::setCurrentClientConfig(config);
                account::PanelApiService panel;
                // Expiry times are counted in seconds from the scheduler's clock, so the days left
                // do not depend on the day the test is run.
                const std::int64_t now = base::scheduler().nowMs() / 1000;
                DemoPanel::Account& a = demo.signUp(QStringLiteral("maria.lopez@mailbox.example"), QStringLiteral("pw"));
                a.planId = 2;
                a.expiredAt = now + 30 * day;
                a.transferEnable = 100 * GB;
                a.u = 0;
                // Integer arithmetic for 3.2 GB: multiplying before dividing keeps the fraction,
                // whereas 32 / 10 * GB would give 3 GB. Of the 100 GB allowance that is 3.2
                // percent.
                a.d = 32 * GB / 10;
                a.resetDay = 12;
                a.commissionBalance = 1880;
                if (name == QStringLiteral("account-near-expiry")) {
                    // The extra hour keeps the time left above three full days while the clock
                    // advances during loading.
                    a.expiredAt = now + 3 * day + 3600;
                    a.d = 75 * GB;
                }
                if (name == QStringLiteral("account-expired")) {
                    a.expiredAt = now - 3 * day;
                    a.d = 96 * GB;
                }
                if (name == QStringLiteral("account-no-plan")) {
                    // Plan, expiry and reset day are optional, and having no plan means that they
                    // are absent, not zero.
                    a.planId.reset();
                    a.expiredAt.reset();
                    a.transferEnable = 0;
                    a.d = 0;
                    a.resetDay.reset();
                }
                const std::int64_t userId = a.id;
                const QByteArray token = a.token;
                // Three orders give a one-digit count and 120 tickets a three-digit one, so the
                // image shows both widths of number.
                if (name == QStringLiteral("account-badges")) {
                    for (int i = 0; i < 3; ++i)
                        demo.state().orders.push_back({.tradeNo = QString::number(i), .id = i + 1, .userId = userId});
                    for (int i = 0; i < 120; ++i)
                        demo.state().tickets.push_back({.id = i + 1, .userId = userId});
                }
                // The scripts have to be in place before the view opens and sends its first
                // request. An answer that does not come holds the view in its loading look.
                if (name == QStringLiteral("account-loading"))
                    demo.scriptApi("/user/info", PanelScript::neverAnswer());
                if (name == QStringLiteral("account-error"))
                    demo.scriptApi("/user/info", PanelScript::json(500, R"({"message":"panel busy"})"));
                // Stored before the view is created, so that its first requests already belong to
                // the signed-in account.
                corvanta::test::runTask(panel.saveAuthToken(QString::fromUtf8(token)));
                views::test::ViewsWindow w(size, &clock);
                // The host is its parent and deletes it with the window. The mode is set before
                // the view opens, so the view is built in the right theme.
                auto* scope = new widgets::ThemeScope(w.host);
                scope->setMode(mode);
                w.settle();
                AccountCenterView* view = w.open<AccountCenterView>(
                    [&] { return new AccountCenterView(AccountCentreEnvironment{&panel, &w.container}); });
                // Each look has its own sign of being ready. Loading has no final state to wait
                // for, so a request that has reached the server must do. Badges need more than the
                // account body, because the ticket count can arrive after it.
                const auto settled = [&] {
                    if (name == QStringLiteral("account-loading"))
                        return demo.server().requestsFor("/api/v1/user/info").size() > 0;
                    if (name == QStringLiteral("account-error"))
                        return view->body() == AccountCenterView::Body::error;
                    if (name == QStringLiteral("account-badges"))
                        return view->body() == AccountCenterView::Body::account && view->tile("tickets")
                            && view->tile("tickets")->spec().badge > 0;
                    return view->body() == AccountCenterView::Body::account;
                };
                // Each turn gives sockets 2 ms of real time and then moves timers on by 10 ms of
                // virtual time. 400 turns therefore cover 4 virtual seconds in a little under one
                // real second of waiting.
                for (int i = 0; i < 400 && !settled(); ++i) {
                    corvanta::test::processEventsUntil([] { return false; }, 2ms);
                    clock.advance(10ms);
                }
                ASSERT_TRUE(settled()) << name.toStdString();
                w.settle();
                if (name == QStringLiteral("account-bottom") || name == QStringLiteral("account-logout-dialog")) {
                    QScrollBar* bar = view->findChild<QScrollArea*>()->verticalScrollBar();
                    // The maximum depends on the height of the laid-out content, which is why the
                    // window is settled before this point.
                    bar->setValue(bar->maximum());
                }
                // The dialog opens over the page already scrolled to its end, so this image
                // differs from account-bottom only by the dialog.
                if (name == QStringLiteral("account-logout-dialog"))
                    view->showLogoutConfirm();
                w.settle();
                // The arg() overload with several arguments takes strings only, so the width is
                // filled in by a second call. A result is account-healthy-dark-680.png in the
                // output folder.
                const QString file = QStringLiteral("%1/%2-%3-%4.png")
                                         .arg(dir, name,
                                              mode == core::ThemeMode::dark ? QStringLiteral("dark")
                                                                            : QStringLiteral("light"))
                                         .arg(size.width());
                // EXPECT lets the remaining images be written even if one cannot be saved.
                EXPECT_TRUE(w.host->grab().save(file)) << file.toStdString();
            }
        }
    }
    for (AccountTile t : allTiles)
        setAccountTileAction(t, {});
    setToolsPageFactory({});
    shell::setCurrentApiBaseUrl(savedBase);
    account::setCurrentClientConfig(nullptr);
}

}  // namespace
}  // namespace corvanta::commerce
