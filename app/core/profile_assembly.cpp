/*
 * Rewrites a profile's configuration on one Json map: buildRealProfile takes the raw map out of
 * the state, and each helper then checks and overwrites its own part. Key order is part of the
 * result, so the order of the calls matters and setRules comes last. A part of the wrong shape
 * throws, and no partial result is handed back. makeRealProfile runs the same work on a worker;
 * placeControllerSecret is a separate step.
 */
#include "core/profile_assembly.h"

#include <string>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "base/enum_traits.h"
#include "base/record_json.h"
#include "base/worker.h"
#include "core/campus_host.h"
#include "core/core_json.h"
#include "core/file_ops.h"
#include "core/rule_line.h"

namespace corvanta::core {

namespace {

using base::Json;

[[noreturn]] void shapeError(const std::string& message)
{
    throw ProfileShapeError(message);
}

// The map under key, created when absent or null.
Json& ensureMap(Json& parent, const char* key, const std::string& where)
{
    // The index operator adds a missing key as null, so absent and null take the same path below.
    Json& value = parent[key];
    if (value.is_null())
        value = Json::object();
    else if (!value.is_object())
        shapeError(where + " is not a map");
    return value;
}

Json stringList(const std::vector<QString>& items)
{
    Json list = Json::array();
    for (const QString& item : items)
        list.push_back(item.toStdString());
    return list;
}

std::string textOf(const Json& value)
{
    return value.is_string() ? value.get<std::string>() : base::dumpJson(value);
}

// Pieces between runs of comma, blank and semicolon; empty pieces dropped.
QStringList splitAddresses(const QString& value)
{
    QStringList pieces;
    qsizetype start = -1;
    // One step past the end counts as a separator and closes the last piece. For "a, b" the comma
    // at 1 closes "a", the blank at 2 finds nothing open, and i = 4 closes "b".
    for (qsizetype i = 0; i <= value.size(); ++i) {
        const bool separator = i == value.size() || value[i] == QLatin1Char(',') || value[i] == QLatin1Char(' ')
            || value[i] == QLatin1Char(';');
        if (separator) {
            if (start >= 0)
                pieces.append(value.mid(start, i - start));
            start = -1;
        } else if (start < 0) {
            start = i;
        }
    }
    return pieces;
}

// Several addresses become a list; a single one stays the text as written.
Json addressValue(const QString& value)
{
    const QStringList pieces = splitAddresses(value);
    if (pieces.size() > 1) {
        Json list = Json::array();
        for (const QString& piece : pieces)
            list.push_back(piece.toStdString());
        return list;
    }
    return value.toStdString();
}

// An assignment replaces the profile's value but leaves the key where it stood; a missing key is
// appended. The order of these lines therefore decides the order of the added keys.
void setTopLevelKeys(Json& config, const ClashConfig& patch)
{
    config["external-controller"] = base::enumToJson(patch.externalController);
    config["external-ui"] = "";
    config["interface-name"] = "";
    config["external-ui-url"] = "";
    config["tcp-concurrent"] = patch.tcpConcurrent;
    config["unified-delay"] = patch.unifiedDelay;
    config["ipv6"] = patch.ipv6;
    config["log-level"] = base::enumToJson(patch.logLevel);
    // Only fix where the two keys stand when the profile lacks them.
    config["port"] = 0;
    config["socks-port"] = 0;
    config["keep-alive-interval"] = patch.keepAliveInterval;
    config["mixed-port"] = patch.mixedPort;
    config["port"] = patch.port;
    config["socks-port"] = patch.socksPort;
    config["redir-port"] = patch.redirPort;
    config["tproxy-port"] = patch.tproxyPort;
    config["find-process-mode"] = base::enumToJson(patch.findProcessMode);
    config["allow-lan"] = patch.allowLan;
    config["mode"] = base::enumToJson(patch.mode);
}

// Keys of the profile's "tun" that are not set here stay as they were.
void setTun(Json& config, const Tun& tun)
{
    Json& map = ensureMap(config, "tun", "\"tun\"");
    map["enable"] = tun.enable;
    map["device"] = tun.device.toStdString();
    map["dns-hijack"] = stringList(tun.dnsHijack);
    map["stack"] = base::enumToJson(tun.stack);
    map["route-address"] = stringList(tun.routeAddress);
    map["auto-route"] = tun.autoRoute;
}

void stringifySnifferPorts(Json& config)
{
    auto sniffer = config.find("sniffer");
    if (sniffer == config.end() || sniffer->is_null())
        return;
    if (!sniffer->is_object())
        shapeError("\"sniffer\" is not a map");
    auto sniff = sniffer->find("sniff");
    if (sniff == sniffer->end() || sniff->is_null())
        return;
    if (!sniff->is_object())
        shapeError("\"sniffer\".\"sniff\" is not a map");
    // Only lists under "ports" are rewritten, item by item: [80, "8080-8880"] becomes ["80",
    // "8080-8880"]. A protocol that is no map or has no such list is passed over instead of
    // failing.
    for (auto& protocol : *sniff) {
        if (!protocol.is_object())
            continue;
        auto ports = protocol.find("ports");
        if (ports == protocol.end() || !ports->is_array())
            continue;
        Json texts = Json::array();
        for (const Json& port : *ports)
            texts.push_back(textOf(port));
        *ports = std::move(texts);
    }
}

// Inside home (the core resolves relative paths against it): after cleaning,
// and after following the links of the folders that exist, so a linked folder
// inside home cannot lead the core's writes out of it.
bool isInside(const QString& home, const QString& path)
{
    // home must already be cleaned for the prefix test. With home /h, "a/../b" gives /h/b and
    // passes, while "../x" gives /x and fails. The added slash keeps /h2 from passing as /h.
    const QString resolved = QDir::cleanPath(QDir(home).absoluteFilePath(path));
    if (!resolved.startsWith(home + QLatin1Char('/')))
        return false;
    return !QFileInfo(home).isDir() || pathInsideHome(home, path).has_value();
}

void setProviderPaths(
    Json& config, const char* key, const char* folder, const MakeRealProfileState& state, const QString& home)
{
    auto providers = config.find(key);
    if (providers == config.end() || providers->is_null())
        return;
    const std::string where = std::string("\"") + key + "\"";
    if (!providers->is_object())
        shapeError(where + " is not a map");
    // With profile 7 and folder "rules" this is <profilesPath>/providers/7/rules/, so profiles
    // with different ids do not share provider files.
    const QString base = state.profilesPath + QStringLiteral("/providers/") + QString::number(state.profileId)
        + QLatin1Char('/') + QLatin1String(folder) + QLatin1Char('/');
    for (auto& [name, provider] : providers->items()) {
        const std::string label = "provider \"" + name + "\" of " + where;
        if (!provider.is_object())
            shapeError(label + " is not a map");
        auto type = provider.find("type");
        auto url = provider.find("url");
        const bool http = type != provider.end() && type->is_string()
            && QString::fromStdString(type->get<std::string>()).toLower() == QLatin1String("http");
        if (http && url != provider.end() && !url->is_null()) {
            if (!url->is_string())
                shapeError("the url of " + label + " is not text");
            // A path the profile gave is replaced, not checked. The name depends on the URL alone,
            // so equal URLs in one map share a file and a changed URL leads to a new one.
            provider["path"] = (base + providerFileName(url->get<QString>())).toStdString();
            continue;
        }
        // This leaves the other types, and http without a url. A path is optional for them, but
        // one that is given must lie inside home.
        auto path = provider.find("path");
        if (path == provider.end() || path->is_null())
            continue;
        if (!path->is_string())
            shapeError("the path of " + label + " is not text");
        if (!isInside(home, path->get<QString>()))
            shapeError("the path of " + label + " is outside the application's home directory");
    }
}

void setHosts(Json& config, const ClashConfig& patch)
{
    Json& hosts = ensureMap(config, "hosts", "\"hosts\"");
    const QString encryptedKey = QString::fromLatin1(encryptedHostsKey.data(), encryptedHostsKey.size());
    const QString* encrypted = patch.hosts.find(encryptedKey);
    // A filled entry under the encrypted key replaces the whole patch map as the source; plain
    // entries beside it are then not used.
    const base::OrderedMap<QString, QString> source
        = encrypted && !encrypted->isEmpty() ? decryptEncryptedHosts(*encrypted) : patch.hosts;
    // Hosts are merged into the profile's map: a host in both takes the patch's value, the
    // profile's others stay.
    for (const auto& [host, value] : source)
        hosts[host.toStdString()] = addressValue(value);
}

void setDns(Json& config, const MakeRealProfileState& state)
{
    Json& dns = ensureMap(config, "dns", "\"dns\"");
    auto enable = dns.find("enable");
    // Only a real boolean true counts as on; a missing key or the text "true" means off.
    const bool profileDnsOn = enable != dns.end() && enable->is_boolean() && enable->get<bool>();
    const QString systemDns = QStringLiteral("system://");
    if (state.overrideDns || !profileDnsOn) {
        // The profile's whole "dns" map gives way to the patch's, not just single keys. d is a
        // copy, so the added system server does not reach the patch.
        Dns d = state.realPatchConfig.dns;
        if (!profileDnsOn)
            d.nameserver.push_back(systemDns);
        dns = base::toJson(d);
        // The policy is written again through addressValue, so that a value such as "a, b" goes
        // out as a list of two.
        Json policy = Json::object();
        for (const auto& [domain, servers] : d.nameserverPolicy)
            policy[domain.toStdString()] = addressValue(servers);
        dns["nameserver-policy"] = std::move(policy);
    }
    if (!state.appendSystemDns)
        return;
    Json& ns = dns["nameserver"];
    if (ns.is_null())
        ns = Json::array();
    if (!ns.is_array())
        shapeError("\"dns\".\"nameserver\" is not a list");
    // The system server may be here already, for one from the branch above when the profile's DNS
    // was off, and is not added twice. The loop has no early exit, so an item that is not text
    // fails wherever it stands.
    bool present = false;
    for (const Json& server : ns) {
        if (!server.is_string())
            shapeError("\"dns\".\"nameserver\" holds a value that is not text");
        present = present || server.get<std::string>() == "system://";
    }
    if (!present)
        ns.push_back(systemDns.toStdString());
}

// The target of the last profile rule of type MATCH that has one. A line
// that cannot be parsed is skipped: one odd profile line must not stop setup.
std::optional<QString> finalPolicy(const Json& profileRules)
{
    // Walks backwards, so with "MATCH,A" followed by "MATCH,B" the result is B. setRules has
    // already checked that each line is text.
    for (auto it = profileRules.rbegin(); it != profileRules.rend(); ++it) {
        try {
            const ParsedRule rule = parseRule(it->get<QString>());
            if (rule.ruleAction == RuleAction::MATCH && rule.ruleTarget && !rule.ruleTarget->isEmpty())
                return rule.ruleTarget;
        } catch (const std::out_of_range&) { }
    }
    return std::nullopt;
}

bool targetsMatch(const ParsedRule& rule)
{
    return rule.ruleTarget && rule.ruleTarget->toUpper() == QLatin1String("MATCH");
}

Json addedRuleLines(const std::vector<Rule>& addedRules, const Json& profileRules)
{
    std::vector<ParsedRule> parsed;
    parsed.reserve(addedRules.size());
    // Unlike a profile line, an added line that cannot be parsed ends the assembly with an
    // exception. parsed[i] belongs to addedRules[i], which the loop below relies on.
    for (const Rule& rule : addedRules)
        parsed.push_back(parseRule(rule.value));
    std::optional<QString> target;
    if (std::any_of(parsed.begin(), parsed.end(), targetsMatch))
        target = finalPolicy(profileRules);

    Json lines = Json::array();
    for (std::size_t i = 0; i < addedRules.size(); ++i) {
        const QString& value = addedRules[i].value;
        // A target of MATCH in an added rule stands for the profile's own final target. With a
        // profile ending in "MATCH,Proxy", an added "DOMAIN,a.test,MATCH" gets the target Proxy;
        // if the profile has no such target, the line goes out as the user wrote it.
        if (!target || !targetsMatch(parsed[i])) {
            lines.push_back(value.toStdString());
        } else if (startsWithRuleWord(value)) {
            ParsedRule withTarget = parsed[i];
            withTarget.ruleTarget = target;
            lines.push_back(formatRule(withTarget).toStdString());
        } else {
            // Formatting would turn an unknown or lower-case type word into
            // DOMAIN and change what the rule matches.
            lines.push_back(replaceLastMainPart(value, *target).toStdString());
        }
    }
    return lines;
}

// Rules held as text (core_json.h) stay text when nothing goes in front.
bool keepHeldRules(Json& config, const std::vector<Rule>& addedRules)
{
    // Returning true means "rules" is finished; false leaves the work to setRules.
    auto it = config.find("rules");
    if (it == config.end() || !isHeldList(*it))
        return false;
    forEachHeldItem(*it, [](const Json& line) {
        if (!line.is_string())
            shapeError("\"rules\" holds a value that is not text");
    });
    if (!addedRules.empty()) {
        expandHeldList(*it);
        return false;
    }
    // Erasing the key and adding it again moves it behind the others; assigning in place would
    // leave it where the profile had it.
    Json rules = std::move(*it);
    config.erase("rules");
    config["rules"] = std::move(rules);
    return true;
}

void setRules(Json& config, const std::vector<Rule>& addedRules)
{
    if (keepHeldRules(config, addedRules))
        return;
    // A missing or null "rules" counts as an empty list, so the key is written in these cases too.
    Json profileRules = Json::array();
    if (auto it = config.find("rules"); it != config.end()) {
        if (!it->is_null()) {
            if (!it->is_array())
                shapeError("\"rules\" is not a list");
            for (const Json& line : *it) {
                if (!line.is_string())
                    shapeError("\"rules\" holds a value that is not text");
            }
            profileRules = std::move(*it);
        }
        config.erase("rules");
    }
    if (addedRules.empty()) {
        config["rules"] = std::move(profileRules);
        return;
    }
    Json rules = addedRuleLines(addedRules, profileRules);
    rules.get_ref<Json::array_t&>().reserve(rules.size() + profileRules.size());
    for (Json& line : profileRules)
        rules.push_back(std::move(line));
    config["rules"] = std::move(rules);
}

}  // namespace

// buildRealProfile sets "external-controller" on each run, so in its result the secret goes right
// there and "rules" stays last. A value that is no map is left as it is.
void placeControllerSecret(Json& config, const QString& secret)
{
    if (!config.is_object())
        return;
    Json placed = Json::object();
    bool done = false;
    for (auto it = config.begin(); it != config.end(); ++it) {
        const std::string& key = it.key();
        // A secret already in the map is dropped wherever it stands, so exactly one is left.
        if (key == "secret")
            continue;
        placed[key] = std::move(it.value());
        if (key == "external-controller") {
            placed["secret"] = secret.toStdString();
            done = true;
        }
    }
    if (!done)
        placed["secret"] = secret.toStdString();
    config = std::move(placed);
}

QString providerFileName(const QString& url)
{
    return QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Md5).toHex());
}

base::Json buildRealProfile(MakeRealProfileState state)
{
    // From here on state.rawConfig is moved from; the helpers that get state read only its other
    // fields.
    Json config = std::move(state.rawConfig);
    if (config.is_null())
        config = Json::object();
    if (!config.is_object())
        shapeError("the profile is not a map");
    const ClashConfig& patch = state.realPatchConfig;
    // The profiles directory sits in the home directory.
    const QString home = QDir::cleanPath(state.profilesPath + QStringLiteral("/.."));

    setTopLevelKeys(config, patch);
    setTun(config, patch.tun);
    config["geodata-loader"] = base::enumToJson(patch.geodataLoader);
    stringifySnifferPorts(config);
    ensureMap(config, "profile", "\"profile\"");
    setProviderPaths(config, "proxy-providers", "proxies", state, home);
    setProviderPaths(config, "rule-providers", "rules", state, home);
    config["profile"]["store-selected"] = false;
    config["geox-url"] = base::toJson(patch.geoXUrl);
    config["global-ua"] = patch.globalUa.value_or(state.defaultUA).toStdString();
    setHosts(config, patch);
    setDns(config, state);
    // Must stay the last step that can add a key, or "rules" would not end the map.
    setRules(config, state.addedRules);
    return config;
}

QCoro::Task<base::Json> makeRealProfile(MakeRealProfileState state)
{
    // The state is moved into the job, which then owns it. Without mutable the captured state
    // would be const, and std::move would end in a copy.
    auto job = base::runOnWorker([state = std::move(state)]() mutable { return buildRealProfile(std::move(state)); });
    base::Json config = co_await std::move(job);
    co_return config;
}

}  // namespace corvanta::core
