/*
 * Feeds small JSON profiles through buildRealProfile and compares the result with literal JSON,
 * which fixes the key order, the merge of profile and patch values, and the errors. A test starts
 * from stateFor, changes the patch config, the DNS switches or the added rules, and then builds.
 * The worker test runs the same assembly as a task and expects an equal result. The last test
 * follows the whole route from core text through parsing and the landing proxy to the written
 * config file. Only the link test and that last one create files, each in its own temporary
 * folder.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "base/json.h"
#include "base/yaml.h"
#include "core/campus_host.h"
#include "core/config_file.h"
#include "core/core_json.h"
#include "core/landing_proxy.h"
#include "core/profile_assembly.h"
#include "support/run_task.h"

namespace corvanta::core {
namespace {

using base::Json;
using base::parseJson;

// The expected provider paths further down spell this prefix out as plain text, so a change here
// must be repeated there.
const QString home = QStringLiteral("/home/u/app");

// Gives the smallest state the tests share. The profile id 5 shows up again in expected paths such
// as "profiles/providers/5/", and defaultUA is what "global-ua" falls back to when the patch sets
// none. The JSON is taken by value and moved in, so a caller that still needs its tree passes a
// copy.
MakeRealProfileState stateFor(Json raw)
{
    MakeRealProfileState state;
    state.profilesPath = home + QStringLiteral("/profiles");
    state.profileId = 5;
    state.rawConfig = std::move(raw);
    state.defaultUA = QStringLiteral("ua/1");
    // Fixtures list exactly the patch entries they need.
    state.realPatchConfig.dns.nameserver = { QStringLiteral("1.1.1.1") };
    state.realPatchConfig.dns.nameserverPolicy = {};
    return state;
}

// Returns the keys in iteration order, not sorted, so comparing the vector checks order as well as
// presence.
std::vector<std::string> keysOf(const Json& map)
{
    std::vector<std::string> keys;
    for (const auto& [key, value] : map.items())
        keys.push_back(key);
    return keys;
}

// Numbers the rules from 1 in the order given, so each has a distinct id within one call. The
// third member of Rule stays empty.
std::vector<Rule> rules(std::initializer_list<const char*> lines)
{
    std::vector<Rule> out;
    std::int64_t id = 1;
    for (const char* line : lines)
        out.push_back(Rule { id++, QString::fromUtf8(line), {} });
    return out;
}

TEST(ProfileAssembly, EmptyProfileGetsEveryKeyInOrder)
{
    const Json out = buildRealProfile(stateFor(Json::object()));
    // Comparing the full list also proves that nothing else is added: an empty profile gains no
    // "sniffer" and no provider sections. "rules" comes last, which the other tests rely on too.
    EXPECT_EQ(keysOf(out),
        (std::vector<std::string> { "external-controller", "external-ui", "interface-name", "external-ui-url",
            "tcp-concurrent", "unified-delay", "ipv6", "log-level", "port", "socks-port", "keep-alive-interval",
            "mixed-port", "redir-port", "tproxy-port", "find-process-mode", "allow-lan", "mode", "tun",
            "geodata-loader", "profile", "geox-url", "global-ua", "hosts", "dns", "rules" }));
    EXPECT_EQ(keysOf(out["tun"]),
        (std::vector<std::string> { "enable", "device", "dns-hijack", "stack", "route-address", "auto-route" }));
    EXPECT_EQ(out["profile"], parseJson(R"({"store-selected": false})"));
    EXPECT_EQ(out["hosts"], Json::object());
    EXPECT_EQ(out["rules"], Json::array());
    EXPECT_EQ(out["external-controller"], "");
    EXPECT_EQ(out["log-level"], "error");
    EXPECT_EQ(out["mixed-port"], 7892);
    EXPECT_EQ(out["tun"]["stack"], "mixed");
    EXPECT_EQ(out["geodata-loader"], "memconservative");
    EXPECT_EQ(keysOf(out["geox-url"]), (std::vector<std::string> { "mmdb", "asn", "geoip", "geosite" }));
    EXPECT_EQ(out["global-ua"], "ua/1");
    EXPECT_EQ(out["dns"]["enhanced-mode"], "fake-ip");
}

TEST(ProfileAssembly, ProfileKeysKeepTheirPlaceAndTakePatchValues)
{
    // The profile order is port, rules, proxies, tun. Keys already present keep their slot while
    // "rules" is taken out and put at the end, so "proxies" moves up from index 2 to index 1 and
    // "tun" from 3 to 2.
    MakeRealProfileState state
        = stateFor(parseJson(R"({"port": 7890, "rules": ["MATCH,DIRECT"], "proxies": [], "tun": {"mtu": 9000}})"));
    state.realPatchConfig.port = 7891;
    state.realPatchConfig.externalController = ExternalControllerStatus::open;
    state.realPatchConfig.globalUa = QStringLiteral("mine");
    state.realPatchConfig.tun.enable = true;
    const Json out = buildRealProfile(state);
    const std::vector<std::string> keys = keysOf(out);
    // Stops the test before the fixed indexes below could read past the end of a shorter list.
    ASSERT_GE(keys.size(), 4u);
    EXPECT_EQ(keys[0], "port");
    EXPECT_EQ(keys[1], "proxies");  // "rules" moved to the end
    EXPECT_EQ(keys[2], "tun");
    EXPECT_EQ(keys.back(), "rules");
    EXPECT_EQ(out["port"], 7891);
    EXPECT_EQ(out["rules"], parseJson(R"(["MATCH,DIRECT"])"));
    // "tun" is merged key by key: "mtu" survives from the profile although the patch also writes
    // into the same map.
    EXPECT_EQ(out["tun"]["mtu"], 9000);
    EXPECT_EQ(out["tun"]["enable"], true);
    EXPECT_EQ(out["external-controller"], "127.0.0.1:9090");
    EXPECT_EQ(out["global-ua"], "mine");
}

TEST(ProfileAssembly, HostsSplitOnlyWhenSeveralAddresses)
{
    MakeRealProfileState state = stateFor(parseJson(R"({"hosts": {"own.test": "10.0.0.1"}})"));
    state.realPatchConfig.hosts = { { QStringLiteral("a.test"), QStringLiteral("1.1.1.1, 8.8.8.8") },
        { QStringLiteral("b.test"), QStringLiteral("1.1.1.1") },
        { QStringLiteral("c.test"), QStringLiteral(" 1.1.1.1 ") },
        { QStringLiteral("d.test"), QStringLiteral("1.1.1.1;;2.2.2.2 ,3.3.3.3") } };
    const Json out = buildRealProfile(state);
    EXPECT_EQ(out["hosts"], parseJson(R"({"own.test": "10.0.0.1", "a.test": ["1.1.1.1", "8.8.8.8"],
        "b.test": "1.1.1.1", "c.test": " 1.1.1.1 ", "d.test": ["1.1.1.1", "2.2.2.2", "3.3.3.3"]})"));
}

// Builds the input that decryptCampusHosts undoes: XOR with the host key, then Base64. Applying
// the same XOR twice restores the text, so one function serves both directions. Base64 output is
// ASCII, so the Latin-1 conversion loses nothing.
QString protectHosts(const char* json)
{
    return QString::fromLatin1(xorWithHostKey(QByteArray(json)).toBase64());
}

TEST(ProfileAssembly, EncryptedHostsReplaceThePatchHosts)
{
    MakeRealProfileState state = stateFor(Json::object());
    state.realPatchConfig.hosts = { { QStringLiteral("plain.test"), QStringLiteral("9.9.9.9") },
        { QStringLiteral("_encrypted"),
            protectHosts(R"({"t": 1, "h": {"campus.test": "10.1.1.1,10.1.1.2", "n": 5}})") } };
    EXPECT_EQ(buildRealProfile(state)["hosts"], parseJson(R"({"campus.test": ["10.1.1.1", "10.1.1.2"], "n": "5"})"));

    // A damaged list gives no entries at all, the plain ones included.
    state.realPatchConfig.hosts.set(QStringLiteral("_encrypted"), QStringLiteral("not base64 !!"));
    EXPECT_EQ(buildRealProfile(state)["hosts"], Json::object());
    // Without "h" the result is an empty map rather than an error, while the next line shows that
    // "t" may be absent.
    EXPECT_TRUE(decryptCampusHosts(protectHosts(R"({"t": 1})")).empty());
    EXPECT_EQ(decryptCampusHosts(protectHosts(R"({"h": {"x": "1"}})")).at(QStringLiteral("x")), QStringLiteral("1"));
}

TEST(ProfileAssembly, DnsKeptReplacedAndSystemAppended)
{
    struct Case {
        const char* name;
        const char* profileDns;
        bool overrideDns;
        bool appendSystemDns;
        std::vector<QString> patchNameservers;
        const char* expectedNameservers;
        bool replaced;
    };
    const QString sys = QStringLiteral("system://");
    const QString one = QStringLiteral("1.1.1.1");
    const Case cases[] = {
        { "enabled profile DNS stays", R"({"enable": true, "nameserver": ["9.9.9.9"]})", false, false, { one },
            R"(["9.9.9.9"])", false },
        { "text true is not enabled", R"({"enable": "true", "nameserver": ["9.9.9.9"]})", false, false, { one },
            R"(["1.1.1.1", "system://"])", true },
        { "override replaces without system", R"({"enable": true})", true, false, { one }, R"(["1.1.1.1"])", true },
        { "append keeps a list holding system", R"({"enable": true, "nameserver": ["system://", "9.9.9.9"]})", false,
            true, { one }, R"(["system://", "9.9.9.9"])", false },
        { "append adds to a profile list", R"({"enable": true, "nameserver": ["9.9.9.9"]})", false, true, { one },
            R"(["9.9.9.9", "system://"])", false },
        { "append to a profile without servers", R"({"enable": true})", false, true, { one }, R"(["system://"])",
            false },
        { "profile DNS off appends even when listed", R"({"enable": false})", false, true, { one, sys },
            R"(["1.1.1.1", "system://", "system://"])", true },
        { "profile DNS off and no servers: system only", R"({"enable": false})", false, false, {},
            R"(["system://"])", true },
        { "profile without DNS and no servers: system only", R"({})", false, false, {}, R"(["system://"])", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeRealProfileState state = stateFor(Json { { "dns", parseJson(c.profileDns) } });
        state.overrideDns = c.overrideDns;
        state.appendSystemDns = c.appendSystemDns;
        state.realPatchConfig.dns.nameserver = c.patchNameservers;
        // Policies follow the same splitting as hosts: two addresses become a list and one stays a
        // text.
        state.realPatchConfig.dns.nameserverPolicy = { { QStringLiteral("+.lan"), QStringLiteral("1.2.3.4;5.6.7.8") },
            { QStringLiteral("+.one"), QStringLiteral("1.2.3.4") } };
        const Json dns = buildRealProfile(state)["dns"];
        EXPECT_EQ(dns["nameserver"], parseJson(c.expectedNameservers));
        // No profile in the table has a "nameserver-policy" of its own, so its presence tells that
        // the patch DNS was used.
        EXPECT_EQ(dns.contains("nameserver-policy"), c.replaced);
        if (c.replaced) {
            EXPECT_EQ(dns["nameserver-policy"], parseJson(R"({"+.lan": ["1.2.3.4", "5.6.7.8"], "+.one": "1.2.3.4"})"));
            EXPECT_EQ(dns["listen"], "0.0.0.0:1053");
        }
    }
}

// Port numbers turn into texts, so 80 becomes "80", while a range that is already text is left
// alone. Other protocol settings pass through unchanged, and a null protocol entry such as QUIC
// must be tolerated, not treated as a wrong shape.
TEST(ProfileAssembly, SnifferPortsBecomeTexts)
{
    const Json raw = parseJson(R"({"sniffer": {"enable": true, "sniff": {
        "HTTP": {"ports": [80, "8080-8880"], "override-destination": true}, "TLS": {"ports": [443]}, "QUIC": null}}})");
    const Json out = buildRealProfile(stateFor(raw));
    EXPECT_EQ(out["sniffer"], parseJson(R"({"enable": true, "sniff": {
        "HTTP": {"ports": ["80", "8080-8880"], "override-destination": true},
        "TLS": {"ports": ["443"]}, "QUIC": null}})"));
}

// An http provider has its path overwritten, even if the profile gave one; the type is compared
// without regard to case. The new path joins the profiles folder, the profile id, "proxies" or
// "rules", and a name derived from the URL alone, so "lower" and "upper", which share "abc", get
// the same path. A file provider keeps its own text, and an http provider without a "url" key gets
// no path.
TEST(ProfileAssembly, ProviderPathsPlacedUnderTheProfile)
{
    const Json raw = parseJson(R"({
        "proxy-providers": {
            "lower": {"type": "http", "url": "abc", "path": "/etc/passwd"},
            "upper": {"type": "HTTP", "url": "abc", "path": "./mine.yaml"},
            "local": {"type": "file", "path": "./providers/local.yaml"},
            "nourl": {"type": "http"}},
        "rule-providers": {"ads": {"type": "http", "url": "", "interval": 3600}}})");
    const Json out = buildRealProfile(stateFor(raw));
    const std::string base = "/home/u/app/profiles/providers/5/";
    EXPECT_EQ(out["proxy-providers"]["lower"]["path"], base + "proxies/900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(out["proxy-providers"]["upper"]["path"], base + "proxies/900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(out["proxy-providers"]["local"]["path"], "./providers/local.yaml");
    EXPECT_FALSE(out["proxy-providers"]["nourl"].contains("path"));
    EXPECT_EQ(out["rule-providers"]["ads"]["path"], base + "rules/d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(out["rule-providers"]["ads"]["interval"], 3600);
    EXPECT_EQ(providerFileName(QStringLiteral("abc")), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
}

TEST(ProfileAssembly, ProviderPathOutsideHomeFailsNamingTheProvider)
{
    // Relative paths are resolved against the home folder, not the profiles folder:
    // "../escape.yaml" lands in /home/u and is refused. The home folder itself is refused too.
    // "/home/u/application/x" begins with the same characters as the home path but lies beside it,
    // so a bare text prefix comparison would wrongly let it through. "providers/../../x" starts
    // inside and climbs out, so the dots must be resolved first.
    for (const char* path :
        { "../escape.yaml", "/etc/passwd", "/home/u/app", "/home/u/application/x", "providers/../../x" }) {
        SCOPED_TRACE(path);
        Json raw = parseJson(R"({"rule-providers": {"mine": {"type": "file"}}})");
        raw["rule-providers"]["mine"]["path"] = path;
        // The message has to be inspected, so the exception is caught here. It must carry the
        // quoted provider name for the user to find the entry. An exception of another type leaves
        // the loop and fails the test.
        try {
            buildRealProfile(stateFor(raw));
            ADD_FAILURE() << "no error";
        } catch (const ProfileShapeError& e) {
            EXPECT_NE(std::string(e.what()).find("\"mine\""), std::string::npos) << e.what();
        }
    }
}

TEST(ProfileAssembly, ProviderPathThroughALinkOutOfHomeFails)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Hides the constant of the same name, because links can only be resolved in a folder that
    // really exists.
    const QString home = root.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/rules")));
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("elsewhere"))));
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("elsewhere")), home + QStringLiteral("/out")));
    // "out/x.yaml" lies in the home folder by its text and leaves it only through the link.
    // Neither x.yaml exists, so the check has to resolve the part of the path that does. The
    // "rules" pair proves that a missing file alone is no reason to refuse.
    for (const auto& [path, allowed] : { std::pair{ "out/x.yaml", false }, std::pair{ "rules/x.yaml", true } }) {
        SCOPED_TRACE(path);
        Json raw = parseJson(R"({"rule-providers": {"mine": {"type": "file"}}})");
        raw["rule-providers"]["mine"]["path"] = path;
        MakeRealProfileState state = stateFor(raw);
        state.profilesPath = home + QStringLiteral("/profiles");
        if (allowed)
            EXPECT_NO_THROW(buildRealProfile(state));
        else
            EXPECT_THROW(buildRealProfile(state), ProfileShapeError);
    }
}

TEST(ProfileAssembly, MatchTargetTakesTheProfilesFinalPolicy)
{
    struct Case {
        const char* name;
        std::vector<Rule> added;
        const char* profileRules;
        const char* expected;
    };
    // Added rules go in front of the profile's, and a MATCH target in them, in either case, takes
    // the policy of the profile's last usable MATCH line. With "MATCH,Early", "MATCH,Late", "oops"
    // and "MATCH," that is Late: the last two are passed over when searching but still appear in
    // the output. Flags after the target, such as no-resolve, are kept. Without a MATCH line in
    // the profile, the word stays as it is.
    const Case cases[] = {
        { "substituted", rules({ "DOMAIN-SUFFIX,example.test,MATCH", "DOMAIN,a.test,DIRECT" }),
            R"(["DOMAIN,b.test,DIRECT", "MATCH,Proxy"])",
            R"(["DOMAIN-SUFFIX,example.test,Proxy", "DOMAIN,a.test,DIRECT", "DOMAIN,b.test,DIRECT", "MATCH,Proxy"])" },
        { "no profile MATCH", rules({ "DOMAIN-SUFFIX,example.test,MATCH" }), R"(["DOMAIN,b.test,DIRECT"])",
            R"(["DOMAIN-SUFFIX,example.test,MATCH", "DOMAIN,b.test,DIRECT"])" },
        { "lower-case target and flags formatted", rules({ "IP-CIDR,10.0.0.0/8,match,no-resolve" }),
            R"(["MATCH,Final"])", R"(["IP-CIDR,10.0.0.0/8,Final,no-resolve", "MATCH,Final"])" },
        { "unknown type word keeps its line", rules({ "domain-suffix,x.test,MATCH,no-resolve", "FOO,y,MATCH" }),
            R"(["MATCH,Final"])", R"(["domain-suffix,x.test,Final,no-resolve", "FOO,y,Final", "MATCH,Final"])" },
        { "unparsable profile line skipped", rules({ "DOMAIN,a.test,MATCH" }),
            R"(["MATCH,Early", "MATCH,Late", "oops", "MATCH,"])",
            R"(["DOMAIN,a.test,Late", "MATCH,Early", "MATCH,Late", "oops", "MATCH,"])" },
        { "no added rules", {}, R"(["DOMAIN,b.test,DIRECT"])", R"(["DOMAIN,b.test,DIRECT"])" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "mode" follows "rules" here, so the check on the last key fails unless "rules" is moved,
        // also in the row that adds no rules.
        MakeRealProfileState state = stateFor(Json { { "rules", parseJson(c.profileRules) }, { "mode", "global" } });
        state.addedRules = c.added;
        const Json out = buildRealProfile(state);
        EXPECT_EQ(out["rules"], parseJson(c.expected));
        EXPECT_EQ(keysOf(out).back(), "rules");
    }
}

TEST(ProfileAssembly, UnexpectedShapesFail)
{
    // Each profile has one value of the wrong JSON kind, at the top level or deeper down. It must
    // be reported, not dropped or replaced by a default.
    const char* profiles[] = {
        R"({"tun": []})",
        R"({"dns": "x"})",
        R"({"profile": 1})",
        R"({"sniffer": []})",
        R"({"sniffer": {"sniff": 3}})",
        R"({"proxy-providers": []})",
        R"({"proxy-providers": {"p": 1}})",
        R"({"proxy-providers": {"p": {"type": "http", "url": 7}}})",
        R"({"rules": "MATCH,DIRECT"})",
        R"({"rules": ["MATCH,DIRECT", 3]})",
        R"({"hosts": []})",
    };
    for (const char* profile : profiles) {
        SCOPED_TRACE(profile);
        EXPECT_THROW(buildRealProfile(stateFor(parseJson(profile))), ProfileShapeError);
    }
    MakeRealProfileState state = stateFor(parseJson(R"({"dns": {"enable": true, "nameserver": "8.8.8.8"}})"));
    state.appendSystemDns = true;
    EXPECT_THROW(buildRealProfile(state), ProfileShapeError);

    // An added rule that cannot be parsed stops the setup.
    state = stateFor(Json::object());
    // "MATCH" has no target. The error type differs from the one for a badly shaped profile, so a
    // caller that catches only ProfileShapeError does not catch this.
    state.addedRules = rules({ "MATCH" });
    EXPECT_THROW(buildRealProfile(state), std::out_of_range);
}

TEST(ProfileAssembly, RunsOnAWorker)
{
    // The same state is used for the direct call and for the task, and the last check confirms
    // that neither changed the caller's rawConfig.
    MakeRealProfileState state = stateFor(parseJson(R"({"proxies": [{"name": "a"}]})"));
    const Json expected = buildRealProfile(state);
    EXPECT_EQ(test::runTask(makeRealProfile(state)), expected);
    EXPECT_EQ(state.rawConfig, parseJson(R"({"proxies": [{"name": "a"}]})"));
}

// A profile read back with its large lists held as text gives the same
// config.yaml, byte for byte, as its whole tree: assembled with and without
// added rules, chained to a landing proxy, written a piece at a time.
TEST(ProfileAssembly, HeldListsGiveTheSameConfigFile)
{
    // Items a text scanner could trip over: brackets, quotes and escapes in
    // texts, nesting, numbers of every kind, a repeated key.
    std::string proxies = "[";
    // The item count carries the written file past the size check at the end; far fewer items
    // could leave it too small to be written in several pieces. The "big" number is the largest
    // unsigned 64-bit value, which a signed integer or a double could not hold exactly. "type"
    // appears twice, so both parsers must settle a repeated key alike.
    for (int i = 0; i < 12000; ++i) {
        proxies += (i ? "," : "") + std::string(R"({"name":"P)") + std::to_string(i)
            + R"( ]}[{\"\\ \u4e2d","type":"ss","port":)" + std::to_string(i)
            + R"(,"w":1.5e3,"big":18446744073709551615,"n":null,"on":true,"opts":{"a":[1,[2,{}],[]],"b":{}},"type":"vmess"})";
    }
    proxies += "]";
    std::string ruleText = "[";
    for (int i = 0; i < 3000; ++i)
        ruleText += "\"DOMAIN-SUFFIX,d" + std::to_string(i) + ".test,G\",";
    ruleText += "\"MATCH,G\"]";
    // The list is named "rule" here and renamed during assembly. "mixed-port" is repeated at the
    // top level, around the long lists, and the short lists must stay ordinary arrays.
    const std::string text = R"({"mixed-port":7890,"proxies":)" + proxies
        + R"(,"proxy-groups":[{"name":"G","type":"select","proxies":["P0 ]}[{\"\\ 中","P1"]}],"rule":)" + ruleText
        + R"(,"small":[1,2],"empty":[ ],"mixed-port":7891})";
    const Json whole = parseCoreJson(text);
    Json held = parseCoreJsonKeepingLists(text, 1024);
    EXPECT_TRUE(isHeldList(held["proxies"]));
    EXPECT_TRUE(isHeldList(held["rule"]));
    EXPECT_FALSE(isHeldList(held["small"]) || isHeldList(held["empty"]) || isHeldList(held["proxy-groups"]));
    // Expansion works in place, so it is done on a copy; the held form is needed again for each
    // case below.
    Json expanded = held;
    expandHeldLists(expanded);
    EXPECT_EQ(expanded, whole);
    EXPECT_EQ(base::dumpJson(expanded), base::dumpJson(whole));  // the same order

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        std::vector<Rule> added;
        std::optional<QString> landing;
    };
    const Case cases[] = {
        {"as it is", {}, std::nullopt},
        {"added rules in front", rules({"DOMAIN,a.test,MATCH", "IP-CIDR,10.0.0.0/8,DIRECT"}), std::nullopt},
        {"chained to a landing proxy", {},
         QStringLiteral(R"({"activeId": "l1", "items": [{"id": "l1", "label": "L", "ip": "h.test"}]})")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs the same steps on either form. The tree is taken by value, so one case cannot
        // affect the next. The list is moved out before "rule" is erased, and the landing proxy is
        // applied before assembly because it edits the raw profile that the state then takes over.
        const auto assemble = [&c](Json raw) {
            Json ruleList = std::move(raw["rule"]);
            raw.erase("rule");
            raw["rules"] = std::move(ruleList);
            applyLandingProxy(raw, c.landing);
            MakeRealProfileState state = stateFor(std::move(raw));
            state.addedRules = c.added;
            return buildRealProfile(std::move(state));
        };
        const Json fromWhole = assemble(whole);
        const Json fromHeld = assemble(held);
        // Rules stay held as text only while nothing has to be put in front of them, and proxies
        // only while no landing proxy changes the list. These checks show that the held route was
        // really taken and not expanded early.
        EXPECT_EQ(isHeldList(fromHeld["rules"]), c.added.empty());
        EXPECT_EQ(isHeldList(fromHeld["proxies"]), !c.landing);
        const QString expectedPath = dir.filePath(QStringLiteral("whole.yaml"));
        const QString heldPath = dir.filePath(QStringLiteral("held.yaml"));
        // The reference file is emitted and scrambled as one string from the full tree, while
        // writeConfigFile gets the held form. Both files are overwritten in each case.
        writePrivateFile(expectedPath, QByteArray::fromStdString(scrambleConfigFileText(base::emitYaml(fromWhole))));
        writeConfigFile(heldPath, fromHeld);
        QFile expected(expectedPath), written(heldPath);
        ASSERT_TRUE(expected.open(QIODevice::ReadOnly) && written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        EXPECT_GT(bytes.size(), 2 * 1024 * 1024);  // several pieces
        // Compared inside EXPECT_TRUE because a failing EXPECT_EQ would print both arrays,
        // megabytes of them.
        EXPECT_TRUE(bytes == expected.readAll());
    }
}

}  // namespace
}  // namespace corvanta::core
