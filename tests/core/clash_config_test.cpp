/*
 * Checks how the core configuration is read from JSON and written back: defaults, key names and
 * their order, enumeration names, and which mistakes are forgiven. Most tests pass a short JSON
 * text through readPatch, which parses it and converts it to a ClashConfig, and then compare
 * fields, the whole record or the error text. Three kinds of strictness are kept apart: some
 * fields fall back to a default, the nested tun, dns and geox-url objects fall back as a whole,
 * and the rest throw. The nested readers are also called directly, where they do not forgive what
 * the outer record forgives.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/record_json.h"
#include "core/clash_config.h"

using namespace corvanta;
using namespace corvanta::core;
using base::Json;
using base::parseJson;

namespace {

// Two steps that can both throw: parsing the text, then reading the record. The inputs here are
// valid JSON, so the errors the tests expect come from the second step.
ClashConfig readPatch(const char* text)
{
    return base::fromJson<ClashConfig>(parseJson(text));
}

// Gives the keys in the order the object holds them, which makes the written order something a
// test can compare.
std::vector<std::string> keyOrder(const Json& object)
{
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items())
        keys.push_back(key);
    return keys;
}

// Returns a fixed text when nothing is thrown, so a patch that is wrongly accepted shows up as a
// plain mismatch with the expected message.
std::string patchError(const char* text)
{
    try {
        readPatch(text);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace

TEST(ClashConfigTest, EmptyObjectReadsAsDefaults)
{
    const ClashConfig patch = readPatch("{}");
    // Comparing the whole record covers fields that are not listed below; the single checks then
    // pin the default values themselves, which this comparison cannot do.
    EXPECT_EQ(patch, ClashConfig{});
    EXPECT_EQ(patch.mixedPort, 7892);
    // One check for four ports, each of which is expected to be 0, unlike the mixed port.
    EXPECT_EQ(patch.socksPort + patch.port + patch.redirPort + patch.tproxyPort, 0);
    EXPECT_EQ(patch.mode, Mode::rule);
    EXPECT_FALSE(patch.allowLan);
    EXPECT_EQ(patch.logLevel, LogLevel::error);
    EXPECT_TRUE(patch.ipv6);
    EXPECT_EQ(patch.findProcessMode, FindProcessMode::always);
    EXPECT_EQ(patch.keepAliveInterval, 30);
    EXPECT_TRUE(patch.unifiedDelay);
    EXPECT_TRUE(patch.tcpConcurrent);
    EXPECT_EQ(patch.geodataLoader, GeodataLoader::memconservative);
    EXPECT_TRUE(patch.proxyGroups.empty());
    EXPECT_TRUE(patch.rule.empty());
    EXPECT_FALSE(patch.globalUa.has_value());
    EXPECT_EQ(patch.externalController, ExternalControllerStatus::close);
    EXPECT_TRUE(patch.hosts.empty());
}

// The lists are complete and ordered, so adding, renaming or moving a key in the writer has to be
// matched here. The names are the hyphenated ones of the core and not those of the C++ members,
// for example "geox-url" for geoXUrl.
TEST(ClashConfigTest, WritesTheCoreKeysInOrder)
{
    const Json written = base::toJson(ClashConfig{});
    EXPECT_EQ(keyOrder(written),
              (std::vector<std::string>{"mixed-port", "socks-port", "port", "redir-port", "tproxy-port", "mode",
                                        "allow-lan", "log-level", "ipv6", "find-process-mode",
                                        "keep-alive-interval", "unified-delay", "tcp-concurrent", "tun", "dns",
                                        "geox-url", "geodata-loader", "proxy-groups", "rule", "global-ua",
                                        "external-controller", "hosts"}));
    EXPECT_EQ(keyOrder(written["tun"]), (std::vector<std::string>{"enable", "device", "auto-route", "stack",
                                                                "dns-hijack", "route-address"}));
    EXPECT_EQ(keyOrder(written["dns"]),
              (std::vector<std::string>{"enable", "listen", "prefer-h3", "use-hosts", "use-system-hosts",
                                        "respect-rules", "ipv6", "default-nameserver", "enhanced-mode",
                                        "fake-ip-range", "fake-ip-filter", "nameserver-policy", "nameserver",
                                        "fallback", "proxy-server-nameserver", "fallback-filter"}));
    EXPECT_EQ(keyOrder(written["dns"]["fallback-filter"]),
              (std::vector<std::string>{"geoip", "geoip-code", "geosite", "ipcidr", "domain"}));
    EXPECT_EQ(keyOrder(written["geox-url"]), (std::vector<std::string>{"mmdb", "asn", "geoip", "geosite"}));
    // This key holds an address and not a flag: the closed state is written as an empty text,
    // which the reader turns back into closed.
    EXPECT_EQ(written["external-controller"], "");
    EXPECT_EQ(written["dns"]["enhanced-mode"], "fake-ip");
    EXPECT_EQ(written["tun"]["device"], "Orvinex");
}

TEST(ClashConfigTest, DefaultsSurviveWriteAndRead)
{
    const ClashConfig defaults;
    // Goes through text and not just through the JSON tree, so number formatting and escaping are
    // part of the round trip as well.
    EXPECT_EQ(base::fromJson<ClashConfig>(parseJson(base::dumpJson(base::toJson(defaults)))), defaults);

    // The values differ from the defaults on purpose. A key that is missing reads as its default,
    // so a field lost on the way would go unnoticed if it were left alone: mixedPort 7890 would
    // come back as 7892.
    ClashConfig changed;
    changed.mixedPort = 7890;
    changed.logLevel = LogLevel::warning;
    changed.findProcessMode = FindProcessMode::off;
    changed.tun.enable = true;
    changed.tun.stack = TunStack::gvisor;
    changed.dns.enhancedMode = DnsMode::redirHost;
    changed.dns.fallbackFilter.geoip = false;
    changed.geoXUrl.asn = QStringLiteral("https://mirror.example/asn.mmdb");
    changed.rule = {QStringLiteral("DOMAIN,example.com,DIRECT")};
    changed.globalUa = QStringLiteral("agent/1");
    changed.externalController = ExternalControllerStatus::open;
    // The value holds two addresses separated by a comma, and it has to come back as that one text
    // and not be split.
    changed.hosts.set(QStringLiteral("router.lan"), QStringLiteral("192.168.1.1, 192.168.1.2"));
    ProxyGroup group;
    group.name = QStringLiteral("Auto");
    group.type = GroupType::URLTest;
    group.proxies = std::vector<QString>{QStringLiteral("a")};
    group.interval = 300;
    // The expected status is kept as raw JSON, here a text; a later test stores an array in the
    // same field.
    group.expectedStatus = Json("200/302");
    changed.proxyGroups = {group};
    EXPECT_EQ(base::fromJson<ClashConfig>(parseJson(base::dumpJson(base::toJson(changed)))), changed);
}

// Shows which fields are lenient. 7890.0 is accepted as a whole number, but the text "7890" is
// not. An unknown find-process-mode, even one that is no text at all, quietly becomes always,
// while an unknown mode or log-level is an error that lists the permitted names. "warn" is not
// taken as a short form of "warning".
TEST(ClashConfigTest, ScalarFieldsAndEnumerations)
{
    EXPECT_EQ(readPatch(R"({"mixed-port": 7890.0})").mixedPort, 7890);
    EXPECT_EQ(readPatch(R"({"find-process-mode": "xyz"})").findProcessMode, FindProcessMode::always);
    EXPECT_EQ(readPatch(R"({"find-process-mode": 7})").findProcessMode, FindProcessMode::always);
    EXPECT_EQ(readPatch(R"({"find-process-mode": "off"})").findProcessMode, FindProcessMode::off);
    EXPECT_EQ(readPatch(R"({"external-controller": "127.0.0.1:9090"})").externalController,
              ExternalControllerStatus::open);
    EXPECT_EQ(readPatch(R"({"external-controller": ""})").externalController, ExternalControllerStatus::close);
    EXPECT_EQ(readPatch(R"({"log-level": "warning"})").logLevel, LogLevel::warning);
    EXPECT_EQ(patchError(R"({"mode": "xyz"})"), "`xyz` is not one of the supported values: rule, global, direct");
    EXPECT_EQ(patchError(R"({"log-level": "warn"})"),
              "`warn` is not one of the supported values: debug, info, warning, error, silent");
    EXPECT_THROW(readPatch(R"({"mixed-port": "7890"})"), base::RecordError);
}

// An object with a bad value inside is dropped as a whole: in the first case "enable": true is
// valid, yet it is lost together with the unknown stack, and tun ends up at its defaults. The same
// goes for the good mmdb address next to a wrong geoip. If the part is not an object at all,
// reading throws.
TEST(ClashConfigTest, TolerantPartsFallBackAsAWhole)
{
    struct Case {
        const char* json;
        bool throws;
    };
    const Case cases[] = {
        {R"({"tun": {"enable": true, "stack": "lwip"}})", false},
        {R"({"dns": {"enable": false, "enhanced-mode": "fakeIp"}})", false},
        {R"({"dns": {"fallback-filter": 3}})", false},
        {R"({"geox-url": {"mmdb": "https://x.example/a", "geoip": 5}})", false},
        {R"({"tun": true})", true},
        {R"({"dns": []})", true},
        {R"({"geox-url": "https://x.example"})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        if (c.throws) {
            EXPECT_THROW(readPatch(c.json), base::RecordError);
            continue;
        }
        // Comparing with the complete default record proves that no valid neighbour of the bad
        // value was kept.
        EXPECT_EQ(readPatch(c.json), ClashConfig{});
    }
}

TEST(ClashConfigTest, TunAndDnsReaders)
{
    const Tun tun = base::fromJson<Tun>(Json::object());
    EXPECT_FALSE(tun.enable);
    EXPECT_FALSE(tun.autoRoute);
    EXPECT_EQ(tun.stack, TunStack::mixed);
    EXPECT_EQ(tun.dnsHijack, std::vector<QString>{QStringLiteral("any:53")});
    EXPECT_TRUE(tun.routeAddress.empty());
    // An empty list that is given is respected. Only a missing key brings in the default any:53,
    // so a user can switch the hijack off.
    EXPECT_TRUE(base::fromJson<Tun>(parseJson(R"({"dns-hijack": []})")).dnsHijack.empty());

    const Dns dns = base::fromJson<Dns>(Json::object());
    EXPECT_EQ(dns, Dns{});
    EXPECT_EQ(dns.listen, QStringLiteral("0.0.0.0:1053"));
    EXPECT_EQ(dns.fakeIpRange, QStringLiteral("198.18.0.1/16"));
    EXPECT_EQ(dns.nameserver.size(), 2u);
    // By default the server for proxy names is the first of the two nameservers, and the
    // geosite:cn policy uses that same entry. Changing the first default nameserver means changing
    // these two with it.
    EXPECT_EQ(dns.proxyServerNameserver, std::vector<QString>{dns.nameserver[0]});
    EXPECT_EQ(dns.nameserverPolicy.at(QStringLiteral("geosite:cn")), dns.nameserver[0]);
    EXPECT_EQ(dns.nameserverPolicy.size(), 3u);
    EXPECT_EQ(dns.fakeIpFilter.front(), QStringLiteral("*.lan"));
    EXPECT_EQ(base::fromJson<Dns>(parseJson(R"({"enhanced-mode": "fake-ip"})")).enhancedMode, DnsMode::fakeIp);
    // The same misspelt "fakeIp" that is swallowed inside a ClashConfig throws when Dns is read
    // alone. The leniency therefore belongs to the outer reader, and code that reads Dns directly
    // has to handle the exception.
    try {
        base::fromJson<Dns>(parseJson(R"({"enhanced-mode": "fakeIp"})"));
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "`fakeIp` is not one of the supported values: normal, fake-ip, redir-host, hosts");
    }

    // A filter given in part is merged with the defaults: only geoip changes, while the code CN
    // and the three default domains stay.
    const Dns filtered = base::fromJson<Dns>(parseJson(R"({"fallback-filter": {"geoip": false}})"));
    FallbackFilter expected;
    expected.geoip = false;
    EXPECT_EQ(filtered.fallbackFilter, expected);
    EXPECT_EQ(expected.geoipCode, QStringLiteral("CN"));
    EXPECT_EQ(expected.domain.size(), 3u);
    // An empty policy object that is given removes the three default entries; it is not treated as
    // missing.
    EXPECT_TRUE(base::fromJson<Dns>(parseJson(R"({"nameserver-policy": {}})")).nameserverPolicy.empty());
}

// A missing address falls back on its own, so one mirror can be set without repeating the other
// three. A value of the wrong type throws here, whereas inside a ClashConfig it resets all four.
TEST(ClashConfigTest, GeoXUrlKeysReadSeparately)
{
    const GeoXUrl urls = base::fromJson<GeoXUrl>(parseJson(R"({"geoip": "https://mirror.example/geoip.dat"})"));
    EXPECT_EQ(urls.geoip, QStringLiteral("https://mirror.example/geoip.dat"));
    EXPECT_EQ(urls.mmdb, GeoXUrl{}.mmdb);
    // Only the file names at the end are pinned, which leaves the host and path free to change.
    EXPECT_TRUE(GeoXUrl{}.mmdb.endsWith(QStringLiteral("/geoip.metadb")));
    EXPECT_TRUE(GeoXUrl{}.asn.endsWith(QStringLiteral("/GeoLite2-ASN.mmdb")));
    EXPECT_TRUE(GeoXUrl{}.geosite.endsWith(QStringLiteral("/geosite.dat")));
    EXPECT_THROW(base::fromJson<GeoXUrl>(parseJson(R"({"geoip": 5})")), base::RecordError);
}

// The b.lan entry stands before a.lan, and the dumped texts are compared, so sorting the hosts on
// the way would fail. Two addresses joined by a semicolon pass through untouched, and so does a
// key that is no host name.
TEST(ClashConfigTest, HostsValuesMustBeText)
{
    const char* text = R"({"hosts": {"b.lan": "10.0.0.2", "a.lan": "10.0.0.1;10.0.0.3", "_encrypted": "x"}})";
    const Json written = base::toJson(readPatch(text))["hosts"];
    EXPECT_EQ(base::dumpJson(written), base::dumpJson(parseJson(text)["hosts"]));
    EXPECT_THROW(readPatch(R"({"hosts": {"a.lan": 1}})"), base::RecordError);
    // One wrong element makes the entire list an error; the number is neither skipped nor turned
    // into text.
    EXPECT_THROW(readPatch(R"({"rule": ["DOMAIN,a,DIRECT", 2]})"), base::RecordError);
}

TEST(ClashConfigTest, ProxyGroupsUseTheCoreTypeNames)
{
    // Name and type are enough apart from the interval under test, and what is not given must
    // equal a default ProxyGroup.
    const ProxyGroup group =
        proxyGroupFromJson(parseJson(R"({"name": "Auto", "type": "url-test", "interval": 300})"));
    ProxyGroup expected;
    expected.name = QStringLiteral("Auto");
    expected.type = GroupType::URLTest;
    expected.interval = 300;
    EXPECT_EQ(group, expected);
    EXPECT_EQ(base::toJson(group)["type"], "url-test");
    // The group sets three fields, but all 15 keys are written, so an unset field still appears in
    // the output.
    EXPECT_EQ(keyOrder(base::toJson(group)),
              (std::vector<std::string>{"name", "type", "proxies", "use", "interval", "lazy", "url", "timeout",
                                        "max-failed-times", "filter", "expected-filter", "exclude-type",
                                        "expected-status", "hidden", "icon"}));

    // Name and type have no default: leaving either out, or giving the type as a number, is an
    // error.
    EXPECT_THROW(proxyGroupFromJson(parseJson(R"({"name": "Auto"})")), base::RecordError);
    EXPECT_THROW(proxyGroupFromJson(parseJson(R"({"name": "Auto", "type": 1})")), base::RecordError);
    EXPECT_THROW(proxyGroupFromJson(parseJson(R"({"type": "select"})")), base::RecordError);
    // The error names the rejected text and the accepted spellings. "Selector" is not accepted for
    // "select".
    EXPECT_EQ(patchError(R"({"proxy-groups": [{"name": "A", "type": "Selector"}]})"),
              "`Selector` is not one of the supported values: select, url-test, fallback, load-balance, relay");
    // The index in the message counts from 0, so [1] points at the second group, B, which lacks
    // its type.
    EXPECT_EQ(patchError(R"({"proxy-groups": [{"name": "A", "type": "select"}, {"name": "B"}]})"),
              "ClashConfig.proxy-groups[1].type: required value missing");
    EXPECT_THROW(readPatch(R"({"proxy-groups": {}})"), base::RecordError);

    const ClashConfig stored = readPatch(R"({"proxy-groups": [{"name": "A", "type": "load-balance",
        "expected-filter": "HK", "expected-status": [200, 204]}]})");
    ASSERT_EQ(stored.proxyGroups.size(), 1u);
    EXPECT_EQ(stored.proxyGroups[0].type, GroupType::LoadBalance);
    // The key "expected-filter" fills the member excludeFilter. The two names differ, so a search
    // for one will not find the other, and changing the key would stop stored groups from keeping
    // their filter.
    EXPECT_EQ(stored.proxyGroups[0].excludeFilter, QStringLiteral("HK"));
    // The array stays an array with its numbers, since the field takes the JSON as it comes.
    EXPECT_EQ(stored.proxyGroups[0].expectedStatus, parseJson("[200, 204]"));
}
