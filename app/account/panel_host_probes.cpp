// The probes: each host a source lists is addressed as probeBaseOf says and
// asked for the panel's guest configuration, two at a time with a pause
// between batches; the first that answers ends the discovery.

#include "account/panel_host_resolver.h"

#include <algorithm>
#include <set>

#include "account/panel_host_discovery.h"
#include "account/panel_host_requests.h"

namespace corvanta::account {

using detail::acceptEveryStatus;
using shell::HttpRequest;
using shell::HttpResponse;

std::optional<QString> probeBaseOf(const QString& host)
{
    QString text = withLowerCaseScheme(host.trimmed());
    if (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    if (text.isEmpty())
        return std::nullopt;
    const bool https = text.startsWith(QLatin1String("https://"));
    const bool http = text.startsWith(QLatin1String("http://"));
    if (http && !isAllowedAddress(text))
        return std::nullopt;  // the session token would travel in clear
    if (https || http) {
        // The search starts behind the scheme, as its own two slashes would otherwise count as a
        // path.
        const qsizetype afterScheme = https ? 8 : 7;
        return text.indexOf(QLatin1Char('/'), afterScheme) >= 0 ? text : text + QStringLiteral("/api/v1");
    }
    return text.contains(QLatin1Char('/')) ? text : text + QStringLiteral("/api/v1");
}

void PanelHostResolver::enqueueCandidateHosts(const std::shared_ptr<Discovery>& run, const std::vector<QString>& hosts)
{
    bool added = false;
    std::set<QString> taken;
    for (const QString& host : hosts) {
        // The limit counts distinct hosts of this list, including those another source has already
        // queued; repeats within the list are free.
        if (taken.size() == maxHostsPerConfig)
            break;
        if (!taken.insert(host).second)
            continue;
        if (run->seenHosts.insert(host).second) {
            run->hostQueue.push_back(host);
            added = true;
        }
    }
    // A running round picks up new hosts by itself, since its loop reads the queue's size again.
    // The flag is set before the call because the coroutine starts at once and may finish without
    // suspending; set afterwards, it would stay true and later hosts would never be probed.
    if (added && !run->probing && !run->hostQueue.empty()) {
        run->probing = true;
        base::detach(probeCandidateHosts(run), "probeCandidateHosts");
    }
}

QCoro::Task<> PanelHostResolver::probeCandidateHosts(std::shared_ptr<Discovery> run)
{
    const std::shared_ptr<bool> alive = alive_;
    if (run->probeResult.isSet()) {
        run->probing = false;
        co_return;
    }
    // The host that won last time goes first, matched as a probe would
    // address it (a listed host is raw, the chosen base normalised).
    if (run->nextIndex == 0 && chosenBaseUrl_) {
        auto& queue = run->hostQueue;
        const auto previous = std::find_if(
            queue.begin(), queue.end(), [&](const QString& host) { return probeBaseOf(host) == chosenBaseUrl_; });
        if (previous != queue.end())
            std::rotate(queue.begin(), previous, previous + 1);
    }
    // Five hosts in batches of two give the ranges 0-2, 2-4 and 4-5, with a pause after the first
    // two. The pause does not wait for answers, so slow probes of earlier batches may still be
    // running.
    while (run->nextIndex < run->hostQueue.size() && !run->probeResult.isSet()) {
        const std::size_t end = std::min(run->nextIndex + probeBatchSize, run->hostQueue.size());
        const std::vector<QString> batch(
            run->hostQueue.begin() + std::ptrdiff_t(run->nextIndex), run->hostQueue.begin() + std::ptrdiff_t(end));
        run->nextIndex = end;
        for (const QString& host : batch)
            startProbe(run, host);
        if (run->nextIndex < run->hostQueue.size() && !run->probeResult.isSet()) {
            auto pause = base::sleepFor(probeBatchWait);
            co_await pause;
            // The resolver may be gone after the pause; the local copy of the flag outlives it,
            // the members do not.
            if (!*alive)
                co_return;
        }
    }
    // nextIndex is kept, so a later round begins with the hosts added since.
    run->probing = false;
}

void PanelHostResolver::startProbe(std::shared_ptr<Discovery> run, QString host)
{
    // The lambda captures nothing: parameters are kept in the coroutine's frame, whereas captures
    // would vanish with the temporary lambda at the first suspension.
    [](PanelHostResolver* self, std::shared_ptr<bool> alive, std::shared_ptr<Discovery> d, QString h) -> QCoro::Task<> {
        std::optional<QString> base;
        bool failed = false;
        try {
            auto probing = self->probeApiHost(h);
            base = co_await probing;
        } catch (...) {
            failed = true;
        }
        if (!*alive)
            co_return;
        if (failed)
            self->handleProbeError(d);
        else
            self->handleProbeResult(d, base);
    }(this, alive_, std::move(run), std::move(host));
}

void PanelHostResolver::handleProbeResult(const std::shared_ptr<Discovery>& run, const std::optional<QString>& base)
{
    ++run->probed;
    // The first base wins; later ones are merely counted.
    if (base && !run->probeResult.isSet())
        run->probeResult.set(base);
    checkDiscoveryExhausted(run);
}

void PanelHostResolver::handleProbeError(const std::shared_ptr<Discovery>& run)
{
    ++run->probed;
    checkDiscoveryExhausted(run);
}

void PanelHostResolver::checkDiscoveryExhausted(const std::shared_ptr<Discovery>& run)
{
    // Both counts are needed. If one of two sources has answered and its three hosts failed, 3 of
    // 3 are probed but the other source may still bring hosts, so the run goes on.
    if (!run->probeResult.isSet() && run->answered >= run->totalSources && run->probed >= run->seenHosts.size())
        run->probeResult.set(std::nullopt);
}

QCoro::Task<std::optional<QString>> PanelHostResolver::probeApiHost(QString host)
{
    const std::optional<QString> base = probeBaseOf(host);
    if (!base)
        co_return std::nullopt;
    HttpRequest request;
    request.url = *base + QStringLiteral("/guest/comm/config");
    // A status such as 404 thus arrives as a response and gives no base; the body is not looked
    // at.
    request.validateStatus = acceptEveryStatus;
    bool answered = false;
    try {
        auto sending = send(std::move(request));
        const HttpResponse response = co_await sending;
        answered = response.statusCode == 200;
    } catch (...) {
        answered = false;
    }
    co_return answered ? base : std::nullopt;
}

}  // namespace corvanta::account
