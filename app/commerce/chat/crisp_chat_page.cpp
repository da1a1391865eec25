/*
 * Runs a Crisp support chat in two layers. CrispChatPage looks for a website id, first in the
 * client configuration already held and then by asking the resolver, and rebuild() shows the
 * matching body: progress, an error with retry, or a CrispWebView. CrispWebView registers its
 * bridge handlers, loads the embed page and injects the set-up script once the load has finished;
 * the script calls "onLoad" back over the bridge, which ends the loading state. The coroutines can
 * outlive their widgets, so after a wait they check a QPointer and the closed flag before touching
 * members.
 */
#include "commerce/chat/crisp_chat_page.h"

#include <exception>
#include <stdexcept>

#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "account/account_texts.h"
#include "account/panel_host_resolver.h"
#include "base/coro.h"
#include "commerce/chat/chat_file_upload.h"
#include "commerce/chat/chat_log.h"
#include "commerce/chat/chat_states.h"
#include "commerce/chat/chat_web_view.h"
#include "l10n/localized_messages.h"
#include "platform/web_bridge.h"
#include "platform/web_view.h"
#include "shell/text_error.h"
#include "storage/global_state.h"
#include "widgets/button.h"
#include "widgets/progress.h"
#include "widgets/text_label.h"
#include "widgets/theme.h"

namespace corvanta::commerce {

namespace {

// In device-independent pixels. On a wider page the box stays centred at this width and the rest
// becomes side margins.
constexpr int maxCrispBoxWidth = 559;

// Empty when the variable is unset, which makes the callers fall back to the public Crisp
// addresses. One trailing "/" is cut because the callers append paths that begin with one; "base/"
// would otherwise give "base//l.js".
QString crispBase()
{
    const QString base = qEnvironmentVariable("CORVANTA_CRISP_BASE");
    return base.endsWith(QLatin1Char('/')) ? base.chopped(1) : base;
}

// Bridge handlers return a task, so an answer that is ready at once is wrapped in one. The
// argument is taken by value so that the coroutine frame owns it.
QCoro::Task<base::Json> answer(base::Json value)
{
    co_return value;
}

// Rethrows the failure so that one place sorts it by type for both coroutines. TextError is tried
// first to keep its own text; an exception of an unknown type still gives a reason to show.
QString failureText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const shell::TextError& e) {
        return e.text();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace

QUrl crispEmbedUrl()
{
    const QString base = crispBase();
    return QUrl(base.isEmpty() ? QStringLiteral("https://go.crisp.chat/chat/embed/") : base + QStringLiteral("/chat/embed/"));
}

QUrl crispLoaderUrl()
{
    const QString base = crispBase();
    return QUrl(base.isEmpty() ? QStringLiteral("https://client.crisp.chat/l.js") : base + QStringLiteral("/l.js"));
}

// Gives two entries without a subscription, nine with one, and ten when it also has a reset day. A
// subscription without a reset day has no such entry at all, not an empty one.
CrispSessionData buildCrispSessionData(const std::optional<account::SubscribeInfo>& subscribeInfo)
{
    CrispSessionData data;
    data.emplace_back(QStringLiteral("platform"), chatPlatformText());
    data.emplace_back(QStringLiteral("app_version"), storage::globalState().packageInfo().version);
    if (!subscribeInfo)
        return data;
    const account::SubscribeInfo& s = *subscribeInfo;
    data.emplace_back(QStringLiteral("plan_name"), s.plan.name);
    data.emplace_back(QStringLiteral("plan_id"), QString::number(s.plan.id));
    data.emplace_back(QStringLiteral("expired_at"), account::formatSessionExpiryDate(s.expiredAt));
    data.emplace_back(QStringLiteral("transfer_enable"), account::formatTrafficGb(s.transferEnable));
    data.emplace_back(QStringLiteral("used_traffic"), chatUsedTrafficText(s));
    data.emplace_back(QStringLiteral("remaining_traffic"), chatRemainingTrafficText(s));
    data.emplace_back(QStringLiteral("usage_percentage"), chatUsagePercentText(s));
    if (s.resetDay)
        data.emplace_back(QStringLiteral("reset_day"), QString::number(*s.resetDay));
    return data;
}

// The empty e-mail matters further on: the set-up script tests data.email and pushes no user:email
// command for it, while the nickname is still set.
CrispIdentity buildCrispIdentity(QString websiteId, const std::optional<account::UserInfo>& userInfo,
                                 const std::optional<account::SubscribeInfo>& subscribeInfo)
{
    CrispIdentity identity;
    identity.websiteId = std::move(websiteId);
    identity.nickname = userInfo ? userInfo->email : l10n::LocalizedMessages().user();
    identity.email = userInfo ? userInfo->email : QString();
    identity.sessionData = buildCrispSessionData(subscribeInfo);
    return identity;
}

// Both uses of the identity share this object: crispSetupScript embeds it in the page script, and
// the UploadInfo handler gives it out as text. A renamed key must change in the script too, which
// reads webid, name, email and session_data.
base::Json crispSetupData(const CrispIdentity& identity)
{
    base::Json session = base::Json::object();
    for (const auto& [key, value] : identity.sessionData)
        session[key.toStdString()] = value.toStdString();
    return base::Json{{"webid", identity.websiteId.toStdString()},
                      {"name", identity.nickname.toStdString()},
                      {"email", identity.email.toStdString()},
                      {"session_data", session}};
}

QString crispSetupScript(const CrispIdentity& identity)
{
    // The data goes in as JSON: a quote in an e-mail or plan name stays text.
    const QString data = base::dumpJsonText(crispSetupData(identity));
    // Dumping a JSON string adds the quotes and escapes, so the template writes s.src = %2 without
    // quotes of its own.
    const QString loader = base::dumpJsonText(base::Json(crispLoaderUrl().toString().toStdString()));
    // The three-argument arg() fills all places in one pass. Chained calls would scan inserted
    // text again, and a plan named "50%2" would have its %2 replaced by the loader address. The
    // script's value is the final true, returned before the async init() is done: it says that the
    // script ran, not that Crisp started. That is reported later by "onLoad", after the client has
    // loaded and the commands are pushed; the upload interceptor is installed 2000 ms after that.
    return QStringLiteral(R"JS((function () {
window.CRISP_RUNTIME_CONFIG = { lock_maximized: true, cross_origin_cookies: true };
async function setupCrisp(data) {
  try {
    if (window.crispInitialized === true) return true;
    window.$crisp = [];
    window.CRISP_WEBSITE_ID = data.webid;
    await new Promise(function (resolve, reject) {
      var s = document.createElement('script');
      s.src = %2;
      s.async = true;
      s.onload = resolve;
      s.onerror = function () { reject(new Error('Crisp client failed to load')); };
      document.head.appendChild(s);
    });
    if (data.email) window.$crisp.push(['set', 'user:email', [data.email]]);
    if (data.name) window.$crisp.push(['set', 'user:nickname', [data.name]]);
    if (data.session_data) window.$crisp.push(['set', 'session:data', [Object.entries(data.session_data)]]);
    window.$crisp.push(['on', 'message:received', function (message) {
      if (message && message.content && window.appBridge) window.appBridge.callHandler('onAgentMessage', message.content);
    }]);
    window.crispInitialized = true;
    if (window.appBridge) window.appBridge.callHandler('onLoad');
    return true;
  } catch (e) {
    console.error('Crisp initialization error:', e);
    return false;
  }
}
{
  const installUpload = function () {
%3
  };
  const init = async function () {
    try {
      const data = %1;
      const ok = await setupCrisp(data);
      if (!ok) throw new Error('Crisp initialization failed');
      console.log('📎 Crisp initialized, setting up file upload...');
      setTimeout(installUpload, 2000);
    } catch (e) {
      console.error('Crisp setup error:', e);
      throw e;
    }
  };
  init();
}
})();
true)JS")
        .arg(data, loader, crispUploadInterceptorScript());
}

// origin_ is derived from the embed address, so a changed base moves the accepted origin with it.
// The signals are connected before start(), as a view created during start() would otherwise get
// neither handlers nor a load.
CrispWebView::CrispWebView(CrispIdentity identity, QWidget* parent)
    : QWidget(parent), identity_(std::move(identity)), origin_(crispEmbedUrl().adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment))
{
    box_ = new QWidget(this);
    ChatWebViewOptions options;
    options.horizontalScroll = false;
    options.origin = origin_;
    options.consolePrefix = QStringLiteral("🌐 WebView Console [");
    options.consoleWithLevel = true;
    layers_ = new ChatLoadLayers([options](QWidget* p) { return createChatWebView(options, p); }, box_);
    auto* column = new QVBoxLayout(box_);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(layers_);
    connect(layers_, &ChatLoadLayers::webViewCreated, this, &CrispWebView::onCrispWebViewCreated);
    // paintEvent picks its colour by the load state, so a state change needs a repaint.
    connect(layers_, &ChatLoadLayers::stateChanged, this, [this] { update(); });
    layers_->start();
}

CrispWebView::~CrispWebView()
{
    dispose();
}

// Can be called more than once: rebuild(), the page's close() and the destructor all lead here.
// The flag goes up first, so that callbacks set off by closing the layers already see it. The view
// may be gone earlier than this widget, hence the check on controller_ before handlers are
// removed.
void CrispWebView::dispose()
{
    if (disposed_)
        return;
    disposed_ = true;
    layers_->close();
    if (controller_ && controller_->bridge()) {
        for (const char* name : {"UploadInfo", "onLoad", "onAgentMessage", "selectFile"})
            controller_->bridge()->removeHandler(QString::fromLatin1(name));
    }
    controller_ = nullptr;
}

void CrispWebView::paintEvent(QPaintEvent*)
{
    // White beside the chat box, as the chat's own page; in the dark theme
    // its surface while the box loads.
    const widgets::Theme& theme = widgets::Theme::of(this);
    const bool loading = layers_->state() == ChatLoadingState::loading;
    QPainter p(this);
    p.fillRect(rect(), theme.dark() && loading ? theme.colors.surface : QColor(Qt::white));
}

// At a width of 800 the box is 559 wide and starts at (800 - 559) / 2 = 120, leaving 121 on the
// right. At 400 it fills the whole width from 0.
void CrispWebView::resizeEvent(QResizeEvent*)
{
    const int w = std::min(width(), maxCrispBoxWidth);
    box_->setGeometry((width() - w) / 2, 0, w, height());
}

// Reached from the page's "onLoad" call and from injectCrispScripts for pages that need no set-up,
// so loaded() can be emitted again after a further load.
void CrispWebView::markLoaded()
{
    if (disposed_)
        return;
    layers_->setState(ChatLoadingState::loaded);
    emit loaded();
}

// The load comes last, since the handlers and load signals must be in place before the page can
// call or finish. The handlers hold a QPointer or a copy instead of this, because a call may
// arrive after the widget is gone.
void CrispWebView::onCrispWebViewCreated(platform::WebView* view)
{
    controller_ = view;
    platform::WebBridge* bridge = view->bridge();
    for (const char* name : {"UploadInfo", "onLoad", "onAgentMessage"})
        bridge->removeHandler(QString::fromLatin1(name));
    QPointer<CrispWebView> self(this);
    const base::Json setup = crispSetupData(identity_);
    // The answer is a JSON string that holds the object's text, not the object itself, so the page
    // has to parse it.
    bridge->registerHandler(QStringLiteral("UploadInfo"),
                            [setup](base::Json) { return answer(base::Json(base::dumpJsonText(setup).toStdString())); });
    bridge->registerHandler(QStringLiteral("onLoad"), [self](base::Json) {
        if (self)
            self->markLoaded();
        return answer(base::Json());
    });
    // String content is passed on as it is; other content, such as an object, is passed as its
    // JSON text. Without arguments or a callback the message is dropped, and the page still gets
    // its null answer.
    bridge->registerHandler(QStringLiteral("onAgentMessage"), [self](base::Json args) {
        if (self && !self->disposed_ && args.is_array() && !args.empty() && self->agentMessage_) {
            const base::Json& first = args.front();
            self->agentMessage_(first.is_string() ? QString::fromStdString(first.get<std::string>())
                                                  : base::dumpJsonText(first));
        }
        return answer(base::Json());
    });
    bridge->registerHandler(QStringLiteral("selectFile"), [](base::Json) { return pickChatFile(); });
    QPointer<platform::WebView> v(view);
    connect(view, &platform::WebView::loadFinished, this,
            [this, v](const QUrl& url) { base::detach(injectCrispScripts(v, url), "crisp set-up"); });
    connect(view, &platform::WebView::loadFailed, this, [this](const platform::WebLoadError& e) {
        if (!disposed_)
            layers_->handleLoadError(chatLoadErrorText(e));
    });
    view->load(crispEmbedUrl());
}

// Started by each finished load. view and url are taken by value because the coroutine goes on
// after the signal's arguments are gone, and the view can be deleted during a wait.
QCoro::Task<> CrispWebView::injectCrispScripts(QPointer<platform::WebView> view, QUrl url)
{
    QPointer<CrispWebView> self(this);
    if (disposed_ || !view)
        co_return;
    // The user's data goes only to the chat service's own pages; a page
    // elsewhere (a redirect, a link followed) is only shown.
    if (!platform::WebBridge::sameOrigin(url, origin_)) {
        // No set-up script runs on this page, so no "onLoad" would come to end the loading state.
        markLoaded();
        co_return;
    }
    QString failure;
    try {
        // The flag lives in the page's window: a new document starts without it, while another
        // finish signal for a document already set up finds it and skips a second set-up.
        auto asking = view->runJavaScript(QStringLiteral("window.crispInitialized === true"));
        const QVariant initialized = co_await asking;
        if (!self || self->disposed_ || !view)
            co_return;
        if (initialized.toBool()) {
            markLoaded();
            co_return;
        }
        auto injecting = view->runJavaScript(crispSetupScript(identity_));
        const QVariant ran = co_await injecting;
        if (!self || self->disposed_ || !view)
            co_return;
        // A value other than true takes the same way as an exception, to the error layer below.
        if (!ran.toBool())
            throw std::runtime_error("the set-up script did not run");
        qCDebug(chatLog).noquote() << QStringLiteral("✅ JavaScript injection completed");
        // This result is only logged; the loading state waits for "onLoad".
        auto checking = view->runJavaScript(QStringLiteral("typeof window.appBridge !== 'undefined'"));
        const QVariant bridged = co_await checking;
        if (!self || self->disposed_)
            co_return;
        qCDebug(chatLog).noquote() << QStringLiteral("✅ App handler bridge available: ")
                                          + (bridged.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        co_return;
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    // The exception can end a wait during which the widget went away, so self is checked again
    // before its layers are used.
    if (self && !self->disposed_)
        layers_->handleLoadError(QStringLiteral("加载失败: ") + failure);
}

CrispChatPage::CrispChatPage(std::optional<account::UserInfo> userInfo,
                             std::optional<account::SubscribeInfo> subscribeInfo, QWidget* parent)
    : QWidget(parent), userInfo_(std::move(userInfo)), subscribeInfo_(std::move(subscribeInfo)),
      column_(new QVBoxLayout(this))
{
    column_->setContentsMargins(0, 0, 0, 0);
    // Shows progress first, as there is neither an id nor an error yet. QCoro tasks run at once up
    // to their first wait, so an id in the held configuration replaces it without a request.
    rebuild();
    base::detach(initCrispChat(), "crisp website id");
}

CrispChatPage::~CrispChatPage()
{
    close();
}

// Stops the chat but deletes no widget. A configuration request still running is not cancelled;
// initCrispChat sees isClosed_ when it resumes and returns.
void CrispChatPage::close()
{
    isClosed_ = true;
    if (webView_)
        webView_->dispose();
}

// errorMessage_ stays set during a retry, so the error body remains until an id arrives. It must
// be reset before rebuild(), which looks at the error first and would show it even with an id.
QCoro::Task<> CrispChatPage::initCrispChat()
{
    if (isClosed_)
        co_return;
    QPointer<CrispChatPage> self(this);
    const auto current = account::currentClientConfig();
    if (current && current->crisp && !current->crisp->isEmpty()) {
        websiteId_ = *current->crisp;
        errorMessage_.reset();
        rebuild();
        co_return;
    }
    QString failure;
    try {
        auto reading = account::initPanelHostResolver().getClientConfig();
        const account::ClientConfig config = co_await reading;
        if (!self || self->isClosed_)
            co_return;
        // A missing id and an empty one count the same, and both end in the failed state.
        const QString id = config.crisp.value_or(QString());
        if (!id.isEmpty()) {
            websiteId_ = id;
            errorMessage_.reset();
            rebuild();
            co_return;
        }
        failure = l10n::LocalizedMessages().noFoundSubscription();
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (!self || self->isClosed_)
        co_return;
    errorMessage_ = l10n::LocalizedMessages().loadingFailed() + QStringLiteral(": ") + failure;
    rebuild();
}

void CrispChatPage::rebuild()
{
    const l10n::LocalizedMessages m;
    QWidget* next = nullptr;
    // Cleared before the branches, so that errorBody() is null for each body but the error one.
    errorBody_ = nullptr;
    if (errorMessage_) {
        next = new QWidget;
        auto* v = new QVBoxLayout(next);
        v->addStretch();
        auto* label = new widgets::TextLabel(*errorMessage_, &widgets::TextTheme::bodyMedium, &widgets::ColorScheme::error, next);
        label->setAlignment(Qt::AlignHCenter);
        label->setWordWrap(true);
        v->addWidget(label);
        v->addSpacing(16);
        auto* retry = new widgets::Button(m.retry(), widgets::ButtonStyle::filled(), next);
        v->addWidget(retry, 0, Qt::AlignHCenter);
        v->addStretch();
        QPointer<CrispChatPage> self(this);
        connect(retry, &QAbstractButton::clicked, this, [self] {
            if (self)
                base::detach(self->initCrispChat(), "crisp website id");
        });
        errorBody_ = next;
    } else if (!websiteId_) {
        next = new QWidget;
        auto* v = new QVBoxLayout(next);
        v->addWidget(new widgets::CircularProgress(widgets::CircularProgressStyle::standard(), next), 0, Qt::AlignCenter);
    } else if (webView_ && webView_->identity().websiteId == *websiteId_) {
        // The id is unchanged, so the running chat is kept and not loaded again.
        return;
    } else {
        auto* view = new CrispWebView(buildCrispIdentity(*websiteId_, userInfo_, subscribeInfo_));
        view->setAgentMessageCallback([](const QString&) {});
        webView_ = view;
        next = view;
    }
    // Uses deleteLater because a click on retry can reach this point directly, while the button
    // inside body_ is still handling that click. Hiding takes the old body off the screen before
    // the event loop deletes it.
    if (body_) {
        if (body_ == webView_.data() && next != body_)
            webView_->dispose();
        column_->removeWidget(body_);
        body_->deleteLater();
        body_->hide();
    }
    // The new body was made without a parent; adding it to the layout makes this page its owner.
    body_ = next;
    column_->addWidget(body_);
}

}  // namespace corvanta::commerce
