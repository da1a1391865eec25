#pragma once
// The application's HTTP client over QNetworkAccessManager: base options
// (base address, default headers, time-outs, redirect limit), per-request
// options, and one error type that says what went wrong. Certificates are
// always verified; the process-wide proxy factory (proxy_override.h) decides
// the route of every request.
//
//   HttpClient client({.headers = {{"User-Agent", productUserAgent().toUtf8()}}});
//   HttpResponse r = co_await client.get(QStringLiteral("https://host/file"));
//   try { ... } catch (const HttpError& e) { if (e.kind() == HttpErrorKind::badResponse) ... }

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include <map>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include "base/json.h"
#include "base/scheduler.h"

class QNetworkAccessManager;

namespace corvanta::shell {

using HttpHeaders = std::vector<std::pair<QByteArray, QByteArray>>;

enum class HttpErrorKind {
    connectionTimeout,  // no TLS session (plain http: no answer) within the connect time-out
    sendTimeout,        // the request body was not sent within the send time-out
    receiveTimeout,     // the answer paused longer than the receive time-out (or took
                        // longer in all, see receiveTimeoutIsTotal)
    badCertificate,     // TLS handshake failed: the server's certificate was refused
    badResponse,        // the server answered with a status the request does not accept
    cancel,             // cancelled by the caller
    connectionError,    // refused, reset, host not found, proxy failure
    unknown,            // anything else (invalid address, a redirect refused or one too many,
                        // an answer nested too deep or too large, protocol errors)
};

// Answers larger than this are decoded on a worker, off the event loop.
inline constexpr qsizetype workerDecodeBytes = 256 * 1024;

// How the answer body is decoded into HttpResponse::data.
enum class ResponseType {
    json,   // JSON when it parses, else the text as a JSON string
    plain,  // the text as a JSON string
    bytes,  // not decoded; only body is set
};

struct HttpResponse {
    int statusCode = 0;
    QString statusMessage;
    HttpHeaders headers;
    QByteArray body;
    std::optional<base::Json> data;  // absent for an empty body or ResponseType::bytes
    QUrl url;                        // after redirects

    // The first header of that name, in any letter case; empty when absent.
    QByteArray header(const QByteArray& name) const;
};

// Shared between a caller and its requests; cancelling aborts every request
// that carries the token, now or later.
class HttpCancelToken {
public:
    void cancel();
    bool isCancelled() const { return cancelled_; }

private:
    friend struct HttpCancelAccess;
    int subscribe(std::function<void()> onCancel);
    void unsubscribe(int id);

    bool cancelled_ = false;
    int nextId_ = 0;
    std::vector<std::pair<int, std::function<void()>>> listeners_;
};

// Values that travel with a request through its callers' hooks and re-sends;
// never sent. Copies of a request share one map.
using HttpExtra = std::map<QString, base::Json>;

struct HttpRequest {
    QByteArray method = "GET";
    QString url{};  // absolute, or a path joined to the client's base address
    std::vector<std::pair<QString, QString>> query{};
    HttpHeaders headers{};  // replace client headers of the same name
    QByteArray body{};
    ResponseType responseType = ResponseType::json;
    std::function<bool(int status)> validateStatus{};  // default: 200 to 299
    std::optional<base::Millis> connectTimeout{};      // override the client's
    std::optional<base::Millis> sendTimeout{};
    std::optional<base::Millis> receiveTimeout{};
    std::optional<qint64> maxResponseBytes{};  // override the client's
    // Never sent twice by the network layer: Qt repeats a request by itself
    // when its connection closes without an answer. Set, a closed connection
    // fails it (connectionError) unless not one body byte had left.
    bool sendOnce = false;
    std::shared_ptr<HttpCancelToken> cancelToken{};
    // Told as answer bytes arrive: the bytes read and the announced length
    // (-1 when the answer did not say). Each redirect starts again from 0.
    std::function<void(qint64 received, qint64 total)> onProgress{};
    std::shared_ptr<HttpExtra> extra = std::make_shared<HttpExtra>();
};

class HttpError : public std::runtime_error {
public:
    // message never holds a web address (they are masked).
    HttpError(HttpErrorKind kind, const QString& message, std::optional<HttpResponse> response = std::nullopt);

    HttpErrorKind kind() const { return kind_; }
    const QString& message() const { return message_; }
    const std::optional<HttpResponse>& response() const { return response_; }
    // The failure behind this one, when it wraps another (a text or an error).
    const std::exception_ptr& inner() const { return inner_; }
    // The answer passed the receive limit (kind unknown).
    bool isTooLarge() const { return tooLarge_; }
    // False only when no byte of the request can have left: the connection
    // was refused, the host is unknown, or the connect phase of a new TLS
    // connection ended (a time-out, a cancel) before its session stood.
    // Decides whether a request that changes something may go again.
    bool mayHaveReachedServer() const { return mayHaveReachedServer_; }

    HttpError& withInner(std::exception_ptr inner);
    HttpError& asTooLarge();
    HttpError& asNotSent();

private:
    HttpErrorKind kind_;
    QString message_;
    std::optional<HttpResponse> response_;
    std::exception_ptr inner_;
    bool tooLarge_ = false;
    bool mayHaveReachedServer_ = true;
};

struct HttpClientOptions {
    QString baseUrl{};
    HttpHeaders headers{};
    std::optional<base::Millis> connectTimeout{};  // none: no limit
    std::optional<base::Millis> sendTimeout{};
    std::optional<base::Millis> receiveTimeout{};
    // The receive time-out bounds the whole answer, from its first sign to
    // its last byte, not a pause: an answer trickled a byte at a time ends
    // then (receiveTimeout). Connect and send time-outs are totals anyway.
    bool receiveTimeoutIsTotal = false;
    // Redirects followed per request (301, 302, 303, 307, 308). One to the
    // same origin (scheme, host, port) keeps every header. One to another
    // origin drops Authorization, Proxy-Authorization and Cookie, and is
    // refused (unknown) when it would repeat a method other than GET or HEAD
    // or a body: a 303, or a 301 or 302 answering a POST, turns the request
    // into a GET without body; 307 and 308 repeat it as it was. https to
    // http is always refused.
    int maxRedirects = 5;
    // Answers of more bytes are refused while they arrive (unknown,
    // isTooLarge()): the Content-Length when the headers come, then the
    // bytes read. None: no limit.
    std::optional<qint64> maxResponseBytes{};
    // Runs once per send, before the first request (a header chosen afresh);
    // not again for the redirects it follows.
    std::function<void(HttpRequest&)> prepare{};
};

// Application thread only; keep the client alive while its requests run.
class HttpClient {
public:
    explicit HttpClient(HttpClientOptions options = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    const HttpClientOptions& options() const { return options_; }

    // Sends request; throws HttpError on any failure, including a status the
    // request does not accept (the response is then in the error). A header
    // value with a control character is never sent (unknown, not sent).
    QCoro::Task<HttpResponse> send(HttpRequest request);

    QCoro::Task<HttpResponse> get(const QString& url, ResponseType responseType = ResponseType::json);

    // Tests only: certificate authorities trusted beside the system's, for
    // this client's requests. Certificates are still verified.
    void setExtraTrustedCertificates(QList<QSslCertificate> certificates);

private:
    QUrl resolve(const HttpRequest& request) const;

    HttpClientOptions options_;
    QList<QSslCertificate> extraTrusted_;
    // Cancelled when the client goes: its running requests end then.
    std::shared_ptr<HttpCancelToken> closing_;
    std::unique_ptr<QNetworkAccessManager> manager_;
};

// A control character (below 0x20, or 0x7f): a header value holding one
// could end the header and start another, so no request carries it.
bool hasControlCharacter(QByteArrayView text);

// "application/x-www-form-urlencoded" text of fields, in their order.
QByteArray formUrlEncoded(const std::vector<std::pair<QString, QString>>& fields);

}  // namespace corvanta::shell
