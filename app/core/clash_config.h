/*
 * Defines the configuration patch as nested plain records, each pairing its members and start
 * values with a table that maps them to stored keys. Reading and writing go through those tables,
 * while equality compares the members directly. Values that need special handling name a reader or
 * writer in their table entry, which is why those functions are declared ahead of the record that
 * uses them. ClashConfig gathers the other records and is the type that is stored and compared as
 * a whole.
 */
#pragma once
// The user's patch to the core configuration, imposed on every profile
// before the core receives it, and its parts. Keys are the core's own
// kebab-case keys, so the stored patch and the core configuration agree.
//
//   ClashConfig patch = base::fromJson<ClashConfig>(json);  // tolerant tun/dns/geox-url
//   ClashConfig next = patch; next.mixedPort = 7890;        // copy with changes
//   base::toJson(next);                                     // the 22 keys in order

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

#include "base/json.h"
#include "base/ordered_map.h"
#include "base/record.h"
#include "core/enums.h"

namespace corvanta::core {

// Resolver and geo-data defaults; the settings pages reset to these.
std::vector<QString> defaultNameservers();
std::vector<QString> defaultFallbackNameservers();
std::vector<QString> defaultDefaultNameservers();
// Resolvers for the host names of the proxy servers themselves, which must be resolvable before a
// proxy connection exists.
std::vector<QString> defaultProxyServerNameservers();
// Names that get their real address instead of a made-up one, such as local hosts that would break
// behind a fake address.
std::vector<QString> defaultFakeIpFilter();
// Keys are name patterns and values the resolver to use for them; "+." at the start of a key
// covers the domain and its subdomains.
base::OrderedMap<QString, QString> defaultNameserverPolicy();
std::vector<QString> defaultFallbackFilterDomains();

// Settings of the virtual network interface through which the core can capture the system's
// traffic. It starts disabled, so the remaining values have no effect until enable is set.
struct Tun {
    bool enable = false;
    QString device = QStringLiteral("Orvinex");
    // Whether the core sets up the system's routes into the interface by itself; without it,
    // traffic reaches the interface only if routes are made elsewhere.
    bool autoRoute = false;
    // The mixed stack handles TCP through the system's network stack and UDP through a user-space
    // one.
    TunStack stack = TunStack::mixed;
    // Takes over DNS queries sent to port 53 at whatever address, so programs with a fixed
    // resolver still get the core's answers.
    std::vector<QString> dnsHijack{QStringLiteral("any:53")};
    // Networks to route into the interface in place of the default route; empty keeps the default
    // route.
    std::vector<QString> routeAddress;

    static constexpr std::string_view typeName = "Tun";
    // A new member needs an entry here as well: the defaulted comparison picks it up by itself,
    // but reading and writing go by this table. key() gives the stored spelling where it differs
    // from the member's name.
    static constexpr auto fields = std::tuple{
        base::field("enable", &Tun::enable),
        base::field("device", &Tun::device),
        base::field("autoRoute", &Tun::autoRoute).key("auto-route"),
        base::field("stack", &Tun::stack),
        base::field("dnsHijack", &Tun::dnsHijack).key("dns-hijack"),
        base::field("routeAddress", &Tun::routeAddress).key("route-address"),
    };
    bool operator==(const Tun&) const = default;
};

// Decides when an answer from the main resolvers is distrusted and the fallback resolvers' answer
// is taken instead. It matters only while the fallback list has entries.
struct FallbackFilter {
    // With geoip on, an address located outside the geoipCode country leads to the fallback
    // answer; with "CN", an address inside China is kept.
    bool geoip = true;
    QString geoipCode = QStringLiteral("CN");
    // Names in these site categories are treated as needing the fallback resolvers, without
    // judging the address first.
    std::vector<QString> geosite{QStringLiteral("gfw")};
    std::vector<QString> ipcidr{QStringLiteral("240.0.0.0/4")};
    // Built by a call for each new record, so editing one record's list leaves later defaults
    // untouched.
    std::vector<QString> domain = defaultFallbackFilterDomains();

    static constexpr std::string_view typeName = "FallbackFilter";
    static constexpr auto fields = std::tuple{
        base::field("geoip", &FallbackFilter::geoip),
        base::field("geoipCode", &FallbackFilter::geoipCode).key("geoip-code"),
        base::field("geosite", &FallbackFilter::geosite),
        base::field("ipcidr", &FallbackFilter::ipcidr),
        base::field("domain", &FallbackFilter::domain),
    };
    bool operator==(const FallbackFilter&) const = default;
};

// Settings of the core's own DNS server. The lists have separate jobs: defaultNameserver resolves
// the resolvers' own host names, nameserver answers ordinary queries, fallback supplies the second
// opinion that fallbackFilter judges, and proxyServerNameserver looks up the proxy servers.
struct Dns {
    bool enable = true;
    // Listens on every IPv4 interface; port 1053 is above 1023, so binding it needs no special
    // rights on Unix-like systems.
    QString listen = QStringLiteral("0.0.0.0:1053");
    bool preferH3 = false;
    // This switch covers the hosts in the configuration, the next one the operating system's hosts
    // file; they work independently.
    bool useHosts = true;
    bool useSystemHosts = true;
    // When set, connections to the resolvers follow the routing rules too. Proxy server names then
    // need proxyServerNameserver, or looking up a proxy would need that same proxy.
    bool respectRules = false;
    bool ipv6 = true;
    std::vector<QString> defaultNameserver = defaultDefaultNameservers();
    // In fake-IP mode a query is answered at once with an address from fakeIpRange, and the core
    // maps that address back to the name when a connection arrives.
    DnsMode enhancedMode = DnsMode::fakeIp;
    QString fakeIpRange = QStringLiteral("198.18.0.1/16");
    std::vector<QString> fakeIpFilter = defaultFakeIpFilter();
    // Checked ahead of nameserver: a name that matches a key goes to that entry's resolver.
    base::OrderedMap<QString, QString> nameserverPolicy = defaultNameserverPolicy();
    std::vector<QString> nameserver = defaultNameservers();
    std::vector<QString> fallback = defaultFallbackNameservers();
    std::vector<QString> proxyServerNameserver = defaultProxyServerNameservers();
    FallbackFilter fallbackFilter;

    static constexpr std::string_view typeName = "Dns";
    static constexpr auto fields = std::tuple{
        base::field("enable", &Dns::enable),
        base::field("listen", &Dns::listen),
        base::field("preferH3", &Dns::preferH3).key("prefer-h3"),
        base::field("useHosts", &Dns::useHosts).key("use-hosts"),
        base::field("useSystemHosts", &Dns::useSystemHosts).key("use-system-hosts"),
        base::field("respectRules", &Dns::respectRules).key("respect-rules"),
        base::field("ipv6", &Dns::ipv6),
        base::field("defaultNameserver", &Dns::defaultNameserver).key("default-nameserver"),
        base::field("enhancedMode", &Dns::enhancedMode).key("enhanced-mode"),
        base::field("fakeIpRange", &Dns::fakeIpRange).key("fake-ip-range"),
        base::field("fakeIpFilter", &Dns::fakeIpFilter).key("fake-ip-filter"),
        base::field("nameserverPolicy", &Dns::nameserverPolicy).key("nameserver-policy"),
        base::field("nameserver", &Dns::nameserver),
        base::field("fallback", &Dns::fallback),
        base::field("proxyServerNameserver", &Dns::proxyServerNameserver).key("proxy-server-nameserver"),
        base::field("fallbackFilter", &Dns::fallbackFilter).key("fallback-filter"),
    };
    bool operator==(const Dns&) const = default;
};

// Where the core downloads its geo databases.
struct GeoXUrl {
    // The releases/latest/download form redirects to the newest release, so these defaults follow
    // updates as long as the file names at the end stay the same.
    QString mmdb = QStringLiteral("https://github.com/corvanta-app/geodata/releases/latest/download/geoip.metadb");
    QString asn =
        QStringLiteral("https://github.com/corvanta-app/geodata/releases/latest/download/GeoLite2-ASN.mmdb");
    QString geoip = QStringLiteral("https://github.com/corvanta-app/geodata/releases/latest/download/geoip.dat");
    QString geosite =
        QStringLiteral("https://github.com/corvanta-app/geodata/releases/latest/download/geosite.dat");

    static constexpr std::string_view typeName = "GeoXUrl";
    static constexpr auto fields = std::tuple{
        base::field("mmdb", &GeoXUrl::mmdb),
        base::field("asn", &GeoXUrl::asn),
        base::field("geoip", &GeoXUrl::geoip),
        base::field("geosite", &GeoXUrl::geosite),
    };
    bool operator==(const GeoXUrl&) const = default;
};

namespace detail {
// Declared before ProxyGroup because its field table takes the addresses of both functions. They
// belong together: a name written by one must be readable by the other.
GroupType readGroupTypeConfigName(const base::Json& value, const base::JsonPath& path);
base::Json writeGroupTypeConfigName(const GroupType& type);
}  // namespace detail

// A proxy group in the core's own format. Its type is read and written with
// the core's names ("select", "url-test", ...), so a stored patch reads back.
struct ProxyGroup {
    QString name;
    GroupType type = GroupType::Selector;
    // Member names listed directly, while use names the providers that bring in further members.
    // Unset and empty stay distinct because both are optional.
    std::optional<std::vector<QString>> proxies;
    std::optional<std::vector<QString>> use;
    // Seconds between health checks, whereas timeout below is in milliseconds.
    std::optional<int> interval;
    // When true, health checks are skipped while the group is not in use.
    std::optional<bool> lazy;
    std::optional<QString> url;
    std::optional<int> timeout;
    // The number of failed connections after which a health check is forced before the interval
    // has passed.
    std::optional<int> maxFailedTimes;
    // A regular expression that picks members by name.
    std::optional<QString> filter;
    std::optional<QString> excludeFilter;
    std::optional<QString> excludeType;
    // Kept as JSON because both a number such as 204 and a text such as "200/204" are usable
    // forms.
    std::optional<base::Json> expectedStatus;  // taken as it stands, whatever its kind
    std::optional<bool> hidden;
    std::optional<QString> icon;

    static constexpr std::string_view typeName = "ProxyGroup";
    // Only name and type are marked required; the optional members can stay unset, which keeps
    // "not given" apart from a given false or 0.
    static constexpr auto fields = std::tuple{
        base::field("name", &ProxyGroup::name).required(),
        base::field("type", &ProxyGroup::type)
            .required()
            .readWith(&detail::readGroupTypeConfigName)
            .writeWith(&detail::writeGroupTypeConfigName),
        base::field("proxies", &ProxyGroup::proxies),
        base::field("use", &ProxyGroup::use),
        base::field("interval", &ProxyGroup::interval),
        base::field("lazy", &ProxyGroup::lazy),
        base::field("url", &ProxyGroup::url),
        base::field("timeout", &ProxyGroup::timeout),
        base::field("maxFailedTimes", &ProxyGroup::maxFailedTimes).key("max-failed-times"),
        base::field("filter", &ProxyGroup::filter),
        // The stored key is spelled this way; keep it.
        base::field("excludeFilter", &ProxyGroup::excludeFilter).key("expected-filter"),
        base::field("excludeType", &ProxyGroup::excludeType).key("exclude-type"),
        base::field("expectedStatus", &ProxyGroup::expectedStatus).key("expected-status"),
        base::field("hidden", &ProxyGroup::hidden),
        base::field("icon", &ProxyGroup::icon),
    };
    bool operator==(const ProxyGroup&) const = default;
};

// Reads one group; a missing or non-text "type" is a type error rather than
// the enumeration's "must be provided" text, which would list the wrong names.
ProxyGroup proxyGroupFromJson(const base::Json& value, const base::JsonPath& path);
// For a group that stands alone: error paths then start at the record's type name rather than
// inside a larger configuration.
ProxyGroup proxyGroupFromJson(const base::Json& value);

namespace detail {
// Any name but "off" reads as always: an unknown mode must not stop start-up.
FindProcessMode readFindProcessModeLeniently(const base::Json& value, const base::JsonPath& path);
// Reads the list through proxyGroupFromJson, so stored groups get the same type check as a single
// one. Throws if the value is not an array or a group does not read.
std::vector<ProxyGroup> readProxyGroups(const base::Json& value, const base::JsonPath& path);
}  // namespace detail

// The patch as a whole. A default-constructed one is usable as it stands: one mixed port, rule
// mode, the interface off and the DNS server on.
struct ClashConfig {
    // One port that accepts both HTTP and SOCKS clients. The four ports below start at 0, which
    // leaves their listeners off.
    int mixedPort = 7892;
    int socksPort = 0;
    int port = 0;
    // Takes redirected TCP connections for transparent proxying; tproxyPort is its Linux TPROXY
    // counterpart, which also carries UDP.
    int redirPort = 0;
    int tproxyPort = 0;
    Mode mode = Mode::rule;
    // While false, the proxy ports serve this machine alone; true lets other devices on the
    // network connect.
    bool allowLan = false;
    LogLevel logLevel = LogLevel::error;
    // Separate from dns.ipv6: this one governs IPv6 traffic in the core, that one whether IPv6
    // answers are returned.
    bool ipv6 = true;
    FindProcessMode findProcessMode = FindProcessMode::always;
    // Seconds between TCP keep-alive probes.
    int keepAliveInterval = 30;
    // Leaves connection set-up out of the measured delay, so protocols with different handshakes
    // compare fairly.
    bool unifiedDelay = true;
    // Dials the resolved addresses of a host at the same time and keeps the first connection to
    // succeed.
    bool tcpConcurrent = true;
    Tun tun;
    Dns dns;
    GeoXUrl geoXUrl;
    // The loader that saves memory while reading geo data, at the cost of speed.
    GeodataLoader geodataLoader = GeodataLoader::memconservative;
    std::vector<ProxyGroup> proxyGroups;  // only ever filled from stored data
    std::vector<QString> rule;
    std::optional<QString> globalUa;  // none: the assembly's built-in User-Agent
    ExternalControllerStatus externalController = ExternalControllerStatus::close;
    // Host name to address text; "_encrypted" holds the campus host list in
    // protected form.
    base::OrderedMap<QString, QString> hosts;

    static constexpr std::string_view typeName = "ClashConfig";
    // The order of the entries is the order of the written keys. The three nested records are
    // marked tolerant here, at the point of use, not in their own tables; proxyGroups and
    // findProcessMode bring their own readers.
    static constexpr auto fields = std::tuple{
        base::field("mixedPort", &ClashConfig::mixedPort).key("mixed-port"),
        base::field("socksPort", &ClashConfig::socksPort).key("socks-port"),
        base::field("port", &ClashConfig::port),
        base::field("redirPort", &ClashConfig::redirPort).key("redir-port"),
        base::field("tproxyPort", &ClashConfig::tproxyPort).key("tproxy-port"),
        base::field("mode", &ClashConfig::mode),
        base::field("allowLan", &ClashConfig::allowLan).key("allow-lan"),
        base::field("logLevel", &ClashConfig::logLevel).key("log-level"),
        base::field("ipv6", &ClashConfig::ipv6),
        base::field("findProcessMode", &ClashConfig::findProcessMode)
            .key("find-process-mode")
            .readWith(&detail::readFindProcessModeLeniently),
        base::field("keepAliveInterval", &ClashConfig::keepAliveInterval).key("keep-alive-interval"),
        base::field("unifiedDelay", &ClashConfig::unifiedDelay).key("unified-delay"),
        base::field("tcpConcurrent", &ClashConfig::tcpConcurrent).key("tcp-concurrent"),
        base::field("tun", &ClashConfig::tun).tolerant(),
        base::field("dns", &ClashConfig::dns).tolerant(),
        base::field("geoXUrl", &ClashConfig::geoXUrl).key("geox-url").tolerant(),
        base::field("geodataLoader", &ClashConfig::geodataLoader).key("geodata-loader"),
        base::field("proxyGroups", &ClashConfig::proxyGroups)
            .key("proxy-groups")
            .readWith(&detail::readProxyGroups),
        base::field("rule", &ClashConfig::rule),
        base::field("globalUa", &ClashConfig::globalUa).key("global-ua"),
        base::field("externalController", &ClashConfig::externalController).key("external-controller"),
        base::field("hosts", &ClashConfig::hosts),
    };
    // Compares every member, nested records included, so a change deep inside dns or tun makes two
    // patches differ. List order counts as well.
    bool operator==(const ClashConfig&) const = default;
};

}  // namespace corvanta::core
