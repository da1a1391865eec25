#pragma once
// The system-proxy service: points the HTTP, HTTPS and SOCKS proxies of the
// macOS network services at the core's mixed port, and clears them, through
// networksetup, route and scutil. No operation throws; every failure ends in
// a "[orvinex/proxy]" line on standard output and a false or absent result.
//
//   SystemProxy& proxy = systemProxy();
//   bool on = co_await proxy.systemProxyStart(7890, {"localhost", "*.local"});
//   co_await proxy.systemProxyStop();

#include <chrono>
#include <functional>
#include <optional>

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include "platform/tool_paths.h"

namespace corvanta::platform {
class CommandRunner;
}

namespace corvanta::plugins {

// Receives each full "[orvinex/proxy] ..." line.
using ProxyLogOutput = std::function<void(const QString& line)>;

// Prints line to standard output (never to the application log).
void printToStandardOutput(const QString& line);

class SystemProxy {
public:
    static constexpr std::chrono::seconds toolTimeout{10};

    SystemProxy(platform::CommandRunner& runner, platform::ToolPaths paths,
                ProxyLogOutput output = printToStandardOutput);

    QCoro::Task<bool> systemProxyStart(int port, QStringList bypassDomains);
    QCoro::Task<bool> systemProxyStop();

    // True only when every step succeeded and scutil shows the port.
    QCoro::Task<bool> setSystemProxy(int port, QStringList bypassDomains);
    // True when every command for every enabled service succeeded.
    QCoro::Task<bool> clearSystemProxy();

    QCoro::Task<std::optional<QString>> findPrimaryNetworkService();
    // Enabled services in order; empty on failure.
    QCoro::Task<QStringList> listAllNetworkServices();
    QCoro::Task<bool> runNetworksetup(QStringList arguments, QString step);
    QCoro::Task<bool> verifySystemProxy(int expectedPort);

    void logSystemProxy(const QString& message) const;

private:
    QCoro::Task<bool> setSystemProxyUnguarded(int port, QStringList bypassDomains);
    QCoro::Task<bool> clearSystemProxyUnguarded();
    QCoro::Task<std::optional<QString>> findPrimaryUnguarded();

    platform::CommandRunner& runner_;
    platform::ToolPaths paths_;
    ProxyLogOutput output_;
};

// The process-wide service over the real tools (ToolPaths::fromEnvironment),
// created on first use.
SystemProxy& systemProxy();

}  // namespace corvanta::plugins
