/*
 * Runs the macOS tools as child processes and reads their text output to switch the proxies on and
 * off. A start first clears the proxies of the enabled services, then picks the service carrying
 * the default route, or the enabled services when that lookup fails, sends the commands and asks
 * scutil whether they took hold. Guarded methods wrap an Unguarded twin and turn its exceptions
 * into a log line and a failed result. The object stores no record of which services an earlier
 * start changed, so a stop goes through the enabled ones again.
 */
#include "proxy/system_proxy.h"

#include <cstdio>
#include <exception>
#include <vector>

#include <QRegularExpression>

#include "base/coro.h"
#include "platform/command_runner.h"
#include "proxy/network_services.h"

namespace corvanta::plugins {

using platform::CommandResult;

namespace {
const QString proxyHost = QStringLiteral("127.0.0.1");

QString listText(const QStringList& items)
{
    return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Rethrowing is how the text is recovered from an exception_ptr. The pointer must not be null; the
// callers here fill it in a catch block before they get to this call.
QString exceptionText(const char* step, const std::exception_ptr& error)
{
    QString what = QStringLiteral("unknown error");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        what = QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QString::fromLatin1(step) + QStringLiteral(": exception ") + what;
}

QString failureDetail(const CommandResult& r)
{
    return QStringLiteral("exitCode=") + QString::number(r.exitCode) + QStringLiteral(" stderr=") +
           r.standardError.trimmed();
}

// The digits after the first "<key> :" anywhere in the output.
std::optional<int> scutilValue(const QString& output, const QString& key)
{
    // The search is not anchored, yet "HTTPEnable" cannot match inside "HTTPSEnable" because of
    // the extra S, so the keys read below stay apart. The key goes into the pattern unescaped and
    // must hold no regex characters.
    const QRegularExpression pattern(key + QStringLiteral("\\s*:\\s*(\\d+)"));
    const auto match = pattern.match(output);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const int value = match.captured(1).toInt(&ok);
    // "HTTPPort : 7890" gives 7890. A number too large for int makes toInt fail and reads as
    // absent, the same as a missing key.
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString portText(std::optional<int> port)
{
    return port ? QString::number(*port) : QStringLiteral("null");
}
}  // namespace

void printToStandardOutput(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    // Standard output is usually block-buffered when it is a pipe, so without the flush a line
    // could stay unseen until much later.
    std::fflush(stdout);
}

// The runner is held by reference and must outlive this object. The coroutines use this after they
// resume, so the object in turn must outlive its unfinished tasks.
SystemProxy::SystemProxy(platform::CommandRunner& runner, platform::ToolPaths paths, ProxyLogOutput output)
    : runner_(runner), paths_(std::move(paths)), output_(std::move(output))
{
}

void SystemProxy::logSystemProxy(const QString& message) const
{
    // An empty output function turns logging off; calling it unchecked would throw
    // std::bad_function_call.
    if (output_)
        output_(QStringLiteral("[orvinex/proxy] ") + message);
}

QCoro::Task<bool> SystemProxy::systemProxyStart(int port, QStringList bypassDomains)
{
    co_return co_await setSystemProxy(port, std::move(bypassDomains));
}

QCoro::Task<bool> SystemProxy::systemProxyStop()
{
    co_return co_await clearSystemProxy();
}

QCoro::Task<bool> SystemProxy::clearSystemProxy()
{
    // The exception is kept here so that the handler can end before the line is logged. Whatever
    // the unguarded twin throws becomes false for the caller.
    std::exception_ptr error;
    try {
        co_return co_await clearSystemProxyUnguarded();
    } catch (...) {
        error = std::current_exception();
    }
    logSystemProxy(exceptionText("stop", error));
    co_return false;
}

QCoro::Task<bool> SystemProxy::clearSystemProxyUnguarded()
{
    const QStringList services = co_await listAllNetworkServices();
    // An empty list means either that the listing failed or that no service is enabled. Both count
    // as a failed stop, since nothing was switched off.
    if (services.isEmpty()) {
        logSystemProxy(QStringLiteral("stop: no enabled network service found"));
        co_return false;
    }
    logSystemProxy(QStringLiteral("stop: services=") + listText(services));
    bool allOk = true;
    const QString stop = QStringLiteral("stop");
    const QString off = QStringLiteral("off");
    for (const QString& service : services) {
        // The five switches of one service are independent: set them at once.
        std::vector<QCoro::Task<bool>> steps;
        steps.push_back(runNetworksetup({QStringLiteral("-setautoproxystate"), service, off}, stop));
        steps.push_back(runNetworksetup({QStringLiteral("-setwebproxystate"), service, off}, stop));
        steps.push_back(runNetworksetup({QStringLiteral("-setsecurewebproxystate"), service, off}, stop));
        steps.push_back(runNetworksetup({QStringLiteral("-setsocksfirewallproxystate"), service, off}, stop));
        steps.push_back(runNetworksetup({QStringLiteral("-setproxybypassdomains"), service, QString()}, stop));
        // Waits for the five results of this service before the next service starts. A failed
        // switch does not cut the loop short: the remaining services are still cleared, and only
        // the final result turns false.
        const std::vector<bool> results = co_await base::whenAll(std::move(steps));
        for (const bool ok : results)
            allOk = allOk && ok;
    }
    logSystemProxy(QStringLiteral("stop: ") + (allOk ? QStringLiteral("ok") : QStringLiteral("completed with errors")));
    co_return allOk;
}

QCoro::Task<bool> SystemProxy::setSystemProxy(int port, QStringList bypassDomains)
{
    std::exception_ptr error;
    try {
        co_return co_await setSystemProxyUnguarded(port, std::move(bypassDomains));
    } catch (...) {
        error = std::current_exception();
    }
    logSystemProxy(exceptionText("start", error));
    co_return false;
}

QCoro::Task<bool> SystemProxy::setSystemProxyUnguarded(int port, QStringList bypassDomains)
{
    // Clears the enabled services and not just the coming target, so a proxy set earlier on a
    // service that no longer carries the default route does not linger. The result is ignored on
    // purpose of the flow: the start goes on after a failed clear, and the check at the end
    // decides.
    co_await clearSystemProxy();

    // This local hides the helper function portText() for the rest of the method.
    const QString portText = QString::number(port);
    QStringList targets;
    bool primaryMode = false;
    // An absent name is not an error here. It only selects the fallback mode, in which the enabled
    // services are configured one after another.
    const std::optional<QString> primary = co_await findPrimaryNetworkService();
    if (primary && !primary->isEmpty()) {
        targets = {*primary};
        primaryMode = true;
        logSystemProxy(QStringLiteral("start: target service=\"") + *primary + QStringLiteral("\" port=") + portText);
    } else {
        targets = co_await listAllNetworkServices();
        if (targets.isEmpty()) {
            logSystemProxy(QStringLiteral("start: no primary service and no enabled service available"));
            co_return false;
        }
        logSystemProxy(QStringLiteral("start: primary not found, fallback targets=") + listText(targets) +
                       QStringLiteral(" port=") + portText);
    }

    const QString start = QStringLiteral("start");
    const QString on = QStringLiteral("on");
    const QString bypass = bypassDomains.join(QLatin1Char(','));
    for (const QString& service : targets) {
        const std::vector<QStringList> commands{
            {QStringLiteral("-setwebproxystate"), service, on},
            {QStringLiteral("-setwebproxy"), service, proxyHost, portText},
            {QStringLiteral("-setsecurewebproxystate"), service, on},
            {QStringLiteral("-setsecurewebproxy"), service, proxyHost, portText},
            {QStringLiteral("-setsocksfirewallproxystate"), service, on},
            {QStringLiteral("-setsocksfirewallproxy"), service, proxyHost, portText},
            {QStringLiteral("-setproxybypassdomains"), service, bypass},
        };
        for (const QStringList& arguments : commands) {
            // In primary mode the first failure ends the start, with the commands before it still
            // in effect. In fallback mode a failure is only logged by runNetworksetup().
            const bool ok = co_await runNetworksetup(arguments, start);
            // Fallback mode keeps going: another service may still take it.
            if (!ok && primaryMode)
                co_return false;
        }
    }

    // The exit codes show that networksetup accepted the commands; scutil shows the settings
    // actually in effect. In fallback mode this is the only check that decides the result, so a
    // start can succeed although some service refused a command.
    const bool verified = co_await verifySystemProxy(port);
    if (!verified) {
        logSystemProxy(QStringLiteral("start: scutil --proxy verification failed, system proxy did not actually apply"));
        co_return false;
    }
    logSystemProxy(QStringLiteral("start: ok (mode=") + (primaryMode ? QStringLiteral("primary") : QStringLiteral("fallback")) +
                   QLatin1Char(')'));
    co_return true;
}

QCoro::Task<std::optional<QString>> SystemProxy::findPrimaryNetworkService()
{
    // An exception during the lookup is reported like a lookup that found nothing, so a start
    // moves on to the fallback instead of failing.
    std::exception_ptr error;
    try {
        co_return co_await findPrimaryUnguarded();
    } catch (...) {
        error = std::current_exception();
    }
    logSystemProxy(exceptionText("primary", error));
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> SystemProxy::findPrimaryUnguarded()
{
    // The numeric option -n keeps route from resolving addresses to names, which could otherwise
    // wait on DNS.
    const QStringList routeArguments{QStringLiteral("-n"), QStringLiteral("get"), QStringLiteral("default")};
    const CommandResult route = co_await runner_.run(paths_.route, routeArguments, toolTimeout);
    if (!route.succeeded()) {
        logSystemProxy(QStringLiteral("primary: route failed ") + failureDetail(route));
        co_return std::nullopt;
    }
    // This device name, for instance "en0", is the key that links the two tools: route knows
    // interfaces, while networksetup wants service names such as "Wi-Fi".
    const QString device = defaultRouteInterface(route.standardOutput);
    if (device.isEmpty()) {
        logSystemProxy(QStringLiteral("primary: interface line not found in route output:\n") + route.standardOutput);
        co_return std::nullopt;
    }

    const QStringList orderArguments{QStringLiteral("-listnetworkserviceorder")};
    const CommandResult order = co_await runner_.run(paths_.networksetup, orderArguments, toolTimeout);
    if (!order.succeeded()) {
        logSystemProxy(QStringLiteral("primary: -listnetworkserviceorder failed ") + failureDetail(order));
        co_return std::nullopt;
    }
    // The default route may run over an interface that belongs to no listed service. That ends in
    // an absent result, and a start then uses the fallback.
    const std::optional<QString> block = serviceBlockForDevice(order.standardOutput, device);
    if (!block) {
        logSystemProxy(QStringLiteral("primary: no service block matches \"Device: ") + device + QLatin1Char('"'));
        co_return std::nullopt;
    }
    const std::optional<QString> name = serviceNameInBlock(*block);
    if (!name)
        logSystemProxy(QStringLiteral("primary: cannot parse service name from block:\n") + *block);
    co_return name;
}

QCoro::Task<QStringList> SystemProxy::listAllNetworkServices()
{
    const QStringList arguments{QStringLiteral("-listallnetworkservices")};
    const CommandResult r = co_await runner_.run(paths_.networksetup, arguments, toolTimeout);
    if (!r.succeeded()) {
        logSystemProxy(QStringLiteral("listAll: failed ") + failureDetail(r));
        co_return QStringList();
    }
    QStringList lines = r.standardOutput.split(QLatin1Char('\n'));
    // The first line is the note on disabled services; "*" marks one.
    if (!lines.isEmpty())
        lines.removeFirst();
    // After the heading is removed, the lines "Wi-Fi", "*Thunderbolt Bridge" and an empty last
    // line give just "Wi-Fi". Trimming affects only the ends, so blanks inside a name survive.
    QStringList services;
    for (const QString& line : lines) {
        const QString name = line.trimmed();
        if (!name.isEmpty() && !name.startsWith(QLatin1Char('*')))
            services.push_back(name);
    }
    co_return services;
}

// Both parameters are taken by value because a stop builds several of these tasks from temporary
// lists and awaits them later; references would dangle once the coroutine is suspended.
QCoro::Task<bool> SystemProxy::runNetworksetup(QStringList arguments, QString step)
{
    const CommandResult r = co_await runner_.run(paths_.networksetup, arguments, toolTimeout);
    if (r.succeeded())
        co_return true;
    logSystemProxy(step + QStringLiteral(": networksetup ") + arguments.join(QLatin1Char(' ')) + QStringLiteral(" failed ") +
                   failureDetail(r) + QStringLiteral(" stdout=") + r.standardOutput.trimmed());
    co_return false;
}

QCoro::Task<bool> SystemProxy::verifySystemProxy(int expectedPort)
{
    const QStringList arguments{QStringLiteral("--proxy")};
    const CommandResult r = co_await runner_.run(paths_.scutil, arguments, toolTimeout);
    if (!r.succeeded()) {
        logSystemProxy(QStringLiteral("verify: scutil --proxy ") + failureDetail(r));
        co_return false;
    }
    const QString& out = r.standardOutput;
    // An absent value compares unequal to 1, so a key missing from the output counts as switched
    // off.
    const auto isOn = [&](const char* key) { return scutilValue(out, QLatin1String(key)) == 1; };
    const bool http = isOn("HTTPEnable");
    const bool https = isOn("HTTPSEnable");
    const bool socks = isOn("SOCKSEnable");
    const std::optional<int> httpPort = scutilValue(out, QStringLiteral("HTTPPort"));
    const std::optional<int> httpsPort = scutilValue(out, QStringLiteral("HTTPSPort"));
    const std::optional<int> socksPort = scutilValue(out, QStringLiteral("SOCKSPort"));
    // All six values must agree. With expectedPort 7890, an enabled SOCKS proxy on 7891 or one
    // without a port is a mismatch, and the whole scutil output is logged to show why.
    if (http && https && socks && httpPort == expectedPort && httpsPort == expectedPort && socksPort == expectedPort)
        co_return true;

    const auto flag = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    logSystemProxy(QStringLiteral("verify: mismatch http=") + flag(http) + QLatin1Char('(') + portText(httpPort) +
                   QStringLiteral(") https=") + flag(https) + QLatin1Char('(') + portText(httpsPort) +
                   QStringLiteral(") socks=") + flag(socks) + QLatin1Char('(') + portText(socksPort) +
                   QStringLiteral(") expectedPort=") + QString::number(expectedPort) +
                   QStringLiteral("\n--- scutil --proxy ---\n") + out);
    co_return false;
}

SystemProxy& systemProxy()
{
    // A function-local static is built on the first call, and the language makes that safe when
    // several threads call at once.
    static SystemProxy service(platform::processCommandRunner(), platform::toolPaths());
    return service;
}

}  // namespace corvanta::plugins
