// Every page that shows a failed panel read, against a demo panel answering
// one field with a value of the wrong kind: the page says the catalogue's
// words, and only the log names the place in the answer.

#include <functional>
#include <optional>

#include <QWidget>
#include <gtest/gtest.h>

#include "account/commerce_endpoints.h"
#include "account/panel_api_service.h"
#include "base/rx.h"
#include "commerce/account_centre/account_centre_state.h"
#include "commerce/failure_text.h"
#include "commerce/invite/invite_page_state.h"
#include "commerce/notices/notice_state.h"
#include "commerce/orders/orders_state.h"
#include "commerce/plans/plans_state.h"
#include "commerce/tickets/ticket_list_state.h"
#include "commerce/traffic/traffic_detail_state.h"
#include "demo_panel.h"
#include "l10n/localized_messages.h"
#include "l10n/message_loader.h"
#include "shell/profile_download.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/virtual_clock.h"
#include "views/home/subscription_card_state.h"

namespace corvanta::commerce {
namespace {

// A panel with one signed-in account and everything a page state may ask for. The constructor
// changes the shared base address and the destructor puts the old one back, so the address is also
// restored when a test returns early.
struct SignedInPanel {
    test::VirtualClock clock;
    standins::DemoPanel demo;
    // Read while the members are initialised, before the constructor body replaces the address.
    std::optional<QString> saved = shell::currentApiBaseUrl();
    account::PanelApiService service;
    base::rx::Container container;
    // Gives the plans and orders states a widget to work with; it is never shown.
    QWidget page;

    SignedInPanel()
    {
        shell::setCurrentApiBaseUrl(demo.apiBase());
        const QByteArray token = demo.signUp(QStringLiteral("read@demo.test"), QStringLiteral("read-pass")).token;
        // The token must be stored before a page state starts loading, so that its read is made
        // for this account.
        test::runTask(service.saveAuthToken(QString::fromUtf8(token)));
    }
    ~SignedInPanel() { shell::setCurrentApiBaseUrl(saved); }
};

// The page's load, run to its end; gives the failure text it shows.
using ShownFailure = std::function<std::optional<QString>(SignedInPanel&)>;

// Like the helpers below, this runs the load to its end while the state is still alive and returns
// a copy of the text. The state can then go out of scope without leaving a pending task behind.
std::optional<QString> accountCentre(SignedInPanel& p)
{
    AccountCenterState state({&p.service, &p.container}, {});
    test::runTask(state.loadAccountData(true));
    return state.fields().errorMessage;
}

std::optional<QString> subscriptionCard(SignedInPanel& p)
{
    views::SubscriptionCardState state({&p.service, nullptr, &p.container}, {});
    test::runTask(state.loadSubscriptionCard());
    return state.fields().error;
}

std::optional<QString> plansList(SignedInPanel& p)
{
    PlansViewState state(PlansServices::forPanel(p.service), &p.page);
    test::runTask(state.loadPlans());
    return state.errorMessage();
}

std::optional<QString> ordersList(SignedInPanel& p)
{
    // Only the read used by loadOrders is filled in, and it calls the real endpoint function. The
    // answer thus passes through the same parsing as in the application.
    OrdersServices services;
    services.fetchOrders = [&p] { return account::fetchOrders(p.service); };
    OrdersPageState state(std::move(services), &p.page);
    test::runTask(state.loadOrders());
    return state.errorMessage();
}

std::optional<QString> ticketList(SignedInPanel& p)
{
    TicketListPageState state({&p.service, nullptr});
    test::runTask(state.loadTickets(true));
    return state.fields().errorMessage;
}

std::optional<QString> noticeCentre(SignedInPanel& p)
{
    // The same arrangement as for the orders: one service function is set, bound to the real
    // endpoint.
    NoticeServices services;
    services.fetchNotices = [&p] { return account::fetchNotices(p.service); };
    NoticeCenterState state(std::move(services), {});
    test::runTask(state.loadNotices());
    return state.errorMessage();
}

std::optional<QString> trafficLog(SignedInPanel& p)
{
    TrafficDetailPageState state(TrafficServices::on(p.service));
    test::runTask(state.loadTrafficLog());
    return state.errorMessage();
}

std::optional<QString> inviteCodes(SignedInPanel& p)
{
    InvitePageState state({&p.service});
    test::runTask(state.loadInviteData());
    // The state keeps the failure of the invite codes in a field of its own, so this one is read
    // and not a general error message.
    return state.fields().inviteError;
}

// For each page one answer is well-formed JSON with a single value of the wrong kind. The page
// must show only catalogue text, while one log line must name the endpoint and the place where
// reading stopped, without giving away the value.
TEST(UnreadablePanelAnswers, PagesShowTheCatalogueTextAndLogThePlace)
{
    l10n::loadLocalizedMessages(l10n::Locale{QStringLiteral("en"), {}, {}});
    const l10n::LocalizedMessages m;
    // Builds the expected "fallback: detail" text. For the traffic log both parts are the same
    // catalogue entry, so the sentence appears twice there.
    const auto twice = [](const QString& fallback, const QString& detail) { return fallback + ": " + detail; };
    // Some wrong values are numbers sent as text, such as the balance "417093", others are numbers
    // where text is due, such as the plan name 761352. The notices case has a number in place of a
    // whole object. The six digits are chosen per case so that finding them in a log line can only
    // mean that the value was printed. Plans show the format error alone, while orders put a
    // further sentence in front of the pair.
    const struct {
        const char* page;
        QByteArray apiPath;
        QByteArray body;
        ShownFailure shown;
        QString text;
        // Where the log says the reading stopped, and the wrong value it never repeats.
        QString place;
        QString value;
    } cases[] = {
        {"account centre", "/user/info", R"({"data":{"email":"read@demo.test","balance":"417093"}})", accountCentre,
         twice(m.getUserInfoFailed(), m.getUserInfoFailedServerError()), "UserInfoResponse.data.balance", "417093"},
        {"subscription card", "/user/getSubscribe", R"({"data":{"plan":{"id":"902184"}}})", subscriptionCard,
         twice(m.getSubscribeInfoFailed(), m.getSubscribeInfoFailedServerError()), "SubscribeInfo.plan.id", "902184"},
        {"plans", "/user/plan/fetch", R"({"data":[{"id":1,"name":761352}]})", plansList,
         m.getPlanDetailFailedFormatError(), "PlanListResponse.data[0].name", "761352"},
        {"orders", "/user/order/fetch", R"({"data":[{"trade_no":"T1","total_amount":"733118"}]})", ordersList,
         joinFailure(m.failedGetOrderInfo(), twice(m.getOrderDataFailed(), m.getOrderDataFailedServerError())),
         "OrderResponse.data[0].total_amount", "733118"},
        {"tickets", "/user/ticket/fetch", R"({"data":[{"id":1,"subject":541726}]})", ticketList,
         twice(m.getTicketListFailed(), m.getTicketListFailedServerError()), "Ticket.subject", "541726"},
        {"notices", "/user/notice/fetch", R"({"data":[{"title":"a"},602147]})", noticeCentre,
         twice(m.getNoticeFailed(), m.getNoticeFailedServerError()), "notice: expected object", "602147"},
        {"traffic", "/user/stat/getTrafficLog", R"({"data":[{"u":"550129"}]})", trafficLog,
         twice(m.getTrafficLogFailed(), m.getTrafficLogFailed()), "TrafficLog.u", "550129"},
        {"invitation", "/user/invite/fetch", R"({"data":{"codes":[{"code":880936}],"stat":[]}})", inviteCodes,
         twice(m.getInviteCodeFailed(), m.getInviteCodeFailedFormatError()), "InviteCodeResponse.codes[0].code",
         "880936"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        // A new panel per case keeps the scripted answer of one page from affecting the next.
        SignedInPanel p;
        // The status is 200, so the failure can only come from reading the body and not from the
        // transport or the panel.
        p.demo.scriptApi(c.apiPath, standins::PanelScript::json(200, c.body));
        // Created after the sign-in, so that only lines written during the page's load are
        // examined.
        test::LogCapture log;
        const std::optional<QString> shown = c.shown(p);
        // Without a text there is nothing to compare, and the next line would read an empty
        // optional.
        ASSERT_TRUE(shown);
        EXPECT_EQ(*shown, c.text);
        // The comparison above would already fail on extra text; this check states the rule
        // itself, that neither a field path nor the parser's wording may reach the user.
        EXPECT_FALSE(shown->contains(QStringLiteral("data.")) || shown->contains(QStringLiteral("expected ")))
            << shown->toStdString();
        bool logged = false;
        for (const QString& line : log.lines) {
            // Both the place and the path must stand in the same line. Two separate lines with one
            // each would not tell a reader which request went wrong.
            logged = logged || (line.contains(c.place) && line.contains(QString::fromLatin1(c.apiPath)));
            // Checked on all captured lines and not only on the one with the place, since the
            // value could also slip out through another message.
            EXPECT_FALSE(line.contains(c.value)) << line.toStdString();
        }
        EXPECT_TRUE(logged) << (log.lines.empty() ? std::string("no warning") : log.lines.back().toStdString());
    }
}

}  // namespace
}  // namespace corvanta::commerce
