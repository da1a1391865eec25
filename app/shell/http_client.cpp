#include "shell/http_client.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>

#include "base/coro.h"
#include "base/log.h"
#include "shell/proxy_override.h"

namespace corvanta::shell {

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
    std::optional<HttpErrorKind> abortedAs;
    base::TimerHandle timer;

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
        // Re-armed on every sign of life: the limit is on a pause, not the whole answer.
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
    QObject::connect(reply, &QNetworkReply::encrypted, reply, [t] {
        if (t->phase == Phase::connecting)
            enter(t, t->hasBody ? Phase::sending : Phase::receiving);
    });
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [t](qint64 sent, qint64 total) {
        if (sent > 0 && t->phase == Phase::connecting)
            enter(t, Phase::sending);
        if (total > 0 && sent == total && t->phase == Phase::sending)
            enter(t, Phase::receiving);
    });
    const auto alive = [t] { enter(t, Phase::receiving); };
    QObject::connect(reply, &QNetworkReply::requestSent, reply, alive);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, alive);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, alive);
}

std::optional<base::Json> decodeBody(const QByteArray& body, ResponseType type)
{
    if (type == ResponseType::bytes || body.isEmpty())
        return std::nullopt;
    if (type == ResponseType::json) {
        try {
            return base::parseJson(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
        } catch (const base::JsonError&) {
            // Not JSON: the text stands as it is.
        }
    }
    return base::Json(QString::fromUtf8(body));
}

HttpResponse readResponse(QNetworkReply& reply, ResponseType type)
{
    HttpResponse response;
    response.statusCode = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.statusMessage = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    for (const auto& [name, value] : reply.rawHeaderPairs())
        response.headers.emplace_back(name, value);
    response.body = reply.readAll();
    response.data = decodeBody(response.body, type);
    response.url = reply.url();
    return response;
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
{
}

HttpClient::HttpClient(HttpClientOptions options)
    : options_(std::move(options)), manager_(std::make_unique<QNetworkAccessManager>())
{
    manager_->setCookieJar(new NoCookieJar(manager_.get()));
    // Qt's application-wide lookup sends "localhost" direct before asking any
    // factory; the manager's own factory is asked for every host.
    manager_->setProxyFactory(new ProxyHttpOverrides);
}

HttpClient::~HttpClient() = default;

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
    const QUrl url = resolve(request);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw HttpError(HttpErrorKind::unknown, QStringLiteral("Invalid request address"));
    if (request.cancelToken && request.cancelToken->isCancelled())
        throw HttpError(HttpErrorKind::cancel, timeoutText(HttpErrorKind::cancel));

    QNetworkRequest nr(url);
    nr.setMaximumRedirectsAllowed(options_.maxRedirects);
    nr.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    for (const auto& [name, value] : options_.headers) {
        const bool replaced = std::any_of(request.headers.begin(), request.headers.end(),
                                          [&](const auto& h) { return headerName(h.first) == headerName(name); });
        if (!replaced)
            nr.setRawHeader(name, value);
    }
    for (const auto& [name, value] : request.headers)
        nr.setRawHeader(name, value);

    auto transfer = std::make_shared<Transfer>();
    transfer->hasBody = !request.body.isEmpty();
    transfer->connectLimit = request.connectTimeout ? request.connectTimeout : options_.connectTimeout;
    transfer->sendLimit = request.sendTimeout ? request.sendTimeout : options_.sendTimeout;
    transfer->receiveLimit = request.receiveTimeout ? request.receiveTimeout : options_.receiveTimeout;

    base::Completion<void> done;
    transfer->reply = manager_->sendCustomRequest(nr, request.method, request.body);
    QNetworkReply* reply = transfer->reply;
    // Resumed from inside the reply's own signal: delete it only later.
    const auto dropReply = qScopeGuard([transfer] {
        transfer->timer.cancel();
        if (transfer->reply)
            transfer->reply->deleteLater();
    });
    QObject::connect(reply, &QNetworkReply::finished, [done]() mutable { done.set(std::monostate{}); });
    QObject::connect(reply, &QObject::destroyed, [done]() mutable { done.set(std::monostate{}); });
    watchPhases(transfer);
    // Without a connect limit a silent server is still bounded by the receive limit.
    if (transfer->connectLimit)
        arm(transfer, transfer->connectLimit, HttpErrorKind::connectionTimeout);
    else
        arm(transfer, transfer->receiveLimit, HttpErrorKind::receiveTimeout);
    int cancelId = 0;
    if (request.cancelToken)
        cancelId = request.cancelToken->subscribe([weak = std::weak_ptr<Transfer>(transfer)] {
            if (auto t = weak.lock())
                t->abort(HttpErrorKind::cancel);
        });

    auto finished = done.wait();
    co_await finished;
    transfer->timer.cancel();
    if (request.cancelToken)
        request.cancelToken->unsubscribe(cancelId);

    if (transfer->abortedAs)
        throw HttpError(*transfer->abortedAs, timeoutText(*transfer->abortedAs));
    if (!transfer->reply)
        throw HttpError(HttpErrorKind::cancel, QStringLiteral("The client was closed"));

    const QNetworkReply::NetworkError error = reply->error();
    const HttpErrorKind kind = kindOf(error);
    const bool transferFailed = error != QNetworkReply::NoError && kind != HttpErrorKind::unknown;
    const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (answered && !transferFailed) {
        HttpResponse response = readResponse(*reply, request.responseType);
        const auto& accepts = request.validateStatus ? request.validateStatus : defaultStatusCheck;
        if (accepts(response.statusCode))
            co_return response;
        const QString text = QStringLiteral("Server answered with status %1").arg(response.statusCode);
        throw HttpError(HttpErrorKind::badResponse, text, std::move(response));
    }
    // Qt's texts may name the address, which may carry a token.
    throw HttpError(kind, base::maskLogText(reply->errorString()));
}

QCoro::Task<HttpResponse> HttpClient::get(const QString& url, ResponseType responseType)
{
    HttpRequest request;
    request.url = url;
    request.responseType = responseType;
    auto task = send(std::move(request));
    co_return co_await std::move(task);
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
