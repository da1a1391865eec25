#include "shell/http_client.h"

#include <algorithm>
#include <cstring>

#include <QCoreApplication>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QSslConfiguration>

#include "base/coro.h"
#include "base/log.h"
#include "base/worker.h"
#include "shell/proxy_override.h"

namespace corvanta::shell {

// The request side of a token, for the transfers of this file only.
struct HttpCancelAccess {
    static int subscribe(HttpCancelToken& token, std::function<void()> onCancel)
    {
        return token.subscribe(std::move(onCancel));
    }
    static void unsubscribe(HttpCancelToken& token, int id) { token.unsubscribe(id); }
};

namespace {

// The clients speak to APIs, not browsers: no cookie is kept or sent.
class NoCookieJar final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

// One request on its way: which phase it is in and the timer of that phase.
// Qt tells when a TLS session stands (encrypted) and when an upload is done,
// but not when a plain TCP connection does: there the connect phase lasts
// until the first sign of an answer.
struct Transfer {
    enum class Phase { connecting, sending, receiving };

    QPointer<QNetworkReply> reply;
    Phase phase = Phase::connecting;
    bool hasBody = false;
    std::optional<base::Millis> connectLimit;
    std::optional<base::Millis> sendLimit;
    std::optional<base::Millis> receiveLimit;
    bool receiveIsTotal = false;
    std::optional<qint64> maxBytes;
    std::optional<HttpErrorKind> abortedAs;
    // The client went away while the request ran.
    bool closed = false;
    base::TimerHandle timer;
    // Read as it arrives, so the limit holds before the bytes pile up.
    QByteArray body;
    bool tooLarge = false;
    // Whether a request byte may have been written. Only a new TLS
    // connection tells for sure: nothing is written before its session
    // stands. A reused connection, or plain http, may have written at once.
    bool https = false;
    bool mayHaveWritten = true;
    qint64 bodySent = 0;
    std::function<void(qint64, qint64)> onProgress;

    void abort(HttpErrorKind kind)
    {
        if (abortedAs)
            return;
        abortedAs = kind;
        if (reply)
            reply->abort();
    }
};

void arm(const std::shared_ptr<Transfer>& t, std::optional<base::Millis> limit, HttpErrorKind kind)
{
    t->timer.cancel();
    t->timer = {};
    if (!limit)
        return;
    std::weak_ptr<Transfer> weak = t;
    t->timer = base::scheduler().singleShot(*limit, [weak, kind] {
        if (auto alive = weak.lock())
            alive->abort(kind);
    });
}

void enter(const std::shared_ptr<Transfer>& t, Transfer::Phase phase)
{
    using Phase = Transfer::Phase;
    if (phase == Phase::receiving) {
        // Re-armed on every sign of life, unless the limit is on the whole answer.
        if (t->phase == Phase::receiving && t->receiveIsTotal)
            return;
        t->phase = phase;
        arm(t, t->receiveLimit, HttpErrorKind::receiveTimeout);
    } else if (phase == Phase::sending && t->phase == Phase::connecting) {
        t->phase = phase;
        arm(t, t->sendLimit, HttpErrorKind::sendTimeout);
    }
}

void watchPhases(const std::shared_ptr<Transfer>& t)
{
    using Phase = Transfer::Phase;
    QNetworkReply* reply = t->reply;
    QObject::connect(reply, &QNetworkReply::socketStartedConnecting, reply, [t] {
        if (t->https && t->phase == Phase::connecting)
            t->mayHaveWritten = false;
    });
    QObject::connect(reply, &QNetworkReply::encrypted, reply, [t] {
        t->mayHaveWritten = true;
        if (t->phase == Phase::connecting)
            enter(t, t->hasBody ? Phase::sending : Phase::receiving);
    });
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [t](qint64 sent, qint64 total) {
        t->bodySent = std::max(t->bodySent, sent);
        if (sent > 0)
            t->mayHaveWritten = true;
        if (sent > 0 && t->phase == Phase::connecting)
            enter(t, Phase::sending);
        if (total > 0 && sent == total && t->phase == Phase::sending)
            enter(t, Phase::receiving);
    });
    const auto alive = [t] {
        t->mayHaveWritten = true;
        enter(t, Phase::receiving);
    };
    QObject::connect(reply, &QNetworkReply::requestSent, reply, alive);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [t, alive] {
        alive();
        const QVariant length = t->reply ? t->reply->header(QNetworkRequest::ContentLengthHeader) : QVariant();
        if (t->maxBytes && length.isValid() && length.toLongLong() > *t->maxBytes) {
            t->tooLarge = true;
            t->abort(HttpErrorKind::unknown);
        } else if (t->maxBytes && length.isValid() && t->body.isEmpty()) {
            // Within the limit: one block, not the copies of a growing one.
            t->body.reserve(length.toLongLong());
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [t, alive] {
        alive();
        if (!t->reply || t->abortedAs)
            return;
        t->body += t->reply->readAll();
        if (t->maxBytes && t->body.size() > *t->maxBytes) {
            t->tooLarge = true;
            t->body.clear();
            t->abort(HttpErrorKind::unknown);
            return;
        }
        if (t->onProgress) {
            const QVariant length = t->reply->header(QNetworkRequest::ContentLengthHeader);
            t->onProgress(t->body.size(), length.isValid() ? length.toLongLong() : -1);
        }
    });
}

std::optional<base::Json> decodeBody(const QByteArray& body, ResponseType type)
{
    if (type == ResponseType::bytes || body.isEmpty())
        return std::nullopt;
    if (type == ResponseType::json) {
        try {
            return base::parseJson(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
        } catch (const base::JsonDepthError&) {
            // JSON, but too deep for anything to walk it: no answer at all.
            throw;
        } catch (const base::JsonError&) {
            // Not JSON: the text stands as it is.
        }
    }
    return base::Json(QString::fromUtf8(body));
}

HttpResponse readResponse(QNetworkReply& reply, QByteArray alreadyRead)
{
    HttpResponse response;
    response.statusCode = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.statusMessage = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    for (const auto& [name, value] : reply.rawHeaderPairs())
        response.headers.emplace_back(name, value);
    response.body = std::move(alreadyRead);
    response.body += reply.readAll();
    response.url = reply.url();
    return response;
}

// Qt can finish a reply without an error when the server closes the
// connection before the body it announced is complete: a close racing the
// read. Content-Length stays in the headers only when Qt did not unpack the
// body, so it counts the bytes received.
bool isCutShort(const HttpResponse& response, const QByteArray& method)
{
    const int status = response.statusCode;
    if (method.toUpper() == "HEAD" || status < 200 || status == 204 || status == 304)
        return false;
    if (response.header("Transfer-Encoding").toLower().contains("chunked"))
        return false;
    const QByteArray announced = response.header("Content-Length").trimmed();
    bool ok = false;
    const qint64 length = announced.toLongLong(&ok);
    return ok && response.body.size() < length;
}

HttpErrorKind kindOf(QNetworkReply::NetworkError error)
{
    using E = QNetworkReply::NetworkError;
    switch (error) {
    case E::SslHandshakeFailedError:
        return HttpErrorKind::badCertificate;
    case E::OperationCanceledError:
        return HttpErrorKind::cancel;
    case E::TimeoutError:
        return HttpErrorKind::connectionTimeout;
    case E::ContentReSendError:
        // The connection closed under a request that must not go twice.
        return HttpErrorKind::connectionError;
    case E::TooManyRedirectsError:
    case E::InsecureRedirectError:
        return HttpErrorKind::unknown;
    default:
        break;
    }
    // Qt numbers network-layer errors below 100 and proxy errors from 101 to 199.
    if (error > E::NoError && error < E::ContentAccessDenied)
        return HttpErrorKind::connectionError;
    return HttpErrorKind::unknown;
}

QString timeoutText(HttpErrorKind kind)
{
    switch (kind) {
    case HttpErrorKind::connectionTimeout:
        return QStringLiteral("Connection timed out");
    case HttpErrorKind::sendTimeout:
        return QStringLiteral("Sending the request timed out");
    case HttpErrorKind::receiveTimeout:
        return QStringLiteral("Receiving the answer timed out");
    case HttpErrorKind::unknown:
        return QStringLiteral("The answer is larger than the limit");
    default:
        return QStringLiteral("Request cancelled");
    }
}

QByteArray headerName(const QByteArray& name)
{
    return name.toLower();
}

bool defaultStatusCheck(int status)
{
    return status >= 200 && status < 300;
}

// Where the next request of one send goes, and what it carries.
struct Hop {
    QUrl url;
    QByteArray method;
    HttpHeaders headers;
    QByteArray body;
    bool sendOnce = false;
};

struct Limits {
    std::optional<base::Millis> connect;
    std::optional<base::Millis> send;
    std::optional<base::Millis> receive;
    bool receiveIsTotal = false;
    std::optional<qint64> bytes;
};

// Large answers are decoded on a worker: parsing megabytes would stall the
// event loop. The worker reads a shared view of the body, never a copy.
QCoro::Task<> decode(HttpResponse& response, ResponseType type)
{
    try {
        if (type == ResponseType::bytes || response.body.size() <= workerDecodeBytes) {
        response.data = decodeBody(response.body, type);
            co_return;
        }
        auto job = base::runOnWorker([body = response.body, type] { return decodeBody(body, type); });
        response.data = co_await job;
    } catch (const base::JsonDepthError& e) {
        throw HttpError(HttpErrorKind::unknown, QString::fromUtf8(e.what()));
    }
}

// A request body that can be read once. Qt sends a request again by itself
// when a kept-open connection closes under it; a body that cannot be
// rewound makes it report the failure instead, so a request that changes
// something is never sent twice behind the caller's back.
class OnceBody final : public QIODevice {
public:
    explicit OnceBody(QByteArray data)
        : data_(std::move(data))
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return data_.size() - pos_ + QIODevice::bytesAvailable(); }
    bool reset() override { return false; }

protected:
    qint64 readData(char* out, qint64 max) override
    {
        const qint64 n = std::min(max, data_.size() - pos_);
        std::memcpy(out, data_.constData() + pos_, static_cast<std::size_t>(n));
        pos_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray data_;
    qint64 pos_ = 0;
};

// A request that must go once found its connection closed before any of its
// body was written: the sender may issue it once more on a new connection.
struct NothingSent { };

bool neverConnected(QNetworkReply::NetworkError error)
{
    return error == QNetworkReply::ConnectionRefusedError || error == QNetworkReply::HostNotFoundError;
}

// Headers that say who the caller is: they never travel to another origin.
bool isCredentialHeader(const QByteArray& name)
{
    const QByteArray lower = name.toLower();
    return lower == "authorization" || lower == "proxy-authorization" || lower == "cookie";
}

bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool isHttps(const QUrl& url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// Scheme, host and port, the port defaulted by the scheme.
bool sameOrigin(const QUrl& a, const QUrl& b)
{
    const int defaultPort = isHttps(a) ? 443 : 80;
    return isHttps(a) == isHttps(b) && a.host() == b.host() && a.port(defaultPort) == b.port(defaultPort);
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

void eraseHeaders(HttpHeaders& headers, const std::function<bool(const QByteArray&)>& matches)
{
    std::erase_if(headers, [&](const auto& header) { return matches(header.first); });
}

// Turns hop into the request a redirect answer asks for, or says why it must
// not be followed. A 303, and a 301 or 302 answering a POST, ask for a GET
// without the body; every other redirect repeats method and body, which go
// to the same origin only. Another origin never gets the credentials.
std::optional<QString> followRedirect(Hop& hop, const HttpResponse& answer)
{
    const QUrl target = hop.url.resolved(QUrl::fromEncoded(answer.header("Location")));
    if (!isWebAddress(target))
        return QStringLiteral("Redirect to an invalid address");
    if (isHttps(hop.url) && !isHttps(target))
        return QStringLiteral("Redirect from https to http refused");
    const bool otherOrigin = !sameOrigin(hop.url, target);
    const QByteArray method = hop.method.toUpper();
    const int status = answer.statusCode;
    const bool asGet = (status == 303 && method != "HEAD") || ((status == 301 || status == 302) && method == "POST");
    if (asGet) {
        hop.method = "GET";
        hop.body.clear();
        eraseHeaders(hop.headers, [](const QByteArray& name) {
            const QByteArray lower = name.toLower();
            return lower == "content-type" || lower == "content-length";
        });
    } else if (otherOrigin && (!hop.body.isEmpty() || (method != "GET" && method != "HEAD"))) {
        return QStringLiteral("Redirect to another origin refused: it would send the request again");
    }
    if (otherOrigin)
        eraseHeaders(hop.headers, isCredentialHeader);
    hop.url = target;
    return std::nullopt;
}

// The client's headers, then the request's own, which replace client
// headers of the same name.
HttpHeaders mergedHeaders(const HttpHeaders& client, const HttpHeaders& own)
{
    HttpHeaders merged;
    for (const auto& header : client) {
        const QByteArray name = headerName(header.first);
        const bool replaced
            = std::any_of(own.begin(), own.end(), [&](const auto& h) { return headerName(h.first) == name; });
        if (!replaced)
            merged.push_back(header);
    }
    merged.insert(merged.end(), own.begin(), own.end());
    return merged;
}

// The request of hop: its address, the extra trusted certificates, manual
// redirects and its headers.
QNetworkRequest networkRequestOf(const Hop& hop, const QList<QSslCertificate>& extraTrusted)
{
    QNetworkRequest nr(hop.url);
    if (!extraTrusted.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(extraTrusted);
        nr.setSslConfiguration(tls);
    }
    // Every redirect passes followRedirect: Qt's own policies would carry
    // credentials and request bodies to wherever the server points.
    nr.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [name, value] : hop.headers)
        nr.setRawHeader(name, value);
    return nr;
}

// A transfer of hop under limits, not yet sent.
std::shared_ptr<Transfer> newTransfer(
    const Hop& hop, const Limits& limits, std::function<void(qint64, qint64)> onProgress)
{
    auto transfer = std::make_shared<Transfer>();
    transfer->hasBody = !hop.body.isEmpty();
    transfer->connectLimit = limits.connect;
    transfer->sendLimit = limits.send;
    transfer->receiveLimit = limits.receive;
    transfer->receiveIsTotal = limits.receiveIsTotal;
    transfer->maxBytes = limits.bytes;
    transfer->https = isHttps(hop.url);
    transfer->onProgress = std::move(onProgress);
    return transfer;
}

// Sends the request; a body that must go once is read once.
QNetworkReply* sendTransfer(QNetworkAccessManager& manager, QNetworkRequest nr, const Hop& hop, Transfer& transfer)
{
    if (hop.sendOnce) {
        nr.setHeader(QNetworkRequest::ContentLengthHeader, hop.body.size());
        nr.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        auto* body = new OnceBody(hop.body);
        transfer.reply = manager.sendCustomRequest(nr, hop.method, body);
        body->setParent(transfer.reply);
    } else {
        transfer.reply = manager.sendCustomRequest(nr, hop.method, hop.body);
    }
    return transfer.reply;
}

// done completes when the reply finishes or goes; its phases are watched
// and the first phase's timer armed.
void watchTransfer(const std::shared_ptr<Transfer>& transfer, QNetworkReply* reply, base::Completion<void> done)
{
    QObject::connect(reply, &QNetworkReply::finished, [done]() mutable { done.set(std::monostate{}); });
    QObject::connect(reply, &QObject::destroyed, [done]() mutable { done.set(std::monostate{}); });
    watchPhases(transfer);
    // Without a connect limit a silent server is still bounded by the receive limit.
    if (transfer->connectLimit)
        arm(transfer, transfer->connectLimit, HttpErrorKind::connectionTimeout);
    else
        arm(transfer, transfer->receiveLimit, HttpErrorKind::receiveTimeout);
}

// The listeners a transfer has on the client's closing and on the request's
// own cancel token (cancelId is 0 without a token).
struct TransferListeners {
    int closingId = 0;
    int cancelId = 0;
};

// The client's closing ends the wait at once; the request's cancel token aborts the transfer.
TransferListeners listenForCancel(const std::shared_ptr<Transfer>& transfer, base::Completion<void> done,
    HttpCancelToken& closing, const std::shared_ptr<HttpCancelToken>& cancelToken)
{
    TransferListeners listeners;
    const std::weak_ptr<Transfer> weakTransfer = transfer;
    listeners.closingId = HttpCancelAccess::subscribe(closing, [weakTransfer, done]() mutable {
        if (auto t = weakTransfer.lock())
            t->closed = true;
        done.set(std::monostate{});
    });
    if (cancelToken)
        listeners.cancelId = HttpCancelAccess::subscribe(*cancelToken, [weak = std::weak_ptr<Transfer>(transfer)] {
            if (auto t = weak.lock())
                t->abort(HttpErrorKind::cancel);
        });
    return listeners;
}

void stopListening(const TransferListeners& listeners, HttpCancelToken& closing,
    const std::shared_ptr<HttpCancelToken>& cancelToken)
{
    HttpCancelAccess::unsubscribe(closing, listeners.closingId);
    if (cancelToken)
        HttpCancelAccess::unsubscribe(*cancelToken, listeners.cancelId);
}

// The answer of a transfer that has ended, or the error it ended with.
HttpResponse answerOf(Transfer& transfer, QNetworkReply* reply, const Hop& hop, const Limits& limits)
{
    if (transfer.abortedAs && !transfer.closed) {
        HttpError error(*transfer.abortedAs, timeoutText(*transfer.abortedAs));
        if (transfer.tooLarge)
            error.asTooLarge();
        if (!transfer.mayHaveWritten)
            error.asNotSent();
        throw error;
    }
    if (!transfer.reply || transfer.closed)
        throw HttpError(HttpErrorKind::cancel, QStringLiteral("The client was closed"));

    const QNetworkReply::NetworkError error = reply->error();
    // Qt found the connection closed and would send again; not one byte of
    // the body had left, so the server cannot have acted on it.
    if (error == QNetworkReply::ContentReSendError && transfer.bodySent == 0 && !hop.body.isEmpty())
        throw NothingSent {};
    const HttpErrorKind kind = kindOf(error);
    const bool transferFailed = error != QNetworkReply::NoError && kind != HttpErrorKind::unknown;
    const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (answered && !transferFailed) {
        HttpResponse response = readResponse(*reply, std::exchange(transfer.body, {}));
        if (limits.bytes && response.body.size() > *limits.bytes)
            throw HttpError(HttpErrorKind::unknown, timeoutText(HttpErrorKind::unknown)).asTooLarge();
        if (isCutShort(response, hop.method))
            throw HttpError(HttpErrorKind::connectionError,
                            QStringLiteral("The connection closed before the whole answer arrived"));
        return response;
    }
    // Qt's texts may name the address, which may carry a token.
    HttpError failure(kind, base::maskLogText(reply->errorString()));
    if (neverConnected(error) || !transfer.mayHaveWritten)
        failure.asNotSent();
    throw failure;
}

// One request and its answer, redirects not followed; the body is not decoded.
QCoro::Task<HttpResponse> exchange(QNetworkAccessManager& manager, std::shared_ptr<HttpCancelToken> closing,
    Hop hop, Limits limits, std::shared_ptr<HttpCancelToken> cancelToken, QList<QSslCertificate> extraTrusted,
    std::function<void(qint64, qint64)> onProgress)
{
    const QNetworkRequest nr = networkRequestOf(hop, extraTrusted);
    auto transfer = newTransfer(hop, limits, std::move(onProgress));
    base::Completion<void> done;
    QNetworkReply* reply = sendTransfer(manager, nr, hop, *transfer);
    // Resumed from inside the reply's own signal: delete it only later.
    const auto dropReply = qScopeGuard([transfer] {
        transfer->timer.cancel();
        if (transfer->reply)
            transfer->reply->deleteLater();
    });
    watchTransfer(transfer, reply, done);
    const TransferListeners listeners = listenForCancel(transfer, done, *closing, cancelToken);

    auto finished = done.wait();
    co_await finished;
    transfer->timer.cancel();
    stopListening(listeners, *closing, cancelToken);
    co_return answerOf(*transfer, reply, hop, limits);
}

}  // namespace

QByteArray HttpResponse::header(const QByteArray& name) const
{
    const QByteArray wanted = headerName(name);
    for (const auto& [key, value] : headers) {
        if (headerName(key) == wanted)
            return value;
    }
    return {};
}

void HttpCancelToken::cancel()
{
    if (cancelled_)
        return;
    cancelled_ = true;
    auto listeners = std::move(listeners_);
    for (auto& [id, fn] : listeners)
        fn();
}

int HttpCancelToken::subscribe(std::function<void()> onCancel)
{
    listeners_.emplace_back(++nextId_, std::move(onCancel));
    return nextId_;
}

void HttpCancelToken::unsubscribe(int id)
{
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

HttpError::HttpError(HttpErrorKind kind, const QString& message, std::optional<HttpResponse> response)
    : std::runtime_error(message.toStdString()), kind_(kind), message_(message), response_(std::move(response))
{ }

HttpError& HttpError::withInner(std::exception_ptr inner)
{
    inner_ = std::move(inner);
    return *this;
}

HttpError& HttpError::asTooLarge()
{
    tooLarge_ = true;
    return *this;
}

HttpError& HttpError::asNotSent()
{
    mayHaveReachedServer_ = false;
    return *this;
}

HttpClient::HttpClient(HttpClientOptions options)
    : options_(std::move(options)), closing_(std::make_shared<HttpCancelToken>()),
      manager_(std::make_unique<QNetworkAccessManager>())
{
    manager_->setCookieJar(new NoCookieJar(manager_.get()));
    // Qt's application-wide lookup sends "localhost" direct before asking any
    // factory; the manager's own factory is asked for every host.
    manager_->setProxyFactory(new ProxyHttpOverrides);
}

HttpClient::~HttpClient()
{
    // The requests still running end now, as closed.
    closing_->cancel();
    // The last owner may let go inside a request's continuation, while the
    // reply that resumed it is still inside its own signal (Qt goes on using
    // a reply after the "finished" of an abort): a manager that still holds
    // replies goes, with them, once the event loop is back.
    QNetworkAccessManager* manager = manager_.release();
    const bool holdsReplies = !manager->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly).isEmpty();
    if (holdsReplies && QCoreApplication::instance())
        manager->deleteLater();
    else
        delete manager;
}

QUrl HttpClient::resolve(const HttpRequest& request) const
{
    QString text = request.url;
    const bool absolute = text.startsWith(QLatin1String("http:"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("https:"), Qt::CaseInsensitive);
    if (!absolute && !options_.baseUrl.isEmpty()) {
        QString base = options_.baseUrl;
        if (base.endsWith(QLatin1Char('/')) && text.startsWith(QLatin1Char('/')))
            base.chop(1);
        else if (!base.endsWith(QLatin1Char('/')) && !text.isEmpty() && !text.startsWith(QLatin1Char('/')))
            base += QLatin1Char('/');
        text = base + text;
    }
    QUrl url(text, QUrl::StrictMode);
    if (!request.query.empty()) {
        QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
        for (const auto& [key, value] : request.query) {
            if (!query.isEmpty())
                query += '&';
            query += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
        }
        url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    }
    return url;
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request)
{
    if (options_.prepare)
        options_.prepare(request);
    Hop hop { resolve(request), request.method, mergedHeaders(options_.headers, request.headers), request.body,
        request.sendOnce };
    if (!isWebAddress(hop.url))
        throw HttpError(HttpErrorKind::unknown, QStringLiteral("Invalid request address")).asNotSent();
    for (const auto& header : hop.headers) {
        if (hasControlCharacter(header.first) || hasControlCharacter(header.second))
            throw HttpError(HttpErrorKind::unknown, QStringLiteral("A header holds a control character")).asNotSent();
    }
    Limits limits;
    limits.connect = request.connectTimeout ? request.connectTimeout : options_.connectTimeout;
    limits.send = request.sendTimeout ? request.sendTimeout : options_.sendTimeout;
    limits.receive = request.receiveTimeout ? request.receiveTimeout : options_.receiveTimeout;
    limits.receiveIsTotal = options_.receiveTimeoutIsTotal;
    limits.bytes = request.maxResponseBytes ? request.maxResponseBytes : options_.maxResponseBytes;

    for (int redirects = 0;; ++redirects) {
        if (request.cancelToken && request.cancelToken->isCancelled()) {
            HttpError cancelled(HttpErrorKind::cancel, timeoutText(HttpErrorKind::cancel));
            // A redirect's answer came, so the first request did arrive.
            if (redirects == 0)
                cancelled.asNotSent();
            throw cancelled;
        }
        std::optional<HttpResponse> answer;
        for (int attempt = 0; !answer; ++attempt) {
            try {
                auto exchanged = exchange(
                    *manager_, closing_, hop, limits, request.cancelToken, extraTrusted_, request.onProgress);
                answer = co_await exchanged;
            } catch (const NothingSent&) {
                if (attempt > 0)
                    throw HttpError(HttpErrorKind::connectionError, QStringLiteral("The connection closed"));
            }
        }
        HttpResponse response = std::move(*answer);
        const bool redirect = isRedirect(response.statusCode) && !response.header("Location").isEmpty();
        std::optional<QString> refused;
        if (redirect && redirects >= options_.maxRedirects)
            refused = QStringLiteral("Too many redirects");
        else if (redirect)
            refused = followRedirect(hop, response);
        if (redirect && !refused)
            continue;
        auto decoding = decode(response, request.responseType);
        co_await decoding;
        if (refused)
            throw HttpError(HttpErrorKind::unknown, *refused, std::move(response));
        const auto& accepts = request.validateStatus ? request.validateStatus : defaultStatusCheck;
        if (accepts(response.statusCode))
            co_return response;
        const QString text = QStringLiteral("Server answered with status %1").arg(response.statusCode);
        throw HttpError(HttpErrorKind::badResponse, text, std::move(response));
    }
}

QCoro::Task<HttpResponse> HttpClient::get(const QString& url, ResponseType responseType)
{
    HttpRequest request;
    request.url = url;
    request.responseType = responseType;
    auto task = send(std::move(request));
    co_return co_await std::move(task);
}

void HttpClient::setExtraTrustedCertificates(QList<QSslCertificate> certificates)
{
    extraTrusted_ = std::move(certificates);
}

bool hasControlCharacter(QByteArrayView text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return uchar(c) < 0x20 || uchar(c) == 0x7f; });
}

QByteArray formUrlEncoded(const std::vector<std::pair<QString, QString>>& fields)
{
    QByteArray out;
    for (const auto& [key, value] : fields) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

}  // namespace corvanta::shell
