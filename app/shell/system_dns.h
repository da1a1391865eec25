#pragma once
// Adds the public DNS server to the primary network service while the core
// runs with TUN really on, and puts the service's own list back afterwards
// and at exit. Lookup failures make every step do nothing, silently.
//
//   SystemDns& dns = systemDns();
//   co_await dns.setSystemDns(false);   // a, b  ->  a, b, 223.5.5.5
//   co_await dns.setSystemDns(true);    //        ->  a, b

#include <optional>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include "base/coro.h"
#include "platform/tool_paths.h"

namespace corvanta::platform {
class CommandRunner;
}

namespace corvanta::shell {

class SystemDns {
public:
    static inline const QString publicServer = QStringLiteral("223.5.5.5");

    SystemDns(platform::CommandRunner& runner, platform::ToolPaths paths);

    // restore false: append the public server; restore true: write back each
    // list this run replaced, to the service it was replaced on, once. Calls
    // run one after another, so an exit's restore follows a running enable.
    QCoro::Task<> setSystemDns(bool restore);

    // The listener of the (core started with TUN really on, autoSetSystemDns)
    // pair: both true adds the server, anything else restores. Not awaited.
    void stateChanged(std::pair<bool, bool> previous, std::pair<bool, bool> next);
    // The manual DNS servers of the primary service (empty: none set);
    // absent when the service or its list cannot be read.
    QCoro::Task<std::optional<QStringList>> readSystemDnsServers();
    QCoro::Task<std::optional<QString>> findDnsNetworkService();

    // What a restore would write back, and where.
    struct Saved {
        QString service;
        QStringList servers;
        bool operator==(const Saved&) const = default;
    };
    const std::vector<Saved>& saved() const { return saved_; }

private:
    QCoro::Task<> apply(bool restore);
    QCoro::Task<std::optional<QStringList>> readServers(QString service);
    QCoro::Task<bool> writeServers(QString service, QStringList servers);

    platform::CommandRunner& runner_;
    platform::ToolPaths paths_;
    std::vector<Saved> saved_;  // one per service changed
    base::Completion<void> lastCall_;
};

// The process-wide service over the real tools, created on first use.
SystemDns& systemDns();

}  // namespace corvanta::shell
