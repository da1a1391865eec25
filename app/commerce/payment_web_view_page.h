#pragma once
// The checkout address of an order inside the app: the payment page in the
// web view, made to fit the window, with a failure of the address itself
// shown in place of the view with a retry. A link that leaves the web is
// cancelled in the view and, when it is a payment app's and the user agrees,
// handed to the system. It knows nothing about the order and gives no
// result: leaving pops it. Part of the web library (WebEngine).
//
//   auto task = widgets::openPage(this, [url] { return new PaymentWebViewPage(url); });

#include <optional>

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "platform/web_view.h"

namespace corvanta::widgets {
class Button;
class CircularProgress;
class PageScaffold;
class TextLabel;
}  // namespace corvanta::widgets

namespace corvanta::commerce {

class PaymentWebViewPage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PaymentWebViewPage)

public:
    explicit PaymentWebViewPage(QString url, QWidget* parent = nullptr);

    const QString& url() const { return url_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }

    // The navigation filter: http and https anywhere, about:blank and
    // about:srcdoc in sub-frames; anything else is cancelled, a payment
    // app's address offered to the user (paymentAppQuestion) and, once
    // confirmed, handed to the system.
    bool openExternalPaymentLink(const QUrl& url, bool isMainFrame);
    void retry();

    // The viewport meta and the fit step run after every load.
    static QString fitPaymentPageScript();
    // The text the user sees when a link that leaves the web is cancelled.
    static QString paymentAppFailureText();
    // The dialog before a hand-off: the app's scheme and the page's host.
    static QString paymentAppTitle();
    static QString paymentAppQuestion(const QString& scheme, const QString& host);

    // Null while the error column shows.
    platform::WebView* webView() const { return webView_; }
    QWidget* errorColumn() const { return errorColumn_; }
    widgets::TextLabel* errorLabel() const { return errorLabel_; }
    widgets::Button* retryButton() const { return retryButton_; }
    widgets::CircularProgress* spinner() const { return spinner_; }
    widgets::PageScaffold* scaffold() const { return scaffold_; }
    QWidget* stack() const;

private:
    class Stack;
    void createWebView();
    void onLoadFailed(const platform::WebLoadError& error);
    QCoro::Task<> fitPaymentPage();
    QCoro::Task<> handOffToPaymentApp(QUrl url);
    void paymentAppFailed(const QUrl& url, const QString& error);
    void setLoading(bool loading);
    void showError(std::optional<QString> message);

    QString url_;
    bool isLoading_ = true;
    // One question at a time: a page may ask again while it shows.
    bool askingForApp_ = false;
    std::optional<QString> errorMessage_;
    widgets::PageScaffold* scaffold_;
    Stack* stack_;
    QPointer<platform::WebView> webView_;
    QWidget* errorColumn_;
    QWidget* errorIcon_;
    widgets::TextLabel* errorLabel_;
    widgets::Button* retryButton_;
    widgets::CircularProgress* spinner_;
};

}  // namespace corvanta::commerce
