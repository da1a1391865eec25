#pragma once
// The one embedded web view of the app (Qt WebEngine), with the safety rules
// every page shares: permission requests denied, no file access from web
// content, no file chooser (unless the view's options answer it), no
// protocol handlers, no client certificates, certificate errors never
// accepted. Each navigation is asked of the page's
// filter; new windows and downloads follow the page's policy. Nothing of
// WebEngine starts before the first view is made.
//
//   platform::WebViewOptions o;
//   o.navigationFilter = [](const QUrl& url, bool mainFrame) { return url.scheme() == "https"; };
//   auto* web = new platform::WebView(std::move(o), this);
//   connect(web, &platform::WebView::loadFinished, this, [this] { ... });
//   web->load(QUrl(address));
//   auto task = web->runJavaScript(script);  auto value = co_await task;
//
// The chat pages add a user agent (each its own off-the-record session),
// error pages off, scripts at document start, console lines, and the handler
// bridge (web_bridge.h) for one origin.

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "base/coro.h"

class QWebEngineProfile;
class QWebEngineScript;
class QWebEngineView;
class QWebEnginePage;

namespace corvanta::platform {

class WebBridge;

// What a view does with a request to open a new window or to download.
enum class OutsideRequestPolicy {
    // New windows load in this view (through the filter); downloads are
    // refused.
    keepInView,
    // http and https addresses go to the UrlOpener; nothing else leaves.
    handToUrlOpener,
};

struct WebViewOptions {
    // Asked before every navigation (links, redirects, forms, scripts, the
    // view's own loads); false cancels it. Allows everything when not set.
    std::function<bool(const QUrl& url, bool isMainFrame)> navigationFilter;
    OutsideRequestPolicy outsideRequests = OutsideRequestPolicy::keepInView;
    // The session: null for the shared off-the-record one (nothing on disk).
    QWebEngineProfile* profile = nullptr;
    // With no profile given: the off-the-record session of this user agent
    // (empty: the engine's own agent, the shared session).
    QString userAgent;
    // The engine's own error page in place of a failed page.
    bool errorPages = true;
    // The only origin whose pages reach the native handlers (web_bridge.h);
    // empty: no bridge at all.
    QUrl bridgeOrigin;
    // Told of each file chooser the page opens (with the media types it
    // accepts); its answer is the files the page gets. Not set: none.
    std::function<QStringList(const QStringList& acceptedMimeTypes)> fileChooser;
};

enum class WebConsoleLevel { info, warning, error };
// "info", "warning" or "error".
QString webConsoleLevelName(WebConsoleLevel level);

// A failed load as WebEngine reports it.
struct WebLoadError {
    QUrl url;
    QString domain;  // e.g. "ConnectionErrorDomain"
    int code = 0;
    QString description;
};

// A script run by runJavaScript threw; what() is the page's error text.
class WebScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class WebView : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WebView)

public:
    explicit WebView(WebViewOptions options, QWidget* parent = nullptr);
    ~WebView() override;

    void load(const QUrl& url);
    void reload();
    QUrl url() const;
    // The address of the document on show: the last committed navigation,
    // not one still under way (empty before the first).
    QUrl committedUrl() const;

    // Runs script in the main frame; the value of its last expression (an
    // invalid QVariant when the view goes away first). A script that throws
    // fails with WebScriptError.
    QCoro::Task<QVariant> runJavaScript(const QString& script);

    // Runs source at the creation of every later document, in the page's
    // own world, in the main frame only.
    void addDocumentStartScript(const QString& name, const QString& source);

    // The native handlers of the page; null without a bridge origin.
    WebBridge* bridge() const { return bridge_; }

    // The engine's widget and page (tests click through view()->focusProxy()).
    QWebEngineView* view() const { return view_; }
    QWebEnginePage* page() const;

    // The shared off-the-record profile, made on first use.
    static QWebEngineProfile* offTheRecordProfile();
    // One off-the-record profile per user agent (empty: the shared one).
    static QWebEngineProfile* offTheRecordProfile(const QString& userAgent);

signals:
    void loadStarted(const QUrl& url);
    void loadFinished(const QUrl& url);
    void loadFailed(const corvanta::platform::WebLoadError& error);
    void consoleMessage(corvanta::platform::WebConsoleLevel level, const QString& message, int line,
                        const QString& sourceId);

private:
    class Page;
    void openNewWindow(const QUrl& url);

    WebViewOptions options_;
    QWebEngineView* view_;
    Page* page_;
    WebBridge* bridge_ = nullptr;
    // Scripts still running; completed (invalid) when the view goes first.
    std::vector<std::shared_ptr<base::Completion<QVariant>>> pendingScripts_;
};

}  // namespace corvanta::platform
