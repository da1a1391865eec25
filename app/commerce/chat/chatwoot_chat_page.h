#pragma once
// The Chatwoot chat page: the installation's website widget in a web view
// that tells the widget, once it reports "loaded", who the user is, the
// language and the account attributes. Failed loads of the main page are
// reloaded silently after 2, 4 and 6 seconds; the fourth failure shows the
// error with a retry button, which starts a new web view.
//
//   auto* page = new ChatwootChatPage(QStringLiteral("https://chat.example"), token, user, subscription);

#include <functional>
#include <optional>

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "account/records/account_records.h"

namespace corvanta::platform {
class WebView;
struct WebLoadError;
}  // namespace corvanta::platform

namespace corvanta::widgets {
class Button;
class CircularProgress;
class MaterialIcon;
class TextLabel;
}  // namespace corvanta::widgets

namespace corvanta::commerce {

// The most silent reloads of one Chatwoot web view.
inline constexpr int maxChatwootReloads = 3;

class ChatwootWebView : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChatwootWebView)

public:
    ChatwootWebView(QString baseUrl, QString websiteToken, std::optional<account::UserInfo> userInfo,
                    std::optional<account::SubscribeInfo> subscribeInfo, std::function<void()> onLoaded,
                    std::function<void(const QString&)> onError, QWidget* parent = nullptr);
    ~ChatwootWebView() override;

    const QUrl& widgetUrl() const { return widgetUrl_; }
    // Never reset while this view lives.
    int reloadAttempts() const { return reloadAttempts_; }
    bool isClosed() const { return isClosed_; }
    platform::WebView* webViewController() const { return webViewController_; }

    // A failed request: only the main frame's count.
    void handleChatwootLoadError(const platform::WebLoadError& error, bool isMainFrame);
    // The page's own file chooser: no picker here, so no file.
    QStringList pickChatwootFile(const QStringList& acceptedMimeTypes);
    void close();

private:
    QCoro::Task<> installChatwootBridge(QPointer<platform::WebView> view, QUrl url);
    void reloadChatwoot();

    QString baseUrl_;
    QString websiteToken_;
    std::optional<account::UserInfo> userInfo_;
    std::optional<account::SubscribeInfo> subscribeInfo_;
    std::function<void()> onLoaded_;
    std::function<void(const QString&)> onError_;
    QUrl widgetUrl_;
    QString origin_;
    QPointer<platform::WebView> webViewController_;
    bool isClosed_ = false;
    int reloadAttempts_ = 0;
};

class ChatwootChatPage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChatwootChatPage)

public:
    ChatwootChatPage(QString baseUrl, QString websiteToken, std::optional<account::UserInfo> userInfo = std::nullopt,
                     std::optional<account::SubscribeInfo> subscribeInfo = std::nullopt, QWidget* parent = nullptr);
    ~ChatwootChatPage() override;

    const QString& baseUrl() const { return baseUrl_; }
    const QString& websiteToken() const { return websiteToken_; }
    const std::optional<account::UserInfo>& userInfo() const { return userInfo_; }
    const std::optional<account::SubscribeInfo>& subscribeInfo() const { return subscribeInfo_; }

    bool isLoading() const { return isLoading_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    bool isClosed() const { return isClosed_; }

    // Null while the error shows.
    ChatwootWebView* webView() const { return webView_; }
    QWidget* loadingLayer() const { return loadingLayer_; }
    QWidget* errorView() const { return errorView_; }
    widgets::TextLabel* errorLabel() const { return errorLabel_; }
    widgets::Button* retryButton() const { return retryButton_; }

    // The error view's button: a new web view with fresh state.
    void retry();
    void close();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void place();
    void restyle();
    void onLoaded();
    void onError(const QString& text);

    QString baseUrl_;
    QString websiteToken_;
    std::optional<account::UserInfo> userInfo_;
    std::optional<account::SubscribeInfo> subscribeInfo_;
    bool isLoading_ = true;
    std::optional<QString> errorMessage_;
    bool isClosed_ = false;
    QPointer<ChatwootWebView> webView_;
    QWidget* loadingLayer_;
    widgets::CircularProgress* spinner_;
    QWidget* errorView_;
    widgets::MaterialIcon* errorIcon_;
    widgets::TextLabel* errorLabel_;
    widgets::Button* retryButton_;
};

}  // namespace corvanta::commerce
