// Offline mode: a base address without probing, from the cached
// configuration or the first URL source that answers in time, and the
// banner's reconnect that leaves it once a discovery succeeds.

#include "account/panel_host_resolver.h"

namespace corvanta::account {

QCoro::Task<bool> PanelHostResolver::reconnectPanel()
{
    // The base address stays: requests already out keep a valid one.
    setCurrentClientConfig(nullptr);
    errorCode_.reset();
    const std::shared_ptr<bool> alive = alive_;
    bool ok = false;
    bool failed = false;
    try {
        auto ensuring = ensureApiConfigured();
        ok = co_await ensuring;
    } catch (...) {
        failed = true;
    }
    if (!*alive)
        co_return false;
    offlineMode_ = failed || !ok;
    if (failed)
        errorCode_ = QStringLiteral("NETWORK_ERROR");
    co_return ok && !failed;
}

QCoro::Task<> PanelHostResolver::enterOfflineMode()
{
    offlineMode_ = true;
    errorCode_ = QStringLiteral("OFFLINE_MODE");
    // The first host a probe would accept, addressed as the probe would.
    const auto firstBase = [](const std::vector<QString>& hosts) -> std::optional<QString> {
        for (const QString& host : hosts) {
            if (auto base = probeBaseOf(host))
                return base;
        }
        return std::nullopt;
    };
    const std::shared_ptr<bool> alive = alive_;
    try {
        if (const auto cached = currentClientConfig()) {
            if (const auto base = firstBase(cached->hosts)) {
                useBaseUrl(*base);
                co_return;
            }
        }
        const std::vector<QString> sources = sources_;
        for (const QString& source : sources) {
            if (!isUrlSource(source))
                continue;
            auto fetching = fetchConfigSource(source);
            auto limited = base::withTimeout(std::move(fetching), offlineSourceLimit);
            const std::optional<std::optional<ClientConfig>> got = co_await limited;
            if (!*alive)
                co_return;
            if (!got || !*got)
                continue;
            const ClientConfig& config = **got;
            if (const auto base = firstBase(config.hosts)) {
                setCurrentClientConfig(std::make_shared<const ClientConfig>(config));
                useBaseUrl(*base);
                co_return;
            }
        }
    } catch (...) {
        // Offline mode never fails: the base address stays as it was.
    }
}

}  // namespace corvanta::account
