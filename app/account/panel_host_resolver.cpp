#include "account/panel_host_resolver.h"

#include <algorithm>
#include <functional>

#include <QCoreApplication>
#include <QHostAddress>
#include <QMetaObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QUrl>

#include "account/panel_api_service.h"
#include "base/log.h"
#include "l10n/localized_messages.h"
#include "shell/profile_download.h"
#include "shell/request_service.h"
#include "shell/text_error.h"
#include "storage/account_state.h"

namespace corvanta::account {

using base::Json;
using shell::HttpClient;
using shell::HttpError;
using shell::HttpErrorKind;
using shell::HttpRequest;
using shell::HttpResponse;

namespace {

using namespace std::chrono_literals;

// Placeholders of the product's own domain, all naming the same document.
const std::vector<QString> builtInSources = {
    QStringLiteral("https://config.corvanta.example/client.json"),
    QStringLiteral("https://config-backup.corvanta.example/client.json"),
    QStringLiteral("https://static.corvanta.example/config/client.json"),
};
const DohResolvers builtInResolvers { QStringLiteral("https://dns.alidns.com"),
    QStringLiteral("https://cloudflare-dns.com") };

const QString configFailedText = QStringLiteral("所有配置源都失败");
const QString noHostText = QStringLiteral("所有配置源的hosts API都不可用");
const QString linksFailedPrefix = QStringLiteral("获取更多链接配置失败: ");

using Send = std::function<QCoro::Task<HttpResponse>(HttpRequest)>;

bool acceptEveryStatus(int)
{
    return true;
}

QString jsonText(const Json& value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : base::dumpJsonText(value);
}

bool looksLikeDomain(const QString& text)
{
    static const QRegularExpression domain(
        QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*\\.?$"));
    return domain.match(text).hasMatch();
}

QString withoutScheme(QString domain)
{
    static const QRegularExpression scheme(QStringLiteral("^(http(s)?:\\/\\/)"));
    return domain.remove(scheme);
}

QString dohEndpoint(const DohResolvers& resolvers, DnsProvider provider)
{
    return provider == DnsProvider::aliDns ? resolvers.aliDns + QStringLiteral("/resolve")
                                           : resolvers.cloudflare + QStringLiteral("/dns-query");
}

// The first query to find something wins; none when all found nothing.
template <typename T> QCoro::Task<std::optional<T>> firstFound(std::vector<QCoro::Task<std::optional<T>>> queries)
{
    base::Completion<std::optional<T>> found;
    auto left = std::make_shared<std::size_t>(queries.size());
    if (queries.empty())
        found.set(std::nullopt);
    for (auto& query : queries) {
        [](QCoro::Task<std::optional<T>> q, base::Completion<std::optional<T>> out,
            std::shared_ptr<std::size_t> pending) -> QCoro::Task<> {
            std::optional<T> value;
            try {
                value = co_await std::move(q);
            } catch (...) {
                value.reset();
            }
            --*pending;
            if (value)
                out.set(std::move(value));
            else if (*pending == 0)
                out.set(std::nullopt);
        }(std::move(query), found, left);
    }
    auto waiting = found.wait();
    std::optional<T> result = co_await waiting;
    co_return result;
}

// One resolver's TXT text for domain; none on any failure.
QCoro::Task<std::optional<QString>> queryTxtText(
    Send send, QString domain, DnsProvider provider, DohResolvers resolvers, bool dnsJsonAlways)
{
    HttpRequest request;
    request.url = dohEndpoint(resolvers, provider);
    request.query = { { QStringLiteral("name"), domain }, { QStringLiteral("type"), QStringLiteral("TXT") } };
    if (provider == DnsProvider::cloudflare || dnsJsonAlways)
        request.headers = { { "accept", "application/dns-json" } };
    request.validateStatus = acceptEveryStatus;
    std::optional<QString> text;
    try {
        auto sending = send(std::move(request));
        const HttpResponse response = co_await sending;
        if (response.statusCode != 200 || !response.data)
            co_return std::nullopt;
        Json answer = *response.data;
        if (answer.is_string())
            answer = base::parseJson(answer.get<std::string>());
        if (!answer.is_object())
            co_return std::nullopt;
        const auto status = answer.find("Status");
        if (status == answer.end() || !status->is_number_integer() || status->get<std::int64_t>() != 0)
            co_return std::nullopt;
        text = joinTxtAnswer(answer);
    } catch (...) {
        text.reset();
    }
    co_return text;
}

template <typename T> using Decode = std::optional<T> (*)(const QString& joined);

// queryTxtText read by decode; a decoding failure is nothing.
template <typename T>
QCoro::Task<std::optional<T>> queryTxtAs(
    Send send, QString domain, DnsProvider provider, DohResolvers resolvers, bool dnsJsonAlways, Decode<T> decode)
{
    auto querying = queryTxtText(std::move(send), std::move(domain), provider, std::move(resolvers), dnsJsonAlways);
    const std::optional<QString> joined = co_await querying;
    std::optional<T> out;
    if (joined) {
        try {
            out = decode(*joined);
        } catch (...) {
            out.reset();
        }
    }
    co_return out;
}

// Both resolvers at once; the first that yields a value answers.
template <typename T>
QCoro::Task<std::optional<T>> lookupTxt(
    Send aliSend, Send cloudSend, QString domain, DohResolvers resolvers, bool dnsJsonAlways, Decode<T> decode)
{
    const QString name = withoutScheme(std::move(domain));
    std::vector<QCoro::Task<std::optional<T>>> queries;
    queries.push_back(queryTxtAs<T>(aliSend, name, DnsProvider::aliDns, resolvers, dnsJsonAlways, decode));
    queries.push_back(queryTxtAs<T>(cloudSend, name, DnsProvider::cloudflare, resolvers, dnsJsonAlways, decode));
    auto racing = firstFound<T>(std::move(queries));
    std::optional<T> out = co_await racing;
    co_return out;
}

std::optional<ClientConfig> configOfText(const QString& joined)
{
    const auto object = decodeConfigText(Json(joined.toStdString()));
    if (!object)
        return std::nullopt;
    return clientConfigFromJson(*object);
}

std::optional<MoreLinks> linksOfText(const QString& joined)
{
    const auto object = decodeLinksText(Json(joined.toStdString()));
    if (!object)
        return std::nullopt;
    return moreLinksFromJson(*object);
}

std::optional<Json> releaseOfText(const QString& joined)
{
    return decodeReleaseText(joined);
}

HttpError tooLargeFailure()
{
    HttpError error(HttpErrorKind::unknown, QString());
    error.withInner(std::make_exception_ptr(shell::TextError(l10n::LocalizedMessages().configDataTooLarge())));
    error.asTooLarge();
    return error;
}

// A client for one links request: closed when the request ends. It ends
// inside the reply's own signal, so the client (and the reply it owns)
// goes on the next turn of the event loop.
QCoro::Task<HttpResponse> sendShortLived(HttpRequest request)
{
    shell::HttpClientOptions options;
    options.connectTimeout = 8s;
    options.receiveTimeout = 10s;
    options.sendTimeout = 8s;
    options.maxResponseBytes = maxConfigBytes;
    auto client = std::make_shared<HttpClient>(options);
    const auto close = qScopeGuard([client]() mutable {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [held = std::move(client)] {}, Qt::QueuedConnection);
    });
    std::exception_ptr failure;
    try {
        auto sending = client->send(std::move(request));
        HttpResponse response = co_await sending;
        co_return response;
    } catch (...) {
        failure = rejectOversizedConfig(std::current_exception());
    }
    std::rethrow_exception(failure);
}

QCoro::Task<HttpResponse> sendWith(HttpClient* client, HttpRequest request)
{
    std::exception_ptr failure;
    try {
        auto sending = client->send(std::move(request));
        HttpResponse response = co_await sending;
        co_return response;
    } catch (...) {
        failure = rejectOversizedConfig(std::current_exception());
    }
    std::rethrow_exception(failure);
}

// Reads an override variable once; its entries replace the built-in ones.
std::vector<QString> overridden(const char* variable, const std::vector<QString>& builtIn, bool domainsAllowed)
{
    if (!qEnvironmentVariableIsSet(variable))
        return builtIn;
    const QString name = QString::fromLatin1(variable);
    const SourceOverride parsed = parseSourceOverride(qEnvironmentVariable(variable), domainsAllowed);
    if (parsed.accepted.empty()) {
        base::appLog(name
                + QStringLiteral(" holds no usable entry (https, or http to a loopback address); the "
                                 "built-in ones stay"),
            base::LogLevel::warning);
        return builtIn;
    }
    QString line = name + QStringLiteral(" replaces the built-in entries: %1 in use").arg(parsed.accepted.size());
    if (!parsed.refused.empty())
        line += QStringLiteral(", %1 refused (https, or http to a loopback address only)").arg(parsed.refused.size());
    base::appLog(line, base::LogLevel::warning);
    return parsed.accepted;
}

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

// ---- sources and forms ----

std::vector<QString> readConfigSources()
{
    return overridden("CORVANTA_CONFIG_SOURCES", builtInSources, true);
}

DohResolvers readDohResolvers()
{
    const std::vector<QString> entries
        = overridden("CORVANTA_DOH_RESOLVERS", { builtInResolvers.aliDns, builtInResolvers.cloudflare }, false);
    const auto trimmed = [](QString base) {
        if (base.endsWith(QLatin1Char('/')))
            base.chop(1);
        return base;
    };
    return DohResolvers { trimmed(entries.front()), trimmed(entries.size() > 1 ? entries[1] : entries.front()) };
}

const std::vector<QString>& configSources()
{
    static const std::vector<QString> sources = readConfigSources();
    return sources;
}

const DohResolvers& dohResolvers()
{
    static const DohResolvers resolvers = readDohResolvers();
    return resolvers;
}

SourceOverride parseSourceOverride(const QString& text, bool domainsAllowed)
{
    SourceOverride out;
    for (const QString& part : text.split(QLatin1Char(','))) {
        const QString entry = part.trimmed();
        if (entry.isEmpty())
            continue;
        const bool address = entry.contains(QStringLiteral("://"));
        const bool ok
            = address ? isUrlSource(entry) && isAllowedAddress(entry) : domainsAllowed && looksLikeDomain(entry);
        (ok ? out.accepted : out.refused).push_back(entry);
    }
    return out;
}

bool isAllowedAddress(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    const QString scheme = parsed.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = parsed.host();
    QHostAddress address;
    if (address.setAddress(host))
        return address.isLoopback();
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

bool isUrlSource(const QString& source)
{
    return source.startsWith(QLatin1String("http://")) || source.startsWith(QLatin1String("https://"));
}

bool isDomainSource(const QString& source)
{
    return !isUrlSource(source);
}

std::optional<QString> probeBaseOf(const QString& host)
{
    QString text = host.trimmed();
    if (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    if (text.isEmpty())
        return std::nullopt;
    const bool https = text.startsWith(QLatin1String("https://"));
    const bool http = text.startsWith(QLatin1String("http://"));
    if (http && !isAllowedAddress(text))
        return std::nullopt;  // the session token would travel in clear
    if (https || http) {
        const qsizetype afterScheme = https ? 8 : 7;
        return text.indexOf(QLatin1Char('/'), afterScheme) >= 0 ? text : text + QStringLiteral("/api/v1");
    }
    return text.contains(QLatin1Char('/')) ? text : text + QStringLiteral("/api/v1");
}

// ---- decoding ----

std::optional<Json> decodeBase64Utf8Json(const QString& text)
{
    const auto decoded = QByteArray::fromBase64Encoding(
        text.trimmed().toUtf8(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString json = utf8(*decoded);
    if (utf8.hasError())
        return std::nullopt;
    return base::parseJson(json);
}

std::optional<Json> decodeConfigText(const Json& body)
{
    if (body.is_object())
        return body;
    try {
        const QString text = jsonText(body);
        const std::optional<Json> decoded = decodeBase64Utf8Json(text);
        Json value = decoded ? *decoded : base::parseJson(text);
        if (value.is_object())
            return value;
    } catch (...) { }
    return std::nullopt;
}

std::optional<Json> decodeLinksText(const Json& body)
{
    return decodeConfigText(body);
}

std::optional<Json> decodeReleaseText(const QString& text)
{
    return decodeConfigText(Json(text.toStdString()));
}

std::optional<QString> joinTxtAnswer(const Json& answer)
{
    if (!answer.is_object())
        return std::nullopt;
    const auto records = answer.find("Answer");
    if (records == answer.end() || !records->is_array() || records->empty())
        return std::nullopt;
    QString joined;
    for (const Json& record : *records) {
        if (!record.is_object())
            continue;
        const auto type = record.find("type");
        if (type == record.end() || !type->is_number_integer() || type->get<std::int64_t>() != 16)
            continue;
        const auto data = record.find("data");
        if (data == record.end() || data->is_null())
            continue;
        if (!data->is_string())
            return std::nullopt;
        QString part = QString::fromStdString(data->get<std::string>());
        part.remove(QLatin1Char('"'));
        part.erase(std::remove_if(part.begin(), part.end(), [](QChar c) { return c.isSpace(); }), part.end());
        joined += part;
    }
    if (joined.isEmpty())
        return std::nullopt;
    return joined;
}

std::optional<ClientConfig> parseTxtAnswer(const Json& answer)
{
    const std::optional<QString> joined = joinTxtAnswer(answer);
    if (!joined)
        return std::nullopt;
    return configOfText(*joined);
}

std::exception_ptr rejectOversizedConfig(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HttpError& error) {
        if (error.isTooLarge())
            return std::make_exception_ptr(tooLargeFailure());
    } catch (...) { }
    return failure;
}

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
    configHolder().container = std::move(container);
    publishClientConfig();
}

// ---- the resolver ----

struct PanelHostResolver::Discovery {
    base::Completion<ClientConfig> outcome;
    bool done = false;
    std::optional<ClientConfig> firstConfiguration;
    std::set<QString> seenHosts;
    std::vector<QString> hostQueue;
    base::Completion<std::optional<QString>> probeResult;
    bool probing = false;
    std::size_t probed = 0;
    std::size_t nextIndex = 0;
    std::size_t answered = 0;
    std::size_t totalSources = 0;
    bool gotConfiguration = false;
};

PanelHostResolver::PanelHostResolver(std::vector<QString> sources, DohResolvers resolvers)
    : sources_(std::move(sources))
    , resolvers_(std::move(resolvers))
    , cancelToken_(std::make_shared<shell::HttpCancelToken>())
    , alive_(std::make_shared<bool>(true))
    , client_([this] {
        shell::HttpClientOptions options;
        options.headers = {
            { "content-type", "application/json" },
            { "accept", "application/json" },
            { "User-Agent", shell::productUserAgent().toUtf8() },
        };
        options.connectTimeout = 15s;
        options.sendTimeout = 15s;
        options.receiveTimeout = 20s;
        options.maxResponseBytes = maxConfigBytes;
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

QCoro::Task<ClientConfig> PanelHostResolver::discoverApiHost()
{
    std::vector<QString> urls;
    std::vector<QString> domains;
    for (const QString& source : sources_)
        (isUrlSource(source) ? urls : domains).push_back(source);
    if (urls.empty() && domains.empty())
        throw shell::TextError(l10n::LocalizedMessages().cannotGetConfig());

    resetDiscoveryState();
    const std::shared_ptr<Discovery> run = discovery_;
    run->totalSources = urls.size() + domains.size();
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
        if (!*alive)
            co_return;
        if (failed)
            self->handleSourceError(d);
        else
            self->handleSourceResult(d, config);
    }(this, alive_, std::move(run), std::move(source), isUrl);
}

void PanelHostResolver::handleSourceResult(
    const std::shared_ptr<Discovery>& run, const std::optional<ClientConfig>& config)
{
    if (run->done)
        return;
    ++run->answered;
    if (config) {
        if (!run->firstConfiguration)
            run->firstConfiguration = config;
        run->gotConfiguration = true;
        enqueueCandidateHosts(run, config->hosts);
    }
    if (run->done || run->answered < run->totalSources)
        return;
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
    run->done = true;
    const bool config = QLatin1String(code) == QLatin1String("CONFIG_ERROR");
    errorCode_ = QString::fromLatin1(code);
    run->outcome.setException(std::make_exception_ptr(shell::TextError(config ? configFailedText : noHostText)));
    run->probeResult.set(std::nullopt);  // lets its watcher end
}

void PanelHostResolver::enqueueCandidateHosts(const std::shared_ptr<Discovery>& run, const std::vector<QString>& hosts)
{
    bool added = false;
    for (const QString& host : hosts) {
        if (run->seenHosts.insert(host).second) {
            run->hostQueue.push_back(host);
            added = true;
        }
    }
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
            if (!*alive)
                co_return;
        }
    }
    run->probing = false;
}

void PanelHostResolver::startProbe(std::shared_ptr<Discovery> run, QString host)
{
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
    if (!run->probeResult.isSet() && run->answered >= run->totalSources && run->probed >= run->seenHosts.size())
        run->probeResult.set(std::nullopt);
}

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

QCoro::Task<std::optional<ClientConfig>> PanelHostResolver::fetchConfigSource(QString source)
{
    if (isDomainSource(source)) {
        auto looking = lookupTxtConfig(std::move(source));
        std::optional<ClientConfig> found = co_await looking;
        co_return found;
    }
    HttpRequest request;
    request.url = source;
    request.responseType = shell::ResponseType::plain;
    request.validateStatus = acceptEveryStatus;
    std::optional<ClientConfig> config;
    try {
        auto sending = send(std::move(request));
        const HttpResponse response = co_await sending;
        if (response.statusCode == 200) {
            if (const auto object = decodeConfigText(response.data.value_or(Json(std::string()))))
                config = clientConfigFromJson(*object);
        }
    } catch (...) {
        config.reset();
    }
    co_return config;
}

QCoro::Task<std::optional<ClientConfig>> PanelHostResolver::lookupTxtConfig(QString domain)
{
    const Send viaResolver = [this](HttpRequest r) { return send(std::move(r)); };
    auto looking
        = lookupTxt<ClientConfig>(viaResolver, viaResolver, std::move(domain), resolvers_, false, configOfText);
    std::optional<ClientConfig> config = co_await looking;
    co_return config;
}

QCoro::Task<std::optional<ClientConfig>> PanelHostResolver::queryDohTxt(QString domain, DnsProvider provider)
{
    const Send viaResolver = [this](HttpRequest r) { return send(std::move(r)); };
    auto querying = queryTxtAs<ClientConfig>(viaResolver, std::move(domain), provider, resolvers_, false, configOfText);
    std::optional<ClientConfig> config = co_await querying;
    co_return config;
}

QCoro::Task<std::optional<QString>> PanelHostResolver::probeApiHost(QString host)
{
    const std::optional<QString> base = probeBaseOf(host);
    if (!base)
        co_return std::nullopt;
    HttpRequest request;
    request.url = *base + QStringLiteral("/guest/comm/config");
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

QCoro::Task<bool> PanelHostResolver::ensureApiConfigured()
{
    const std::optional<QString> base = shell::currentApiBaseUrl();
    if (currentClientConfig() && base && !base->isEmpty()) {
        errorCode_.reset();
        co_return true;
    }
    const std::shared_ptr<bool> alive = alive_;
    bool found = false;
    try {
        auto resolving = resolveClientConfig();
        co_await resolving;
        found = true;
    } catch (...) {
        found = false;
    }
    if (found && *alive)
        errorCode_.reset();
    co_return found;
}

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

// ---- the links document and the release manifest ----

QCoro::Task<std::optional<MoreLinks>> lookupTxtLinks(QString domain, DohResolvers resolvers)
{
    const Send shortLived = [](HttpRequest r) { return sendShortLived(std::move(r)); };
    auto looking = lookupTxt<MoreLinks>(shortLived, shortLived, std::move(domain), resolvers, false, linksOfText);
    std::optional<MoreLinks> links = co_await looking;
    co_return links;
}

QCoro::Task<std::optional<MoreLinks>> fetchMoreLinks(QString source, DohResolvers resolvers)
{
    if (source.isEmpty())
        co_return std::nullopt;
    if (isDomainSource(source)) {
        auto looking = lookupTxtLinks(std::move(source), std::move(resolvers));
        std::optional<MoreLinks> links = co_await looking;
        co_return links;
    }
    const l10n::LocalizedMessages messages;
    HttpRequest request;
    request.url = source;
    request.responseType = shell::ResponseType::plain;
    request.validateStatus = acceptEveryStatus;
    QString failure;
    try {
        auto sending = sendShortLived(std::move(request));
        const HttpResponse response = co_await sending;
        if (response.statusCode != 200)
            throw shell::TextError(
                messages.serverReturnedError() + QStringLiteral(": ") + QString::number(response.statusCode));
        const auto object = decodeLinksText(response.data.value_or(Json(std::string())));
        if (!object)
            throw shell::TextError(messages.configParseFailed());
        MoreLinks links = moreLinksFromJson(*object);
        co_return links;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown failure");
    }
    base::appLog(linksFailedPrefix + failure, base::LogLevel::warning);
    co_return std::nullopt;
}

QCoro::Task<std::optional<Json>> lookupTxtRelease(HttpClient& client, QString domain, DohResolvers resolvers)
{
    const Send viaClient = [target = &client](HttpRequest r) { return sendWith(target, std::move(r)); };
    auto looking = lookupTxt<Json>(viaClient, viaClient, std::move(domain), resolvers, true, releaseOfText);
    std::optional<Json> manifest = co_await looking;
    co_return manifest;
}

QString releasePlatformKey()
{
    return QStringLiteral("macos");
}

QCoro::Task<std::optional<QString>> configuredUpdateUrl(PanelHostResolver& resolver)
{
    auto reading = resolver.getClientConfig();
    const ClientConfig config = co_await reading;
    co_return config.updateUrl;
}

}  // namespace corvanta::account
