/*
 * Holds the simulated settings that the separate tool processes share, and moves them between a
 * JSON file and memory. A LockedStateFile takes an exclusive lock when constructed and keeps it
 * until destroyed, so a load, a change and a save through one object form a single step for other
 * tools using the same file. Loading fills in defaults for missing keys and throws on values of
 * the wrong type, while saving writes a form that loads back to the same state. An absent route
 * and an empty service list are therefore written out explicitly, because a missing key means the
 * default.
 */
#include "tool_state.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace corvanta::standins {

using base::Json;

namespace {
// obj[key] as T; a missing or null key gives fallback.
template <typename T>
T field(const Json& obj, const char* key, T fallback)
{
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null())
        return fallback;
    // The library's error does not say which key was read, so it is rethrown with the key's name
    // for whoever edits the state file.
    try {
        return it->get<T>();
    } catch (const Json::exception& e) {
        throw std::runtime_error(std::string("state key \"") + key + "\": " + e.what());
    }
}

const Json& objectAt(const Json& obj, const char* key)
{
    // Static, because the function returns a reference and a local object would be gone by then.
    // Reading fields from it gives each one its fallback.
    static const Json empty = Json::object();
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null())
        return empty;
    if (!it->is_object())
        throw std::runtime_error(std::string("state key \"") + key + "\": not an object");
    return *it;
}

ProxySetting proxyFromJson(const Json& obj)
{
    return {field(obj, "enabled", false), field(obj, "server", std::string()), field(obj, "port", 0)};
}

Json proxyToJson(const ProxySetting& proxy)
{
    return {{"enabled", proxy.enabled}, {"server", proxy.server}, {"port", proxy.port}};
}

NetworkService serviceFromJson(const Json& obj)
{
    NetworkService s;
    s.name = field(obj, "name", std::string());
    // The name is how commands find a service, so a missing or empty one is refused. It has to be
    // read first, as it is also the fallback for hardwarePort.
    if (s.name.empty())
        throw std::runtime_error("state: a service without a name");
    s.hardwarePort = field(obj, "hardwarePort", s.name);
    s.device = field(obj, "device", std::string());
    s.enabled = field(obj, "enabled", true);
    s.rejects = field(obj, "rejects", std::vector<std::string>());
    s.webProxy = proxyFromJson(objectAt(obj, "webProxy"));
    s.secureWebProxy = proxyFromJson(objectAt(obj, "secureWebProxy"));
    s.socksProxy = proxyFromJson(objectAt(obj, "socksProxy"));
    s.autoProxyEnabled = field(obj, "autoProxyEnabled", false);
    s.bypassDomains = field(obj, "bypassDomains", std::vector<std::string>());
    s.dnsServers = field(obj, "dnsServers", std::vector<std::string>());
    return s;
}

Json serviceToJson(const NetworkService& s)
{
    return {{"name", s.name},
            {"hardwarePort", s.hardwarePort},
            {"device", s.device},
            {"enabled", s.enabled},
            {"rejects", s.rejects},
            {"webProxy", proxyToJson(s.webProxy)},
            {"secureWebProxy", proxyToJson(s.secureWebProxy)},
            {"socksProxy", proxyToJson(s.socksProxy)},
            {"autoProxyEnabled", s.autoProxyEnabled},
            {"bypassDomains", s.bypassDomains},
            {"dnsServers", s.dnsServers}};
}

FileMark markFromJson(const Json& obj)
{
    FileMark mark;
    // A key that is absent leaves its field unset, which makes stat show the value from disk.
    if (obj.contains("owner"))
        mark.owner = field(obj, "owner", std::string());
    if (obj.contains("group"))
        mark.group = field(obj, "group", std::string());
    if (obj.contains("mode")) {
        // The mode is a string of octal digits, since JSON numbers have no octal form: "4755" is
        // read as 04755. Limiting it to four digits keeps stoul in range.
        const std::string octal = field(obj, "mode", std::string());
        if (octal.empty() || octal.size() > 4 || octal.find_first_not_of("01234567") != std::string::npos)
            throw std::runtime_error("state: file mode \"" + octal + "\" is not octal");
        mark.mode = static_cast<unsigned>(std::stoul(octal, nullptr, 8));
    }
    return mark;
}

Json markToJson(const FileMark& mark)
{
    Json obj = Json::object();
    if (mark.owner)
        obj["owner"] = *mark.owner;
    if (mark.group)
        obj["group"] = *mark.group;
    if (mark.mode) {
        char octal[8];
        // Pads to four digits, so 0644 is stored as "0644". Modes stay within 07777, which with
        // the terminator fits the buffer.
        std::snprintf(octal, sizeof octal, "%04o", *mark.mode);
        obj["mode"] = octal;
    }
    return obj;
}

// Reads errno, so it has to be called straight after the failed call, before anything else can
// change it.
std::runtime_error systemError(const std::string& what, const std::string& path)
{
    return std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}
}  // namespace

ToolState ToolState::defaults()
{
    NetworkService wifi;
    wifi.name = wifi.hardwarePort = "Wi-Fi";
    wifi.device = "en0";
    ToolState state;
    state.services.push_back(wifi);
    return state;
}

NetworkService* ToolState::findService(const std::string& name)
{
    // With duplicate names the first one wins. The pointer stays valid only while no service is
    // added or removed.
    for (NetworkService& s : services) {
        if (s.name == name)
            return &s;
    }
    return nullptr;
}

const NetworkService* ToolState::primaryService() const
{
    const NetworkService* firstEnabled = nullptr;
    for (const NetworkService& s : services) {
        if (!s.enabled)
            continue;
        // A match on the route's device beats list order. With an enabled service on en1 listed
        // before one on en0 and the route on en0, the second is primary. A disabled service never
        // is, even if its device matches.
        if (defaultRoute && s.device == defaultRoute->interfaceName)
            return &s;
        if (!firstEnabled)
            firstEnabled = &s;
    }
    return firstEnabled;
}

ToolState stateFromJson(const Json& json)
{
    if (!json.is_object())
        throw std::runtime_error("state: not a JSON object");
    ToolState state;
    // null means no route, whereas a missing key means the default one. It is tested here because
    // objectAt treats both alike and would turn null into the default route.
    if (json.contains("defaultRoute") && json["defaultRoute"].is_null()) {
        state.defaultRoute.reset();
    } else {
        const Json& route = objectAt(json, "defaultRoute");
        state.defaultRoute = DefaultRoute{field(route, "interface", std::string("en0")),
                                          field(route, "gateway", std::string("192.168.1.1"))};
    }
    // Only a missing key brings in the default service; an empty array stays empty and gives a
    // machine without services.
    if (!json.contains("services")) {
        state.services = ToolState::defaults().services;
    } else if (!json["services"].is_array()) {
        throw std::runtime_error("state key \"services\": not an array");
    } else {
        for (const Json& s : json["services"])
            state.services.push_back(serviceFromJson(s));
    }
    state.refuseAuthorization = field(json, "refuseAuthorization", false);
    for (const auto& [path, mark] : objectAt(json, "files").items())
        state.files[path] = markFromJson(mark);
    for (const auto& [command, delay] : objectAt(json, "delays").items()) {
        // The type is tested first, so get is called only on integers. Zero is allowed and means
        // no wait.
        if (!delay.is_number_integer() || delay.get<int>() < 0)
            throw std::runtime_error("state: delay of \"" + command + "\" is not a count of milliseconds");
        // Keyed by the tool's first argument, which main looks up before it runs the tool.
        state.delays[command] = delay.get<int>();
    }
    return state;
}

Json stateToJson(const ToolState& state)
{
    Json json = Json::object();
    if (state.defaultRoute)
        json["defaultRoute"] = {{"interface", state.defaultRoute->interfaceName},
                                {"gateway", state.defaultRoute->gateway}};
    else
        json["defaultRoute"] = nullptr;
    // Created even when there are no services, since leaving the key out would bring the default
    // service back on the next load.
    json["services"] = Json::array();
    for (const NetworkService& s : state.services)
        json["services"].push_back(serviceToJson(s));
    json["refuseAuthorization"] = state.refuseAuthorization;
    json["files"] = Json::object();
    for (const auto& [path, mark] : state.files)
        json["files"][path] = markToJson(mark);
    if (!state.delays.empty())
        json["delays"] = state.delays;
    return json;
}

LockedStateFile::LockedStateFile(const std::string& path) : path_(path)
{
    // Opened without truncating, because the lock is not held yet and another tool may be using
    // the contents. A file created here is empty, which load reports as new.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0)
        throw systemError("cannot open state file", path);
    // The lock is on the file itself (rewritten in place, never replaced), so
    // every tool started together waits on the same lock.
    while (::flock(fd_, LOCK_EX) != 0) {
        // A signal can interrupt the wait for the lock; that is no failure, so the wait starts
        // again.
        if (errno != EINTR)
            throw systemError("cannot lock state file", path);
    }
}

LockedStateFile::~LockedStateFile()
{
    // Closing the descriptor also releases the lock, so a waiting tool can go on from here.
    if (fd_ >= 0)
        ::close(fd_);
}

ToolState LockedStateFile::load(bool& isNew)
{
    std::string text;
    char buffer[4096];
    ssize_t n;
    // Reads at the offset already collected until pread returns 0, so short reads do no harm and
    // the descriptor's own position plays no part.
    while ((n = ::pread(fd_, buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    if (n < 0)
        throw systemError("cannot read state file", path_);
    // A blank file counts as new, not as broken JSON. main then saves the defaults even if the
    // tool changed nothing, so the file holds a full state afterwards.
    isNew = text.find_first_not_of(" \t\r\n") == std::string::npos;
    if (isNew)
        return ToolState::defaults();
    try {
        return stateFromJson(base::parseJson(text));
    } catch (const std::exception& e) {
        throw std::runtime_error("state file " + path_ + ": " + e.what());
    }
}

void LockedStateFile::save(const ToolState& state)
{
    // The text is built before the file is cut, so if building it throws, the old contents are
    // still there.
    const std::string text = stateToJson(state).dump(2) + "\n";
    // Without this, a state shorter than the last one would leave the old tail behind it and the
    // file would no longer parse.
    if (::ftruncate(fd_, 0) != 0)
        throw systemError("cannot write state file", path_);
    std::size_t written = 0;
    while (written < text.size()) {
        // pwrite may take only part of the text, so each round continues at the count written so
        // far; an interrupted call adds nothing and is repeated.
        const ssize_t n = ::pwrite(fd_, text.data() + written, text.size() - written, static_cast<off_t>(written));
        if (n < 0 && errno != EINTR)
            throw systemError("cannot write state file", path_);
        if (n > 0)
            written += static_cast<std::size_t>(n);
    }
}

}  // namespace corvanta::standins
