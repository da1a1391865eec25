/*
 * Shows a Salesmartly chat from a given address in a web view. The constructor prepares the view
 * options and starts the load layers; a created view gets its bridge handlers and signals, and
 * then the load. After the load a script is injected that schedules the upload interceptor and
 * calls "onLoad" back, which ends the loading state. An address that is not a web address goes
 * straight to the error layer.
 */
#include "commerce/chat/salesmartly_chat_page.h"

#include <QVBoxLayout>

#include "base/coro.h"
#include "commerce/chat/chat_file_upload.h"
#include "commerce/chat/chat_log.h"
#include "commerce/chat/chat_web_view.h"
#include "l10n/localized_messages.h"
#include "platform/web_bridge.h"
#include "platform/web_view.h"
#include "widgets/button.h"

namespace corvanta::commerce {

namespace {

QCoro::Task<base::Json> answerNull()
{
    co_return base::Json();
}

// Text without a scheme, such as "chat/page", parses as a bare path: its scheme and host are
// empty, so it is refused.
bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

}  // namespace

QString salesmartlyUserAgent()
{
    return QStringLiteral("Mozilla/5.0 (iPhone; CPU iPhone OS 14_0 like Mac OS X) AppleWebKit/605.1.15 "
                          "(KHTML, like Gecko) Version/14.0 Mobile/15E148 Safari/604.1");
}

// Must run before the page's own scripts, which could otherwise keep the unpatched functions; the
// constructor therefore adds it as a document start script. Only FormData bodies are changed: XHR
// gets an extra header, and fetch gets credentials "include" unless the caller chose a value. The
// proxy binds methods to the real XHR and writes properties on it, because the browser's native
// members reject a proxy as their object. The window flag prevents wrapping twice.
QString salesmartlyRequestPatchScript()
{
    return QStringLiteral(R"JS((function () {
  if (window._salesmartlyXhrPatched) return;
  window._salesmartlyXhrPatched = true;
  var OriginalXHR = window.XMLHttpRequest;
  var PatchedXHR = function () {
    var xhr = new OriginalXHR();
    var send = xhr.send;
    xhr.send = function (body) {
      if (body instanceof FormData) {
        try { xhr.setRequestHeader('X-Requested-With', 'XMLHttpRequest'); } catch (e) {}
      }
      return send.call(xhr, body);
    };
    return new Proxy(xhr, {
      get: function (target, name) {
        var value = target[name];
        return typeof value === 'function' ? value.bind(target) : value;
      },
      set: function (target, name, value) { target[name] = value; return true; }
    });
  };
  PatchedXHR.prototype = OriginalXHR.prototype;
  Object.setPrototypeOf(PatchedXHR, OriginalXHR);
  window.XMLHttpRequest = PatchedXHR;
  var originalFetch = window.fetch;
  window.fetch = function (input, options) {
    if (options && options.body instanceof FormData && options.credentials === undefined)
      options = Object.assign({}, options, { credentials: 'include' });
    return originalFetch.call(this, input, options);
  };
})();)JS");
}

SalesmartlyChatPage::SalesmartlyChatPage(QString url, QWidget* parent)
    : QWidget(parent), url_(std::move(url)),
      origin_(QUrl(url_).adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)),
      usable_(isWebAddress(QUrl(url_)))
{
    ChatWebViewOptions options;
    options.horizontalScroll = false;
    options.origin = origin_;
    options.userAgent = salesmartlyUserAgent();
    options.documentStartScripts.emplace_back(QStringLiteral("salesmartly-requests"), salesmartlyRequestPatchScript());
    options.consolePrefix = QStringLiteral("Salesmartly Console: ");
    // Copied into a local so that the factory holds the value and not this.
    const bool usable = usable_;
    layers_ = new ChatLoadLayers(
        [options, usable](QWidget* p) -> platform::WebView* { return usable ? createChatWebView(options, p) : nullptr; },
        this);
    // The reload scheduled by the third failure finds the limit reached.
    layers_->setAutoReloadFilter([](int attempt) { return attempt < maxChatReloadAttempts; });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(layers_);
    connect(layers_, &ChatLoadLayers::webViewCreated, this, &SalesmartlyChatPage::onSalesmartlyWebViewCreated);
    // The filter is replaced before the error is reported, so that the report cannot schedule a
    // reload. Retry is hidden because the same address would fail again.
    if (!usable_) {
        // Only web addresses are loaded; this one never is.
        layers_->setAutoReloadFilter([](int) { return false; });
        layers_->handleLoadError(QStringLiteral("加载错误 (UrlError): ") + l10n::LocalizedMessages().linkNotWebAddress());
        layers_->retryButton()->hide();
        return;
    }
    layers_->start();
}

SalesmartlyChatPage::~SalesmartlyChatPage()
{
    close();
}

// Safe to repeat, as the destructor calls it too. The flag is set before the layers close, so
// callbacks that follow do nothing.
void SalesmartlyChatPage::close()
{
    if (isClosed_)
        return;
    isClosed_ = true;
    layers_->close();
    if (controller_ && controller_->bridge()) {
        controller_->bridge()->removeHandler(QStringLiteral("onLoad"));
        controller_->bridge()->removeHandler(QStringLiteral("selectFile"));
    }
    controller_ = nullptr;
}

void SalesmartlyChatPage::markLoaded()
{
    if (!isClosed_)
        layers_->setState(ChatLoadingState::loaded);
}

void SalesmartlyChatPage::onSalesmartlyWebViewCreated(platform::WebView* view)
{
    controller_ = view;
    platform::WebBridge* bridge = view->bridge();
    bridge->removeHandler(QStringLiteral("onLoad"));
    bridge->removeHandler(QStringLiteral("selectFile"));
    QPointer<SalesmartlyChatPage> self(this);
    bridge->registerHandler(QStringLiteral("onLoad"), [self](base::Json) {
        if (self)
            self->markLoaded();
        return answerNull();
    });
    bridge->registerHandler(QStringLiteral("selectFile"), [](base::Json) { return pickSalesmartlyFile(); });
    // A further navigation inside the view shows the loading layer again, until markLoaded() runs
    // for the new document.
    connect(view, &platform::WebView::loadStarted, this, [this] {
        if (!isClosed_)
            layers_->setState(ChatLoadingState::loading);
    });
    QPointer<platform::WebView> v(view);
    connect(view, &platform::WebView::loadFinished, this,
            [this, v](const QUrl& url) { base::detach(injectSalesmartlyInterceptor(v, url), "salesmartly interceptor"); });
    connect(view, &platform::WebView::loadFailed, this, [this](const platform::WebLoadError& e) {
        if (!isClosed_)
            layers_->handleLoadError(chatLoadErrorText(e));
    });
    view->load(QUrl(url_));
}

// While the page is open, each outcome leads to the loaded state: a foreign origin, an interceptor
// already there and a caught failure call markLoaded() here, and a successful injection gets there
// through the script's "onLoad" call.
QCoro::Task<> SalesmartlyChatPage::injectSalesmartlyInterceptor(QPointer<platform::WebView> view, QUrl url)
{
    QPointer<SalesmartlyChatPage> self(this);
    if (isClosed_ || !view)
        co_return;
    // Another origin (a redirect, a link followed) has no handlers to call
    // "onLoad": it is shown as it is.
    if (!platform::WebBridge::sameOrigin(url, origin_)) {
        markLoaded();
        co_return;
    }
    QString failure;
    try {
        // The "|| false" turns an undefined flag in a new document into a plain false.
        auto asking = view->runJavaScript(QStringLiteral("window._salesmartlyFileInterceptorInstalled || false"));
        const QVariant installed = co_await asking;
        if (!self || self->isClosed_ || !view)
            co_return;
        if (installed.toBool()) {
            markLoaded();
            co_return;
        }
        // The flag is set at once although install runs 1500 ms later, so another finish signal in
        // between does not schedule a second install. "onLoad" does not wait for install either:
        // the chat is shown first.
        const QString script = QStringLiteral(R"JS((function () {
  var install = function () {
%1
  };
  setTimeout(install, 1500);
  window._salesmartlyFileInterceptorInstalled = true;
  if (window.appBridge) window.appBridge.callHandler('onLoad');
  return true;
})())JS")
                                   .arg(salesmartlyUploadInterceptorScript());
        auto injecting = view->runJavaScript(script);
        const QVariant ran = co_await injecting;
        if (!self || self->isClosed_)
            co_return;
        // Nothing to mark here, as the script has already called "onLoad" where the bridge is
        // present.
        if (ran.toBool())
            co_return;
        failure = QStringLiteral("the script did not run");
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self || self->isClosed_)
        co_return;
    // Shown loaded all the same, without the interceptor.
    qCDebug(chatLog).noquote() << QStringLiteral("Salesmartly JS 注入失败: ") + failure;
    markLoaded();
}

}  // namespace corvanta::commerce
