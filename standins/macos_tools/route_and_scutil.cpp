// route -n get default and scutil --proxy: the two read-only reports, in the
// layout macOS prints them.

#include "tools.h"

namespace corvanta::standins {

namespace {
// Writes one proxy's keys in sorted order. For "HTTP", enabled, with server "localhost" and port
// 8080, that is HTTPEnable : 1, HTTPPort : 8080, HTTPProxy : localhost.
void proxyEntries(std::string& out, const std::string& key, const ProxySetting& proxy)
{
    out += "  " + key + "Enable : " + (proxy.enabled ? "1" : "0") + "\n";
    // The Enable line is already out, so a proxy without a server still reports its switch.
    if (proxy.server.empty())
        return;
    out += "  " + key + "Port : " + std::to_string(proxy.port) + "\n";
    out += "  " + key + "Proxy : " + proxy.server + "\n";
}
}  // namespace

int routeTool(ToolState& state, const Args& args, ToolRun& run)
{
    // The arguments must match exactly, in number and order; any other form gets the usage text.
    if (args != Args{"-n", "get", "default"}) {
        run.err += "usage: route [-dnqtv] command [[modifiers] args]\n";
        return usageError;
    }
    // The route is absent when the state file holds null for it, which lets a scenario play a
    // machine without a network. It is a toolError, as the command itself was well formed.
    if (!state.defaultRoute) {
        run.err += "route: writing to routing socket: not in table\n";
        return toolError;
    }
    // Only the gateway and the interface come from the state; the rest of the report is fixed
    // text.
    run.out += "   route to: default\n"
               "destination: default\n"
               "       mask: default\n"
               "    gateway: " +
               state.defaultRoute->gateway +
               "\n"
               "  interface: " +
               state.defaultRoute->interfaceName +
               "\n"
               "      flags: <UP,GATEWAY,DONE,STATIC,PRCLONING>\n"
               " recvpipe  sendpipe  ssthresh  rtt,msec    rttvar  hopcount      mtu     expire\n"
               "       0         0         0         0         0         0      1500         0\n";
    return 0;
}

// The keys come sorted, as scutil prints a dictionary; a proxy without a
// server has no Port and Proxy keys.
int scutilTool(ToolState& state, const Args& args, ToolRun& run)
{
    if (args != Args{"--proxy"}) {
        run.err += "usage: scutil\n"
                   "\tinteractive access to the dynamic store.\n"
                   "\n"
                   "   or: scutil --proxy\n"
                   "\tshow \"proxy\" configuration.\n";
        return usageError;
    }
    // Stands in when no service is enabled, so the report is still a full dictionary built from a
    // default-constructed service, and the exit status stays 0.
    static const NetworkService none;
    // The report covers one service: the enabled one on the default route's device, or else the
    // first enabled one.
    const NetworkService* primary = state.primaryService();
    const NetworkService& s = primary ? *primary : none;
    std::string& out = run.out;
    out += "<dictionary> {\n";
    // An empty list leaves the key out altogether instead of printing an empty array.
    if (!s.bypassDomains.empty()) {
        out += "  ExceptionsList : <array> {\n";
        for (std::size_t i = 0; i < s.bypassDomains.size(); ++i)
            out += "    " + std::to_string(i) + " : " + s.bypassDomains[i] + "\n";
        out += "  }\n";
    }
    out += "  FTPPassive : 1\n";
    // The order of these calls is what keeps the keys sorted, as nothing sorts them afterwards.
    // HTTP goes before HTTPS because "HTTPProxy" sorts before "HTTPSEnable".
    proxyEntries(out, "HTTP", s.webProxy);
    proxyEntries(out, "HTTPS", s.secureWebProxy);
    out += "  ProxyAutoConfigEnable : ";
    out += s.autoProxyEnabled ? "1\n" : "0\n";
    proxyEntries(out, "SOCKS", s.socksProxy);
    out += "}\n";
    return 0;
}

}  // namespace corvanta::standins
