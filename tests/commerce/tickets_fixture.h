/*
 * Each test here runs against a fresh panel: setup points the API base URL at it, signs one
 * account up, stores that account's token in the service and opens a 680 by 580 window. openList
 * and openDetail then push pages onto that window. A test edits the panel's state or scripts an
 * answer, acts through taps and buttons, and waits with until or pass on the virtual clock.
 * Results are read from the page's model, the snack bar, the open dialogs, the request log and the
 * badge container.
 */
#pragma once
// The ticket pages offscreen against the in-process demo panel on the
// virtual clock: one signed-in account, its own badge container.

#include <memory>

#include <QLabel>
#include <QListView>
#include <QTest>
#include <gtest/gtest.h>

#include "account/panel_api_service.h"
#include "account/panel_host_resolver.h"
#include "commerce/open_dialogs.h"
#include "commerce/tickets/ticket_detail_page.h"
#include "commerce/tickets/ticket_dialogs.h"
#include "commerce/tickets/ticket_list_page.h"
#include "demo_panel.h"
#include "l10n/localized_messages.h"
#include "l10n/message_loader.h"
#include "shell/profile_download.h"
#include "storage/account_state.h"
#include "support/run_task.h"
#include "support/snack_bar.h"
#include "support/until.h"
#include "views/views_fixture.h"

namespace corvanta::commerce::test {

using namespace std::chrono_literals;
using standins::DemoPanel;

// Members are destroyed in reverse order, so the clock outlives everything, and the service and
// badge container outlive the window whose pages hold pointers to them through env(). Keep w below
// both.
struct TicketsFixture : ::testing::Test {
    corvanta::test::VirtualClock clock;
    DemoPanel demo;
    // Read while the fixture is constructed, before SetUp overwrites the URL; an empty value is
    // put back as empty.
    std::optional<QString> savedBase = shell::currentApiBaseUrl();
    account::PanelApiService panel;
    base::rx::Container badges;
    std::unique_ptr<views::test::ViewsWindow> w;
    std::int64_t accountId = 0;

    void SetUp() override
    {
        // Many expectations are English literals, so the language is fixed here instead of being
        // taken from the machine.
        l10n::loadLocalizedMessages(l10n::Locale{QStringLiteral("en"), {}, {}});
        shell::setCurrentApiBaseUrl(demo.apiBase());
        const DemoPanel::Account& a = demo.signUp(QStringLiteral("tickets@demo.test"), QStringLiteral("pass"));
        accountId = a.id;
        corvanta::test::runTask(panel.saveAuthToken(QString::fromUtf8(a.token)));
        w = std::make_unique<views::test::ViewsWindow>(QSize(680, 580), &clock);
    }
    void TearDown() override
    {
        // The pages go while the URL still names the demo panel; after this line nothing of theirs
        // can pick up the restored one.
        w.reset();
        shell::setCurrentApiBaseUrl(savedBase);
    }

    TicketEnvironment env() { return {&panel, &badges}; }
    // Relies on SetUp having signed up this exact address, since the lookup's result is
    // dereferenced unchecked.
    DemoPanel::Account& account() { return *demo.findAccount(QStringLiteral("tickets@demo.test")); }
    // Every ticket gets the same creation time, so row order in a test follows the order of
    // adding: the last one added is row 0.
    DemoPanel::Ticket& addTicket(const QString& subject, int level = 0, int status = 0, int replyStatus = 0,
                                 std::vector<std::pair<bool, QString>> messages = {})
    {
        return demo.addTicket(account(), subject, level, status, replyStatus, 1'700'000'000, messages);
    }
    // Searches afresh on each call, because an address into the panel's list holds only until that
    // list changes; nullptr when no ticket has the id.
    DemoPanel::Ticket* ticket(std::int64_t id)
    {
        for (DemoPanel::Ticket& t : demo.state().tickets) {
            if (t.id == id)
                return &t;
        }
        return nullptr;
    }

    // The list page, not following the application's state; settled when loaded is set.
    TicketListPage* openList(bool loaded = true)
    {
        TicketListPage* page =
            w->open<TicketListPage>([this] { return new TicketListPage(env(), nullptr, false); });
        if (loaded) {
            // A failed load ends isLoading as well, so this also settles a page that shows an
            // error.
            EXPECT_TRUE(until([page] { return !page->state()->fields().isLoading; }));
        }
        return page;
    }
    TicketDetailPage* openDetail(std::int64_t id, widgets::SheetType type = widgets::SheetType::page, bool loaded = true)
    {
        TicketDetailPage* page =
            w->open<TicketDetailPage>([this, id, type] { return new TicketDetailPage(id, type, env()); });
        if (loaded) {
            EXPECT_TRUE(until([page] { return !page->state()->fields().isLoading; }));
        }
        return page;
    }

    template <typename Pred>
    bool until(Pred done, int steps = 400)
    {
        return corvanta::test::until(clock, done, steps);
    }
    // Runs the loop while the virtual clock moves on by d.
    void pass(std::chrono::milliseconds d)
    {
        // Long waits use coarser steps to stay quick: 2 s is 40 steps of 50 ms, 1 s is 100 steps
        // of 10 ms. A span that is no multiple of the step is rounded up.
        const auto step = d >= 2s ? 50ms : 10ms;
        for (auto t = 0ms; t < d; t += step) {
            // The condition never holds, so events get their turn before each step and replies can
            // arrive between timers.
            corvanta::test::processEventsUntil([] { return false; }, 1ms);
            clock.advance(step);
        }
        // Delivers what the last advance made due.
        corvanta::test::processEventsUntil([] { return false; }, 5ms);
    }
    // The log holds full paths, so the prefix is added here; script() takes the same short path
    // without it.
    int requests(const char* path) { return int(demo.server().requestsFor(QByteArray("/api/v1") + path).size()); }
    void script(const char* path, int status, const char* json)
    {
        demo.scriptApi(path, standins::PanelScript::json(status, json));
    }
    QString snackText() const { return corvanta::test::snackBarText(w->nav); }
    template <typename D>
    D* dialog() const
    {
        return openDialog<D>(w->nav);
    }
    template <typename D>
    int openDialogs() const
    {
        return openDialogCount<D>(w->nav);
    }
    // Pops the top route and lets its widgets go.
    template <typename W>
    bool popUntilGone(QPointer<W>& page)
    {
        w->nav->pop();
        // Deferred deletions are flushed by hand in each round, as a plain event pass may leave
        // them queued; the QPointer turns null once the page is destroyed.
        return until([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !page;
        });
    }
    storage::AccountBadge badge() { return badges.read(storage::accountBadgeState); }
    void tapCard(TicketListPage* page, int row)
    {
        QTest::mouseClick(page->listView()->viewport(), Qt::LeftButton, {}, page->cardRect(row).topLeft() + QPoint(20, 20));
    }
    void tapClose(TicketListPage* page, int row)
    {
        QTest::mouseClick(page->listView()->viewport(), Qt::LeftButton, {}, page->closeButtonRect(row).center());
    }
};

}  // namespace corvanta::commerce::test
