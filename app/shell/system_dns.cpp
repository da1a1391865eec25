/*
 * Edits the DNS list of one network service by running the system's route and networksetup tools
 * and parsing their output. Enabling finds the service behind the default route, reads its list,
 * writes it back with the public server appended and remembers the old list in saved_; restoring
 * writes the remembered lists back. Both go through setSystemDns, which queues calls on lastCall_,
 * so apply never runs twice at once and saved_ needs no other guard.
 */
#include "shell/system_dns.h"

#include <chrono>

#include "platform/command_runner.h"
#include "proxy/network_services.h"

namespace corvanta::shell {

namespace {
constexpr std::chrono::seconds toolTimeout{10};
}  // namespace

SystemDns::SystemDns(platform::CommandRunner& runner, platform::ToolPaths paths)
    : runner_(runner), paths_(std::move(paths))
{
    // Starts out completed, so the first call has nothing to wait for.
    lastCall_.set({});
}

void SystemDns::stateChanged(std::pair<bool, bool> previous, std::pair<bool, bool> next)
{
    if (previous == next)
        return;
    // Enabling needs both flags: (true, true) passes restore = false, while (true, false) passes
    // restore = true.
    base::detach(setSystemDns(!(next.first && next.second)), "setSystemDns");
}

QCoro::Task<> SystemDns::setSystemDns(bool restore)
{
    const base::Completion<void> previous = lastCall_;
    base::Completion<void> mine;
    // Swapped in before the first suspension, so a call arriving meanwhile waits for this one and
    // not for the same predecessor. Three quick calls thus form a chain.
    lastCall_ = mine;
    auto previousAwaiter = previous.wait();
    co_await previousAwaiter;
    try {
        co_await apply(restore);
    } catch (...) {
        // Completed on failure too; otherwise every later call would wait forever.
        mine.set({});
        throw;
    }
    mine.set({});
}

QCoro::Task<> SystemDns::apply(bool restore)
{
    if (restore) {
        // Only what this run changed goes back, and only once; a list that
        // could not be written stays for the next restore.
        const std::vector<Saved> saved = std::move(saved_);
        // A moved-from vector has no guaranteed content, and failed entries are appended to it
        // below.
        saved_.clear();
        for (const Saved& entry : saved) {
            const bool written = co_await writeServers(entry.service, entry.servers);
            if (!written)
                saved_.push_back(entry);
        }
        co_return;
    }
    const std::optional<QString> service = co_await findDnsNetworkService();
    if (!service)
        co_return;
    const std::optional<QStringList> current = co_await readServers(*service);
    if (!current || current->contains(publicServer))
        co_return;
    QStringList servers = *current;
    servers.push_back(publicServer);
    const bool written = co_await writeServers(*service, servers);
    if (written)
        saved_.push_back(Saved{*service, *current});
}

QCoro::Task<std::optional<QStringList>> SystemDns::readSystemDnsServers()
{
    const std::optional<QString> service = co_await findDnsNetworkService();
    if (!service)
        co_return std::nullopt;
    co_return co_await readServers(*service);
}

QCoro::Task<std::optional<QStringList>> SystemDns::readServers(QString service)
{
    const QStringList arguments{QStringLiteral("-getdnsservers"), service};
    const platform::CommandResult r = co_await runner_.run(paths_.networksetup, arguments, toolTimeout);
    // A failed read must not pass for an empty list: restoring it would wipe
    // the service's servers.
    if (!r.succeeded())
        co_return std::nullopt;
    const QString text = r.standardOutput.trimmed();
    // The tool's sentence for a service without manual servers. It gives an empty list, a valid
    // state to restore, unlike the absent value for output without any server.
    if (text.startsWith(QLatin1String("There aren't any DNS Servers set on")))
        co_return QStringList();
    QStringList servers;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString server = line.trimmed();
        if (!server.isEmpty())
            servers.push_back(server);
    }
    if (servers.isEmpty())
        co_return std::nullopt;
    co_return servers;
}

QCoro::Task<bool> SystemDns::writeServers(QString service, QStringList servers)
{
    QStringList arguments{QStringLiteral("-setdnsservers"), service};
    // networksetup clears the list when given the word Empty, which is how a saved empty list goes
    // back.
    if (servers.isEmpty())
        arguments.push_back(QStringLiteral("Empty"));
    else
        arguments += servers;
    const platform::CommandResult r = co_await runner_.run(paths_.networksetup, arguments, toolTimeout);
    co_return r.succeeded();
}

// Goes from the default route's interface to the block naming that device in the service order,
// then to the service name in the block.
QCoro::Task<std::optional<QString>> SystemDns::findDnsNetworkService()
{
    const QStringList routeArguments{QStringLiteral("-n"), QStringLiteral("get"), QStringLiteral("default")};
    const platform::CommandResult route = co_await runner_.run(paths_.route, routeArguments, toolTimeout);
    const QString device = plugins::defaultRouteInterface(route.standardOutput);
    if (device.isEmpty())
        co_return std::nullopt;
    const QStringList orderArguments{QStringLiteral("-listnetworkserviceorder")};
    const platform::CommandResult order = co_await runner_.run(paths_.networksetup, orderArguments, toolTimeout);
    const std::optional<QString> block = plugins::serviceBlockForDevice(order.standardOutput, device);
    if (!block)
        co_return std::nullopt;
    co_return plugins::serviceNameInBlock(*block);
}

SystemDns& systemDns()
{
    static SystemDns service(platform::processCommandRunner(), platform::toolPaths());
    return service;
}

}  // namespace corvanta::shell
