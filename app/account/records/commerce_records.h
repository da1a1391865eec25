/*
 * Defines the commerce records together with the tables that drive their reading, writing and
 * comparison. Each table ties a member to its JSON key and, where the default conversion is not
 * wanted, to one of the small reader functions, so leniency is chosen field by field. That is why
 * the same key can be strict in an order list entry and forgiving in the order detail. Plans are
 * held as shared pointers to const, so copied orders and lists refer to the same plan object, and
 * an order's plan is handled outside the tables.
 */
#pragma once
// The panel's commerce answers: plans on sale, orders, one order in full,
// payment methods, and the plan and coupon records the purchase page reads.
//
//   PlanListResponse plans = planListResponseFromJson(body);  // strict: one bad plan fails all
//   OrderResponse orders = orderResponseFromJson(body);       // strict numbers
//   OrderDetail detail = orderDetailFromJson(body["data"]);   // lenient numbers, plan may be absent
//   PurchasePlan p = purchasePlanFromJson(data);              // never fails: the parseFailed placeholder
//
// Money is integer cents throughout; the payment method's fees stay the
// texts the panel sent, so nothing here rounds. Orders hold their plan
// shared and compare it by identity.

#include <cstdint>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include <QString>

#include "account/records/json_coerce.h"
#include "base/json.h"
#include "base/record.h"

namespace corvanta::account {

// Field readers for the tables: the coercion functions in the record
// machinery's shape (called for present, non-null values only).
namespace readers {
// Like its neighbours it drops the path, which the coercion function does not take. Null stands
// for a value that could not be made an integer; negative numbers are not filtered here.
inline std::optional<std::int64_t> coerceInt(const base::Json& v, const base::JsonPath&)
{
    return coerceJsonInt(v);
}
// Lets an optional number of an order detail fall back to null, where an exception would lose the
// whole record.
inline std::optional<std::int64_t> intOrNull(const base::Json& v, const base::JsonPath&)
{
    return readJsonIntOrNull(v);
}
// Supplies no fallback of its own, so the default inside readJsonIntOr decides what an unreadable
// number becomes.
inline std::int64_t intOr(const base::Json& v, const base::JsonPath&)
{
    return readJsonIntOr(v);
}
// For plain integer members, which have no null to show that a value was unreadable.
inline std::int64_t intLoose(const base::Json& v, const base::JsonPath&)
{
    return readJsonIntLoose(v);
}
inline std::int64_t numericInt(const base::Json& v, const base::JsonPath&)
{
    return readJsonNumericInt(v);
}
inline std::int64_t flagInt(const base::Json& v, const base::JsonPath&)
{
    return readJsonFlagInt(v);
}
inline QString string(const base::Json& v, const base::JsonPath&)
{
    return readJsonString(v);
}
// The result can be null, so it suits optional members only; plain QString members use the reader
// above or the table's default.
inline std::optional<QString> stringOrNull(const base::Json& v, const base::JsonPath&)
{
    return readJsonStringOrNull(v);
}
// Prices, allowances and limits never count below zero: a negative one is
// none (a price not offered, an allowance not given), never a figure.
inline std::optional<std::int64_t> nonNegativeOrNull(const base::Json& v, const base::JsonPath&)
{
    // Zero passes as a real value, so a price of 0 stays distinct from one not offered: 1500 gives
    // 1500, 0 gives 0 and -1 gives null.
    const auto n = coerceJsonInt(v);
    return n && *n >= 0 ? n : std::nullopt;
}
inline std::int64_t nonNegativeLoose(const base::Json& v, const base::JsonPath&)
{
    const std::int64_t n = readJsonIntLoose(v);
    // The plain integer has no null, so a negative is folded into zero: -5 gives 0 and 100 gives
    // 100.
    return n < 0 ? 0 : n;
}
// Writer counterpart for integer flags. Any non-zero value becomes true, so a stored 2 is written
// as true and the number itself is lost.
inline base::Json flagAsBool(const std::int64_t& v)
{
    return base::Json(v != 0);
}
}  // namespace readers

// A plan on sale, also the plan of an order. No value equality.
struct Plan {
    std::int64_t id = 0;
    std::int64_t groupId = 0;
    std::optional<std::int64_t> transferEnable;  // whole GB; absent or 0: unlimited
    // A negative limit from the panel is read as null, the same as no limit given.
    std::optional<std::int64_t> deviceLimit;
    // Required by the table: a plan without a name fails to read, and in a plan list that fails
    // the whole list.
    QString name;
    // Read without the non-negative filter that deviceLimit has, so code using it must expect
    // negative numbers.
    std::optional<std::int64_t> speedLimit;
    // Kept as an integer in memory but written as a boolean, so the JSON written does not mirror
    // the stored number.
    std::int64_t show = 0;  // 1 yes, 0 no
    std::optional<std::int64_t> sort;
    std::int64_t renew = 0;  // 1 yes, 0 no
    std::optional<QString> content;
    std::optional<std::int64_t> monthPrice;  // cents; absent: not offered
    // The price members from here to resetPrice follow the same rule as monthPrice: cents, with a
    // negative read as null.
    std::optional<std::int64_t> quarterPrice;
    std::optional<std::int64_t> halfYearPrice;
    std::optional<std::int64_t> yearPrice;
    std::optional<std::int64_t> twoYearPrice;
    std::optional<std::int64_t> threeYearPrice;
    std::optional<std::int64_t> onetimePrice;
    std::optional<std::int64_t> resetPrice;
    std::optional<std::int64_t> resetTrafficMethod;
    // Not filtered for negatives on reading, unlike the prices and deviceLimit.
    std::optional<std::int64_t> capacityLimit;
    std::int64_t createdAt = 0;  // Unix seconds
    std::int64_t updatedAt = 0;

    // Also the root of the error path in planFromJson; plans read inside a list or an order get
    // the path of their container.
    static constexpr std::string_view typeName = "Plan";
    // A field without key() uses its own name in the JSON. The readers given here do not run for
    // missing or null values, so the optional members then stay empty. A new member must be added
    // here too, or it is neither read nor written.
    static constexpr auto fields = std::tuple {
        base::field("id", &Plan::id).readWith(readers::intLoose),
        base::field("groupId", &Plan::groupId).key("group_id").readWith(readers::intLoose),
        base::field("transferEnable", &Plan::transferEnable)
            .key("transfer_enable")
            .readWith(readers::nonNegativeOrNull),
        base::field("deviceLimit", &Plan::deviceLimit).key("device_limit").readWith(readers::nonNegativeOrNull),
        base::field("name", &Plan::name).required(),
        base::field("speedLimit", &Plan::speedLimit).key("speed_limit").readWith(readers::coerceInt),
        base::field("show", &Plan::show).readWith(readers::numericInt).writeWith(readers::flagAsBool),
        base::field("sort", &Plan::sort).readWith(readers::coerceInt),
        base::field("renew", &Plan::renew).readWith(readers::numericInt).writeWith(readers::flagAsBool),
        base::field("content", &Plan::content),
        base::field("monthPrice", &Plan::monthPrice).key("month_price").readWith(readers::nonNegativeOrNull),
        base::field("quarterPrice", &Plan::quarterPrice).key("quarter_price").readWith(readers::nonNegativeOrNull),
        base::field("halfYearPrice", &Plan::halfYearPrice).key("half_year_price").readWith(readers::nonNegativeOrNull),
        base::field("yearPrice", &Plan::yearPrice).key("year_price").readWith(readers::nonNegativeOrNull),
        base::field("twoYearPrice", &Plan::twoYearPrice).key("two_year_price").readWith(readers::nonNegativeOrNull),
        base::field("threeYearPrice", &Plan::threeYearPrice)
            .key("three_year_price")
            .readWith(readers::nonNegativeOrNull),
        base::field("onetimePrice", &Plan::onetimePrice).key("onetime_price").readWith(readers::nonNegativeOrNull),
        base::field("resetPrice", &Plan::resetPrice).key("reset_price").readWith(readers::nonNegativeOrNull),
        base::field("resetTrafficMethod", &Plan::resetTrafficMethod)
            .key("reset_traffic_method")
            .readWith(readers::coerceInt),
        base::field("capacityLimit", &Plan::capacityLimit).key("capacity_limit").readWith(readers::coerceInt),
        base::field("createdAt", &Plan::createdAt).key("created_at").readWith(readers::intLoose),
        base::field("updatedAt", &Plan::updatedAt).key("updated_at").readWith(readers::intLoose),
    };
};

using PlanRef = std::shared_ptr<const Plan>;

// The plans are const and shared, so copying the response copies pointers, not plans. The reader
// stores no null pointers, but the writer copes with one by writing null.
struct PlanListResponse {
    // Keeps the order in which the panel listed the plans.
    std::vector<PlanRef> data;
};

// One entry of the order list; numbers read strictly.
struct Order {
    std::optional<std::int64_t> inviteUserId;
    std::int64_t planId = 0;
    std::optional<std::int64_t> couponId;
    std::optional<std::int64_t> paymentId;
    std::int64_t type = 0;
    QString period;  // a plan price key, "month_price" ...
    QString tradeNo;
    std::optional<QString> callbackNo;
    std::int64_t totalAmount = 0;  // cents
    // The optional amounts from here to balanceAmount are in cents too. Null means no figure was
    // given, which is different from 0.
    std::optional<std::int64_t> handlingAmount;
    std::optional<std::int64_t> discountAmount;
    std::optional<std::int64_t> surplusAmount;
    std::optional<std::int64_t> refundAmount;
    std::optional<std::int64_t> balanceAmount;
    // Uses the table's default conversion, whereas OrderDetail reads the same key with
    // readLenientIdList and skips bad elements.
    std::optional<std::vector<std::int64_t>> surplusOrderIds;
    std::int64_t status = 0;  // 0 waiting, 1 opening, 2 cancelled, 3 completed, 4 deducted
    std::int64_t commissionStatus = 0;
    std::int64_t commissionBalance = 0;
    std::optional<std::int64_t> actualCommissionBalance;
    std::optional<std::int64_t> paidAt;
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
    // A default-constructed Order does hold null here, which is why the writers and the text form
    // check before using it.
    PlanRef plan;  // never null once read

    // The table covers every field but the plan, read and written by hand.
    static constexpr std::string_view typeName = "Order";
    // No readWith in this table, so every field gets the default strict conversion. The table also
    // drives equality, JSON and text, so a field added here joins all of them at once.
    static constexpr auto fields = std::tuple {
        base::field("inviteUserId", &Order::inviteUserId).key("invite_user_id"),
        base::field("planId", &Order::planId).key("plan_id"),
        base::field("couponId", &Order::couponId).key("coupon_id"),
        base::field("paymentId", &Order::paymentId).key("payment_id"),
        base::field("type", &Order::type),
        base::field("period", &Order::period),
        base::field("tradeNo", &Order::tradeNo).key("trade_no"),
        base::field("callbackNo", &Order::callbackNo).key("callback_no"),
        base::field("totalAmount", &Order::totalAmount).key("total_amount"),
        base::field("handlingAmount", &Order::handlingAmount).key("handling_amount"),
        base::field("discountAmount", &Order::discountAmount).key("discount_amount"),
        base::field("surplusAmount", &Order::surplusAmount).key("surplus_amount"),
        base::field("refundAmount", &Order::refundAmount).key("refund_amount"),
        base::field("balanceAmount", &Order::balanceAmount).key("balance_amount"),
        base::field("surplusOrderIds", &Order::surplusOrderIds).key("surplus_order_ids"),
        base::field("status", &Order::status),
        base::field("commissionStatus", &Order::commissionStatus).key("commission_status"),
        base::field("commissionBalance", &Order::commissionBalance).key("commission_balance"),
        base::field("actualCommissionBalance", &Order::actualCommissionBalance).key("actual_commission_balance"),
        base::field("paidAt", &Order::paidAt).key("paid_at"),
        base::field("createdAt", &Order::createdAt).key("created_at"),
        base::field("updatedAt", &Order::updatedAt).key("updated_at"),
    };
    // Compares the table's fields by value and the plan by pointer.
    bool operator==(const Order& other) const;
};

// Its equality goes through Order's, so it inherits the plan identity rule: reading the same
// non-empty body twice gives two unequal responses, while a copy of one equals it.
struct OrderResponse {
    // An empty list from the panel is a valid answer; a missing or null one is an error.
    std::vector<Order> data;
    bool operator==(const OrderResponse&) const = default;
};

// Declared ahead of OrderDetail because that table names it as a reader. The path is accepted only
// to fit the reader signature and is not used.
std::optional<std::vector<std::int64_t>> readLenientIdList(const base::Json& value, const base::JsonPath& path);

// One order in full; reads leniently, only the texts can fail.
struct OrderDetail {
    // Only the detail has the order's own id; an entry of the order list has no such member and
    // carries tradeNo.
    std::int64_t id = 0;
    std::optional<std::int64_t> inviteUserId;
    std::int64_t userId = 0;
    std::int64_t planId = 0;
    std::optional<std::int64_t> couponId;
    std::optional<std::int64_t> paymentId;
    std::int64_t type = 0;  // 3: a change of plan
    // Read by the default conversion, as is tradeNo, so a wrong kind in either one still fails the
    // record.
    QString period;
    QString tradeNo;
    // Lenient here, unlike in Order: a value that cannot be read as text becomes null.
    std::optional<QString> callbackNo;
    std::int64_t totalAmount = 0;
    // As with the other optional amounts, an unreadable figure becomes null, so null can mean
    // either not sent or not understood.
    std::optional<std::int64_t> handlingAmount;
    std::optional<std::int64_t> discountAmount;
    std::optional<std::int64_t> surplusAmount;
    std::optional<std::int64_t> refundAmount;
    std::optional<std::int64_t> balanceAmount;
    // Null means the value was absent or no list; an empty vector means a list that held no
    // readable id.
    std::optional<std::vector<std::int64_t>> surplusOrderIds;
    std::int64_t status = 0;
    std::int64_t commissionStatus = 0;
    std::int64_t commissionBalance = 0;
    std::optional<std::int64_t> actualCommissionBalance;
    std::optional<std::int64_t> paidAt;
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
    PlanRef plan;  // null: absent or unreadable
    // The first field after the plan. Both the JSON writer and the text form look for it to find
    // where the plan belongs.
    std::int64_t tryOutPlanId = 0;
    std::optional<QString> paymentMethod;
    std::optional<QString> paymentUrl;

    // Without the plan, which sits between updatedAt and tryOutPlanId.
    static constexpr std::string_view typeName = "OrderDetail";
    // The order of entries matters: the plan is inserted just before tryOutPlanId, so moving that
    // entry moves the plan in the output as well. Its key and field name are repeated as literals
    // in the code that does the inserting.
    static constexpr auto fields = std::tuple {
        base::field("id", &OrderDetail::id).readWith(readers::intOr),
        base::field("inviteUserId", &OrderDetail::inviteUserId).key("invite_user_id").readWith(readers::intOrNull),
        base::field("userId", &OrderDetail::userId).key("user_id").readWith(readers::intOr),
        base::field("planId", &OrderDetail::planId).key("plan_id").readWith(readers::intOr),
        base::field("couponId", &OrderDetail::couponId).key("coupon_id").readWith(readers::intOrNull),
        base::field("paymentId", &OrderDetail::paymentId).key("payment_id").readWith(readers::intOrNull),
        base::field("type", &OrderDetail::type).readWith(readers::intOr),
        base::field("period", &OrderDetail::period),
        base::field("tradeNo", &OrderDetail::tradeNo).key("trade_no"),
        base::field("callbackNo", &OrderDetail::callbackNo).key("callback_no").readWith(readers::stringOrNull),
        base::field("totalAmount", &OrderDetail::totalAmount).key("total_amount").readWith(readers::intOr),
        base::field("handlingAmount", &OrderDetail::handlingAmount).key("handling_amount").readWith(readers::intOrNull),
        base::field("discountAmount", &OrderDetail::discountAmount).key("discount_amount").readWith(readers::intOrNull),
        base::field("surplusAmount", &OrderDetail::surplusAmount).key("surplus_amount").readWith(readers::intOrNull),
        base::field("refundAmount", &OrderDetail::refundAmount).key("refund_amount").readWith(readers::intOrNull),
        base::field("balanceAmount", &OrderDetail::balanceAmount).key("balance_amount").readWith(readers::intOrNull),
        base::field("surplusOrderIds", &OrderDetail::surplusOrderIds)
            .key("surplus_order_ids")
            .readWith(readLenientIdList),
        base::field("status", &OrderDetail::status).readWith(readers::intOr),
        base::field("commissionStatus", &OrderDetail::commissionStatus)
            .key("commission_status")
            .readWith(readers::intOr),
        base::field("commissionBalance", &OrderDetail::commissionBalance)
            .key("commission_balance")
            .readWith(readers::intOr),
        base::field("actualCommissionBalance", &OrderDetail::actualCommissionBalance)
            .key("actual_commission_balance")
            .readWith(readers::intOrNull),
        base::field("paidAt", &OrderDetail::paidAt).key("paid_at").readWith(readers::intOrNull),
        base::field("createdAt", &OrderDetail::createdAt).key("created_at").readWith(readers::intOr),
        base::field("updatedAt", &OrderDetail::updatedAt).key("updated_at").readWith(readers::intOr),
        base::field("tryOutPlanId", &OrderDetail::tryOutPlanId).key("try_out_plan_id").readWith(readers::intOr),
        base::field("paymentMethod", &OrderDetail::paymentMethod).key("payment_method").readWith(readers::stringOrNull),
        base::field("paymentUrl", &OrderDetail::paymentUrl).key("payment_url").readWith(readers::stringOrNull),
    };
    // Besides the table's fields it compares the plan by pointer, so two details read separately
    // from the same JSON are equal only if neither has a usable plan.
    bool operator==(const OrderDetail& other) const;
};

// One way to pay. Its members are plain values, so equality and the generic JSON and text forms
// need no special handling.
struct PaymentMethod {
    // Falls back leniently when the number is unreadable, so a method is not rejected for its id.
    std::int64_t id = 0;  // sent as "method" at checkout
    QString name;
    QString payment;
    std::optional<QString> icon;
    // Null when no readable fee was sent. As text it is compared by its characters, so "100" and
    // "100.0" are different fees to the equality operator.
    std::optional<QString> handlingFeeFixed;  // cents, as text
    std::optional<QString> handlingFeePercent;  // percent, as text ("2.5")

    static constexpr std::string_view typeName = "PaymentMethod";
    // The name and the payment text use the default conversion and can fail the record; the icon
    // and both fees fall back to null.
    static constexpr auto fields = std::tuple {
        base::field("id", &PaymentMethod::id).readWith(readers::intOr),
        base::field("name", &PaymentMethod::name),
        base::field("payment", &PaymentMethod::payment),
        base::field("icon", &PaymentMethod::icon).readWith(readers::stringOrNull),
        base::field("handlingFeeFixed", &PaymentMethod::handlingFeeFixed)
            .key("handling_fee_fixed")
            .readWith(readers::stringOrNull),
        base::field("handlingFeePercent", &PaymentMethod::handlingFeePercent)
            .key("handling_fee_percent")
            .readWith(readers::stringOrNull),
    };
    bool operator==(const PaymentMethod&) const = default;
};

// The plan of the plan detail answer, as the purchase page reads it.
struct PurchasePlan {
    std::int64_t id = 0;
    // Has no null, unlike the same field in Plan: a negative allowance is stored as 0 and cannot
    // be told from a real zero.
    std::int64_t transferEnable = 0;  // GB
    // Filtered as in Plan, so a negative limit arrives as null.
    std::optional<std::int64_t> deviceLimit;
    // Not marked required, unlike Plan's name. In the placeholder it carries the parse failure
    // message, so it is not proof that a plan was read.
    QString name;
    // Read with the loose integer reader, where Plan uses numericInt for the same key.
    std::int64_t renew = 0;  // 1: renewable
    // All eight prices are cents and follow Plan's rule: null for a negative, while 0 remains a
    // price. The placeholder leaves every one of them null.
    std::optional<std::int64_t> monthPrice;
    std::optional<std::int64_t> quarterPrice;
    std::optional<std::int64_t> halfYearPrice;
    std::optional<std::int64_t> yearPrice;
    std::optional<std::int64_t> twoYearPrice;
    std::optional<std::int64_t> threeYearPrice;
    std::optional<std::int64_t> onetimePrice;
    std::optional<std::int64_t> resetPrice;

    static constexpr std::string_view typeName = "PurchasePlan";
    // Covers only what the purchase page reads; keys the table does not list, such as the plan's
    // content or its sort position, have no member here.
    static constexpr auto fields = std::tuple {
        base::field("id", &PurchasePlan::id).readWith(readers::intLoose),
        base::field("transferEnable", &PurchasePlan::transferEnable)
            .key("transfer_enable")
            .readWith(readers::nonNegativeLoose),
        base::field("deviceLimit", &PurchasePlan::deviceLimit).key("device_limit").readWith(readers::nonNegativeOrNull),
        base::field("name", &PurchasePlan::name).readWith(readers::string),
        base::field("renew", &PurchasePlan::renew).readWith(readers::intLoose),
        base::field("monthPrice", &PurchasePlan::monthPrice).key("month_price").readWith(readers::nonNegativeOrNull),
        base::field("quarterPrice", &PurchasePlan::quarterPrice)
            .key("quarter_price")
            .readWith(readers::nonNegativeOrNull),
        base::field("halfYearPrice", &PurchasePlan::halfYearPrice)
            .key("half_year_price")
            .readWith(readers::nonNegativeOrNull),
        base::field("yearPrice", &PurchasePlan::yearPrice).key("year_price").readWith(readers::nonNegativeOrNull),
        base::field("twoYearPrice", &PurchasePlan::twoYearPrice)
            .key("two_year_price")
            .readWith(readers::nonNegativeOrNull),
        base::field("threeYearPrice", &PurchasePlan::threeYearPrice)
            .key("three_year_price")
            .readWith(readers::nonNegativeOrNull),
        base::field("onetimePrice", &PurchasePlan::onetimePrice)
            .key("onetime_price")
            .readWith(readers::nonNegativeOrNull),
        base::field("resetPrice", &PurchasePlan::resetPrice).key("reset_price").readWith(readers::nonNegativeOrNull),
    };
    // All members are values, so two separate reads of the same plan are equal, unlike orders that
    // hold one.
    bool operator==(const PurchasePlan&) const = default;
};

// A discount whose value can be understood only together with its type.
struct Coupon {
    QString code;
    QString name;
    std::int64_t type = 0;  // 1 cents off, 2 percent off
    // With type 1 a value of 500 takes 5.00 off; with type 2 a value of 20 takes 20 percent off.
    // Negatives are not filtered on reading.
    std::int64_t value = 0;  // cents or percent by type

    static constexpr std::string_view typeName = "Coupon";
    // Nothing is required and every field has its own reader, so the default conversion is not
    // used for any of them.
    static constexpr auto fields = std::tuple {
        base::field("code", &Coupon::code).readWith(readers::string),
        base::field("name", &Coupon::name).readWith(readers::string),
        base::field("type", &Coupon::type).readWith(readers::intLoose),
        base::field("value", &Coupon::value).readWith(readers::intLoose),
    };
    bool operator==(const Coupon&) const = default;
};

// The plan an order without one shows: id 0, no traffic, unknownPlanName.
PlanRef unknownOrderPlan();

// Readers take one JSON object and throw base::RecordError on a wrong kind.
Plan planFromJson(const base::Json& object);
// Expects the whole answer with its "data" list, not the list itself.
PlanListResponse planListResponseFromJson(const base::Json& object);
// Takes a single order object. A missing plan is replaced, but a malformed one throws.
Order orderFromJson(const base::Json& object);
// One unreadable order throws and loses the others with it.
OrderResponse orderResponseFromJson(const base::Json& object);
// Takes the order object itself, already unwrapped from "data". A bad plan is ignored, but an
// argument that is no object still throws.
OrderDetail orderDetailFromJson(const base::Json& object);
// Reads one method, so a caller with a list has to loop and decide what a failing entry means.
PaymentMethod paymentMethodFromJson(const base::Json& object);
// Never fail: anything unreadable gives purchasePlanPlaceholder().
PurchasePlan purchasePlanFromJson(const base::Json& object);
// Has id 0, no prices and the parse failure message as its name; the text depends on the current
// language.
PurchasePlan purchasePlanPlaceholder();
// Can throw, unlike purchasePlanFromJson, so the caller needs to handle base::RecordError.
Coupon couponFromJson(const base::Json& object);

// "show" and "renew" as booleans.
base::Json planToJson(const Plan& plan);
// Wraps the plans under "data", the shape planListResponseFromJson reads.
base::Json planListResponseToJson(const PlanListResponse& response);
base::Json orderToJson(const Order& order);
base::Json orderResponseToJson(const OrderResponse& response);
// Keeps the plan between "updated_at" and "try_out_plan_id", and writes null when there is none.
base::Json orderDetailToJson(const OrderDetail& detail);
base::Json paymentMethodToJson(const PaymentMethod& method);

// A plan prints as "Plan(id: <id>)" inside these.
QString textForm(const Order& value);
// Prints the orders in list order, separated by commas; an empty response gives
// "OrderResponse(data: [])".
QString textForm(const OrderResponse& value);
// A null plan prints as "null" in the place where the plan would stand.
QString textForm(const OrderDetail& value);
QString textForm(const PaymentMethod& value);

}  // namespace corvanta::account
