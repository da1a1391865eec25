// The ticket pages as the account centre opens them (a side sheet of 450)
// against the demo panel: the list with its marks, the empty and error
// bodies, both dialogs, the detail as a page and as a side sheet; in both
// themes at the two window sizes.

#include <QDir>
#include <QScrollBar>
#include <gtest/gtest.h>

#include "account/panel_api_service.h"
#include "account/panel_host_resolver.h"
#include "commerce/tickets/ticket_detail_page.h"
#include "commerce/tickets/ticket_dialogs.h"
#include "commerce/tickets/ticket_list_page.h"
#include "commerce/open_dialogs.h"
#include "demo_panel.h"
#include "l10n/message_loader.h"
#include "shell/profile_download.h"
#include "support/run_task.h"
#include "support/screenshot_support.h"
#include "views/views_fixture.h"
#include "widgets/button.h"
#include "widgets/text_field.h"
#include "widgets/theme_scope.h"

namespace corvanta::commerce {
namespace {

using namespace std::chrono_literals;
using standins::DemoPanel;

using corvanta::test::until;

// Adds the tickets from oldest to newest: 20 days, 5 days, two hours and one hour before now, in
// seconds. Callers depend on the order, since the Tokyo ticket is the last in the panel's state
// but row 0 on the page, with the payment ticket at row 1. In the messages, true marks the
// customer's lines and false the answers.
void seedTickets(DemoPanel& demo, const DemoPanel::Account& a, std::int64_t now)
{
    demo.addTicket(a, QStringLiteral("How to reset the subscription link"), 0, 1, 0, now - 20 * 86400,
                   {{true, QStringLiteral("Where do I reset my subscription link?")},
                    {false, QStringLiteral("Open the account page and tap Reset under the subscription card.")}});
    demo.addTicket(a, QStringLiteral("Invoice for last month"), 1, 2, 0, now - 5 * 86400,
                   {{true, QStringLiteral("Could you send the invoice for the last payment?")}});
    demo.addTicket(a, QStringLiteral("Payment went through but the plan is not active"), 1, 0, 0, now - 7200,
                   {{true, QStringLiteral("I paid order 202401030000003 an hour ago and still see no plan.")}});
    // The only ticket with a waiting reply (replyStatus 1) while open, so it alone gets the
    // new-reply dot; it also has the longest thread, which the detail shots show.
    auto& tokyo = demo.addTicket(
        a, QStringLiteral("Nodes in Tokyo time out every evening after eight o'clock local time"), 2, 0, 1, now - 3600,
        {{true, QStringLiteral("Since yesterday every Tokyo node times out after 20:00. Other regions are fine.")},
         {false, QStringLiteral("Thanks for the report. We are checking the route with our upstream provider; "
                                "does it also happen on a mobile network?")},
         {true, QStringLiteral("Yes, on mobile data too.")},
         {false, QStringLiteral("Understood. We moved the Tokyo nodes to a new route, please try again tonight "
                                "and tell us how it goes.")}});
    (void)tokyo;
}

// Takes 7 x 2 x 2 = 28 pictures: each name at both sizes in both themes. The name selects the
// panel's data, the page and the steps before the grab. A picture is checked only for being saved,
// not for its content.
TEST(Screenshots, TicketPages)
{
    const QString dir = QStringLiteral(CORVANTA_SCREENSHOT_DIR);
    // Also succeeds when the folder is already there, so repeated runs overwrite their pictures.
    ASSERT_TRUE(QDir().mkpath(dir));
    l10n::loadLocalizedMessages(l10n::Locale{QStringLiteral("en"), {}, {}});
    // Taken once before the loops, because each round points the URL at a panel of its own.
    const std::optional<QString> savedBase = shell::currentApiBaseUrl();
    const QStringList names{"tickets-list",         "tickets-empty",       "tickets-error",      "tickets-create-dialog",
                            "tickets-close-dialog", "tickets-detail-page", "tickets-detail-sheet"};
    for (const QString& name : names) {
        for (const QSize size : {QSize(680, 580), QSize(1200, 800)}) {
            for (core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
                // Clock, panel, service, badges and window are all made anew in each round, so a
                // request left hanging or a throttle started for one picture cannot affect the
                // next.
                corvanta::test::VirtualClock clock;
                DemoPanel demo;
                shell::setCurrentApiBaseUrl(demo.apiBase());
                account::PanelApiService panel;
                DemoPanel::Account& a = demo.signUp(QStringLiteral("maria.lopez@mailbox.example"), QStringLiteral("pw"));
                const QByteArray token = a.token;
                // Ticket times are in seconds while the scheduler counts milliseconds, hence the
                // division.
                const std::int64_t now = base::scheduler().nowMs() / 1000;
                if (name != QStringLiteral("tickets-empty"))
                    seedTickets(demo, a, now);
                // Works because seedTickets adds the Tokyo ticket last. The 0 arises only for the
                // empty list, which opens no detail.
                const std::int64_t tokyoId = demo.state().tickets.empty() ? 0 : demo.state().tickets.back().id;
                // Has to be in place before the list opens, since it is the first load that should
                // fail.
                if (name == QStringLiteral("tickets-error"))
                    demo.scriptApi("/user/ticket/fetch",
                                   standins::PanelScript::json(500, R"({"message":"Server error, please try again later"})"));
                corvanta::test::runTask(panel.saveAuthToken(QString::fromUtf8(token)));
                base::rx::Container badges;
                const TicketEnvironment env{&panel, &badges};
                views::test::ViewsWindow w(size, &clock);
                auto* scope = new widgets::ThemeScope(w.host);
                // The theme is set and settled before any page opens, so pages are built under the
                // mode being pictured.
                scope->setMode(mode);
                w.settle();

                if (name.startsWith(QStringLiteral("tickets-detail"))) {
                    TicketDetailPage* page = nullptr;
                    if (name == QStringLiteral("tickets-detail-page")) {
                        // Pushes the page straight onto the navigator with a fixed type; the other
                        // branch lets openAdaptivePage choose the type and hand it to the builder,
                        // with 450 as the width.
                        page = w.open<TicketDetailPage>(
                            [&] { return new TicketDetailPage(tokyoId, widgets::SheetType::page, env); });
                    } else {
                        base::detach(widgets::openAdaptivePage(
                            w.nav->top()->widget(),
                            [&](widgets::SheetType t) { return new TicketDetailPage(tokyoId, t, env); }, 450));
                    }
                    // The detached opening hands back no page, so it is searched for in the
                    // navigator on each step. Waiting for the thread view keeps the indicator out
                    // of the picture.
                    ASSERT_TRUE(until(clock, [&] {
                        page = w.nav->findChild<TicketDetailPage*>();
                        return page && page->view() == TicketDetailPage::View::thread;
                    }));
                    // Stays unsent, so the picture shows the reply field filled in.
                    page->replyField()->setText(QStringLiteral("Works again, thank you!"));
                    // A condition that never holds turns until into a plain wait of 80 steps; its
                    // result is false by design and is ignored.
                    until(clock, [] { return false; }, 80);
                } else {
                    base::detach(openTicketListPage(w.nav->top()->widget(), env));
                    TicketListPage* page = nullptr;
                    ASSERT_TRUE(until(clock, [&] {
                        page = w.nav->findChild<TicketListPage*>();
                        // Also true after an empty or failed load, so one wait serves every list
                        // picture. The empty and error ones need no further steps.
                        return page && !page->state()->fields().isLoading;
                    }));
                    if (name == QStringLiteral("tickets-list")) {
                        // The payment ticket closing, a creation waiting for the panel.
                        demo.scriptApi("/user/ticket/close", standins::PanelScript::neverAnswer());
                        // With neither request answered, the closing card and the creation both
                        // stay busy until the grab.
                        demo.scriptApi("/user/ticket/save", standins::PanelScript::neverAnswer());
                        base::detach(page->state()->closeTicketFromList(page->model()->row(1).ticket));
                        ASSERT_TRUE(until(clock, [&] { return openDialog<CloseTicketConfirmDialog>(w.nav) != nullptr; }));
                        openDialog<CloseTicketConfirmDialog>(w.nav)->confirmButton()->click();
                        // The mark must be on the card before going on, as it is part of the
                        // picture.
                        ASSERT_TRUE(until(clock, [&] { return page->model()->row(1).closing; }));
                        // Carries the clock past the two seconds that the closing blocks;
                        // otherwise the creation below would be refused and no dialog would
                        // appear.
                        until(clock, [] { return false; }, 250);
                        base::detach(page->state()->createTicketWithDialog());
                        ASSERT_TRUE(until(clock, [&] { return openDialog<CreateTicketDialog>(w.nav) != nullptr; }));
                        CreateTicketDialog* d = openDialog<CreateTicketDialog>(w.nav);
                        d->titleField()->setText(QStringLiteral("Refund"));
                        d->contentField()->setText(QStringLiteral("Please refund the double payment."));
                        d->createButton()->click();
                        // With valid fields the dialog closes without waiting for the panel's
                        // answer, which leaves the list visible with its create button busy.
                        ASSERT_TRUE(until(clock, [&] { return openDialog<CreateTicketDialog>(w.nav) == nullptr; }));
                    }
                    if (name == QStringLiteral("tickets-create-dialog")) {
                        base::detach(page->state()->createTicketWithDialog());
                        ASSERT_TRUE(until(clock, [&] { return openDialog<CreateTicketDialog>(w.nav) != nullptr; }));
                        // Submitting the untouched dialog brings up the errors of both blank
                        // fields, so the picture includes them.
                        openDialog<CreateTicketDialog>(w.nav)->createButton()->click();
                    }
                    if (name == QStringLiteral("tickets-close-dialog")) {
                        // Stops at the question: nothing is confirmed, so the dialog is still open
                        // over the list when the picture is taken.
                        base::detach(page->state()->closeTicketFromList(page->model()->row(0).ticket));
                        ASSERT_TRUE(until(clock, [&] { return openDialog<CloseTicketConfirmDialog>(w.nav) != nullptr; }));
                    }
                }
                // Lets the last click take effect on screen before the window is grabbed.
                until(clock, [] { return false; }, 10);
                w.settle();
                // Name, theme and size all go into the file name, so no round overwrites another's
                // picture.
                const QString file = corvanta::test::screenshotFile(dir, name, mode, size);
                // An expectation and not an assertion, so one picture that cannot be saved does
                // not stop the rest.
                EXPECT_TRUE(w.host->grab().save(file)) << file.toStdString();
            }
        }
    }
    shell::setCurrentApiBaseUrl(savedBase);
}

}  // namespace
}  // namespace corvanta::commerce
