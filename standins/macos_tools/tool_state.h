#pragma once
// The simulated macOS settings the stand-in tools share, kept in one JSON file
// (README.md describes its format). Every invocation locks the file, reads it,
// and writes it back when it changed something.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace corvanta::standins {

struct ProxySetting {
    bool enabled = false;
    std::string server;
    int port = 0;
};

struct NetworkService {
    std::string name;
    std::string hardwarePort;  // defaults to the name
    std::string device;
    bool enabled = true;
    std::vector<std::string> rejects;  // networksetup commands this service fails
    ProxySetting webProxy;
    ProxySetting secureWebProxy;
    ProxySetting socksProxy;
    bool autoProxyEnabled = false;
    std::vector<std::string> bypassDomains;
    std::vector<std::string> dnsServers;
};

struct DefaultRoute {
    std::string interfaceName = "en0";
    std::string gateway = "192.168.1.1";
};

// Owner, group or mode that the simulated chown and chmod gave a file; what
// is not marked is read from the file itself.
struct FileMark {
    std::optional<std::string> owner;
    std::optional<std::string> group;
    std::optional<unsigned> mode;  // permission bits with set-id and sticky bits
};

struct ToolState {
    std::optional<DefaultRoute> defaultRoute = DefaultRoute{};
    std::vector<NetworkService> services;
    bool refuseAuthorization = false;
    std::map<std::string, FileMark> files;  // by canonical path
    // Milliseconds a call waits before it runs, by its first argument
    // ("-setwebproxystate"), so a test can make a tool hang.
    std::map<std::string, int> delays;

    // One "Wi-Fi" service on en0, the default route through en0.
    static ToolState defaults();

    NetworkService* findService(const std::string& name);
    // The service scutil reports: the first enabled one on the default
    // route's interface, else the first enabled one.
    const NetworkService* primaryService() const;
};

// Missing keys take their defaults; a value of the wrong type throws
// std::runtime_error naming the key.
ToolState stateFromJson(const base::Json& json);
base::Json stateToJson(const ToolState& state);

// The state file, opened and exclusively locked for the life of the object,
// so that tools started together apply their changes one after another.
class LockedStateFile {
public:
    explicit LockedStateFile(const std::string& path);  // throws std::runtime_error
    ~LockedStateFile();
    LockedStateFile(const LockedStateFile&) = delete;
    LockedStateFile& operator=(const LockedStateFile&) = delete;

    // The state; an empty (new) file gives the defaults and sets isNew.
    ToolState load(bool& isNew);
    void save(const ToolState& state);

private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace corvanta::standins
