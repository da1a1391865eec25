/*
 * Reads the core's capitalised keys into a SubscriptionInfo, handing the path down so that an
 * error can name the key; the entry without a path starts one at SubscriptionInfo.
 */
#include "core/subscription_info.h"

#include "base/record_json.h"

namespace corvanta::core {

namespace {
std::int64_t figure(const base::Json& map, std::string_view key, const base::JsonPath& path)
{
    const auto it = map.find(key);
    // Absent and null both end here as 0; another value goes to readJson with the key added to the
    // path.
    if (it == map.end() || it->is_null())
        return 0;
    return base::readJson<std::int64_t>(*it, path.child(key));
}
}  // namespace

std::optional<SubscriptionInfo> readCoreSubscriptionInfo(const base::Json& map, const base::JsonPath& path)
{
    if (map.is_null())
        return std::nullopt;
    if (!map.is_object())
        base::detail::throwKind(path, "object", map);
    return SubscriptionInfo{
        .upload = figure(map, "Upload", path),
        .download = figure(map, "Download", path),
        .total = figure(map, "Total", path),
        .expire = figure(map, "Expire", path),
    };
}

std::optional<SubscriptionInfo> subscriptionInfoFromCoreMap(const base::Json& map)
{
    return readCoreSubscriptionInfo(map, base::JsonPath{nullptr, "SubscriptionInfo"});
}

}  // namespace corvanta::core
