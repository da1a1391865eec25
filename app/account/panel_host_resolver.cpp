// The resolver and its discovery: every source read at once, the hosts they
// list handed to the probes, the first that answers made the base address;
// the process-wide configuration. The sources, the probes, the DNS TXT path
// and offline mode are in the panel_host_*.cpp files beside this one.

#include "account/panel_host_resolver.h"

#include "account/panel_api_service.h"
#include "account/panel_host_discovery.h"
#include "account/panel_host_requests.h"
#include "l10n/localized_messages.h"
#include "shell/profile_download.h"
#include "shell/request_service.h"
#include "shell/text_error.h"
#include "storage/account_state.h"

namespace corvanta::account {

using detail::sendWith;
using shell::HttpRequest;
using shell::HttpResponse;

namespace {

using namespace std::chrono_literals;

const QString configFailedText = QStringLiteral("所有配置源都失败");
const QString noHostText = QStringLiteral("所有配置源的hosts API都不可用");

// The configuration is owned here, the container merely observed: once the container is gone,
// lock() yields null and publishing is skipped.
struct ConfigHolder {
    std::shared_ptr<const ClientConfig> config;
    std::weak_ptr<base::rx::Container> container;
};

ConfigHolder& configHolder()
{
    static ConfigHolder holder;
    return holder;
}

void publishClientConfig()
{
    ConfigHolder& holder = configHolder();
    if (const auto container = holder.container.lock())
        container->notifier(storage::clientConfigProvider).setState(holder.config);
}

}  // namespace

// ---- process-wide configuration ----

std::shared_ptr<const ClientConfig> currentClientConfig()
{
    return configHolder().config;
}

void setCurrentClientConfig(std::shared_ptr<const ClientConfig> config)
{
    configHolder().config = std::move(config);
    publishClientConfig();
}

void publishClientConfigTo(std::weak_ptr<base::rx::Container> container)
{
    // Publishing at once hands the container a value that was set before it was registered, or
    // null when there is none yet.
    configHolder().container = std::move(container);
    publishClientConfig();
}

// ---- the resolver ----

PanelHostResolver::PanelHostResolver(std::vector<QString> sources, DohResolvers resolvers)
    : sources_(std::move(sources))
    , resolvers_(std::move(resolvers))
    , cancelToken_(std::make_shared<shell::HttpCancelToken>())
    , alive_(std::make_shared<bool>(true))
    , client_([this] {
        // client_ is the last member declared, so cancelToken_ already exists when this lambda
        // copies it. Moving client_ above it in the class would capture an unbuilt pointer.
        shell::HttpClientOptions options;
        options.headers = {
            { "content-type", "application/json" },
            { "accept", "application/json" },
            { "User-Agent", shell::productUserAgent().toUtf8() },
        };
        options.connectTimeout = 15s;
        options.sendTimeout = 15s;
        options.receiveTimeout = 20s;
        options.receiveTimeoutIsTotal = true;  // a trickled probe would hold the sign-in
        options.maxResponseBytes = maxConfigBytes;
        // A request that brings its own token keeps it, and the destructor's cancel() does not
        // reach that request.
        options.prepare = [token = cancelToken_](HttpRequest& request) {
            if (!request.cancelToken)
                request.cancelToken = token;
        };
        return options;
    }())
{ }

PanelHostResolver::~PanelHostResolver()
{
    *alive_ = false;
    // The flag is cleared before this call because cancelling can resume a waiting source
    // coroutine, which must already read false and leave without touching the resolver.
    cancelToken_->cancel();
}

QCoro::Task<HttpResponse> PanelHostResolver::send(HttpRequest request)
{
    return sendWith(&client_, std::move(request));
}

QCoro::Task<ClientConfig> PanelHostResolver::getClientConfig()
{
    if (const auto cached = currentClientConfig())
        co_return *cached;
    auto resolving = resolveClientConfig();
    ClientConfig config = co_await resolving;
    co_return config;
}

QCoro::Task<ClientConfig> PanelHostResolver::resolveClientConfig()
{
    auto flight = inFlight_.run([this] { return discoverApiHost(); });
    ClientConfig config = co_await flight;
    co_return config;
}

std::vector<QString> PanelHostResolver::hostQueue() const
{
    return discovery_ ? discovery_->hostQueue : std::vector<QString> {};
}

void PanelHostResolver::resetDiscoveryState()
{
    discovery_ = std::make_shared<Discovery>();
}

// Starts one watcher for the probes' result and one coroutine per source, then waits on the run's
// outcome. completeDiscovery or failDiscovery settles that outcome; no source coroutine returns
// anything to this method directly.
QCoro::Task<ClientConfig> PanelHostResolver::discoverApiHost()
{
    std::vector<QString> urls;
    std::vector<QString> domains;
    for (const QString& source : sources_)
        (isUrlSource(source) ? urls : domains).push_back(source);
    // Thrown before the reset, so a resolver without sources keeps its previous discovery and
    // error code.
    if (urls.empty() && domains.empty())
        throw shell::TextError(l10n::LocalizedMessages().cannotGetConfig());

    resetDiscoveryState();
    const std::shared_ptr<Discovery> run = discovery_;
    // Set before the sources start, because handleSourceResult compares its count with it: 3 URLs
    // and 1 domain give 4, and the lack of a configuration is judged at the fourth answer.
    run->totalSources = urls.size() + domains.size();
    // The watcher must be in place before a source can lead to a probe. The lambda captures
    // nothing: parameters are copied into the coroutine frame, while captures would die with the
    // temporary closure at the first suspension.
    [](PanelHostResolver* self, std::shared_ptr<bool> alive, std::shared_ptr<Discovery> d) -> QCoro::Task<> {
        auto probing = d->probeResult.wait();
        const std::optional<QString> base = co_await probing;
        if (*alive)
            self->completeDiscovery(d, base);
    }(this, alive_, run);
    for (const QString& url : urls)
        runSource(run, url, true);
    for (const QString& domain : domains)
        runSource(run, domain, false);

    auto waiting = run->outcome.wait();
    ClientConfig config = co_await waiting;
    co_return config;
}

// Runs one source detached from the caller and reports its end once to the run it was started for,
// whether it found something, found nothing or threw.
void PanelHostResolver::runSource(std::shared_ptr<Discovery> run, QString source, bool isUrl)
{
    [](PanelHostResolver* self, std::shared_ptr<bool> alive, std::shared_ptr<Discovery> d, QString s,
        bool url) -> QCoro::Task<> {
        std::optional<ClientConfig> config;
        bool failed = false;
        try {
            auto fetching = url ? self->fetchConfigSource(s) : self->lookupTxtConfig(s);
            config = co_await fetching;
        } catch (...) {
            failed = true;
        }
        // The resolver may have been destroyed during the await, so self is off limits until this
        // test. Reporting stays outside the try: an exception thrown while handling a result would
        // otherwise count the same source twice.
        if (!*alive)
            co_return;
        if (failed)
            self->handleSourceError(d);
        else
            self->handleSourceResult(d, config);
    }(this, alive_, std::move(run), std::move(source), isUrl);
}

// Counts the answer and queues its hosts straight away, so probing need not wait for slower
// sources. With 3 sources answering none, a configuration, none, the first two calls return early
// and the third, at answered == 3, decides whether the run has failed.
void PanelHostResolver::handleSourceResult(
    const std::shared_ptr<Discovery>& run, const std::optional<ClientConfig>& config)
{
    if (run->done)
        return;
    ++run->answered;
    if (config) {
        // Later configurations still add their hosts, but this first one is what completeDiscovery
        // publishes.
        if (!run->firstConfiguration)
            run->firstConfiguration = config;
        run->gotConfiguration = true;
        enqueueCandidateHosts(run, config->hosts);
    }
    // done is read again because the run may have ended while the hosts were being queued.
    if (run->done || run->answered < run->totalSources)
        return;
    // No configuration at all, configurations without a single host, and hosts that may still be
    // under probe are three different ends; the last is left to checkDiscoveryExhausted.
    if (!run->gotConfiguration)
        failDiscovery(run, "CONFIG_ERROR");
    else if (run->seenHosts.empty())
        failDiscovery(run, "API_HOST_ERROR");
    else
        checkDiscoveryExhausted(run);
}

void PanelHostResolver::handleSourceError(const std::shared_ptr<Discovery>& run)
{
    handleSourceResult(run, std::nullopt);
}

void PanelHostResolver::failDiscovery(const std::shared_ptr<Discovery>& run, const char* code)
{
    // Set first, so code resumed by either completion below finds the run ended; the watcher's
    // call to completeDiscovery then returns at once.
    run->done = true;
    const bool config = QLatin1String(code) == QLatin1String("CONFIG_ERROR");
    // Stored before the outcome is set, so a caller woken by the exception can already read the
    // matching code.
    errorCode_ = QString::fromLatin1(code);
    run->outcome.setException(std::make_exception_ptr(shell::TextError(config ? configFailedText : noHostText)));
    run->probeResult.set(std::nullopt);  // lets its watcher end
}

// Called by the watcher when probeResult is set. Success needs both a host that answered and a
// stored configuration; without them the run fails, unless its outcome is already settled.
void PanelHostResolver::completeDiscovery(const std::shared_ptr<Discovery>& run, const std::optional<QString>& base)
{
    if (run->done)
        return;
    if (base && run->firstConfiguration) {
        run->done = true;
        chosenBaseUrl_ = base;
        useBaseUrl(*base);
        // The first configuration that arrived wins, whichever source listed the host.
        setCurrentClientConfig(std::make_shared<const ClientConfig>(*run->firstConfiguration));
        offlineMode_ = false;
        // Comes last because it releases the waiting callers, who expect the base address, the API
        // service and the configuration to be in place.
        run->outcome.set(*run->firstConfiguration);
        return;
    }
    if (run->outcome.isSet()) {
        run->done = true;
        return;
    }
    failDiscovery(run, run->gotConfiguration ? "API_HOST_ERROR" : "CONFIG_ERROR");
}

void PanelHostResolver::useBaseUrl(const QString& base)
{
    shell::setCurrentApiBaseUrl(base);
    initPanelApiService();  // reads the base as each request leaves
}

QCoro::Task<bool> PanelHostResolver::ensureApiConfigured()
{
    const std::optional<QString> base = shell::currentApiBaseUrl();
    // Both halves are needed: a configuration without a base address still leads to a discovery.
    // That is also why resolveClientConfig is called below and not getClientConfig, which would
    // return the cached configuration without looking for a host.
    if (currentClientConfig() && base && !base->isEmpty()) {
        errorCode_.reset();
        co_return true;
    }
    // Copied into the frame because the resolver can go away during the await; afterwards members
    // may be touched only while this flag is true.
    const std::shared_ptr<bool> alive = alive_;
    bool found = false;
    try {
        auto resolving = resolveClientConfig();
        co_await resolving;
        found = true;
    } catch (...) {
        found = false;
    }
    // On failure the code stored by failDiscovery stays for the caller to read.
    if (found && *alive)
        errorCode_.reset();
    co_return found;
}

std::unique_ptr<PanelHostResolver> createPanelHostResolver()
{
    return std::make_unique<PanelHostResolver>();
}

PanelHostResolver& initPanelHostResolver()
{
    // Lives for the process, like the panel client it configures.
    static PanelHostResolver* const resolver = createPanelHostResolver().release();
    return *resolver;
}

}  // namespace corvanta::account
