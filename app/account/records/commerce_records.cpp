/*
 * Turns the panel's commerce JSON into records and back into JSON and text. The field tables do
 * most of the work: readFields walks a record's table to fill it, and the equality operators walk
 * the same table to compare. An order's plan is outside its table, so it is read after the table
 * pass and put back by hand when the order is written or printed. The list readers wrap one
 * element reader each and let its first error end the whole list.
 */
#include "account/records/commerce_records.h"

#include "base/record_json.h"
#include "base/record_text.h"
#include "l10n/localized_messages.h"

namespace corvanta::account {

namespace {

using base::Json;
using base::JsonPath;

void requireObject(const Json& value, const JsonPath& path)
{
    if (!value.is_object())
        base::detail::throwKind(path, "object", value);
}

// Starts from a value-initialised T, so a member the table does not set, such as an order's plan,
// keeps its default until the caller fills it.
template <typename T> T readFields(const Json& object, const JsonPath& path)
{
    requireObject(object, path);
    T out {};
    base::forEachField<T>([&](const auto& f) { base::readField(out, object, f, path); });
    return out;
}

// A null under the key counts as a wrong kind, not as missing; an empty array is fine and gives an
// empty vector. An exception from read abandons the elements already collected.
template <typename Read> auto readList(const Json& object, const char* key, const JsonPath& path, Read read)
{
    requireObject(object, path);
    const JsonPath here = path.child(key);
    const auto it = object.find(key);
    if (it == object.end())
        throw base::RecordError(here, "required value missing");
    if (!it->is_array())
        base::detail::throwKind(here, "array", *it);
    // The element type comes from read's return type; the call inside decltype is not evaluated,
    // so an empty array is not dereferenced here.
    std::vector<decltype(read(*it, here))> out;
    out.reserve(it->size());
    std::size_t i = 0;
    for (const Json& element : *it)
        out.push_back(read(element, here.at(i++)));
    return out;
}

// The record's text form with the plan spliced in before the fields that
// follow it (none for an order, tryOutPlanId... for a detail).
QString planText(const PlanRef& plan)
{
    return plan ? QStringLiteral("Plan(id: %1)").arg(plan->id) : QStringLiteral("null");
}

Json planJson(const PlanRef& plan)
{
    return plan ? planToJson(*plan) : Json();
}

// Two null plans are equal, and copies of one order share their plan and match. Plans read
// separately from identical JSON are different objects and do not.
bool samePlan(const PlanRef& a, const PlanRef& b)
{
    return a.get() == b.get();
}

}  // namespace

std::optional<std::vector<std::int64_t>> readLenientIdList(const Json& value, const JsonPath&)
{
    if (!value.is_array())
        return std::nullopt;
    std::vector<std::int64_t> ids;
    for (const Json& element : value) {
        // An element that gives no number is dropped and the rest keep their order, so three
        // elements with an unreadable middle one give two ids. A list with none readable gives an
        // empty vector, not nullopt.
        if (const auto id = readJsonIntOrNull(element))
            ids.push_back(*id);
    }
    return ids;
}

// Makes a new object on each call, so two orders that both lack a plan still compare unequal. The
// name is fixed in the language in force at that moment.
PlanRef unknownOrderPlan()
{
    auto plan = std::make_shared<Plan>();
    plan->transferEnable = 0;
    plan->name = l10n::LocalizedMessages().unknownPlanName();
    return plan;
}

Plan planFromJson(const Json& object)
{
    return readFields<Plan>(object, JsonPath { nullptr, Plan::typeName });
}

PlanListResponse planListResponseFromJson(const Json& object)
{
    const JsonPath path { nullptr, "PlanListResponse" };
    return PlanListResponse { readList(object, "data", path, [](const Json& element, const JsonPath& here) {
        return PlanRef(std::make_shared<const Plan>(readFields<Plan>(element, here)));
    }) };
}

namespace {
Order readOrder(const Json& object, const JsonPath& path)
{
    Order out = readFields<Order>(object, path);
    const auto plan = object.find("plan");
    if (plan == object.end() || plan->is_null())
        out.plan = unknownOrderPlan();
    else
        out.plan = std::make_shared<const Plan>(readFields<Plan>(*plan, path.child("plan")));
    return out;
}
}  // namespace

Order orderFromJson(const Json& object)
{
    return readOrder(object, JsonPath { nullptr, Order::typeName });
}

OrderResponse orderResponseFromJson(const Json& object)
{
    return OrderResponse { readList(object, "data", JsonPath { nullptr, "OrderResponse" }, readOrder) };
}

OrderDetail orderDetailFromJson(const Json& object)
{
    OrderDetail out = readFields<OrderDetail>(object, JsonPath { nullptr, OrderDetail::typeName });
    // Unlike readOrder, a missing, null or non-object plan is left as a null pointer.
    const auto plan = object.find("plan");
    if (plan != object.end() && plan->is_object()) {
        try {
            out.plan = std::make_shared<const Plan>(planFromJson(*plan));
        } catch (const base::RecordError&) {
            // A broken plan leaves the order readable.
        }
    }
    return out;
}

PaymentMethod paymentMethodFromJson(const Json& object)
{
    return readFields<PaymentMethod>(object, JsonPath { nullptr, PaymentMethod::typeName });
}

PurchasePlan purchasePlanPlaceholder()
{
    PurchasePlan plan;
    plan.name = l10n::LocalizedMessages().parseFailed();
    return plan;
}

PurchasePlan purchasePlanFromJson(const Json& object)
{
    try {
        return readFields<PurchasePlan>(object, JsonPath { nullptr, PurchasePlan::typeName });
    } catch (const std::exception&) {
        return purchasePlanPlaceholder();
    }
}

Coupon couponFromJson(const Json& object)
{
    return readFields<Coupon>(object, JsonPath { nullptr, Coupon::typeName });
}

bool Order::operator==(const Order& other) const
{
    bool equal = true;
    base::forEachField<Order>([&](const auto& f) { equal = equal && this->*f.member == other.*f.member; });
    // The table walk cannot see the plan, so it is compared separately.
    return equal && samePlan(plan, other.plan);
}

bool OrderDetail::operator==(const OrderDetail& other) const
{
    bool equal = true;
    base::forEachField<OrderDetail>([&](const auto& f) { equal = equal && this->*f.member == other.*f.member; });
    return equal && samePlan(plan, other.plan);
}

Json planToJson(const Plan& plan)
{
    return base::toJson(plan);
}

Json planListResponseToJson(const PlanListResponse& response)
{
    Json list = Json::array();
    for (const PlanRef& plan : response.data)
        list.push_back(planJson(plan));
    return Json { { "data", std::move(list) } };
}

Json orderToJson(const Order& order)
{
    Json out = base::toJson(order);
    // The key is written even without a plan, with null as its value.
    out["plan"] = planJson(order.plan);
    return out;
}

Json orderResponseToJson(const OrderResponse& response)
{
    Json list = Json::array();
    for (const Order& order : response.data)
        list.push_back(orderToJson(order));
    return Json { { "data", std::move(list) } };
}

Json orderDetailToJson(const OrderDetail& detail)
{
    // Rebuilt to put "plan" in its place, before "try_out_plan_id".
    const Json table = base::toJson(detail);
    Json out = Json::object();
    for (const auto& [key, value] : table.items()) {
        // The plan is written only when the loop meets this key, so renaming it in the OrderDetail
        // table alone would lose the plan from the output.
        if (key == "try_out_plan_id")
            out["plan"] = planJson(detail.plan);
        out[key] = value;
    }
    return out;
}

Json paymentMethodToJson(const PaymentMethod& method)
{
    return base::toJson(method);
}

QString textForm(const Order& value)
{
    // The base:: qualifier selects the generic form; an unqualified call would pick this overload
    // again and recurse.
    QString text = base::textForm(value);
    // Drops the closing parenthesis so the plan can follow the last field; the return line adds it
    // back.
    text.chop(1);
    return text + QStringLiteral(", plan: ") + planText(value.plan) + QLatin1Char(')');
}

QString textForm(const OrderResponse& value)
{
    QString text = QStringLiteral("OrderResponse(data: [");
    for (std::size_t i = 0; i < value.data.size(); ++i) {
        if (i)
            text += QStringLiteral(", ");
        text += textForm(value.data[i]);
    }
    return text + QStringLiteral("])");
}

QString textForm(const OrderDetail& value)
{
    QString text = base::textForm(value);
    const QString tail = QStringLiteral(", tryOutPlanId: ");
    // Searching from the end keeps an earlier text, such as tradeNo, from being taken for the
    // marker. The marker must match the field name in the OrderDetail table.
    const qsizetype at = text.lastIndexOf(tail);
    text.insert(at, QStringLiteral(", plan: ") + planText(value.plan));
    return text;
}

QString textForm(const PaymentMethod& value)
{
    return base::textForm(value);
}

}  // namespace corvanta::account
