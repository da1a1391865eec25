#pragma once
// The Crisp chat page: finds the website id in the client configuration,
// then shows the Crisp embed page in a chat web view, identifies the user
// (e-mail, nickname, account values as session data) and puts in the file
// upload interceptor once the Crisp client runs.
//
//   auto* page = new CrispChatPage(std::nullopt, std::nullopt);   // from the sign-in page

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "account/records/account_records.h"
#include "base/json.h"

class QVBoxLayout;

namespace corvanta::platform {
class WebView;
}

namespace corvanta::commerce {

class ChatLoadLayers;

// The embed page and the client loader. Both come from CORVANTA_CRISP_BASE
// (base + "/chat/embed/", base + "/l.js") when it is set.
QUrl crispEmbedUrl();
QUrl crispLoaderUrl();

// Session data in the order the chat service shows it.
using CrispSessionData = std::vector<std::pair<QString, QString>>;
CrispSessionData buildCrispSessionData(const std::optional<account::SubscribeInfo>& subscribeInfo);

struct CrispIdentity {
    QString websiteId;
    QString nickname;
    QString email;
    CrispSessionData sessionData;
};
// The user's e-mail as nickname and e-mail; without a user the "User" text
// and no e-mail.
CrispIdentity buildCrispIdentity(QString websiteId, const std::optional<account::UserInfo>& userInfo,
                                 const std::optional<account::SubscribeInfo>& subscribeInfo);
// {"webid", "name", "email", "session_data"}.
base::Json crispSetupData(const CrispIdentity& identity);
// The script run in a finished embed page.
QString crispSetupScript(const CrispIdentity& identity);

class CrispWebView : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CrispWebView)

public:
    explicit CrispWebView(CrispIdentity identity, QWidget* parent = nullptr);
    ~CrispWebView() override;

    ChatLoadLayers* layers() const { return layers_; }
    const CrispIdentity& identity() const { return identity_; }
    void setAgentMessageCallback(std::function<void(const QString&)> callback) { agentMessage_ = std::move(callback); }

    void dispose();

signals:
    void loaded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void onCrispWebViewCreated(platform::WebView* view);
    QCoro::Task<> injectCrispScripts(QPointer<platform::WebView> view, QUrl url);
    void markLoaded();

    CrispIdentity identity_;
    QUrl origin_;
    QWidget* box_;
    ChatLoadLayers* layers_;
    QPointer<platform::WebView> controller_;
    std::function<void(const QString&)> agentMessage_;
    bool disposed_ = false;
};

class CrispChatPage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CrispChatPage)

public:
    CrispChatPage(std::optional<account::UserInfo> userInfo, std::optional<account::SubscribeInfo> subscribeInfo,
                  QWidget* parent = nullptr);
    ~CrispChatPage() override;

    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    const std::optional<QString>& websiteId() const { return websiteId_; }
    bool isClosed() const { return isClosed_; }
    // Null until the website id is known.
    CrispWebView* webView() const { return webView_; }
    QWidget* errorBody() const { return errorBody_; }

    // Also the retry button of the failed state.
    QCoro::Task<> initCrispChat();
    void close();

private:
    void rebuild();

    std::optional<account::UserInfo> userInfo_;
    std::optional<account::SubscribeInfo> subscribeInfo_;
    std::optional<QString> errorMessage_;
    std::optional<QString> websiteId_;
    bool isClosed_ = false;
    QVBoxLayout* column_;
    QWidget* body_ = nullptr;
    QWidget* errorBody_ = nullptr;
    QPointer<CrispWebView> webView_;
};

}  // namespace corvanta::commerce
