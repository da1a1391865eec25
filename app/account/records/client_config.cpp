/*
 * Converts the client configuration, its carousel items and the "More" links between JSON and
 * records, leaving field names, defaults and kind checks to each record's own description. A
 * change of format therefore belongs in the record types, not here.
 */
#include "account/records/client_config.h"

#include "base/record_json.h"

namespace corvanta::account {

using base::Json;

ClientConfig clientConfigFromJson(const Json& object)
{
    return base::fromJson<ClientConfig>(object);
}
Json clientConfigToJson(const ClientConfig& config)
{
    return base::toJson(config);
}
CarouselItem carouselItemFromJson(const Json& object)
{
    return base::fromJson<CarouselItem>(object);
}
Json carouselItemToJson(const CarouselItem& item)
{
    return base::toJson(item);
}

// fetchMoreLinks calls this inside its try block, so an exception thrown here ends there as a
// warning and no links.
MoreLinks moreLinksFromJson(const Json& object)
{
    return base::fromJson<MoreLinks>(object);
}
Json moreLinksToJson(const MoreLinks& links)
{
    return base::toJson(links);
}
MoreLinkGroup moreLinkGroupFromJson(const Json& object)
{
    return base::fromJson<MoreLinkGroup>(object);
}
Json moreLinkGroupToJson(const MoreLinkGroup& group)
{
    return base::toJson(group);
}
MoreLinkItem moreLinkItemFromJson(const Json& object)
{
    return base::fromJson<MoreLinkItem>(object);
}
Json moreLinkItemToJson(const MoreLinkItem& item)
{
    return base::toJson(item);
}

}  // namespace corvanta::account
