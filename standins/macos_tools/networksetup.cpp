// networksetup: the listing, proxy, bypass-domain and DNS commands, with the
// texts macOS prints.

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "tools.h"

namespace corvanta::standins {

namespace {
constexpr std::string_view invalidParameters = "** Error: The parameters were not valid.\n";
constexpr std::string_view disabledNote = "An asterisk (*) denotes that a network service is disabled.\n";

struct Command;
using Handler = int (*)(NetworkService&, const Command&, const Args&, ToolRun&);

// One row of the command table. networksetupTool checks the argument counts from it before calling
// the handler, so handlers index their arguments without testing the size.
struct Command {
    std::string_view name;
    std::size_t minArgs;  // after the command, the service included
    std::size_t maxArgs;
    Handler handler;      // nullptr: a listing, no service
    // Selects which proxy of the service a shared handler works on. getProxy and setProxy
    // dereference it unchecked, so their rows must set it; for setProxyState, null means the
    // automatic proxy switch.
    ProxySetting NetworkService::*proxy = nullptr;
};

// Lets a caller report and return in one statement; the code tells a wrong argument count
// (usageError) from a bad value (toolError).
int invalid(ToolRun& run, int code = toolError)
{
    run.err += invalidParameters;
    return code;
}

bool parsePort(const std::string& text, int& port)
{
    // Five digits at most keep stoi in range, and the digit test refuses signs and spaces. "0" is
    // accepted.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // port is written before the range check, so "70000" leaves 70000 in it and returns false;
    // callers must not use it then.
    port = std::stoi(text);
    return port <= 65535;
}

bool parseSwitch(const std::string& text, bool& on)
{
    // Exact, lower-case match. on is overwritten with false even when the text is neither word, so
    // only the return value tells "off" from invalid.
    on = text == "on";
    return on || text == "off";
}

// A sole "Empty", or nothing but empty arguments, clears the list.
std::vector<std::string> listArgument(const Args& args)
{
    // The first argument is the service name. Rows using this ask for at least two arguments, so
    // one or more values remain.
    const Args values(args.begin() + 1, args.end());
    const bool allEmpty = std::all_of(values.begin(), values.end(), [](const std::string& v) { return v.empty(); });
    // "Empty" counts only when it stands alone; beside other values it is kept as an ordinary
    // entry, as is an empty string among non-empty ones.
    if (allEmpty || values == Args{"Empty"})
        return {};
    return values;
}

std::string lines(const std::vector<std::string>& values)
{
    std::string text;
    for (const std::string& v : values)
        text += v + "\n";
    return text;
}

int getProxy(NetworkService& s, const Command& c, const Args&, ToolRun& run)
{
    const ProxySetting& p = s.*c.proxy;
    // The server and port are printed even while the proxy is disabled, since the enabled flag is
    // stored apart from them.
    run.out += std::string("Enabled: ") + (p.enabled ? "Yes" : "No") + "\nServer: " + p.server +
               "\nPort: " + std::to_string(p.port) + "\nAuthenticated Proxy Enabled: 0\n";
    return 0;
}

int setProxy(NetworkService& s, const Command& c, const Args& args, ToolRun& run)
{
    int port = 0;
    // args[0] is the service, then server and port. Both are checked before either is stored, so a
    // bad port leaves the old setting whole. The enabled flag is not touched here; the state
    // commands set it.
    if (args[1].empty() || !parsePort(args[2], port))
        return invalid(run);
    (s.*c.proxy).server = args[1];
    (s.*c.proxy).port = port;
    run.changed = true;
    return 0;
}

int setProxyState(NetworkService& s, const Command& c, const Args& args, ToolRun& run)
{
    bool on = false;
    // Runs before the assignment, because parseSwitch has already put false in on for a bad word,
    // and storing that would switch the proxy off. The assignment then picks the named proxy's
    // flag, or autoProxyEnabled when the row has no proxy.
    if (!parseSwitch(args[1], on))
        return invalid(run);
    (c.proxy ? (s.*c.proxy).enabled : s.autoProxyEnabled) = on;
    run.changed = true;
    return 0;
}

int getBypassDomains(NetworkService& s, const Command&, const Args&, ToolRun& run)
{
    // An empty list prints a sentence instead of nothing, so a caller reading one domain per line
    // has to recognise it.
    run.out += s.bypassDomains.empty() ? "There aren't any bypass domains set on " + s.name + ".\n"
                                       : lines(s.bypassDomains);
    return 0;
}

int setBypassDomains(NetworkService& s, const Command&, const Args& args, ToolRun& run)
{
    // Replaces the whole list, with no merging. Clearing it also counts as a change to be saved.
    s.bypassDomains = listArgument(args);
    run.changed = true;
    return 0;
}

int getDnsServers(NetworkService& s, const Command&, const Args&, ToolRun& run)
{
    run.out += s.dnsServers.empty() ? "There aren't any DNS Servers set on " + s.name + ".\n" : lines(s.dnsServers);
    return 0;
}

int setDnsServers(NetworkService& s, const Command&, const Args& args, ToolRun& run)
{
    s.dnsServers = listArgument(args);
    run.changed = true;
    return 0;
}

// As an upper bound this can never be exceeded, so the count check needs no special case.
constexpr std::size_t any = SIZE_MAX;

// Every row with a handler needs minArgs of at least 1, because the service name is read from the
// first argument. A new listing without a handler also needs its own branch in networksetupTool,
// where any name but the first listing's runs listOrder.
const Command commands[] = {
    {"-listallnetworkservices", 0, 0, nullptr},
    {"-listnetworkserviceorder", 0, 0, nullptr},
    {"-getwebproxy", 1, 1, getProxy, &NetworkService::webProxy},
    {"-getsecurewebproxy", 1, 1, getProxy, &NetworkService::secureWebProxy},
    {"-getsocksfirewallproxy", 1, 1, getProxy, &NetworkService::socksProxy},
    {"-setwebproxy", 3, 3, setProxy, &NetworkService::webProxy},
    {"-setsecurewebproxy", 3, 3, setProxy, &NetworkService::secureWebProxy},
    {"-setsocksfirewallproxy", 3, 3, setProxy, &NetworkService::socksProxy},
    {"-setwebproxystate", 2, 2, setProxyState, &NetworkService::webProxy},
    {"-setsecurewebproxystate", 2, 2, setProxyState, &NetworkService::secureWebProxy},
    {"-setsocksfirewallproxystate", 2, 2, setProxyState, &NetworkService::socksProxy},
    {"-setautoproxystate", 2, 2, setProxyState},
    {"-getproxybypassdomains", 1, 1, getBypassDomains},
    {"-setproxybypassdomains", 2, any, setBypassDomains},
    {"-getdnsservers", 1, 1, getDnsServers},
    {"-setdnsservers", 2, any, setDnsServers},
};

int listAll(const ToolState& state, ToolRun& run)
{
    run.out += disabledNote;
    // The asterisk is glued to the name, so a reader has to strip it to get a name that
    // findService matches.
    for (const NetworkService& s : state.services)
        run.out += (s.enabled ? "" : "*") + s.name + "\n";
    return 0;
}

// Enabled services are numbered in order; disabled ones show "(*)".
int listOrder(const ToolState& state, ToolRun& run)
{
    run.out += disabledNote;
    // Advances only for enabled services: with A enabled, B disabled and C enabled, the marks are
    // (1), (*) and (2).
    int number = 0;
    for (const NetworkService& s : state.services) {
        const std::string mark = s.enabled ? std::to_string(++number) : "*";
        run.out += "(" + mark + ") " + s.name + "\n(Hardware Port: " + s.hardwarePort + ", Device: " + s.device +
                   ")\n\n";
    }
    return 0;
}
}  // namespace

// Resolves the command, then the argument count, then the service, then the configured rejections,
// and only then runs the handler. Each failure returns before the state is touched.
int networksetupTool(ToolState& state, const Args& args, ToolRun& run)
{
    if (args.empty()) {
        run.err += "Usage: networksetup -<command> [arguments]\n";
        return usageError;
    }
    const auto command = std::find_if(std::begin(commands), std::end(commands),
                                      [&](const Command& c) { return c.name == args[0]; });
    if (command == std::end(commands)) {
        run.err += "** Error: Unknown command " + args[0] + ".\n";
        return usageError;
    }
    // Handlers get the arguments without the command, so index 0 is the service in all of them.
    const Args rest(args.begin() + 1, args.end());
    if (rest.size() < command->minArgs || rest.size() > command->maxArgs)
        return invalid(run, usageError);
    if (!command->handler)
        return command->name == "-listallnetworkservices" ? listAll(state, run) : listOrder(state, run);

    // Points into state.services, so what a handler changes is changed in the state that main
    // saves.
    NetworkService* service = state.findService(rest[0]);
    if (!service) {
        run.err += rest[0] + " is not a recognized network service.\n";
        return invalid(run);
    }
    // Lets a state file make one command fail for one service. The entry must equal the command
    // with its leading dash, such as "-setwebproxy". Listings have already returned and cannot be
    // rejected.
    if (std::find(service->rejects.begin(), service->rejects.end(), args[0]) != service->rejects.end()) {
        run.err += "** Error: " + service->name + " rejected " + args[0] + ".\n";
        return toolError;
    }
    return command->handler(*service, *command, rest, run);
}

}  // namespace corvanta::standins
