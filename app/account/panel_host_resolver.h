#pragma once
// Finding the panel: the client configuration is read from several sources
// at once (URLs, and domains whose DNS TXT records carry it, read through
// two DNS-over-HTTPS resolvers), the hosts it lists are probed two at a
// time, and the first that answers becomes currentApiBaseUrl. The same
// fetch-and-decode reads the "More" links document and the release
// manifest.
//
//   PanelHostResolver& r = initPanelHostResolver();
//   ClientConfig c = co_await r.getClientConfig();      // cached, or one shared discovery
//   bool usable = co_await r.ensureApiConfigured();     // false: r.errorCode() says why
//   std::optional<MoreLinks> links = co_await fetchMoreLinks(c.more);
//
// Sources and resolvers are built in; CORVANTA_CONFIG_SOURCES and
// CORVANTA_DOH_RESOLVERS replace them (hand runs against the stand-in).

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "account/records/client_config.h"
#include "base/coro.h"
#include "base/json.h"
#include "base/rx.h"
#include "shell/http_client.h"

namespace corvanta::account {

// Answers of more bytes are refused while they arrive.
inline constexpr qint64 maxConfigBytes = 5'242'880;
// Wait between two probe batches.
inline constexpr base::Millis probeBatchWait { 200 };
// Hosts probed per batch.
inline constexpr int probeBatchSize = 2;
// Distinct hosts taken from one configuration, in its order: thousands of
// dead hosts before a good one would hold the sign-in for many minutes.
inline constexpr std::size_t maxHostsPerConfig = 32;
// Each URL source in offline mode.
inline constexpr base::Millis offlineSourceLimit { 5000 };

enum class DnsProvider { aliDns, cloudflare };

// Base addresses of the two DNS-over-HTTPS JSON resolvers ("/resolve" and
// "/dns-query" are added).
struct DohResolvers {
    QString aliDns;
    QString cloudflare;
};

// The built-in sources, or those of CORVANTA_CONFIG_SOURCES (comma-separated
// URLs or domains). Read once; a replacement is logged once as a warning.
const std::vector<QString>& configSources();
// The built-in resolvers, or those of CORVANTA_DOH_RESOLVERS ("aliDns base,
// cloudflare base"; one entry serves both). Read once, logged once.
const DohResolvers& dohResolvers();

// The same, read from the environment now (each logs its warning again).
std::vector<QString> readConfigSources();
DohResolvers readDohResolvers();

// What an override variable holds: the entries kept (https, http to a
// loopback address, or a bare domain where allowed) and those refused.
struct SourceOverride {
    std::vector<QString> accepted;
    std::vector<QString> refused;
};
SourceOverride parseSourceOverride(const QString& text, bool domainsAllowed);

// https, or http to 127.0.0.0/8, ::1 or localhost.
bool isAllowedAddress(const QString& url);

// text with an "http://" or "https://" scheme, in any letter case, written
// in lower case; anything else unchanged. Every check and every later use
// of an address sees this one form.
QString withLowerCaseScheme(const QString& text);

// Starts with "http://" or "https://", in any letter case.
bool isUrlSource(const QString& source);
bool isDomainSource(const QString& source);

// The base a probe of host uses: blanks trimmed, one trailing "/" removed,
// "/api/v1" added when no path follows the host (no scheme is ever added).
// None for an empty host or a plain-http host that is not loopback.
std::optional<QString> probeBaseOf(const QString& host);

// A JSON object as it is; text (or other values written as text) decoded
// from base64 UTF-8 JSON, else parsed as JSON; none unless an object.
std::optional<base::Json> decodeConfigText(const base::Json& body);
std::optional<base::Json> decodeLinksText(const base::Json& body);
std::optional<base::Json> decodeReleaseText(const QString& text);
// The JSON in strict base64 of UTF-8 text; none when text is no base64 or
// not UTF-8 (throws when the decoded text is no JSON).
std::optional<base::Json> decodeBase64Utf8Json(const QString& text);

// The TXT records of a resolver answer joined, quotes and blanks removed;
// none without any, or when one holds a "data" that is no text.
std::optional<QString> joinTxtAnswer(const base::Json& answer);
std::optional<ClientConfig> parseTxtAnswer(const base::Json& answer);

// A too-large answer as a failed configuration read: kind unknown, inner
// error the text of configDataTooLarge. Other failures unchanged.
std::exception_ptr rejectOversizedConfig(std::exception_ptr failure);

// The process-wide value; none until the first success. Each change is
// published in clientConfigProvider of the container given to
// publishClientConfigTo.
std::shared_ptr<const ClientConfig> currentClientConfig();
void setCurrentClientConfig(std::shared_ptr<const ClientConfig> config);
void publishClientConfigTo(std::weak_ptr<base::rx::Container> container);

class PanelHostResolver {
public:
    explicit PanelHostResolver(std::vector<QString> sources = configSources(), DohResolvers resolvers = dohResolvers());
    ~PanelHostResolver();
    PanelHostResolver(const PanelHostResolver&) = delete;
    PanelHostResolver& operator=(const PanelHostResolver&) = delete;

    shell::HttpClient& client() { return client_; }
    const std::vector<QString>& sources() const { return sources_; }
    const DohResolvers& resolvers() const { return resolvers_; }

    // "CONFIG_ERROR", "API_HOST_ERROR", "OFFLINE_MODE", "NETWORK_ERROR" or none.
    const std::optional<QString>& errorCode() const { return errorCode_; }
    bool isOfflineMode() const { return offlineMode_; }
    const std::optional<QString>& chosenBaseUrl() const { return chosenBaseUrl_; }
    // The hosts of the running (or last) discovery, in probing order.
    std::vector<QString> hostQueue() const;

    // currentClientConfig, else resolveClientConfig. Throws the discovery's failure text.
    QCoro::Task<ClientConfig> getClientConfig();
    // One discovery shared by every caller while it runs.
    QCoro::Task<ClientConfig> resolveClientConfig();
    // One full discovery. Throws shell::TextError.
    QCoro::Task<ClientConfig> discoverApiHost();

    // True when a configuration and a base address are in place, after a
    // discovery when needed; false leaves the discovery's error code.
    QCoro::Task<bool> ensureApiConfigured();
    // The offline banner's reconnect: the configuration and error code
    // emptied (the base address kept for requests in flight), then
    // ensureApiConfigured; the offline flag follows the outcome.
    QCoro::Task<bool> reconnectPanel();
    // A host without probing: the cached configuration's, else the first
    // URL source's that answers within 5 s. Never fails.
    QCoro::Task<> enterOfflineMode();
    // After a successful sign-in: the subscription sync runs again.
    void leaveOfflineMode() { offlineMode_ = false; }

    // One source: a URL fetched, a domain looked up; none on any failure.
    QCoro::Task<std::optional<ClientConfig>> fetchConfigSource(QString source);
    QCoro::Task<std::optional<ClientConfig>> lookupTxtConfig(QString domain);
    QCoro::Task<std::optional<ClientConfig>> queryDohTxt(QString domain, DnsProvider provider);
    // The base on status 200 of base + "/guest/comm/config", else none.
    QCoro::Task<std::optional<QString>> probeApiHost(QString host);

private:
    struct Discovery;

    QCoro::Task<shell::HttpResponse> send(shell::HttpRequest request);
    void resetDiscoveryState();
    void runSource(std::shared_ptr<Discovery> run, QString source, bool isUrl);
    void handleSourceResult(const std::shared_ptr<Discovery>& run, const std::optional<ClientConfig>& config);
    void handleSourceError(const std::shared_ptr<Discovery>& run);
    void enqueueCandidateHosts(const std::shared_ptr<Discovery>& run, const std::vector<QString>& hosts);
    QCoro::Task<> probeCandidateHosts(std::shared_ptr<Discovery> run);
    void startProbe(std::shared_ptr<Discovery> run, QString host);
    void handleProbeResult(const std::shared_ptr<Discovery>& run, const std::optional<QString>& base);
    void handleProbeError(const std::shared_ptr<Discovery>& run);
    void checkDiscoveryExhausted(const std::shared_ptr<Discovery>& run);
    void completeDiscovery(const std::shared_ptr<Discovery>& run, const std::optional<QString>& base);
    void failDiscovery(const std::shared_ptr<Discovery>& run, const char* code);
    void useBaseUrl(const QString& base);

    std::vector<QString> sources_;
    DohResolvers resolvers_;
    std::optional<QString> errorCode_;
    bool offlineMode_ = false;
    std::optional<QString> chosenBaseUrl_;
    base::SingleFlight<ClientConfig> inFlight_;
    // The running (or last) discovery: its queue, counters and outcome.
    // Late answers of an earlier one land in their own run and change nothing.
    std::shared_ptr<Discovery> discovery_;
    std::shared_ptr<shell::HttpCancelToken> cancelToken_;
    std::shared_ptr<bool> alive_;
    shell::HttpClient client_;
};

// The process-wide resolver; the first call creates it.
PanelHostResolver& initPanelHostResolver();
std::unique_ptr<PanelHostResolver> createPanelHostResolver();

// The links document of source (the configuration's "More"); none for an
// empty source or any failure (the URL branch logs it).
QCoro::Task<std::optional<MoreLinks>> fetchMoreLinks(QString source, DohResolvers resolvers = dohResolvers());
QCoro::Task<std::optional<MoreLinks>> lookupTxtLinks(QString domain, DohResolvers resolvers = dohResolvers());

// The release manifest in domain's TXT records, read with the update
// check's own client; none on any failure.
QCoro::Task<std::optional<base::Json>> lookupTxtRelease(
    shell::HttpClient& client, QString domain, DohResolvers resolvers = dohResolvers());
// The update check's platform entry.
QString releasePlatformKey();
// "UpdateUrl" of the configuration (getClientConfig); none when it names
// none. Throws the discovery's failure.
QCoro::Task<std::optional<QString>> configuredUpdateUrl(PanelHostResolver& resolver = initPanelHostResolver());

}  // namespace corvanta::account
