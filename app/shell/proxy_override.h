#pragma once
// The route of the application's own HTTP traffic: through the core's mixed
// port while the core runs, directly otherwise. Installed once at start-up as
// the process-wide proxy factory, so every client created afterwards asks it
// for each request.
//
//   installProxyHttpOverrides(std::make_shared<StateProxySource>(...));
//   findProxyOverride(QUrl("https://panel.example/")) == "PROXY localhost:7890"

#include <memory>
#include <optional>

#include <QNetworkProxyFactory>
#include <QString>
#include <QUrl>

namespace corvanta::shell {

// What the proxy decision and the download User-Agent read from the state,
// afresh for every request (application thread).
class ProxyStateSource {
public:
    virtual ~ProxyStateSource() = default;
    // True while a core run time is set (started and not stopped).
    virtual bool isCoreStarted() const = 0;
    // mixedPort of the core-configuration patch of the current Config.
    virtual int mixedPort() const = 0;
    // globalUa of the current core-configuration patch.
    virtual std::optional<QString> globalUa() const = 0;
};

// The source read by findProxyOverride and resolveDownloadUserAgent; null
// (nothing installed yet) reads as a stopped core without a global User-Agent.
void setProxyStateSource(std::shared_ptr<ProxyStateSource> source);
std::shared_ptr<ProxyStateSource> proxyStateSource();

// "DIRECT" for host 127.0.0.1 (not logged) and while the core is stopped,
// else "PROXY localhost:<mixed port>". Logs "find <url> proxy:<flag>" (the
// address masked by the logger).
QString findProxyOverride(const QUrl& url);

// The directive as Qt's proxy: NoProxy for "DIRECT", else an HTTP proxy.
QNetworkProxy proxyForDirective(const QString& directive);

// Answers web requests with findProxyOverride; every other socket (servers,
// raw TCP, UDP) goes direct.
class ProxyHttpOverrides final : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override;
};

// Sets the source and makes ProxyHttpOverrides the application's proxy
// factory. Certificates stay verified.
void installProxyHttpOverrides(std::shared_ptr<ProxyStateSource> source);

}  // namespace corvanta::shell
