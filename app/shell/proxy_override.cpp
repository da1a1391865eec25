/*
 * Answers Qt's question of which proxy a connection should use. A web request travels from
 * queryProxy to findProxyOverride, which reads the shared state source and returns a text
 * directive, and then through proxyForDirective, which parses that text into Qt's proxy type. The
 * source sits behind a mutex and can be replaced at run time. With no source set, requests go
 * direct.
 */
#include "shell/proxy_override.h"

#include <mutex>

#include <QNetworkProxy>

#include "base/log.h"

namespace corvanta::shell {

namespace {
std::mutex sourceMutex;
std::shared_ptr<ProxyStateSource> currentSource;

const QString directDirective = QStringLiteral("DIRECT");
const QString proxyPrefix = QStringLiteral("PROXY ");

// The logger masks an address up to a blank, quote, angle bracket or ")".
// Qt's display form decodes "%20" into a blank, which would end the mask
// before a token in the query, so the address is logged fully encoded.
QString logForm(const QUrl& url)
{
    // FullyEncoded leaves ")" as it is, because a URL may contain it literally, so it is encoded
    // by hand to keep the mask from ending there.
    return url.toString(QUrl::FullyEncoded).replace(QLatin1Char(')'), QLatin1String("%29"));
}
}  // namespace

void setProxyStateSource(std::shared_ptr<ProxyStateSource> source)
{
    std::lock_guard lock(sourceMutex);
    currentSource = std::move(source);
}

std::shared_ptr<ProxyStateSource> proxyStateSource()
{
    // The pointer is copied under the lock and used outside it, so a caller keeps its source alive
    // even if another one is set meanwhile.
    std::lock_guard lock(sourceMutex);
    return currentSource;
}

QString findProxyOverride(const QUrl& url)
{
    if (url.host() == QLatin1String("127.0.0.1"))
        return directDirective;
    const auto source = proxyStateSource();
    // Without a source the port is 0 and started is false, so the port goes unused.
    const int port = source ? source->mixedPort() : 0;
    const bool started = source && source->isCoreStarted();
    base::appLog(QStringLiteral("find ") + logForm(url) + QStringLiteral(" proxy:")
                 + (started ? QStringLiteral("true") : QStringLiteral("false")));
    if (!started)
        return directDirective;
    return proxyPrefix + QStringLiteral("localhost:") + QString::number(port);
}

QNetworkProxy proxyForDirective(const QString& directive)
{
    if (!directive.startsWith(proxyPrefix))
        return QNetworkProxy(QNetworkProxy::NoProxy);
    const QString target = directive.mid(proxyPrefix.size());
    const auto colon = target.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    // For "PROXY localhost:7890" the target is "localhost:7890", the colon is at 9 and the port is
    // 7890. Without a colon ok stays false, and a port that is not a number clears it; both end as
    // NoProxy, like a port outside 1 to 65535.
    const int port = colon < 0 ? 0 : target.mid(colon + 1).toInt(&ok);
    if (!ok || port <= 0 || port > 65535)
        return QNetworkProxy(QNetworkProxy::NoProxy);
    return QNetworkProxy(QNetworkProxy::HttpProxy, target.left(colon), static_cast<quint16>(port));
}

QList<QNetworkProxy> ProxyHttpOverrides::queryProxy(const QNetworkProxyQuery& query)
{
    if (query.queryType() != QNetworkProxyQuery::UrlRequest)
        return {QNetworkProxy(QNetworkProxy::NoProxy)};
    return {proxyForDirective(findProxyOverride(query.url()))};
}

void installProxyHttpOverrides(std::shared_ptr<ProxyStateSource> source)
{
    setProxyStateSource(std::move(source));
    // Qt takes ownership of the factory. The source is set first, so the factory's first query
    // already finds it.
    QNetworkProxyFactory::setApplicationProxyFactory(new ProxyHttpOverrides);
}

}  // namespace corvanta::shell
