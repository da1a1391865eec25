/*
 * Builds the web view of a chat page and stacks it with a loading cover and an error view, one
 * state deciding which is seen. start creates the view; setState drops it on an error and makes a
 * fresh one on leaving that state. handleLoadError counts the failure, shows it and plans a
 * delayed reload, while retry starts the count over at once. After close, start, state changes,
 * load errors and retries are ignored.
 */
#include "commerce/chat/chat_web_view.h"

#include <chrono>

#include <QEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "commerce/chat/chat_log.h"
#include "commerce/page_look.h"
#include "l10n/localized_messages.h"
#include "platform/web_bridge.h"
#include "widgets/button.h"
#include "widgets/icons.h"
#include "widgets/progress.h"
#include "widgets/text_label.h"
#include "widgets/theme.h"

namespace corvanta::commerce {

using namespace std::chrono_literals;

namespace {


// The layer over the view while it loads: white, in the dark theme its
// surface colour.
class ChatLoadingCover : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The theme is read at each paint, so a repaint is enough after a theme change.
    void paintEvent(QPaintEvent*) override
    {
        const widgets::Theme& theme = widgets::Theme::of(this);
        QPainter p(this);
        p.fillRect(rect(), theme.dark() ? theme.colors.surface : QColor(Qt::white));
    }
};

// Put in at the start of every document: the page never scrolls sideways.
QString noHorizontalScrollScript()
{
    // At document start the root element may not exist yet; the style is then added at the next
    // readystatechange, once. Without a head it goes on the root element.
    return QStringLiteral(R"JS((function () {
  var add = function () {
    var style = document.createElement('style');
    style.textContent = 'html, body { overflow-x: hidden !important; }';
    (document.head || document.documentElement).appendChild(style);
  };
  if (document.documentElement) add();
  else document.addEventListener('readystatechange', add, { once: true });
})();)JS");
}

}  // namespace

// Web addresses pass in any frame. "about:blank" and "about:srcdoc" pass only in subframes, which
// pages fill by script; other schemes are refused.
bool isChatNavigationAllowed(const QUrl& url, bool isMainFrame)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return true;
    return !isMainFrame && scheme == QLatin1String("about")
           && (url.path() == QLatin1String("blank") || url.path() == QLatin1String("srcdoc"));
}

platform::WebView* createChatWebView(const ChatWebViewOptions& options, QWidget* parent)
{
    platform::WebViewOptions o;
    o.navigationFilter = &isChatNavigationAllowed;
    o.outsideRequests = platform::OutsideRequestPolicy::handToUrlOpener;
    o.userAgent = options.userAgent;
    o.errorPages = false;
    o.bridgeOrigin = options.origin;
    o.fileChooser = options.fileChooser;
    auto* view = new platform::WebView(std::move(o), parent);
    // Scripts are registered before the view is returned, so they are in place before the caller
    // can load a page.
    if (!options.horizontalScroll)
        view->addDocumentStartScript(QStringLiteral("corvanta-no-horizontal-scroll"), noHorizontalScrollScript());
    for (const auto& [name, source] : options.documentStartScripts)
        view->addDocumentStartScript(name, source);
    // Copied out because the handler outlives this call, and options is only a reference.
    const QString prefix = options.consolePrefix;
    const bool withLevel = options.consoleWithLevel;
    QObject::connect(view, &platform::WebView::consoleMessage, view,
                     [prefix, withLevel](platform::WebConsoleLevel level, const QString& message, int, const QString&) {
                         // With a level the line is prefix, level name, then "]: ", so the prefix
                         // has to bring the opening bracket itself.
                         const QString line = withLevel ? prefix + platform::webConsoleLevelName(level)
                                                              + QStringLiteral("]: ") + message
                                                        : prefix + message;
                         qCDebug(chatLog).noquote() << line;
                     });
    return view;
}

QString chatLoadErrorText(const platform::WebLoadError& error)
{
    return QStringLiteral("加载错误 (") + error.domain + QStringLiteral("): ") + error.description;
}

void paintWhite(QWidget* widget)
{
    // Without this a child widget does not fill itself with the Window colour set below.
    widget->setAutoFillBackground(true);
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, Qt::white);
    widget->setPalette(p);
}

// The raising order sets the stack: web view lowest, loading layer over it, error view on top.
// webView may be null, the two layers may not.
void placeChatLayers(QWidget* host, QWidget* webView, QWidget* loadingLayer, QWidget* errorView)
{
    if (webView)
        webView->setGeometry(host->rect());
    loadingLayer->setGeometry(host->rect());
    errorView->setGeometry(host->rect());
    loadingLayer->raise();
    errorView->raise();
}

// No web view is made here; the factory is first called from start or a state change.
ChatLoadLayers::ChatLoadLayers(WebViewFactory factory, QWidget* parent) : QWidget(parent), factory_(std::move(factory))
{
    loadingLayer_ = new ChatLoadingCover(this);
    auto* loadingColumn = new QVBoxLayout(loadingLayer_);
    spinner_ = new widgets::CircularProgress(widgets::CircularProgressStyle::standard(), loadingLayer_);
    loadingColumn->addWidget(spinner_, 0, Qt::AlignCenter);

    errorView_ = new QWidget(this);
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
    retryButton_ = new widgets::Button({}, widgets::ButtonStyle::filled(), errorView_);
    retryButton_->setIconCode(refreshIcon);
    column->addWidget(retryButton_, 0, Qt::AlignHCenter);
    column->addStretch();
    connect(retryButton_, &QAbstractButton::clicked, this, &ChatLoadLayers::retry);
    apply();
}

ChatLoadLayers::~ChatLoadLayers()
{
    close();
}

void ChatLoadLayers::start()
{
    if (isClosed_)
        return;
    ensureWebView();
    apply();
}

// Final: none of these methods clears the flag. Cancelling the timer drops a reload still waiting;
// the web view itself stays.
void ChatLoadLayers::close()
{
    isClosed_ = true;
    reloadTimer_.cancel();
}

void ChatLoadLayers::setState(ChatLoadingState state)
{
    // A repeated state is ignored, so stateChanged reports real changes only.
    if (isClosed_ || state == state_)
        return;
    // Stored before the view is made, because ensureWebView emits webViewCreated and its receivers
    // should meet the new state. stateChanged comes last, once the layers match.
    state_ = state;
    if (state_ == ChatLoadingState::error)
        dropWebView();
    else
        ensureWebView();
    apply();
    emit stateChanged(state_);
}

void ChatLoadLayers::handleLoadError(const QString& text)
{
    if (isClosed_)
        return;
    errorText_ = text;
    // The count first: the error view shows the next attempt.
    const bool reloads = reloadAttempts_ < maxChatReloadAttempts;
    // The first failure makes the count 1 and waits 2 s, the second 4 s, the third 6 s; a fourth
    // in a row plans no reload.
    if (reloads)
        ++reloadAttempts_;
    // Drops an earlier plan, so two failures close together leave one reload.
    reloadTimer_.cancel();
    setState(ChatLoadingState::error);
    // Needed besides setState, which does nothing if the error state was already set; the new text
    // and count would not show.
    apply();
    if (!reloads)
        return;
    const int attempt = reloadAttempts_;
    // Turns null if the widget is deleted before the timer fires.
    QPointer<ChatLoadLayers> self(this);
    reloadTimer_ = base::scheduler().singleShot(2000ms * attempt, [self, attempt] {
        if (self && !self->isClosed_)
            self->autoReload(attempt);
    });
}

// The filter may veto the reload, which leaves the error view up. If the state has moved on from
// error meanwhile, there is nothing to reload.
void ChatLoadLayers::autoReload(int attempt)
{
    if (autoReloadFilter_ && !autoReloadFilter_(attempt))
        return;
    if (state_ != ChatLoadingState::error)
        return;
    // The count stays: the button shows the next attempt if this one fails.
    errorText_.reset();
    setState(ChatLoadingState::loading);
}

void ChatLoadLayers::retry()
{
    if (isClosed_)
        return;
    reloadTimer_.cancel();
    // Later failures wait 2 s again and have the full number of reloads.
    reloadAttempts_ = 0;
    errorText_.reset();
    setState(ChatLoadingState::loading);
    apply();
}

// Keeps an existing view, so it can be called on every state change. If the factory gives null,
// the next call tries again.
void ChatLoadLayers::ensureWebView()
{
    if (webView_ || !factory_)
        return;
    webView_ = factory_(this);
    if (!webView_)
        return;
    // A child added to a visible parent stays hidden until shown, and it lands on top of its
    // siblings; place puts the loading and error layers back over it.
    webView_->show();
    place();
    emit webViewCreated(webView_);
}

void ChatLoadLayers::dropWebView()
{
    if (!webView_)
        return;
    // Possibly inside the view's own signal: it goes once that returns.
    platform::WebView* view = webView_;
    // Cleared first, so that place and ensureWebView no longer see the old view. Disconnecting
    // keeps its late signals from changing the state here, and hiding covers the time until it is
    // deleted.
    webView_ = nullptr;
    view->disconnect(this);
    view->hide();
    view->deleteLater();
}

// Brings all widgets in line with the state, the error text and the count, and can be repeated
// freely. In the initial and loaded states both layers are hidden.
void ChatLoadLayers::apply()
{
    const l10n::LocalizedMessages m;
    loadingLayer_->setVisible(state_ == ChatLoadingState::loading);
    errorView_->setVisible(state_ == ChatLoadingState::error);
    errorLabel_->setText(errorText_ ? l10n::Text(*errorText_) : m.loadingFailed());
    errorIcon_->setColor(widgets::Theme::of(this).colors.error);
    retryButton_->setVisible(reloadAttempts_ < maxChatReloadAttempts);
    // After the first failure the count is 1 and the button names attempt 2.
    retryButton_->setText(m.retryWithCount(reloadAttempts_ + 1));
    place();
}

void ChatLoadLayers::place()
{
    placeChatLayers(this, webView_, loadingLayer_, errorView_);
}

void ChatLoadLayers::resizeEvent(QResizeEvent*)
{
    place();
}

void ChatLoadLayers::changeEvent(QEvent* event)
{
    // The icon holds a colour taken from the theme earlier, so it has to be set again when the
    // theme changes.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        errorIcon_->setColor(widgets::Theme::of(this).colors.error);
    QWidget::changeEvent(event);
}

}  // namespace corvanta::commerce
