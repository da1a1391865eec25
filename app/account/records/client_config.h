#pragma once
// The remote client configuration that host discovery reads, with the
// banner items it lists, and the "More" links document.
//
//   ClientConfig c = clientConfigFromJson(object);   // RecordError without "hosts" or "Carousel"
//   Json j = clientConfigToJson(c);                   // every key, in the reader's order
//   MoreLinks links = moreLinksFromJson(object);      // strict: a wrong kind anywhere fails it all
//
// Flags are read leniently (true, 1 and "1" are 1; 1.5 is 0); everything
// else strictly.

#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

#include <QString>

#include "account/records/json_coerce.h"
#include "base/json.h"
#include "base/record.h"

namespace corvanta::account {

namespace detail {
inline std::int64_t configFlag(const base::Json& v, const base::JsonPath&)
{
    return readJsonFlagInt(v);
}
}  // namespace detail

struct CarouselItem {
    std::optional<QString> carouselImages;  // image address
    std::optional<QString> carouselAddress;  // opened on a tap

    static constexpr std::string_view typeName = "CarouselItem";
    static constexpr auto fields = std::tuple {
        base::field("carouselImages", &CarouselItem::carouselImages).key("Carouselimages"),
        base::field("carouselAddress", &CarouselItem::carouselAddress).key("Carouseladdress"),
    };
    bool operator==(const CarouselItem&) const = default;
};

struct ClientConfig {
    std::optional<QString> authentication;  // carried, never used
    std::optional<QString> hostSource;  // the provider's website
    std::optional<QString> customer;  // the provider's user group
    std::optional<QString> crisp;  // customer-service setting
    std::optional<QString> inviteLink;  // base of the invitation link
    std::optional<QString> updateUrl;  // release manifest source (URL or domain)
    std::int64_t notice = 0;
    std::int64_t exchange = 0;
    std::int64_t trafficDetails = 0;
    std::int64_t onlineTicket = 0;
    std::int64_t knowledgeCenter = 1;  // on unless the configuration says otherwise
    std::vector<QString> hosts;  // candidate panel hosts, in order
    std::vector<CarouselItem> carousel;
    std::vector<QString> campusHosts;
    QString more;  // links document source (URL or domain)
    std::int64_t renewalTrafficNotice = 0;

    static constexpr std::string_view typeName = "ClientConfig";
    static constexpr auto fields = std::tuple {
        base::field("authentication", &ClientConfig::authentication).key("Authentication").secret(),
        base::field("hostSource", &ClientConfig::hostSource).key("host_source"),
        base::field("customer", &ClientConfig::customer).key("Customer"),
        base::field("crisp", &ClientConfig::crisp),
        base::field("inviteLink", &ClientConfig::inviteLink).key("InviteLink"),
        base::field("updateUrl", &ClientConfig::updateUrl).key("UpdateUrl"),
        base::field("notice", &ClientConfig::notice).readWith(detail::configFlag),
        base::field("exchange", &ClientConfig::exchange).readWith(detail::configFlag),
        base::field("trafficDetails", &ClientConfig::trafficDetails).key("TrafficDetails").readWith(detail::configFlag),
        base::field("onlineTicket", &ClientConfig::onlineTicket).key("OnlineTicket").readWith(detail::configFlag),
        base::field("knowledgeCenter", &ClientConfig::knowledgeCenter)
            .key("KnowledgeCenter")
            .readWith(detail::configFlag),
        base::field("hosts", &ClientConfig::hosts).required(),
        base::field("carousel", &ClientConfig::carousel).key("Carousel").required(),
        base::field("campusHosts", &ClientConfig::campusHosts),
        base::field("more", &ClientConfig::more).key("More"),
        base::field("renewalTrafficNotice", &ClientConfig::renewalTrafficNotice).readWith(detail::configFlag),
    };
    bool operator==(const ClientConfig&) const = default;
};

// RecordError for a missing or non-list "hosts" or "Carousel", a host that
// is no text, an item that is no object.
ClientConfig clientConfigFromJson(const base::Json& object);
base::Json clientConfigToJson(const ClientConfig& config);
CarouselItem carouselItemFromJson(const base::Json& object);
base::Json carouselItemToJson(const CarouselItem& item);

// The links document: plain values, no equality, no text form.
struct MoreLinkItem {
    QString text;
    QString icon;  // as the document names it
    QString link;
    bool needConnected = false;  // strictly true or false

    static constexpr std::string_view typeName = "MoreLinkItem";
    static constexpr auto fields = std::tuple {
        base::field("text", &MoreLinkItem::text).required(),
        base::field("icon", &MoreLinkItem::icon).required(),
        base::field("link", &MoreLinkItem::link).required(),
        base::field("needConnected", &MoreLinkItem::needConnected),
    };
};

struct MoreLinkGroup {
    QString name;
    std::vector<MoreLinkItem> list;

    static constexpr std::string_view typeName = "MoreLinkGroup";
    static constexpr auto fields = std::tuple {
        base::field("name", &MoreLinkGroup::name).required(),
        base::field("list", &MoreLinkGroup::list).required(),
    };
};

struct MoreLinks {
    std::vector<MoreLinkGroup> groups;

    static constexpr std::string_view typeName = "MoreLinks";
    static constexpr auto fields = std::tuple {
        base::field("groups", &MoreLinks::groups).required(),
    };
};

MoreLinks moreLinksFromJson(const base::Json& object);
base::Json moreLinksToJson(const MoreLinks& links);
MoreLinkGroup moreLinkGroupFromJson(const base::Json& object);
base::Json moreLinkGroupToJson(const MoreLinkGroup& group);
MoreLinkItem moreLinkItemFromJson(const base::Json& object);
base::Json moreLinkItemToJson(const MoreLinkItem& item);

}  // namespace corvanta::account
