/*
 * Turns the panel's JSON answers into account records and back, mostly by handing each type's
 * field table to the generic record helpers. The subscription is the exception: it is read by hand
 * so that a missing plan or data object becomes a usable default instead of an error, and negative
 * figures are replaced. Expiry is judged separately, against a time the caller may pass in.
 */
#include "account/records/account_records.h"

#include "base/record_hash.h"
#include "base/record_json.h"
#include "base/record_text.h"
#include "l10n/localized_messages.h"

#include <chrono>

namespace corvanta::account {

namespace {

// The index is a position in T::fields, fixed at compile time, so reordering that tuple changes
// which field a call reads.
template <std::size_t I, typename T>
void readFieldAt(T& out, const base::Json& object, const base::JsonPath& path)
{
    base::readField(out, object, std::get<I>(T::fields), path);
}

}  // namespace

// The name is looked up on each call, so a record built earlier keeps the text it was given then.
SubscriptionPlan unknownSubscriptionPlan()
{
    return SubscriptionPlan{.id = 0, .name = l10n::LocalizedMessages().unknownPlanName(), .monthPrice = std::nullopt};
}

SubscribeInfo emptySubscribeInfo()
{
    SubscribeInfo info;
    info.plan = unknownSubscriptionPlan();
    return info;
}

UserInfo userInfoFromJson(const base::Json& object) { return base::fromJson<UserInfo>(object); }

// Its "data" field is marked required, unlike the one in SubscribeResponse, which falls back to an
// empty subscription.
UserInfoResponse userInfoResponseFromJson(const base::Json& object)
{
    return base::fromJson<UserInfoResponse>(object);
}

SubscriptionPlan subscriptionPlanFromJson(const base::Json& object)
{
    return base::fromJson<SubscriptionPlan>(object);
}

SubscribeInfo subscribeInfoFromJson(const base::Json& object)
{
    // The root of the error path: a failure is reported under the type name, and child("plan")
    // extends it for the nested record.
    const base::JsonPath path{nullptr, SubscribeInfo::typeName};
    if (!object.is_object())
        base::detail::throwKind(path, "object", object);
    SubscribeInfo out;
    const auto plan = object.find("plan");
    // A missing, null or array "plan" takes the second branch and gives plan 0.
    out.plan = plan != object.end() && plan->is_object()
        ? base::readRecord<SubscriptionPlan>(*plan, path.child("plan"))
        : unknownSubscriptionPlan();
    // Position 4 is left out below because it is the plan, already read above. A field inserted
    // into the tuple shifts these numbers.
    readFieldAt<0>(out, object, path);  // expired_at
    readFieldAt<1>(out, object, path);  // u
    readFieldAt<2>(out, object, path);  // d
    readFieldAt<3>(out, object, path);  // transfer_enable
    readFieldAt<5>(out, object, path);  // subscribe_url
    readFieldAt<6>(out, object, path);  // reset_day
    // Traffic and days never count below zero: such a figure is the default.
    for (std::int64_t* bytes : {&out.u, &out.d, &out.transferEnable}) {
        if (*bytes < 0)
            *bytes = 0;
    }
    // Below zero means unknown here, not zero: -1 becomes absent, while 0 stays as a real value.
    if (out.resetDay && *out.resetDay < 0)
        out.resetDay.reset();
    if (out.plan.monthPrice && *out.plan.monthPrice < 0)
        out.plan.monthPrice.reset();
    return out;
}

SubscribeResponse subscribeResponseFromJson(const base::Json& object)
{
    const base::JsonPath path{nullptr, SubscribeResponse::typeName};
    if (!object.is_object())
        base::detail::throwKind(path, "object", object);
    const auto data = object.find("data");
    if (data == object.end() || !data->is_object())
        return SubscribeResponse{emptySubscribeInfo()};
    return SubscribeResponse{subscribeInfoFromJson(*data)};
}

// JSON writers exist for the user records and the plan, not for the subscription records.
base::Json userInfoToJson(const UserInfo& info) { return base::toJson(info); }
base::Json userInfoResponseToJson(const UserInfoResponse& response) { return base::toJson(response); }
base::Json subscriptionPlanToJson(const SubscriptionPlan& plan) { return base::toJson(plan); }

QString textForm(const UserInfo& value) { return base::textForm(value); }
QString textForm(const UserInfoResponse& value) { return base::textForm(value); }
QString textForm(const SubscriptionPlan& value) { return base::textForm(value); }
// The field table marks subscribeUrl as secret, so the text form masks the token it carries.
QString textForm(const SubscribeInfo& value) { return base::textForm(value); }
QString textForm(const SubscribeResponse& value) { return base::textForm(value); }

std::size_t hashValue(const UserInfo& value) { return base::hashValue(value); }
std::size_t hashValue(const UserInfoResponse& value) { return base::hashValue(value); }
std::size_t hashValue(const SubscriptionPlan& value) { return base::hashValue(value); }
std::size_t hashValue(const SubscribeInfo& value) { return base::hashValue(value); }
std::size_t hashValue(const SubscribeResponse& value) { return base::hashValue(value); }

bool isExpiredAt(std::int64_t expiredAt, base::TimePoint now)
{
    // Widened: an expiry near the range's end must not overflow.
    const auto nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // Seconds are scaled to milliseconds in 128 bits. With expiredAt 1700 the limit is 1700000: a
    // now of 1700000 ms is not expired, 1700001 is.
    return static_cast<__int128>(nowMs) > static_cast<__int128>(expiredAt) * 1000;
}

bool isSubscriptionExpired(const SubscribeInfo& info, base::TimePoint now)
{
    return info.expiredAt && isExpiredAt(*info.expiredAt, now);
}

}  // namespace corvanta::account
