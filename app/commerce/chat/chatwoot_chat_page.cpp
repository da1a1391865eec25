/*
 * Hosts the chat widget's web page and moves between three looks: loading, chat and error.
 * ChatwootChatPage keeps its state in isLoading_ and errorMessage_, and rebuild() turns that state
 * into widgets after each change. ChatwootWebView loads the address, runs the bridge script after
 * a finished load and reports through onLoaded, or through onError once its silent reloads are
 * used up. Timers, the coroutine and the callbacks can outlive either widget, so they hold a
 * QPointer and look at isClosed_ before acting; closing is final.
 */
#include "commerce/chat/chatwoot_chat_page.h"

#include <chrono>

#include <QChildEvent>
#include <QLabel>
#include <QNativeGestureEvent>
#include <QResizeEvent>
#include <QTouchEvent>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QWheelEvent>

#include "base/coro.h"
#include "base/scheduler.h"
#include "commerce/chat/chat_file_upload.h"
#include "commerce/chat/chat_log.h"
#include "commerce/chat/chat_web_view.h"
#include "commerce/chat/chatwoot_messages.h"
#include "commerce/page_look.h"
#include "l10n/localized_messages.h"
#include "platform/web_view.h"
#include "widgets/button.h"
#include "widgets/icons.h"
#include "widgets/locale_texts.h"
#include "widgets/progress.h"
#include "widgets/text_label.h"
#include "widgets/theme.h"

namespace corvanta::commerce {

using namespace std::chrono_literals;

namespace {

// The text under the spinner, dark on the white layer in both themes.
const QColor loadingTextColor(0x1F, 0x1F, 0x1F);

// The page keeps its scale: Ctrl+wheel, pinch gestures and two-finger touch
// never reach the engine, on the view and every widget it makes inside.
class ZoomBlocker final : public QObject {
public:
    // The watched view is also the parent, so the blocker is deleted with it and needs no owner of
    // its own.
    explicit ZoomBlocker(QWidget* view) : QObject(view) { watch(view); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Returning true swallows the event before the watched widget sees it; false lets it
        // through.
        switch (event->type()) {
        case QEvent::ChildPolished:
            // The engine can add its widgets after construction, so each newly polished child is
            // watched too, together with its own children.
            if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
                watch(child);
            break;
        case QEvent::Wheel:
            // Only the Ctrl modifier makes a wheel turn a zoom; plain scrolling still reaches the
            // page.
            return static_cast<QWheelEvent*>(event)->modifiers().testFlag(Qt::ControlModifier);
        case QEvent::NativeGesture: {
            const Qt::NativeGestureType type = static_cast<QNativeGestureEvent*>(event)->gestureType();
            return type == Qt::ZoomNativeGesture || type == Qt::SmartZoomNativeGesture;
        }
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
            // One finger passes, so taps and scrolling work; two or more points are held back.
            return static_cast<QTouchEvent*>(event)->points().size() > 1;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void watch(QWidget* w)
    {
        // A widget can be reached twice, by its parent's walk and by its own ChildPolished event;
        // removing first keeps one registration.
        w->removeEventFilter(this);
        w->installEventFilter(this);
        for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            watch(child);
    }
};

}  // namespace

// ---- the web view ----

ChatwootWebView::ChatwootWebView(QString baseUrl, QString websiteToken, std::optional<account::UserInfo> userInfo,
                                 std::optional<account::SubscribeInfo> subscribeInfo, std::function<void()> onLoaded,
                                 std::function<void(const QString&)> onError, QWidget* parent)
    : QWidget(parent), baseUrl_(std::move(baseUrl)), websiteToken_(std::move(websiteToken)),
      userInfo_(std::move(userInfo)), subscribeInfo_(std::move(subscribeInfo)), onLoaded_(std::move(onLoaded)),
      onError_(std::move(onError)), widgetUrl_(buildChatwootWidgetUrl(baseUrl_, websiteToken_, chatwootLocale())),
      origin_(chatwootOrigin(QUrl(baseUrl_)))
{
    // The initializers of widgetUrl_ and origin_ read the members, since the parameters are
    // already moved from. Members initialize in declaration order, so baseUrl_ and websiteToken_
    // must stay declared before those two.
    paintWhite(this);
    ChatWebViewOptions options;
    // No origin: the Chatwoot page calls no native handler.
    options.documentStartScripts.emplace_back(QStringLiteral("chatwoot-placeholder"), chatwootPlaceholderScript());
    options.consolePrefix = QStringLiteral("Chatwoot: ");
    // The chooser is stored in the view's options and may be called late; once this widget is gone
    // it answers with an empty list.
    QPointer<ChatwootWebView> self(this);
    options.fileChooser = [self](const QStringList& accepted) {
        return self ? self->pickChatwootFile(accepted) : QStringList();
    };
    platform::WebView* view = createChatWebView(options, this);
    webViewController_ = view;
    new ZoomBlocker(view->view());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(view);
    QPointer<platform::WebView> v(view);
    // Both signals are connected before load() so that no result is missed. A silent reload brings
    // a new document without the bridge, which is why this runs on every finish and not just the
    // first.
    connect(view, &platform::WebView::loadFinished, this,
            [this, v](const QUrl& url) { base::detach(installChatwootBridge(v, url), "chatwoot bridge"); });
    connect(view, &platform::WebView::loadFailed, this,
            [this](const platform::WebLoadError& error) { handleChatwootLoadError(error, true); });
    view->load(widgetUrl_);
}

ChatwootWebView::~ChatwootWebView()
{
    close();
}

void ChatwootWebView::close()
{
    isClosed_ = true;
}

// The parameters are taken by value because the coroutine suspends: references to the signal's
// arguments could dangle by the time it resumes.
QCoro::Task<> ChatwootWebView::installChatwootBridge(QPointer<platform::WebView> view, QUrl url)
{
    QPointer<ChatwootWebView> self(this);
    if (isClosed_ || !view)
        co_return;
    // The user's data goes only into the installation's own documents.
    if (chatwootOrigin(url) == origin_) {
        // Documents of another origin skip this block and still count as loaded, but receive no
        // user data.
        const QString userScript = buildChatwootUserScript(userInfo_, subscribeInfo_, chatwootLocale(), origin_);
        QVariant installed;
        try {
            auto installing = view->runJavaScript(chatwootBridgeScript(userScript, origin_));
            installed = co_await installing;
        } catch (const platform::WebScriptError&) {
            installed = QVariant();
        }
        // The widget may have been destroyed during the wait, so self is tested before any member
        // is read.
        if (!self || self->isClosed_)
            co_return;
        // No value: the script failed, and the loading layer stays.
        if (installed.toBool() != true) {
            qCDebug(chatLog).noquote() << QStringLiteral("Chatwoot: bridge not installed");
            co_return;
        }
    }
    if (!isClosed_ && onLoaded_)
        onLoaded_();
}

void ChatwootWebView::handleChatwootLoadError(const platform::WebLoadError& error, bool isMainFrame)
{
    if (isClosed_ || !isMainFrame)
        return;
    // Attempts 1, 2 and 3 wait 2, 4 and 6 seconds; with the counter at 3, the next failure falls
    // through to onError_. The count covers the whole life of the view, so a successful load in
    // between does not earn new attempts.
    if (reloadAttempts_ < maxChatwootReloads) {
        const int attempt = ++reloadAttempts_;
        QPointer<ChatwootWebView> self(this);
        // Not cancelled: the reload looks at the view when it is due.
        base::scheduler().singleShot(2000ms * attempt, [self] {
            if (self && !self->isClosed_ && self->webViewController_)
                self->reloadChatwoot();
        });
        return;
    }
    // This callback makes the page close this view and schedule its deletion, so it stays the last
    // step here.
    if (onError_)
        onError_(l10n::LocalizedMessages().loadingFailed() + QStringLiteral(": ") + error.description);
}

void ChatwootWebView::reloadChatwoot()
{
    // Dereferenced without a test: the timer callback has just checked that the view still exists.
    platform::WebView* view = webViewController_;
    // A first load that failed leaves nothing to reload: the address again.
    const QString scheme = view->url().scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        view->reload();
    else
        view->load(widgetUrl_);
}

QStringList ChatwootWebView::pickChatwootFile(const QStringList&)
{
    // The extension list serves only the log line; the empty result tells the page that nothing
    // was chosen.
    const QString filter = allowedChatFileExtensions().join(QStringLiteral(", "));
    qCDebug(chatLog).noquote() << QStringLiteral("Chatwoot 文件选择错误: ")
                                      + QStringLiteral("no file picker is offered (%1)").arg(filter);
    return {};
}

// ---- the page ----

ChatwootChatPage::ChatwootChatPage(QString baseUrl, QString websiteToken, std::optional<account::UserInfo> userInfo,
                                   std::optional<account::SubscribeInfo> subscribeInfo, QWidget* parent)
    : QWidget(parent), baseUrl_(std::move(baseUrl)), websiteToken_(std::move(websiteToken)),
      userInfo_(std::move(userInfo)), subscribeInfo_(std::move(subscribeInfo))
{
    // All layers are built here before the closing rebuild() call, which uses every one of them.
    // They live as long as the page and are only shown or hidden, unlike the web view, which is
    // replaced after an error.
    const l10n::LocalizedMessages m;
    loadingLayer_ = new QWidget(this);
    loadingLayer_->setObjectName(QStringLiteral("chatwootLoading"));
    paintWhite(loadingLayer_);
    auto* loadingColumn = new QVBoxLayout(loadingLayer_);
    loadingColumn->setSpacing(0);
    loadingColumn->addStretch();
    spinner_ = new widgets::CircularProgress(widgets::CircularProgressStyle::standard(), loadingLayer_);
    loadingColumn->addWidget(spinner_, 0, Qt::AlignHCenter);
    loadingColumn->addSpacing(16);
    auto* loadingText = new QLabel(loadingLayer_);
    widgets::setText(loadingText, m.loading());
    loadingText->setFont(widgets::Theme::of(this).text.bodyMedium.font());
    QPalette textPalette = loadingText->palette();
    textPalette.setColor(QPalette::WindowText, loadingTextColor);
    loadingText->setPalette(textPalette);
    loadingColumn->addWidget(loadingText, 0, Qt::AlignHCenter);
    loadingColumn->addStretch();

    errorView_ = new QWidget(this);
    errorView_->setObjectName(QStringLiteral("chatwootError"));
    auto* column = new QVBoxLayout(errorView_);
    column->setContentsMargins(widgets::spacing::xl, widgets::spacing::xl, widgets::spacing::xl, widgets::spacing::xl);
    column->setSpacing(0);
    column->addStretch();
    errorIcon_ = new widgets::MaterialIcon(errorIcon, 48, errorView_);
    column->addWidget(errorIcon_, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    errorLabel_ = new widgets::TextLabel({}, &widgets::TextTheme::bodyMedium, &widgets::ColorScheme::error, errorView_);
    errorLabel_->setAlignment(Qt::AlignHCenter);
    errorLabel_->setWordWrap(true);
    column->addWidget(errorLabel_);
    column->addSpacing(16);
    retryButton_ = new widgets::Button(m.retry(), widgets::ButtonStyle::filled(), errorView_);
    column->addWidget(retryButton_, 0, Qt::AlignHCenter);
    column->addStretch();
    connect(retryButton_, &QAbstractButton::clicked, this, &ChatwootChatPage::retry);
    // With no error and no view yet, this creates the first web view, so loading begins during
    // construction.
    rebuild();
}

ChatwootChatPage::~ChatwootChatPage()
{
    // Child widgets are deleted later, by the QWidget base destructor; closing first keeps the web
    // view from reporting to a half-destroyed page.
    close();
}

void ChatwootChatPage::close()
{
    // Set before the view is closed and never cleared, so retry() and both callbacks do nothing
    // from here on.
    isClosed_ = true;
    if (webView_)
        webView_->close();
}

void ChatwootChatPage::retry()
{
    if (isClosed_)
        return;
    // Clearing the message is what makes rebuild() create a view, as the error had removed the old
    // one. The new view starts with its reload count at 0.
    errorMessage_.reset();
    isLoading_ = true;
    rebuild();
}

void ChatwootChatPage::onLoaded()
{
    // Later finishes, such as navigation inside the chat, find isLoading_ false and cause no
    // rebuild.
    if (isClosed_ || !isLoading_)
        return;
    isLoading_ = false;
    rebuild();
}

void ChatwootChatPage::onError(const QString& text)
{
    if (isClosed_)
        return;
    isLoading_ = false;
    // The presence of a value marks the error state, so even an empty text would show the error
    // view.
    errorMessage_ = text;
    rebuild();
}

// Afterwards exactly one of errorMessage_ and webView_ is set. If the state already fits, neither
// branch runs and only the layers are refreshed.
void ChatwootChatPage::rebuild()
{
    if (errorMessage_ && webView_) {
        // Possibly inside the view's own signal: it goes once that returns.
        ChatwootWebView* view = webView_;
        // Cleared at once, so webView() is null while the old object waits for the event loop to
        // delete it. Closing it stops its pending reload timer from acting.
        webView_ = nullptr;
        view->close();
        view->hide();
        view->deleteLater();
    } else if (!errorMessage_ && !webView_) {
        QPointer<ChatwootChatPage> self(this);
        webView_ = new ChatwootWebView(
            baseUrl_, websiteToken_, userInfo_, subscribeInfo_,
            [self] {
                if (self)
                    self->onLoaded();
            },
            [self](const QString& text) {
                if (self)
                    self->onError(text);
            },
            this);
        // Qt leaves a child added to an already visible parent hidden until it is shown
        // explicitly.
        webView_->show();
    }
    errorLabel_->setText(errorMessage_.value_or(QString()));
    restyle();
    errorView_->setVisible(errorMessage_.has_value());
    loadingLayer_->setVisible(!errorMessage_ && isLoading_);
    // Comes last because a new web view is created on top of its siblings and would otherwise
    // cover the loading layer.
    place();
}

void ChatwootChatPage::place()
{
    placeChatLayers(this, webView_, loadingLayer_, errorView_);
}

void ChatwootChatPage::resizeEvent(QResizeEvent*)
{
    place();
}

void ChatwootChatPage::changeEvent(QEvent* event)
{
    // Icon and spinner colours are set by hand from the theme, so a theme change has to set them
    // again.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        restyle();
    QWidget::changeEvent(event);
}

void ChatwootChatPage::restyle()
{
    const widgets::Theme& theme = widgets::Theme::of(this);
    errorIcon_->setColor(theme.colors.error);
    // The loading layer is white in both themes: a dark theme's primary is
    // too pale on it, its light counterpart is not.
    spinner_->setColor(theme.dark() ? theme.colors.inversePrimary : theme.colors.primary);
}

}  // namespace corvanta::commerce
