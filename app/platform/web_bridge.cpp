/*
 * Lets a page of one origin call native handlers and receive their results as promises. The
 * injected script numbers each call and sends it over the web channel; dispatch checks origin,
 * name and size, run awaits the handler and turns its result into text on a worker, and send
 * returns that text in parts under the same number. A refused call, or a handler that throws a
 * std::exception, is answered with null so that the promise settles. Answers begun before a new
 * load started are dropped.
 */
#include "platform/web_bridge.h"

#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QThreadPool>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include "base/coro.h"
#include "base/worker.h"
#include "platform/web_view.h"

namespace corvanta::platform {

namespace {

Q_LOGGING_CATEGORY(webLog, "corvanta.web")

// Arguments beyond this are not parsed: no handler takes more than a few words.
constexpr qsizetype maxArgsText = 64 * 1024;

QString originText(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString();
}

}  // namespace

// What the channel exposes: one method, one signal.
class WebBridge::Host : public QObject {
    Q_OBJECT

public:
    // The bridge is also the parent, so the host does not outlive the pointer it keeps.
    explicit Host(WebBridge* bridge) : QObject(bridge), bridge_(bridge) {}

    Q_INVOKABLE void call(int id, const QString& name, const QString& args) { bridge_->dispatch(id, name, args); }

signals:
    // text: a part of the answer's JSON; last: the answer is complete.
    void answered(int id, const QString& text, bool last);

private:
    WebBridge* bridge_;
};

WebBridge::WebBridge(WebView* view, QUrl origin)
    : QObject(view), view_(view), origin_(std::move(origin)), host_(new Host(this)), channel_(new QWebChannel(this))
{
    // The name must match channel.objects.appBridge in the script. Registering comes before the
    // channel is attached, so the object is there when the page's client asks for the list.
    channel_->registerObject(QStringLiteral("appBridge"), host_);
    view->page()->setWebChannel(channel_, QWebEngineScript::MainWorld);
    view->addDocumentStartScript(QStringLiteral("corvanta-bridge"), shimScript());
    // Call numbers restart at 1 in every document, so an old answer could settle a new page's
    // promise. run and send compare this count to prevent that.
    connect(view, &WebView::loadStarted, this, [this] { ++document_; });
}

WebBridge::~WebBridge()
{
    if (QWebEnginePage* page = view_->page())
        page->setWebChannel(nullptr);
}

void WebBridge::registerHandler(const QString& name, Handler handler)
{
    handlers_[name] = std::move(handler);
}

void WebBridge::removeHandler(const QString& name)
{
    handlers_.erase(name);
}

bool WebBridge::sameOrigin(const QUrl& a, const QUrl& b)
{
    const QString scheme = a.scheme().toLower();
    if (scheme != b.scheme().toLower() || a.host().toLower() != b.host().toLower())
        return false;
    const int fallback = scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1;
    return a.port(fallback) == b.port(fallback);
}

// Builds the script that defines window.appBridge, in the top window only. Calls made before the
// channel is ready wait in a queue and are sent in order once it is. Answer parts are gathered by
// call number until the last one, then parsed; text that is not JSON resolves to null.
QString WebBridge::shimScript()
{
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    file.open(QIODevice::ReadOnly);
    const QString channelJs = QString::fromUtf8(file.readAll());
    // The channel's client stays local to this function; the page sees only
    // window.appBridge.
    return QStringLiteral("(function () {\n") + channelJs + QStringLiteral(R"JS(
  if (window.top !== window || window.appBridge || !window.qt || !window.qt.webChannelTransport) return;
  var transport = window.qt.webChannelTransport;
  var host = null, queue = [], pending = {}, parts = {}, nextId = 1;
  new QWebChannel(transport, function (channel) {
    host = channel.objects.appBridge;
    host.answered.connect(function (id, text, last) {
      parts[id] = (parts[id] || '') + text;
      if (!last) return;
      var whole = parts[id];
      delete parts[id];
      var resolve = pending[id];
      delete pending[id];
      if (!resolve) return;
      var value = null;
      try { value = JSON.parse(whole); } catch (e) { value = null; }
      resolve(value);
    });
    queue.forEach(function (c) { host.call(c[0], c[1], c[2]); });
    queue = [];
  });
  var bridge = {
    callHandler: function (name) {
      var args = Array.prototype.slice.call(arguments, 1);
      return new Promise(function (resolve) {
        var id = nextId++;
        pending[id] = resolve;
        var text;
        try { text = JSON.stringify(args); } catch (e) { text = '[]'; }
        if (host) host.call(id, String(name), text);
        else queue.push([id, String(name), text]);
      });
    }
  };
  Object.defineProperty(window, 'appBridge', { value: Object.freeze(bridge), writable: false, configurable: false });
})();
)JS");
}

void WebBridge::dispatch(int id, const QString& name, const QString& args)
{
    // The document that calls is the committed one; while a load is under
    // way the view's address is already the next one's.
    const QUrl committed = view_->committedUrl();
    // Both addresses have to be of the allowed origin: a foreign committed page is refused at
    // once, and a page of ours is refused while the view's address already points elsewhere.
    const QUrl at = sameOrigin(committed, origin_) ? view_->url() : committed;
    if (!sameOrigin(at, origin_)) {
        const QString origin = originText(at);
        // Insertion succeeds only the first time, which limits the warning to one for each origin.
        if (refusedOrigins_.insert(origin).second)
            qCWarning(webLog).noquote() << "native handlers refused for" << origin;
        send(id, QStringLiteral("null"), 0);
        return;
    }
    const auto found = handlers_.find(name);
    // Unknown names and oversized arguments are answered alike. The limit is inclusive: 65536
    // UTF-16 units still pass.
    if (found == handlers_.end() || args.size() > maxArgsText) {
        send(id, QStringLiteral("null"), 0);
        return;
    }
    base::Json parsed = base::Json::array();
    try {
        parsed = base::parseJson(args);
    } catch (const std::exception&) {
        // Arguments that do not parse become an empty list, and the handler still runs.
        parsed = base::Json::array();
    }
    base::detach(run(id, found->second, std::move(parsed)), "web bridge handler");
}

// The handler is taken by value: the coroutine keeps its own copy, so removing or replacing the
// registered one does not destroy it in the middle of a call.
QCoro::Task<> WebBridge::run(int id, Handler handler, base::Json args)
{
    QPointer<WebBridge> self(this);
    const int document = document_;
    auto holder = std::make_shared<base::Json>(nullptr);
    try {
        auto task = handler(std::move(args));
        *holder = co_await task;
    } catch (const std::exception& e) {
        qCWarning(webLog) << "native handler failed:" << e.what();
    }
    // The bridge may be gone or the page replaced after any wait, so this is checked after both of
    // them, before members are used.
    if (!self || self->document_ != document)
        co_return;
    // A file's worth of base64 is written out off the event loop.
    auto dump = [holder] {
        // Moved to a local so that the value is also freed on the worker.
        base::Json local = std::move(*holder);
        return base::dumpJsonText(local);
    };
    auto dumping = base::runOnWorker(std::move(dump));
    QString text = co_await dumping;
    if (!self || self->document_ != document)
        co_return;
    self->send(id, std::move(text), 0);
}

void WebBridge::send(int id, QString text, qsizetype from)
{
    // With a text of two and a half chunks, the parts start at 0, one chunk and two chunks, and
    // the third is marked last. An empty text still sends one last part.
    const qsizetype end = std::min(text.size(), from + answerChunk);
    const bool last = end >= text.size();
    emit host_->answered(id, from == 0 && last ? text : text.mid(from, end - from), last);
    if (last) {
        // A file's worth of text is freed off the event loop too.
        if (text.size() > answerChunk)
            QThreadPool::globalInstance()->start([t = std::move(text)]() mutable { t = QString(); });
        return;
    }
    // One part per turn of the event loop: the page's channel writes each
    // part out on this thread.
    const int document = document_;
    // Parts of different answers may interleave here; the page keeps them apart by call number.
    // With the bridge as context, a waiting part is discarded if the bridge is destroyed.
    QMetaObject::invokeMethod(
        this,
        [this, id, text = std::move(text), end, document]() mutable {
            if (document_ == document)
                send(id, std::move(text), end);
        },
        Qt::QueuedConnection);
}

}  // namespace corvanta::platform

#include "web_bridge.moc"
