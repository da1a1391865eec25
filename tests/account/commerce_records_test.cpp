// The commerce, support and content records against answers that show where
// strict and lenient readers part.

#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "account/records/commerce_records.h"
#include "account/records/support_records.h"
#include "base/json.h"
#include "base/record.h"

namespace corvanta::account {
namespace {

using base::Json;
using base::parseJson;

// An empty optional of the type the number fields have. It stands for "no number", which the
// readers keep apart from 0: below, a plan without a month price reads as none, while one without
// an id reads as 0.
constexpr std::optional<std::int64_t> noNumber = std::nullopt;

// Turns a read into accepted or refused. A RecordError counts as a refusal; an exception of
// another type passes through to GoogleTest and fails the test, so a reader that breaks in some
// other way is not mistaken for one that refuses.
bool reads(const std::function<void()>& read)
{
    try {
        read();
        return true;
    } catch (const base::RecordError&) {
        return false;
    }
}

// Two rows are accepted, and they show where the readers part: total_amount "1000" is refused
// inside an order list but accepted in an order detail, and an invite code takes its status as
// text but not its id.
TEST(CommerceRecords, WhichAnswersEachReaderAccepts)
{
    // The read is kept as a function, so parsing and reading happen inside reads(), where the
    // exception can be caught, and not while the table is built.
    struct Row {
        const char* what;
        std::function<void()> read;
        bool accepted;
    };
    const Row rows[] = {
        { "plan list element without name", [] { planListResponseFromJson(parseJson(R"({"data":[{"id":1}]})")); },
            false },
        { "plan list without data", [] { planListResponseFromJson(parseJson(R"({})")); }, false },
        { "plan list element a number", [] { planListResponseFromJson(parseJson(R"({"data":[1]})")); }, false },
        { "plan name a number", [] { planFromJson(parseJson(R"({"name":1})")); }, false },
        { "plan content a number", [] { planFromJson(parseJson(R"({"name":"a","content":1})")); }, false },
        { "order total as text", [] { orderResponseFromJson(parseJson(R"({"data":[{"total_amount":"1000"}]})")); },
            false },
        { "order plan a number", [] { orderFromJson(parseJson(R"({"plan":5})")); }, false },
        { "order plan without name", [] { orderFromJson(parseJson(R"({"plan":{"id":2}})")); }, false },
        { "order surplus ids a text element", [] { orderFromJson(parseJson(R"({"surplus_order_ids":[1,"2"]})")); },
            false },
        { "order surplus ids a number", [] { orderFromJson(parseJson(R"({"surplus_order_ids":3})")); }, false },
        { "order detail total as text", [] { orderDetailFromJson(parseJson(R"({"total_amount":"1000"})")); }, true },
        { "order detail trade_no a number", [] { orderDetailFromJson(parseJson(R"({"trade_no":12})")); }, false },
        { "payment method name a number", [] { paymentMethodFromJson(parseJson(R"({"name":1})")); }, false },
        { "invite data without stat", [] { inviteCodeResponseFromJson(parseJson(R"({"codes":[]})")); }, false },
        { "invite stat with null", [] { inviteCodeResponseFromJson(parseJson(R"({"codes":[],"stat":[1,null]})")); },
            false },
        { "invite code id as text", [] { inviteCodeFromJson(parseJson(R"({"id":"3"})")); }, false },
        { "invite code status as text", [] { inviteCodeFromJson(parseJson(R"({"status":"1"})")); }, true },
        { "commission list missing", [] { commissionRecordsResponseFromJson(parseJson(R"({"total":1})")); }, false },
        { "ticket message is_me 1", [] { ticketMessageFromJson(parseJson(R"({"is_me":1})")); }, false },
        { "ticket thread a text", [] { ticketFromJson(parseJson(R"({"message":"hi"})")); }, false },
        { "ticket id as text", [] { ticketFromJson(parseJson(R"({"id":"4"})")); }, false },
        { "traffic rate a number", [] { trafficLogFromJson(parseJson(R"({"server_rate":1.5})")); }, false },
        { "knowledge item a text", [] { knowledgeListFromJson(parseJson(R"({"data":{"A":["x"]}})")); }, false },
        { "knowledge detail without data", [] { knowledgeDetailFromJson(parseJson(R"({})")); }, false },
        { "knowledge detail data a list", [] { knowledgeDetailFromJson(parseJson(R"({"data":[]})")); }, false },
    };
    for (const Row& r : rows) {
        // Names the row in a failure message, since the expectation below is the same source line
        // for the whole table.
        SCOPED_TRACE(r.what);
        EXPECT_EQ(reads(r.read), r.accepted);
    }
}

TEST(CommerceRecords, PlanReadsLooselyAndWritesFlagsAsBooleans)
{
    // With just the required name, the id and the flags fall back to 0, but prices and the
    // allowance stay none, so a missing price cannot pass for a free plan.
    const Plan bare = planFromJson(parseJson(R"({"name":"A"})"));
    EXPECT_EQ(bare.id, 0);
    EXPECT_EQ(bare.show, 0);
    EXPECT_EQ(bare.transferEnable, noNumber);
    EXPECT_EQ(bare.monthPrice, noNumber);

    // Each value takes another route: the text "12" becomes the id 12, true becomes 1, 990.7 loses
    // its fraction and gives 990, and the text "abc" is no number, so that price is none.
    const Plan p = planFromJson(
        parseJson(R"({"id":"12","name":"A","show":true,"renew":"1","month_price":990.7,"quarter_price":"abc"})"));
    EXPECT_EQ(p.id, 12);
    EXPECT_EQ(p.show, 1);
    EXPECT_EQ(p.renew, 0);  // texts are not parsed for the flags
    EXPECT_EQ(p.monthPrice, 990);
    EXPECT_EQ(p.quarterPrice, noNumber);

    // Writing does not mirror reading: the flags 1 and 0 go out as true and false, and a field
    // without a value is written as null instead of being left out, so the object has 22 keys. The
    // key order is checked at both ends.
    const Json out = planToJson(p);
    EXPECT_EQ(out.size(), 22u);
    EXPECT_EQ(out.at("show"), Json(true));
    EXPECT_EQ(out.at("renew"), Json(false));
    EXPECT_TRUE(out.at("sort").is_null());
    EXPECT_EQ(out.begin().key(), "id");
    EXPECT_EQ((--out.end()).key(), "updated_at");
}

TEST(CommerceRecords, PricesAndAllowancesBelowZeroAreNone)
{
    // The values are raw JSON, pasted into the documents below, so a quoted entry arrives as text
    // and the others as numbers. The largest 64-bit integer must come back exactly, which it could
    // not after a detour through a double. 1e308 is out of range and gives none, not the nearest
    // limit, while -0.5 loses its fraction and counts as 0, not as a negative.
    const struct {
        const char* value;
        std::optional<std::int64_t> read;
    } cases[] = {
        {"0", 0},
        {"1500", 1500},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-1", noNumber},
        {"\"-1500\"", noNumber},
        {"-9223372036854775809", noNumber},  // a double at the least 64-bit value
        {"1e308", noNumber},
        {"-1e308", noNumber},
        {"-0.5", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const std::string v = c.value;
        // The same value goes into two prices and two allowances at once, so one pass shows that
        // these fields share the rule.
        const Plan plan = planFromJson(parseJson(R"({"name":"A","year_price":)" + v + R"(,"reset_price":)" + v
                                                 + R"(,"transfer_enable":)" + v + R"(,"device_limit":)" + v + "}"));
        EXPECT_EQ(plan.yearPrice, c.read);
        EXPECT_EQ(plan.resetPrice, c.read);
        EXPECT_EQ(plan.transferEnable, c.read);
        EXPECT_EQ(plan.deviceLimit, c.read);
        const PurchasePlan detail = purchasePlanFromJson(parseJson(
            R"({"name":"A","month_price":)" + v + R"(,"transfer_enable":)" + v + R"(,"device_limit":)" + v + "}"));
        EXPECT_EQ(detail.monthPrice, c.read);
        EXPECT_EQ(detail.deviceLimit, c.read);
        // The purchase plan keeps its allowance as a plain number, so where the other fields
        // become none this one becomes 0. For -1 the price is none and the allowance 0.
        EXPECT_EQ(detail.transferEnable, c.read.value_or(0));
    }
}

TEST(CommerceRecords, OrdersHoldTheirPlanByIdentity)
{
    // The first order has no plan and the second a full one, to compare the placeholder with a
    // plan that was read.
    const Json answer = parseJson(R"({"data":[{"trade_no":"T1","total_amount":1000,"surplus_order_ids":[1,2.7]},
                                            {"trade_no":"T2","plan":{"id":7,"name":"Gold"}}]})");
    const OrderResponse orders = orderResponseFromJson(answer);
    ASSERT_EQ(orders.data.size(), 2u);
    const Order& first = orders.data[0];
    // An order without a plan gets a placeholder, not a null pointer, so list code can use the
    // plan without a check. Its allowance is 0, whereas planFromJson leaves a missing allowance as
    // none.
    EXPECT_EQ(first.plan->name, QStringLiteral("Unknown plan"));
    EXPECT_EQ(first.plan->transferEnable, 0);
    EXPECT_EQ(first.surplusOrderIds, (std::vector<std::int64_t> { 1, 2 }));
    // The text form shows the plan by its id alone. The two closing brackets end the plan and then
    // the order.
    EXPECT_TRUE(textForm(orders.data[1]).endsWith(QStringLiteral("updatedAt: 0, plan: Plan(id: 7))")));
    EXPECT_TRUE(textForm(first).startsWith(QStringLiteral("Order(inviteUserId: null, planId: 0,")));

    // Equal answers read twice make distinct plans, so unequal orders.
    EXPECT_FALSE(orderResponseFromJson(answer) == orders);
    // An order equals itself because both sides hold the same plan object.
    EXPECT_TRUE(orders.data[1] == orders.data[1]);
    // Unlike the text form, the written JSON holds the plan in full, including its name.
    const Json written = orderToJson(orders.data[1]);
    EXPECT_EQ(written.size(), 23u);
    EXPECT_EQ(written.at("plan").at("name"), Json("Gold"));
}

TEST(CommerceRecords, OrderDetailIsLenient)
{
    // In the surplus ids the text "4" is parsed, while null and "ab" are dropped without failing
    // the read, which leaves 3 and 4. An order from the list is refused for a text element.
    const OrderDetail d = orderDetailFromJson(parseJson(
        R"({"id":"5","total_amount":"1000","surplus_order_ids":[3,"4",null,"ab"],"plan":{"id":1},
            "paid_at":"x","payment_url":"https://pay"})"));
    EXPECT_EQ(d.id, 5);
    EXPECT_EQ(d.totalAmount, 1000);
    EXPECT_EQ(d.surplusOrderIds, (std::vector<std::int64_t> { 3, 4 }));
    // This plan has no name. The detail reader turns it into a null pointer, where orderFromJson
    // refuses the whole order, so users of a detail must check the plan first.
    EXPECT_EQ(d.plan, nullptr);
    EXPECT_EQ(d.paidAt, noNumber);
    // A value that is not a list gives none, not an empty list and not a list of one.
    EXPECT_EQ(orderDetailFromJson(parseJson(R"({"surplus_order_ids":"1"})")).surplusOrderIds, std::nullopt);

    const Json out = orderDetailToJson(d);
    // The null plan is still written, so the count and the positions checked below do not depend
    // on whether the order has a plan.
    EXPECT_EQ(out.size(), 28u);
    std::vector<std::string> keys;
    for (const auto& item : out.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys[24], "plan");
    EXPECT_EQ(keys[25], "try_out_plan_id");
    EXPECT_TRUE(textForm(d).contains(QStringLiteral("updatedAt: 0, plan: null, tryOutPlanId: 0")));
}

TEST(CommerceRecords, PaymentFeesStayTexts)
{
    // The percentage comes as the number 2.5 and is kept as the text "2.5", while the missing
    // fixed fee is none. In the text form below a missing payment shows as empty but a missing
    // icon as null.
    const PaymentMethod m = paymentMethodFromJson(parseJson(R"({"id":"2","name":"Card","handling_fee_percent":2.5})"));
    EXPECT_EQ(m.id, 2);
    EXPECT_EQ(m.handlingFeePercent, QStringLiteral("2.5"));
    EXPECT_EQ(m.handlingFeeFixed, std::nullopt);
    EXPECT_EQ(textForm(m),
        QStringLiteral("PaymentMethod(id: 2, name: Card, payment: , icon: null, "
                       "handlingFeeFixed: null, handlingFeePercent: 2.5)"));
}

TEST(CommerceRecords, PurchasePlanAndCouponCoerce)
{
    // Here a numeric name becomes the text "5", which planFromJson refuses. The text price is
    // parsed to 12000, and true becomes 1.
    const PurchasePlan p = purchasePlanFromJson(parseJson(R"({"id":"3","name":5,"year_price":"12000","renew":true})"));
    EXPECT_EQ(p.id, 3);
    EXPECT_EQ(p.name, QStringLiteral("5"));
    EXPECT_EQ(p.yearPrice, 12000);
    EXPECT_EQ(p.renew, 1);
    // Input that is not an object does not throw. It yields a plan with this fixed name, so a
    // caller cannot count on an exception to notice it.
    EXPECT_EQ(purchasePlanFromJson(Json(3)).name, QStringLiteral("Parse failed"));

    // The text "2" becomes 2 and 20.9 becomes 20. A missing name is an empty text, not an error.
    const Coupon c = couponFromJson(parseJson(R"({"code":"OFF","type":"2","value":20.9,"limit_plan_ids":[1]})"));
    EXPECT_EQ(c.type, 2);
    EXPECT_EQ(c.value, 20);
    EXPECT_EQ(c.name, QString());
}

TEST(SupportRecords, InvitationCommissionTicketsAndTraffic)
{
    // The last figure, 10.9, loses its fraction and is stored as 10. The array itself must be
    // there and hold numbers: the table above shows a missing stat and a null element refused.
    const InviteCodeResponse invite
        = inviteCodeResponseFromJson(parseJson(R"({"codes":[{"code":"AB","status":"1"}],"stat":[3,1500,200,10.9]})"));
    EXPECT_EQ(invite.stat, (std::vector<std::int64_t> { 3, 1500, 200, 10 }));
    EXPECT_EQ(invite.codes.at(0).status, 1);

    // The amount is parsed from the text "1000", but the number 10.5 gives 0 and not 10, so this
    // reader does not cut fractions as the invite figures do.
    const CommissionRecordsResponse commission = commissionRecordsResponseFromJson(
        parseJson(R"({"data":[{"order_amount":"1000"},{"order_amount":10.5}],"total":"2"})"));
    EXPECT_EQ(commission.data.at(0).orderAmount, 1000);
    EXPECT_EQ(commission.data.at(1).orderAmount, 0);
    EXPECT_EQ(commission.total, 2);

    // A ticket without a message key has no thread at all, which differs from the empty thread
    // further down.
    EXPECT_EQ(ticketFromJson(parseJson(R"({"id":1})")).messages, std::nullopt);
    const Ticket t
        = ticketFromJson(parseJson(R"({"id":1,"message":[{"message":"hi","is_me":true},{"message":"yo"}]})"));
    // Stops the test here if the thread is missing, because the next lines reach into it.
    ASSERT_TRUE(t.messages);
    EXPECT_TRUE(t.messages->at(0).isMe);
    EXPECT_FALSE(t.messages->at(1).isMe);
    EXPECT_EQ(ticketFromJson(parseJson(R"({"message":[]})")).messages, std::vector<TicketMessage> {});
    // The thread is written under the key it was read from, as the last one.
    const Json written = ticketToJson(t);
    EXPECT_EQ((--written.end()).key(), "message");

    // A missing rate reads as the text "1.0". The rate stays text throughout, and the table above
    // shows a number refused.
    EXPECT_EQ(trafficLogFromJson(parseJson(R"({"u":1})")).serverRate, QStringLiteral("1.0"));
    EXPECT_EQ(textForm(trafficLogFromJson(parseJson(R"({"u":1,"server_rate":"2"})"))),
        QStringLiteral("TrafficLog(u: 1, d: 0, recordAt: 0, serverRate: 2)"));
}

TEST(SupportRecords, KnowledgeKeepsCategoriesInAnswerOrder)
{
    // An empty list in place of the category map, and no data at all, both mean no categories. The
    // detail reader refuses the same two answers.
    EXPECT_TRUE(knowledgeListFromJson(parseJson(R"({"data":[]})")).data.empty());
    EXPECT_TRUE(knowledgeListFromJson(parseJson(R"({})")).data.empty());
    // Zeta comes before Alpha here, so a map sorted by key would fail the check on the first
    // entry. Alpha holds a text and is skipped without an error, while Beta is kept with no
    // articles, which makes two categories.
    const KnowledgeListResponse list = knowledgeListFromJson(
        parseJson(R"({"data":{"Zeta":[{"id":"1","title":"a"},{"id":2}],"Alpha":"text","Beta":[]}})"));
    ASSERT_EQ(list.data.size(), 2u);
    EXPECT_EQ(list.data.begin()->first, QStringLiteral("Zeta"));
    EXPECT_EQ(list.data.at(QStringLiteral("Zeta")).size(), 2u);
    EXPECT_EQ(list.data.at(QStringLiteral("Zeta"))[0].id, 1);
    EXPECT_FALSE(list.data.contains(QStringLiteral("Alpha")));

    // The id is parsed from text, an unreadable sort becomes none, and the missing title is empty.
    // All nine keys are written even so.
    const KnowledgeDetailResponse detail
        = knowledgeDetailFromJson(parseJson(R"({"data":{"id":"42","sort":"ab","body":"<p>x</p>"}})"));
    EXPECT_EQ(detail.data.id, 42);
    EXPECT_EQ(detail.data.title, QString());
    EXPECT_EQ(detail.data.sort, noNumber);
    EXPECT_EQ(knowledgeArticleToJson(detail.data).size(), 9u);
}

}  // namespace
}  // namespace corvanta::account
