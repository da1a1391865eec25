#pragma once
// The proxies, groups and providers of the loaded configuration, in the
// shapes the app reads from getProxies and getExternalProviders. Before any
// configuration is loaded only DIRECT, REJECT and GLOBAL exist.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/json.h"

namespace corvanta::standins {

// The text the core answers when a configuration cannot be used.
class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ProviderInfo {
    std::string name;
    std::string type;         // "Proxy" or "Rule"
    std::string vehicleType;  // "HTTP", "File", "Inline" or the configured text
    std::optional<std::string> path;
    int count = 0;
};

class ProxyModel {
public:
    ProxyModel();

    // Throws ConfigError naming what does not fit.
    static ProxyModel fromConfig(const base::Json& config);

    // Selects per group from {"group": "proxy"}; entries that name no
    // selectable group or no member of it are skipped.
    void applySelection(const base::Json& selectedMap);
    // Returns the empty text on success, else the error text.
    std::string select(const std::string& group, const std::string& proxy);

    bool contains(const std::string& name) const { return index_.count(name) != 0; }
    // {"proxies": {name: object}, "all": [names]}
    base::Json proxiesData() const;
    const std::vector<ProviderInfo>& providers() const { return providers_; }

private:
    struct Node {
        std::string name;
        std::string type;  // a proxy's configured type, or a GroupType name
        bool group = false;
        std::vector<std::string> members;
        std::string now;
        std::optional<bool> hidden;
        std::string testUrl;
        std::string icon;
    };

    static Node proxyNode(std::string name, std::string type);
    static Node groupNode(std::string name, std::string type);
    void add(Node node);
    void readProxies(const base::Json& config);
    void readProviders(const base::Json& config, const char* key, const char* type);
    void readGroups(const base::Json& config);
    void checkMembers() const;
    void addGlobalIfMissing();
    base::Json nodeJson(const Node& node) const;

    std::vector<Node> nodes_;
    std::unordered_map<std::string, std::size_t> index_;
    std::vector<ProviderInfo> providers_;
    std::unordered_map<std::string, std::vector<std::string>> providerProxies_;
};

// An object built from keys known to be unique, in linear time (inserting
// into ordered_json one key at a time searches all earlier keys).
base::Json objectOfUniqueKeys(std::vector<std::pair<std::string, base::Json>> entries);

}  // namespace corvanta::standins
