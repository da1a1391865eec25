#pragma once
// Traffic and expiry figures of a subscription, as its server states them.

#include <cstdint>
#include <optional>

#include "base/record.h"

namespace corvanta::core {

// Bytes used up and down, the allowance, and the expiry time; 0 is "not
// stated".
struct SubscriptionInfo {
    std::int64_t upload = 0;
    std::int64_t download = 0;
    std::int64_t total = 0;
    std::int64_t expire = 0;

    static constexpr std::string_view typeName = "SubscriptionInfo";
    static constexpr auto fields = std::tuple{
        base::field("upload", &SubscriptionInfo::upload),
        base::field("download", &SubscriptionInfo::download),
        base::field("total", &SubscriptionInfo::total),
        base::field("expire", &SubscriptionInfo::expire),
    };
    bool operator==(const SubscriptionInfo&) const = default;
};

// The map the core reports for a provider ("Upload", "Download", "Total",
// "Expire"; each absent or null is 0, numbers truncated). Null gives nothing.
std::optional<SubscriptionInfo> subscriptionInfoFromCoreMap(const base::Json& map);
// The same as a field reader, naming the path in errors.
std::optional<SubscriptionInfo> readCoreSubscriptionInfo(const base::Json& map, const base::JsonPath& path);

}  // namespace corvanta::core
