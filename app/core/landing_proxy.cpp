/*
 * Rebuilds a profile's proxy and group lists so that connections can leave through one extra
 * server reached over the existing proxies. The awaiting overload loads the stored text and passes
 * it to the synchronous one, which parses it, has activeEntry choose an entry and fill in
 * defaults, and gives the result to chain. Values of an unexpected kind throw inside these
 * helpers, which rely on the try block of the synchronous overload to catch that.
 */
#include "core/landing_proxy.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "base/log.h"
#include "core/core_json.h"

namespace corvanta::core {

namespace {

using base::Json;

struct LandingEntry {
    std::string label;
    std::string type;
    std::string server;
    // Kept as JSON so that a stored number or text reaches the twin unchanged.
    Json port;
    std::string username;
    std::string password;
};

std::string textOrEmpty(const Json& item, const char* key)
{
    auto it = item.find(key);
    if (it == item.end() || it->is_null())
        return {};
    return it->get<std::string>();  // throws for a value of another kind
}

// Gives nothing when no id is active, when no object in the list has that id, or when the matching
// entry has no address. Wrong kinds, such as a numeric activeId or an items value that is not an
// array, throw instead.
std::optional<LandingEntry> activeEntry(const Json& data)
{
    auto activeId = data.find("activeId");
    if (activeId == data.end() || activeId->is_null())
        return std::nullopt;
    const std::string id = activeId->get<std::string>();
    if (id.empty())
        return std::nullopt;
    auto items = data.find("items");
    if (items == data.end() || items->is_null())
        return std::nullopt;
    for (const Json& item : items->get_ref<const Json::array_t&>()) {
        if (!item.is_object())
            continue;
        auto itemId = item.find("id");
        // Ids compare as JSON values, so an entry with the number 7 does not match an activeId of
        // "7". The first match decides, even when it lacks an address.
        if (itemId == item.end() || *itemId != Json(id))
            continue;
        auto ip = item.find("ip");
        if (ip == item.end() || ip->is_null())
            return std::nullopt;
        LandingEntry entry;
        entry.server = ip->get<std::string>();
        if (entry.server.empty())
            return std::nullopt;
        auto label = item.find("label");
        entry.label = label != item.end() && label->is_string() && !label->get<std::string>().empty()
            ? label->get<std::string>()
            : std::string("落地代理");
        entry.username = textOrEmpty(item, "username");
        entry.password = textOrEmpty(item, "password");
        // The contains check must come first: indexing a const JSON object with an absent key is
        // undefined.
        entry.type = item.contains("protocol") && !item["protocol"].is_null() ? item["protocol"].get<std::string>()
                                                                              : std::string("socks5");
        entry.port = item.contains("port") && !item["port"].is_null() ? item["port"] : Json(1080);
        return entry;
    }
    return std::nullopt;
}

std::string upper(const std::string& text)
{
    return QString::fromStdString(text).toUpper().toStdString();
}

bool isGlobalGroup(const Json& group)
{
    if (!group.is_object())
        return false;
    auto name = group.find("name");
    return name != group.end() && !name->is_null() && upper(name->get<std::string>()) == "GLOBAL";
}

// Edits copies of both lists and stores them only at the end, so a name of the wrong kind that
// throws midway leaves no half-chained profile. With proxy A and label L, the list gains "A → L",
// and a group of A and DIRECT becomes "A → L" and DIRECT.
void chain(Json& config, const LandingEntry& entry)
{
    // Lists held as text (core_json.h) are read here.
    for (const char* key : {"proxies", "proxy-groups"}) {
        if (auto it = config.find(key); it != config.end())
            expandHeldList(*it);
    }
    Json proxies = config.contains("proxies") && !config["proxies"].is_null() ? config["proxies"] : Json::array();
    Json groups
        = config.contains("proxy-groups") && !config["proxy-groups"].is_null() ? config["proxy-groups"] : Json::array();
    if (!proxies.is_array() || !groups.is_array())
        return;

    // Names are gathered before a twin is added: appending to the list while iterating over it
    // would invalidate the loop.
    std::vector<std::string> names;
    for (const Json& proxy : proxies) {
        if (proxy.is_object() && proxy.contains("name") && !proxy["name"].is_null())
            names.push_back(proxy["name"].get<std::string>());
    }
    std::unordered_map<std::string, std::string> nameMap;
    Json chained = Json::array();
    for (const std::string& name : names) {
        const std::string chainedName = name + " \u2192 " + entry.label;
        Json twin = Json::object();
        twin["name"] = chainedName;
        twin["type"] = entry.type;
        twin["server"] = entry.server;
        twin["port"] = entry.port;
        twin["dialer-proxy"] = name;
        if (!entry.username.empty())
            twin["username"] = entry.username;
        if (!entry.password.empty())
            twin["password"] = entry.password;
        proxies.push_back(std::move(twin));
        nameMap[name] = chainedName;
        chained.push_back(chainedName);
    }
    chained.push_back("DIRECT");

    bool hasGlobal = false;
    for (Json& group : groups) {
        if (!group.is_object() || !group.contains("proxies") || !group["proxies"].is_array())
            continue;
        if (isGlobalGroup(group)) {
            // Replaced whole, so its earlier members, nested groups included, are dropped.
            group["proxies"] = chained;
            continue;
        }
        for (Json& member : group["proxies"]) {
            // A member that is not text is looked up by its JSON form, so the number 12 finds a
            // proxy named "12". Names without a twin stay as they are.
            const std::string text = member.is_string() ? member.get<std::string>() : base::dumpJson(member);
            if (auto it = nameMap.find(text); it != nameMap.end())
                member = it->second;
        }
    }
    // Checked over the whole list again, because the loop above skips a GLOBAL group without a
    // proxies array; such a group is left alone and no second one is added.
    for (const Json& group : groups)
        hasGlobal = hasGlobal || isGlobalGroup(group);
    if (!hasGlobal)
        groups.push_back(Json { { "name", "GLOBAL" }, { "type", "select" }, { "proxies", chained } });
    config["proxies"] = std::move(proxies);
    config["proxy-groups"] = std::move(groups);
}

}  // namespace

void applyLandingProxy(base::Json& config, const std::optional<QString>& landingJson)
{
    if (!landingJson)
        return;
    try {
        if (!config.is_object())
            return;
        const Json data = base::parseJson(*landingJson);
        if (!data.is_object())
            return;
        const std::optional<LandingEntry> entry = activeEntry(data);
        if (entry)
            chain(config, *entry);
    } catch (const std::exception&) {
        // A damaged entry must not stop the setup; the profile runs unchained.
        base::appLog(QStringLiteral("landing proxy skipped: stored entry unreadable"), base::LogLevel::debug);
    }
}

QCoro::Task<> applyLandingProxy(base::Json& config, LandingProxyPreference& preference)
{
    std::optional<QString> text;
    try {
        text = co_await preference.landingProxyJson();
    } catch (const std::exception&) {
        co_return;
    }
    applyLandingProxy(config, text);
}

}  // namespace corvanta::core
