#pragma once
// The Salesmartly chat page: a configured chat address shown as a phone
// browser, its form-data uploads given the header and cookies the service
// expects, and the file upload interceptor once each document of the chat's
// origin has loaded (a document elsewhere is only shown).
//
//   auto* page = new SalesmartlyChatPage(QStringLiteral("https://chat.example/widget"));

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <qcoro/qcorotask.h>

namespace corvanta::platform {
class WebView;
}

namespace corvanta::commerce {

class ChatLoadLayers;

// The agent the chat page sees.
QString salesmartlyUserAgent();
// Put in at the start of every document: "X-Requested-With" on form-data
// XHR sends, credentials "include" on form-data fetches unless set.
QString salesmartlyRequestPatchScript();

class SalesmartlyChatPage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SalesmartlyChatPage)

public:
    explicit SalesmartlyChatPage(QString url, QWidget* parent = nullptr);
    ~SalesmartlyChatPage() override;

    const QString& url() const { return url_; }
    ChatLoadLayers* layers() const { return layers_; }
    bool isClosed() const { return isClosed_; }

    // Leaving the page: nothing later changes anything.
    void close();

private:
    void onSalesmartlyWebViewCreated(platform::WebView* view);
    QCoro::Task<> injectSalesmartlyInterceptor(QPointer<platform::WebView> view, QUrl url);
    void markLoaded();

    QString url_;
    // The configured address's: never widened by a redirect.
    QUrl origin_;
    bool usable_;
    bool isClosed_ = false;
    ChatLoadLayers* layers_;
    QPointer<platform::WebView> controller_;
};

}  // namespace corvanta::commerce
