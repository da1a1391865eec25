#pragma once
// The panel's account answers as immutable records: the user, the
// subscription and its plan, and the whole answers that wrap them.
//
//   UserInfoResponse r = userInfoResponseFromJson(body);   // RecordError on a wrong kind
//   SubscribeResponse s = subscribeResponseFromJson(body); // never fails on "data"/"plan"
//   base::textForm(s.data);   // "SubscribeInfo(expiredAt: null, ..., subscribeUrl: ***, ...)"
//
// Numbers read under a number rule are truncated toward zero; a text there
// is a type error (base::RecordError).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <tuple>

#include <QString>

#include "base/json.h"
#include "base/record.h"
#include "base/scheduler.h"

namespace corvanta::account {

struct UserInfo {
    QString email;
    std::int64_t balance = 0;            // cents
    std::int64_t commissionBalance = 0;  // cents

    static constexpr std::string_view typeName = "UserInfo";
    static constexpr auto fields = std::tuple{
        base::field("email", &UserInfo::email),
        base::field("balance", &UserInfo::balance),
        base::field("commissionBalance", &UserInfo::commissionBalance).key("commission_balance"),
    };
    bool operator==(const UserInfo&) const = default;
};

struct UserInfoResponse {
    UserInfo data;

    static constexpr std::string_view typeName = "UserInfoResponse";
    static constexpr auto fields = std::tuple{
        base::field("data", &UserInfoResponse::data).required(),
    };
    bool operator==(const UserInfoResponse&) const = default;
};

struct SubscriptionPlan {
    std::int64_t id = 0;  // 0: no known plan
    QString name;
    std::optional<std::int64_t> monthPrice;  // cents

    static constexpr std::string_view typeName = "SubscriptionPlan";
    static constexpr auto fields = std::tuple{
        base::field("id", &SubscriptionPlan::id),
        base::field("name", &SubscriptionPlan::name),
        base::field("monthPrice", &SubscriptionPlan::monthPrice).key("month_price"),
    };
    bool operator==(const SubscriptionPlan&) const = default;
};

struct SubscribeInfo {
    std::optional<std::int64_t> expiredAt;  // Unix seconds; absent: never expires
    std::int64_t u = 0;                     // bytes up this period
    std::int64_t d = 0;                     // bytes down this period
    std::int64_t transferEnable = 0;        // bytes allowed this period
    SubscriptionPlan plan;                  // id 0: no plan
    std::optional<QString> subscribeUrl;    // carries the account's token
    std::optional<std::int64_t> resetDay;   // days until the allowance resets

    static constexpr std::string_view typeName = "SubscribeInfo";
    static constexpr auto fields = std::tuple{
        base::field("expiredAt", &SubscribeInfo::expiredAt).key("expired_at"),
        base::field("u", &SubscribeInfo::u),
        base::field("d", &SubscribeInfo::d),
        base::field("transferEnable", &SubscribeInfo::transferEnable).key("transfer_enable"),
        base::field("plan", &SubscribeInfo::plan),
        base::field("subscribeUrl", &SubscribeInfo::subscribeUrl).key("subscribe_url").secret(),
        base::field("resetDay", &SubscribeInfo::resetDay).key("reset_day"),
    };
    bool operator==(const SubscribeInfo&) const = default;
};

struct SubscribeResponse {
    SubscribeInfo data;

    static constexpr std::string_view typeName = "SubscribeResponse";
    static constexpr auto fields = std::tuple{
        base::field("data", &SubscribeResponse::data),
    };
    bool operator==(const SubscribeResponse&) const = default;
};

// Plan 0 named by unknownPlanName in the language current now.
SubscriptionPlan unknownSubscriptionPlan();
// The unknown plan, no traffic, nothing else known.
SubscribeInfo emptySubscribeInfo();

// Readers take one JSON object and throw base::RecordError on a wrong kind.
UserInfo userInfoFromJson(const base::Json& object);
UserInfoResponse userInfoResponseFromJson(const base::Json& object);
SubscriptionPlan subscriptionPlanFromJson(const base::Json& object);
// Keys read in the order plan, expired_at, u, d, transfer_enable,
// subscribe_url, reset_day; a "plan" that is no object is the unknown plan.
// Traffic below zero reads 0, a reset day or month price below zero none.
SubscribeInfo subscribeInfoFromJson(const base::Json& object);
// A "data" that is no object is the empty subscription.
SubscribeResponse subscribeResponseFromJson(const base::Json& object);

base::Json userInfoToJson(const UserInfo& info);
base::Json userInfoResponseToJson(const UserInfoResponse& response);
base::Json subscriptionPlanToJson(const SubscriptionPlan& plan);

QString textForm(const UserInfo& value);
QString textForm(const UserInfoResponse& value);
QString textForm(const SubscriptionPlan& value);
QString textForm(const SubscribeInfo& value);
QString textForm(const SubscribeResponse& value);

std::size_t hashValue(const UserInfo& value);
std::size_t hashValue(const UserInfoResponse& value);
std::size_t hashValue(const SubscriptionPlan& value);
std::size_t hashValue(const SubscribeInfo& value);
std::size_t hashValue(const SubscribeResponse& value);

// True only when now is strictly after expiredAt (Unix seconds): an expiry
// equal to now has not passed yet.
bool isExpiredAt(std::int64_t expiredAt, base::TimePoint now = base::scheduler().now());
// Without an expiry a subscription never expires.
bool isSubscriptionExpired(const SubscribeInfo& info, base::TimePoint now = base::scheduler().now());

}  // namespace corvanta::account
