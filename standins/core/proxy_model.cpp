/*
 * Builds an in-memory table of proxies and groups from a JSON configuration, keeps the current
 * choice of each group and renders it all as JSON. Nodes lie in one vector in the order they were
 * added, with an index from name to position; add() is the way in for built-ins, proxies, provider
 * proxies and groups alike, so names are unique across all of them. fromConfig() runs the readers
 * in a fixed order and throws ConfigError at the first problem, so a caller gets a complete model
 * or none. select() reports failure as text instead.
 */
#include "proxy_model.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace corvanta::standins {

using base::Json;

namespace {

constexpr std::string_view globalGroup = "GLOBAL";

// Configuration group types and the GroupType names the app reads.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> groupTypes{{
    {"select", "Selector"},
    {"url-test", "URLTest"},
    {"fallback", "Fallback"},
    {"load-balance", "LoadBalance"},
    {"relay", "Relay"},
}};

[[noreturn]] void typeMismatch(const std::string& where, const char* expected, const Json& got)
{
    // A number given as the first proxy's name yields "yaml: unmarshal errors: proxies[0].name:
    // expected a string, got number".
    throw ConfigError("yaml: unmarshal errors: " + where + ": expected " + expected + ", got " + got.type_name());
}

// Hands back the same reference it checked, so a check can wrap an access. The value must outlive
// the result.
const Json& expectKind(const Json& value, Json::value_t kind, const char* expected, const std::string& where)
{
    if (value.type() != kind)
        typeMismatch(where, expected, value);
    return value;
}

// A list that may be absent or null.
const Json& listOrEmpty(const Json& object, const char* key, const std::string& where)
{
    // Static, because the function returns a reference and the empty case needs an object that
    // outlives the call.
    static const Json empty = Json::array();
    if (!object.contains(key) || object.at(key).is_null())
        return empty;
    return expectKind(object.at(key), Json::value_t::array, "a sequence", where + "." + key);
}

std::string requiredText(const Json& object, const char* key, const std::string& where)
{
    if (!object.contains(key))
        throw ConfigError(where + ": missing " + key);
    // A null value is a type error here, whereas optionalText() and listOrEmpty() treat null as
    // absent.
    const Json& v = expectKind(object.at(key), Json::value_t::string, "a string", where + "." + key);
    if (v.get_ref<const std::string&>().empty())
        throw ConfigError(where + ": " + key + " is empty");
    return v.get<std::string>();
}

std::optional<std::string> optionalText(const Json& object, const char* key, const std::string& where)
{
    if (!object.contains(key) || object.at(key).is_null())
        return std::nullopt;
    return expectKind(object.at(key), Json::value_t::string, "a string", where + "." + key).get<std::string>();
}

std::string vehicleTypeOf(const std::string& type)
{
    if (type == "http")
        return "HTTP";
    if (type == "file")
        return "File";
    if (type == "inline")
        return "Inline";
    return type;
}

bool isSelectable(const std::string& groupType)
{
    // LoadBalance and Relay groups are left out, so select() turns them down.
    return groupType == "Selector" || groupType == "URLTest" || groupType == "Fallback";
}

}  // namespace

Json objectOfUniqueKeys(std::vector<std::pair<std::string, Json>> entries)
{
    Json::object_t object;
    // The object type is a vector underneath, and its own insertion searches all earlier keys for
    // a match. Appending to the vector directly skips that search, which would grow with the
    // square of the entry count, but a duplicate key would go in unnoticed: the caller must rule
    // that out.
    auto& storage = static_cast<Json::object_t::Container&>(object);
    storage.reserve(entries.size());
    for (auto& [key, value] : entries)
        storage.emplace_back(std::move(key), std::move(value));
    return Json(std::move(object));
}

ProxyModel::Node ProxyModel::proxyNode(std::string name, std::string type)
{
    Node node;
    node.name = std::move(name);
    node.type = std::move(type);
    return node;
}

ProxyModel::Node ProxyModel::groupNode(std::string name, std::string type)
{
    Node node = proxyNode(std::move(name), std::move(type));
    node.group = true;
    return node;
}

ProxyModel::ProxyModel()
{
    add(proxyNode("DIRECT", "Direct"));
    add(proxyNode("REJECT", "Reject"));
    // Comes last, since GLOBAL lists the nodes present at that moment; fromConfig() also relies on
    // it being the last node.
    addGlobalIfMissing();
}

ProxyModel ProxyModel::fromConfig(const Json& config)
{
    expectKind(config, Json::value_t::object, "a mapping", "configuration");
    ProxyModel model;
    model.nodes_.pop_back();  // the built-in GLOBAL is rebuilt last
    // The index entry must go with the node. Otherwise a configured group named GLOBAL would be
    // refused as a duplicate, and addGlobalIfMissing() would find a name without its node.
    model.index_.erase(std::string(globalGroup));
    model.readProxies(config);
    model.readProviders(config, "proxy-providers", "Proxy");
    // Both provider kinds are read before the groups, because readGroups() looks up the names
    // under "use" at once.
    model.readProviders(config, "rule-providers", "Rule");
    model.readGroups(config);
    // Runs before GLOBAL is added back, so a group can have GLOBAL as a member only if the
    // configuration defines that name itself.
    model.checkMembers();
    model.addGlobalIfMissing();
    return model;
}

void ProxyModel::add(Node node)
{
    // The built-ins are already present, so a configured proxy named DIRECT or REJECT fails here
    // too.
    if (index_.count(node.name) != 0)
        throw ConfigError("proxy " + node.name + ": duplicate name");
    // The size before the push is the position the node is about to get. Positions stay valid when
    // the vector grows, which pointers to nodes would not.
    index_.emplace(node.name, nodes_.size());
    nodes_.push_back(std::move(node));
}

void ProxyModel::readProxies(const Json& config)
{
    const Json& proxies = listOrEmpty(config, "proxies", "configuration");
    for (std::size_t i = 0; i < proxies.size(); ++i) {
        const std::string where = "proxies[" + std::to_string(i) + "]";
        const Json& proxy = expectKind(proxies[i], Json::value_t::object, "a mapping", where);
        add(proxyNode(requiredText(proxy, "name", where), requiredText(proxy, "type", where)));
    }
}

// Providers are never fetched: only an inline "payload" gives them proxies
// (proxy providers) or entries (rule providers).
void ProxyModel::readProviders(const Json& config, const char* key, const char* type)
{
    if (!config.contains(key) || config.at(key).is_null())
        return;
    const Json& providers = expectKind(config.at(key), Json::value_t::object, "a mapping", key);
    for (const auto& [name, value] : providers.items()) {
        const std::string where = std::string(key) + "." + name;
        expectKind(value, Json::value_t::object, "a mapping", where);
        const Json& payload = listOrEmpty(value, "payload", where);
        ProviderInfo info{name, type, vehicleTypeOf(requiredText(value, "type", where)), optionalText(value, "path", where),
                          static_cast<int>(payload.size())};
        if (std::string_view(type) == "Proxy") {
            // Creates the entry even when the payload is empty, so a group may use a provider
            // without proxies and not get the "not found" error.
            std::vector<std::string>& names = providerProxies_[name];
            for (std::size_t i = 0; i < payload.size(); ++i) {
                const std::string at = where + ".payload[" + std::to_string(i) + "]";
                const Json& proxy = expectKind(payload[i], Json::value_t::object, "a mapping", at);
                add(proxyNode(requiredText(proxy, "name", at), requiredText(proxy, "type", at)));
                // add() has just put the proxy at the back, so its name is read from there.
                names.push_back(nodes_.back().name);
            }
        }
        providers_.push_back(std::move(info));
    }
}

void ProxyModel::readGroups(const Json& config)
{
    const Json& groups = listOrEmpty(config, "proxy-groups", "configuration");
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const std::string where = "proxy-groups[" + std::to_string(i) + "]";
        const Json& group = expectKind(groups[i], Json::value_t::object, "a mapping", where);
        // The type stays empty until it has been looked up; the name is needed first for the error
        // texts.
        Node node = groupNode(requiredText(group, "name", where), {});
        const std::string type = requiredText(group, "type", where);
        const auto known = std::find_if(groupTypes.begin(), groupTypes.end(), [&](auto& t) { return t.first == type; });
        if (known == groupTypes.end())
            throw ConfigError("proxy group " + node.name + ": unsupported type " + type);
        node.type = std::string(known->second);
        for (const Json& member : listOrEmpty(group, "proxies", where))
            node.members.push_back(expectKind(member, Json::value_t::string, "a string", where + ".proxies").get<std::string>());
        const Json& use = listOrEmpty(group, "use", where);
        // Only a group that lists neither proxies nor providers is refused. One that uses just
        // empty providers passes and ends up with no members.
        if (node.members.empty() && use.empty())
            throw ConfigError("proxy group " + node.name + ": member list is empty");
        for (const Json& provider : use) {
            const std::string name = expectKind(provider, Json::value_t::string, "a string", where + ".use").get<std::string>();
            const auto it = providerProxies_.find(name);
            if (it == providerProxies_.end())
                throw ConfigError("proxy group " + node.name + ": provider " + name + " not found");
            // Provider proxies follow the group's own: proxies [A] with a provider holding B and C
            // gives A, B, C, and A becomes the first choice below.
            node.members.insert(node.members.end(), it->second.begin(), it->second.end());
        }
        if (group.contains("hidden") && !group.at("hidden").is_null())
            node.hidden = expectKind(group.at("hidden"), Json::value_t::boolean, "a boolean", where + ".hidden").get<bool>();
        node.testUrl = optionalText(group, "url", where).value_or("");
        node.icon = optionalText(group, "icon", where).value_or("");
        // Relay groups and groups without members keep now empty, and nodeJson() then leaves the
        // key out.
        if (node.type != "Relay" && !node.members.empty())
            node.now = node.members.front();
        add(std::move(node));
    }
}

// Groups may name each other in any order, so members are checked last.
// Cycles are allowed: they only matter to whoever follows selections.
void ProxyModel::checkMembers() const
{
    for (const Node& node : nodes_) {
        for (const std::string& member : node.members) {
            if (!contains(member))
                throw ConfigError("proxy group " + node.name + ": member " + member + " not found");
        }
    }
}

void ProxyModel::addGlobalIfMissing()
{
    // A GLOBAL from the configuration is kept with its own members and type.
    if (contains(std::string(globalGroup)))
        return;
    Node global = groupNode(std::string(globalGroup), "Selector");
    // The new node is not in nodes_ yet, so it does not list itself. DIRECT was added first by the
    // constructor, so the list is never empty and the first choice is DIRECT.
    for (const Node& node : nodes_)
        global.members.push_back(node.name);
    global.now = global.members.front();
    add(std::move(global));
}

void ProxyModel::applySelection(const Json& selectedMap)
{
    if (!selectedMap.is_object())
        return;
    // Entries that no longer fit, such as a group since removed, are skipped: the error text of
    // select() is ignored and the default choice stays.
    for (const auto& [group, proxy] : selectedMap.items()) {
        if (proxy.is_string())
            select(group, proxy.get<std::string>());
    }
}

// Returns the empty text on success. now changes only after every check has passed, so a refused
// request leaves the old choice in place.
std::string ProxyModel::select(const std::string& group, const std::string& proxy)
{
    const auto it = index_.find(group);
    if (it == index_.end() || !nodes_[it->second].group)
        return "group " + group + " not found";
    Node& node = nodes_[it->second];
    if (!isSelectable(node.type))
        return "group " + group + " does not allow selecting a proxy";
    if (std::find(node.members.begin(), node.members.end(), proxy) == node.members.end())
        return "proxy " + proxy + " not found in group " + group;
    node.now = proxy;
    return {};
}

Json ProxyModel::nodeJson(const Node& node) const
{
    Json json = {{"name", node.name}, {"type", node.type}};
    if (!node.group)
        return json;
    json["all"] = node.members;
    if (!node.now.empty())
        json["now"] = node.now;
    // Tests whether a value was given, not whether it is true: a configured false is written out,
    // an absent one is not.
    if (node.hidden)
        json["hidden"] = *node.hidden;
    if (!node.testUrl.empty())
        json["testUrl"] = node.testUrl;
    if (!node.icon.empty())
        json["icon"] = node.icon;
    return json;
}

Json ProxyModel::proxiesData() const
{
    std::vector<std::pair<std::string, Json>> proxies;
    proxies.reserve(nodes_.size());
    Json all = Json::array();
    for (const Node& node : nodes_) {
        // add() has refused duplicates, which is what objectOfUniqueKeys() needs. The "all" list
        // repeats the names in node order: built-ins, proxies, provider proxies, then groups.
        proxies.emplace_back(node.name, nodeJson(node));
        all.push_back(node.name);
    }
    return {{"proxies", objectOfUniqueKeys(std::move(proxies))}, {"all", std::move(all)}};
}

}  // namespace corvanta::standins
