// The commerce, support and content operations against the demo panel and
// scripted answers.

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include <QUrlQuery>

#include <gtest/gtest.h>

#include "account/commerce_endpoints.h"
#include "demo_panel.h"
#include "l10n/localized_messages.h"
#include "panel_server.h"
#include "panel_test_support.h"
#include "shell/app_log_sink.h"
#include "shell/http_client.h"
#include "shell/profile_download.h"
#include "support/run_task.h"
#include "support/virtual_clock.h"

namespace corvanta::account {
namespace {

using base::Json;
using standins::DemoPanel;
using standins::PanelScript;
using Op = std::function<QCoro::Task<QString>(PanelApiService&)>;

// The result text of an operation, or its failure text behind "failed: ".
QString outcome(PanelApiService& service, const Op& op)
{
    // Turning an exception into text lets a table compare successes and failures in the same way,
    // with one expected string per row.
    try {
        return test::runTask(op(service));
    } catch (const std::exception& e) {
        return QStringLiteral("failed: ") + QString::fromUtf8(e.what());
    }
}

// As outcome, advancing the virtual clock through the transport's re-sends.
QString outcomeOnClock(test::VirtualClock& clock, PanelApiService& service, const Op& op)
{
    // The result is shared because the coroutine may still be running when this function gives up,
    // and it would then write into a variable that is gone. For the same reason the lambda
    // captures nothing: task and result are parameters, which live in the coroutine's frame, while
    // captures would die with the temporary lambda.
    auto result = std::make_shared<std::optional<QString>>();
    [](QCoro::Task<QString> task, std::shared_ptr<std::optional<QString>> out) -> QCoro::Task<> {
        try {
            QString text = co_await task;
            *out = text;
        } catch (const std::exception& e) {
            *out = QStringLiteral("failed: ") + QString::fromUtf8(e.what());
        }
    }(op(service), result);
    // Real network events get up to 5 ms first, then virtual time moves by 500 ms so that waiting
    // timers come due. A hundred rounds cover 50 virtual seconds; after that the caller gets
    // "unfinished" instead of a test that hangs.
    for (int step = 0; step < 100 && !result->has_value(); ++step) {
        test::processEventsUntil([&] { return result->has_value(); }, std::chrono::milliseconds(5));
        clock.advance(std::chrono::milliseconds(500));
    }
    return result->value_or(QStringLiteral("unfinished"));
}

// A signed-in service in front of its own demo panel. The order of the members matters: base reads
// the address from panel, so panel has to be built before it, and on destruction the service goes
// first, while panel and clock still exist.
struct Demo {
    test::VirtualClock clock;
    DemoPanel panel;
    BaseUrl base { panel.apiBase() };
    PanelApiService service;
    const l10n::LocalizedMessages m {};
    QString email = QStringLiteral("shop@demo.test");

    // Runs after all members are built, so the panel can already take the sign-up. Storing the
    // token here is what makes the later calls through service count as signed in.
    Demo()
    {
        const QByteArray token = panel.signUp(email, QStringLiteral("shop-pass")).token;
        test::runTask(service.saveAuthToken(QString::fromUtf8(token)));
    }
    // Gives the panel's own account, not a copy, so a test can read what an operation changed or
    // set a balance beforehand. The lookup goes by email, which therefore has to stay the address
    // that was signed up.
    DemoPanel::Account& account() { return *panel.findAccount(email); }
    // Requests as the panel received them, which lets a test check the headers, the body and how
    // often something was sent, beyond what the operation returned.
    std::vector<standins::PanelServer::Request> sent(const char* path)
    {
        return panel.server().requestsFor(QByteArray("/api/v1") + path);
    }
};

// An Op returns text, so operations that answer with a bool go through this.
QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Follows one order through its life: plans, coupon, order, payment, cancelling. The steps build
// on each other, since the trade number from saveOrder is what all the later order calls use.
TEST(CommerceEndpoints, TheDemoShop)
{
    Demo d;
    PanelApiService& s = d.service;
    const PlanListResponse plans = test::runTask(getPlans(s));
    ASSERT_EQ(plans.data.size(), 3u);  // the hidden plan is not on sale
    EXPECT_EQ(plans.data[1]->name, QStringLiteral("Pro"));
    const PurchasePlan pro = test::runTask(getPlanDetail(s, 2));
    EXPECT_EQ(pro.yearPrice, 30000);
    EXPECT_EQ(pro.halfYearPrice, 16000);
    EXPECT_EQ(couponFromJson(test::runTask(checkCoupon(s, QStringLiteral("DEMO10"), 2))).value, 10);

    // The monthly price is 3000 and the coupon's value is 10, taken as a percentage: 300 off
    // leaves the 2700 checked below, and the order's detail has to report the same 300 as its
    // discount.
    const QString tradeNo = test::runTask(saveOrder(s, 2, QStringLiteral("month_price"), QStringLiteral("DEMO10")));
    const OrderResponse orders = test::runTask(fetchOrders(s));
    ASSERT_EQ(orders.data.size(), 1u);
    EXPECT_EQ(orders.data[0].tradeNo, tradeNo);
    EXPECT_EQ(orders.data[0].totalAmount, 2700);
    EXPECT_EQ(orders.data[0].plan->name, QStringLiteral("Pro"));
    const OrderDetail detail = test::runTask(fetchOrderDetail(s, tradeNo));
    EXPECT_EQ(detail.discountAmount, 300);
    ASSERT_TRUE(detail.plan);
    EXPECT_EQ(detail.plan->monthPrice, 3000);
    // The new order has status 0. After the cancelling further down the same call has to give 2,
    // which shows that the change reached the panel.
    EXPECT_EQ(test::runTask(checkOrderStatus(s, tradeNo)), 0);

    const std::vector<PaymentMethod> methods = test::runTask(fetchPaymentMethods(s));
    ASSERT_EQ(methods.size(), 2u);
    const CheckoutAnswer pay = test::runTask(checkoutOrder(s, tradeNo, methods[1].id));
    EXPECT_EQ(pay.type, 1);
    EXPECT_TRUE(pay.dataText().contains(QStringLiteral("/pay?trade_no=") + tradeNo));
    const auto checkout = d.sent("/user/order/checkout");
    ASSERT_EQ(checkout.size(), 1u);
    // Counts the matching headers instead of looking for one, so a token that is sent twice fails
    // the test too. Header names are compared in lower case because HTTP does not distinguish case
    // in them.
    int authorizations = 0;
    for (const auto& [name, value] : checkout[0].headers)
        authorizations += name.toLower() == "authorization" && value == d.account().token;
    EXPECT_EQ(authorizations, 1);
    EXPECT_TRUE(test::runTask(cancelOrder(s, tradeNo)));
    EXPECT_EQ(test::runTask(checkOrderStatus(s, tradeNo)), 2);

    EXPECT_TRUE(test::runTask(postRedeemGiftCard(s, QStringLiteral("GIFT-DEMO-5"))));
    EXPECT_TRUE(test::runTask(postRedeemGiftCardCode(s, QStringLiteral("GIFT-DEMO-100"))));
    EXPECT_EQ(d.account().balance, 10500);
    // The same code a second time has to fail, and the panel's own message comes through without
    // an operation's text in front of it.
    EXPECT_EQ(outcome(s,
                  [](PanelApiService& p) -> QCoro::Task<QString> {
                      auto t = postRedeemGiftCardCode(p, QStringLiteral("GIFT-DEMO-100"));
                      co_return flag(co_await t);
                  }),
        QStringLiteral("failed: 兑换码无效"));
}

TEST(CommerceEndpoints, TheDemoInvitationContentAndTickets)
{
    Demo d;
    PanelApiService& s = d.service;
    // The list fetched next has exactly one code, so this call has to come before it.
    EXPECT_TRUE(test::runTask(requestInviteCodeCreation(s)));
    const InviteCodeResponse invite = test::runTask(fetchInviteCodes(s));
    EXPECT_EQ(invite.codes.size(), 1u);
    EXPECT_EQ(invite.stat.at(3), 10);
    const CommissionRecordsResponse commission = test::runTask(fetchCommissionRecords(s));
    ASSERT_EQ(commission.data.size(), 2u);
    EXPECT_EQ(commission.data[1].orderAmount, 15000);
    EXPECT_EQ(commission.total, 2);
    EXPECT_TRUE(test::runTask(fetchWithdrawConfig(s)).contains("withdraw_methods"));
    EXPECT_TRUE(test::runTask(withdrawCommission(s, QStringLiteral("acct@x"), QStringLiteral("USDT"))));
    // Sets the balance directly on the panel's account, so the transfer has a known start: 500
    // minus 200 leaves the 300 checked below.
    d.account().commissionBalance = 500;
    std::vector<QString> lines;
    // The sink writes into the local vector by reference, so it must be detached before lines goes
    // out of scope. It is attached around the transfer alone, which keeps the log of other
    // operations out.
    shell::attachAppLogSink([&](const core::Log& log) { lines.push_back(log.payload); });
    EXPECT_TRUE(test::runTask(transferCommission(s, 200)));
    shell::detachAppLogSink();
    EXPECT_TRUE(std::any_of(
        lines.begin(), lines.end(), [](const QString& line) { return line.contains(QStringLiteral("划转佣金成功")); }));
    EXPECT_EQ(d.account().commissionBalance, 300);

    const KnowledgeListResponse list = test::runTask(fetchKnowledgeList(s, QStringLiteral("en-US")));
    ASSERT_FALSE(list.data.empty());
    // The entries are grouped, so this takes the first entry of the first group. The assertion
    // before it matters, because begin() of an empty container must not be dereferenced.
    const KnowledgeListItem first = list.data.begin()->second.at(0);
    const KnowledgeDetailResponse article = test::runTask(fetchKnowledgeDetail(s, first.id, QStringLiteral("en-US")));
    EXPECT_EQ(article.data.title, first.title);
    EXPECT_FALSE(article.data.body.isEmpty());
    EXPECT_EQ(test::runTask(fetchNotices(s)).size(), 9u);

    // The withdrawal opened a pending ticket; close it before a new one.
    std::vector<Ticket> tickets = test::runTask(fetchTickets(s));
    ASSERT_EQ(tickets.size(), 1u);
    // The list carries no messages at all, which is different from an empty thread; only
    // fetchTicketDetail fills them in.
    EXPECT_EQ(tickets[0].messages, std::nullopt);
    EXPECT_TRUE(test::runTask(postCloseTicket(s, tickets[0].id)));
    EXPECT_TRUE(test::runTask(saveTicket(s, QStringLiteral("Slow node"), 1, QStringLiteral("HK 01 is slow"))));
    tickets = test::runTask(fetchTickets(s));
    ASSERT_EQ(tickets.size(), 2u);
    // The reply goes to tickets[0], so the list has to start with the ticket just opened and not
    // with the closed one. The level read back below is the 1 given to saveTicket.
    EXPECT_TRUE(test::runTask(replyTicket(s, tickets[0].id, QStringLiteral("still slow"))));
    const Ticket thread = test::runTask(fetchTicketDetail(s, tickets[0].id));
    ASSERT_TRUE(thread.messages);
    // This test sent two texts, the opening one and the reply. The third message, at index 1 and
    // not marked as the user's, is added by the panel.
    ASSERT_EQ(thread.messages->size(), 3u);
    EXPECT_TRUE(thread.messages->at(0).isMe);
    EXPECT_FALSE(thread.messages->at(1).isMe);
    EXPECT_EQ(thread.level, 1);
    (void)test::runTask(fetchTrafficLog(s));
}

TEST(CommerceEndpoints, ScriptedAnswers)
{
    const l10n::LocalizedMessages m;
    // One scripted answer for one path, the operation that reads it, and the text that outcome
    // must give. The status and body are served as they stand, so a row can show answers the demo
    // panel would not produce itself.
    struct Row {
        const char* name;
        const char* path;
        int status;
        const char* body;
        Op op;
        QString expected;
    };
    // The operations below capture nothing. A coroutine lambda's captures live in the lambda
    // object and not in the coroutine's frame, so a capture added here would have to outlive the
    // task.
    const auto cancel = [](PanelApiService& p) -> QCoro::Task<QString> {
        auto t = cancelOrder(p, QStringLiteral("T1"));
        co_return flag(co_await t);
    };
    const auto save = [](PanelApiService& p) -> QCoro::Task<QString> {
        auto t = saveOrder(p, 2, QStringLiteral("month_price"), std::nullopt);
        co_return co_await t;
    };
    // Type and data are joined into one text so that a row checks both: the type "-1" with the
    // data true gives "-1 true".
    const auto checkout = [](PanelApiService& p) -> QCoro::Task<QString> {
        auto t = checkoutOrder(p, QStringLiteral("T1"), 1);
        const CheckoutAnswer a = co_await t;
        co_return QString::number(a.type) + QLatin1Char(' ') + a.dataText();
    };
    const auto knowledge = [](PanelApiService& p) -> QCoro::Task<QString> {
        auto t = fetchKnowledgeList(p, QStringLiteral("en-US"));
        const KnowledgeListResponse r = co_await t;
        co_return QString::number(r.data.size());
    };
    const auto invite = [](PanelApiService& p) -> QCoro::Task<QString> {
        auto t = fetchInviteCodes(p);
        const InviteCodeResponse r = co_await t;
        co_return QString::number(r.stat.size());
    };
    const auto reply = [](PanelApiService& p) -> QCoro::Task<QString> {
        auto t = replyTicket(p, 1, QStringLiteral("hi"));
        co_return flag(co_await t);
    };
    const auto planDetail = [](PanelApiService& p) -> QCoro::Task<QString> {
        auto t = getPlanDetail(p, 9);
        const PurchasePlan plan = co_await t;
        co_return plan.name;
    };
    const auto orders = [](PanelApiService& p) -> QCoro::Task<QString> {
        auto t = fetchOrders(p);
        const OrderResponse r = co_await t;
        co_return QString::number(r.data.size());
    };
    const auto createInvite = [](PanelApiService& p) -> QCoro::Task<QString> {
        auto t = requestInviteCodeCreation(p);
        co_return flag(co_await t);
    };
    const auto traffic = [](PanelApiService& p) -> QCoro::Task<QString> {
        auto t = fetchTrafficLog(p);
        const std::vector<TrafficLog> log = co_await t;
        co_return QString::number(log.size());
    };
    const auto transfer = [](PanelApiService& p) -> QCoro::Task<QString> {
        auto t = transferCommission(p, 100);
        co_return flag(co_await t);
    };
    const QString failed = QStringLiteral("failed: ");
    // Most failures read as the operation's text, a colon and the cause; when the cause is the
    // same text, it appears twice, as for cancel without data. The operations differ in
    // strictness: cancel takes 1 and TRUE as true and other text as false, while reply refuses 1.
    // A checkout type that is absent or not a number becomes 1. A plan with unreadable values
    // still loads, with an empty name, but a total given as text fails the whole order list.
    const Row rows[] = {
        { "cancel: TRUE", "/user/order/cancel", 200, R"({"data":"TRUE"})", cancel, "true" },
        { "cancel: 1", "/user/order/cancel", 200, R"({"data":1})", cancel, "true" },
        { "cancel: other text", "/user/order/cancel", 200, R"({"data":"yes"})", cancel, "false" },
        { "cancel: no data", "/user/order/cancel", 200, R"({})", cancel,
            failed + m.cancelOrderFailed() + ": " + m.cancelOrderFailed() },
        { "save: numeric data", "/user/order/save", 200, R"({"data":20240101})", save, "20240101" },
        { "save: message beats data off 200", "/user/order/save", 500, R"({"data":1,"message":"busy"})", save,
            failed + m.createOrderFailed() + ": busy" },
        { "checkout: type -1 as text", "/user/order/checkout", 200, R"({"type":"-1","data":true})", checkout,
            "-1 true" },
        { "checkout: type absent", "/user/order/checkout", 200, R"({"data":"https://pay"})", checkout,
            "1 https://pay" },
        { "checkout: type letters", "/user/order/checkout", 200, R"({"type":"qr","data":"x"})", checkout, "1 x" },
        { "knowledge: a list", "/user/knowledge/fetch", 200, R"({"data":[]})", knowledge, "0" },
        { "knowledge: 404", "/user/knowledge/fetch", 404, R"({"data":{}})", knowledge,
            failed + m.getKnowledgeListFailed() + ": HTTP 404" },
        { "knowledge: a text", "/user/knowledge/fetch", 200, R"({"data":"x"})", knowledge,
            failed + m.getKnowledgeListFailed() + ": " + m.getKnowledgeListFailedFormatError() },
        { "invite: no stat", "/user/invite/fetch", 200, R"({"data":{"codes":[]}})", invite,
            failed + m.getInviteCodeFailed() + ": " + m.getInviteCodeFailedMissingFields() },
        { "invite: no body", "/user/invite/fetch", 200, "", invite,
            failed + m.getInviteCodeFailed() + ": " + m.getInviteCodeFailedEmptyResponse() },
        { "reply: data 1", "/user/ticket/reply", 200, R"({"data":1})", reply,
            failed + m.replyTicketFailed() + ": " + m.replyTicketFailedServerError() },
        { "plan detail: missing plan", "/user/plan/fetch", 200, R"({"message":"订阅计划不存在"})", planDetail,
            failed + QStringLiteral("订阅计划不存在") },
        { "plan detail: no data", "/user/plan/fetch", 200, R"({"message":"gone"})", planDetail,
            failed + m.getPlanDetailFailedFormatError() },
        { "plan detail: data a number", "/user/plan/fetch", 200, R"({"data":5})", planDetail,
            failed + m.parsePlanDetailFailed() },
        { "plan detail: 204", "/user/plan/fetch", 202, R"({})", planDetail,
            failed + m.getPlanDetailFailed() + ": 202" },
        { "plan detail: unreadable values", "/user/plan/fetch", 200, R"({"data":{"id":"x","name":null}})", planDetail,
            "" },
        { "orders: total as text", "/user/order/fetch", 200, R"({"data":[{"total_amount":"1000"}]})", orders,
            failed + m.getOrderDataFailed() + ": " + m.getOrderDataFailedServerError() },
        { "create invite: 500", "/user/invite/save", 500, R"({})", createInvite,
            failed + m.createInviteCodeFailed() + QStringLiteral(": 服务器错误 (500)") },
        { "create invite: false with message", "/user/invite/save", 200, R"({"data":false,"message":"limit"})",
            createInvite, failed + m.createInviteCodeFailed() + ": limit" },
        { "traffic: message only", "/user/stat/getTrafficLog", 200, R"({"message":"later"})", traffic,
            failed + m.getTrafficLogFailed() + ": later" },
        { "transfer: text true", "/user/transfer", 200, R"({"data":"True"})", transfer, "true" },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A new panel and service for each row, so a script or an order left by one row cannot
        // change the next.
        Demo d;
        // Replaces the panel's answer for this path only, and only after Demo has signed up, so
        // the signing in is not affected.
        d.panel.scriptApi(r.path, PanelScript::json(r.status, r.body));
        EXPECT_EQ(outcome(d.service, r.op), r.expected);
    }

    // No coupon goes as an empty field.
    Demo d;
    d.panel.scriptApi("/user/order/save", PanelScript::json(200, R"({"data":"T9"})"));
    EXPECT_EQ(outcome(d.service, save), QStringLiteral("T9"));
    const auto sent = d.sent("/user/order/save");
    ASSERT_EQ(sent.size(), 1u);
    // The form body has the same shape as a query, so QUrlQuery can read it. The two checks belong
    // together: an absent field would also read as empty, and only hasQueryItem tells the two
    // apart.
    EXPECT_TRUE(QUrlQuery(QString::fromUtf8(sent[0].body)).hasQueryItem(QStringLiteral("coupon_code")));
    EXPECT_EQ(formField(sent[0], QStringLiteral("coupon_code")), QString());
}

TEST(CommerceEndpoints, SignedOutAndOutages)
{
    const l10n::LocalizedMessages m;
    {
        // Supplies the panel and its address; its own service is signed in and is not used here.
        // The block ends this Demo, with its clock and base URL, before the second half sets up
        // its own.
        Demo d;
        PanelApiService signedOut;
        const auto traffic = [](PanelApiService& p) -> QCoro::Task<QString> {
            auto t = fetchTrafficLog(p);
            co_return QString::number((co_await t).size());
        };
        const auto tickets = [](PanelApiService& p) -> QCoro::Task<QString> {
            auto t = fetchTickets(p);
            co_return QString::number((co_await t).size());
        };
        // The traffic log gives its signed-out text alone, while the ticket list puts its
        // operation's text in front.
        EXPECT_EQ(outcome(signedOut, traffic), QStringLiteral("failed: ") + m.notLoggedInCannotGetTrafficLog());
        EXPECT_EQ(outcome(signedOut, tickets),
            QStringLiteral("failed: ") + m.getTicketListFailed() + ": " + m.notLoggedInCannotGetTicketList());
        // The refusal has to come before anything is sent, so the panel must not have seen a
        // request.
        EXPECT_TRUE(d.sent("/user/stat/getTrafficLog").empty());
    }

    // A closed port: every send fails before reaching anything.
    test::VirtualClock clock;
    // The probe server picks a port that was free and releases it when the block ends, so the
    // address built from it has nothing listening behind it.
    quint16 closed = 0;
    {
        standins::PanelServer probe;
        closed = probe.port();
    }
    const BaseUrl base(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(closed));
    PanelApiService service;
    // With a token stored the operations get past their sign-in check and fail in the transport,
    // which is the case wanted here.
    test::runTask(service.saveAuthToken(QStringLiteral("tok")));
    const auto withdraw = [](PanelApiService& p) -> QCoro::Task<QString> {
        auto t = withdrawCommission(p, QStringLiteral("acct"), QStringLiteral("USDT"));
        co_return flag(co_await t);
    };
    // Needs outcomeOnClock, because the waits between sends run on the virtual clock and would not
    // end by themselves. Withdrawing reports the general request failure, while saving an order
    // has a network text of its own.
    EXPECT_EQ(outcomeOnClock(clock, service, withdraw), QStringLiteral("failed: ") + m.getApiRequestFailed());
    const auto save = [](PanelApiService& p) -> QCoro::Task<QString> {
        auto t = saveOrder(p, 1, QStringLiteral("month_price"), std::nullopt);
        co_return co_await t;
    };
    EXPECT_EQ(outcomeOnClock(clock, service, save), QStringLiteral("failed: ") + m.createOrderFailedNetwork());
}

TEST(CommerceEndpoints, QueryValuesStayWholeAndWritesGoOnce)
{
    Demo d;
    // The trade number holds characters with a meaning in a URL. Put in unencoded, the & would
    // start a second item named x and the # would cut off the y.
    const auto status = [](PanelApiService& p) -> QCoro::Task<QString> {
        auto t = checkOrderStatus(p, QStringLiteral("T 1&x=1#y"));
        co_return QString::number(co_await t);
    };
    d.panel.scriptApi("/user/order/check", PanelScript::json(200, R"({"data":3})"));
    EXPECT_EQ(outcome(d.service, status), QStringLiteral("3"));
    const auto sent = d.sent("/user/order/check");
    ASSERT_EQ(sent.size(), 1u);
    const QUrlQuery query(QString::fromUtf8(sent[0].query));
    // Both checks are needed: a single item shows that the & did not split the value, and the
    // comparison that nothing was lost from it.
    EXPECT_EQ(query.queryItems(QUrl::FullyDecoded).size(), 1);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("trade_no"), QUrl::FullyDecoded), QStringLiteral("T 1&x=1#y"));

    // A reset once the body arrived: no second send, so no second order.
    d.panel.scriptApi("/user/order/save", PanelScript::resetAfterBody().times(1));
    const auto save = [](PanelApiService& p) -> QCoro::Task<QString> {
        auto t = saveOrder(p, 1, QStringLiteral("month_price"), std::nullopt);
        co_return co_await t;
    };
    // Only the prefix is compared, since what matters here is that the call fails and not how the
    // failure is worded.
    EXPECT_TRUE(outcomeOnClock(d.clock, d.service, save).startsWith(QStringLiteral("failed: ")));
    // outcomeOnClock moves the time forward until the call has failed, so a second send would have
    // had the chance to come due and would be counted here.
    EXPECT_EQ(d.sent("/user/order/save").size(), 1u);
    EXPECT_TRUE(d.panel.state().orders.empty());
    // The script was good for one request, so this save reaches the panel's normal handling and
    // creates the order. That also shows that the failed attempt left the service usable.
    EXPECT_FALSE(outcome(d.service, save).startsWith(QStringLiteral("failed")));
    EXPECT_EQ(d.panel.state().orders.size(), 1u);
}

}  // namespace
}  // namespace corvanta::account
