#pragma once
// The web view of a chat page and the layers over it: the view in every
// state but error, a loading layer (white; the surface in the dark theme)
// with a spinner, and the error view whose retry button counts the
// attempts up to three. A load error of the
// page schedules automatic reloads after 2, 4 and 6 seconds (the page
// decides which of them run); every late continuation checks the layers
// are still there and not closed.
//
//   ChatWebViewOptions o{.origin = QUrl(chatBase), .consolePrefix = QStringLiteral("Chatwoot: ")};
//   auto* layers = new ChatLoadLayers([o](QWidget* parent) { return createChatWebView(o, parent); });
//   connect(layers, &ChatLoadLayers::webViewCreated, this, [](platform::WebView* v) { v->load(url); });
//   layers->start();

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include "base/scheduler.h"
#include "commerce/chat/chat_states.h"
#include "platform/web_view.h"

namespace corvanta::widgets {
class Button;
class CircularProgress;
class MaterialIcon;
class TextLabel;
}  // namespace corvanta::widgets

namespace corvanta::commerce {

struct ChatWebViewOptions {
    // The only origin whose pages reach the native handlers.
    QUrl origin;
    // Empty: the engine's own (its session shared with other such views).
    QString userAgent;
    // Put in at the start of every document, main frame only: name, source.
    std::vector<std::pair<QString, QString>> documentStartScripts;
    // Console lines of the page become chat debug lines with this prefix;
    // "[level]: " follows when withLevel.
    QString consolePrefix;
    bool consoleWithLevel = false;
    // False: no document scrolls sideways.
    bool horizontalScroll = true;
    // The page's own file choosers (platform::WebViewOptions::fileChooser).
    std::function<QStringList(const QStringList& acceptedMimeTypes)> fileChooser;
};

// http and https anywhere, about:blank and about:srcdoc in sub-frames.
bool isChatNavigationAllowed(const QUrl& url, bool isMainFrame);
// A view with the chat rules: the filter above, new windows and downloads to
// the URL opener (http and https only), no error pages, the bridge for the
// origin, the scripts, console lines to the chat debug log.
platform::WebView* createChatWebView(const ChatWebViewOptions& options, QWidget* parent);
// "加载错误 (" + domain + "): " + description.
QString chatLoadErrorText(const platform::WebLoadError& error);
// The white page behind the chat box, in both themes.
void paintWhite(QWidget* widget);
// The layers of a chat page over host's whole area: the web view (when
// there is one) at the bottom, the loading layer over it and the error view
// on top.
void placeChatLayers(QWidget* host, QWidget* webView, QWidget* loadingLayer, QWidget* errorView);

class ChatLoadLayers : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChatLoadLayers)

public:
    using WebViewFactory = std::function<platform::WebView*(QWidget* parent)>;

    // In the loading state; start() makes the first view.
    explicit ChatLoadLayers(WebViewFactory factory, QWidget* parent = nullptr);
    ~ChatLoadLayers() override;

    ChatLoadingState state() const { return state_; }
    int reloadAttempts() const { return reloadAttempts_; }
    const std::optional<QString>& errorText() const { return errorText_; }
    bool isClosed() const { return isClosed_; }

    // Which scheduled automatic reload (1 to 3) runs; all of them unless set.
    void setAutoReloadFilter(std::function<bool(int attempt)> filter) { autoReloadFilter_ = std::move(filter); }

    void start();
    void setState(ChatLoadingState state);
    // Enters error with text and, below three attempts, counts one more and
    // schedules a reload after 2 s times the count.
    void handleLoadError(const QString& text);
    // The button: attempts back to 0, no error text, loading with a new view.
    void retry();
    // No later continuation changes anything once closed.
    void close();

    // Null in the error state.
    platform::WebView* webView() const { return webView_; }
    QWidget* loadingLayer() const { return loadingLayer_; }
    QWidget* errorView() const { return errorView_; }
    widgets::TextLabel* errorLabel() const { return errorLabel_; }
    // Hidden from three attempts on.
    widgets::Button* retryButton() const { return retryButton_; }

signals:
    // A new view, not yet loading anything: the page loads its address.
    void webViewCreated(corvanta::platform::WebView* view);
    void stateChanged(corvanta::commerce::ChatLoadingState state);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void place();
    void apply();
    void ensureWebView();
    void dropWebView();
    void autoReload(int attempt);

    WebViewFactory factory_;
    std::function<bool(int)> autoReloadFilter_;
    ChatLoadingState state_ = ChatLoadingState::loading;
    int reloadAttempts_ = 0;
    std::optional<QString> errorText_;
    bool isClosed_ = false;
    base::TimerHandle reloadTimer_;
    QPointer<platform::WebView> webView_;
    QWidget* loadingLayer_;
    widgets::CircularProgress* spinner_;
    QWidget* errorView_;
    widgets::MaterialIcon* errorIcon_;
    widgets::TextLabel* errorLabel_;
    widgets::Button* retryButton_;
};

}  // namespace corvanta::commerce
