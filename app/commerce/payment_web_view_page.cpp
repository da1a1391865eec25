/*
 * Shows one payment address in an embedded web view and swaps the view for an error column when
 * that address itself fails to load. A finished load runs the fitting script and then ends the
 * loading state; a failed one drops the view, and a retry creates a new one. Navigation that
 * leaves the web is refused in the filter and continued in a queued coroutine that looks for an
 * application, asks the user and opens the address. The coroutines hold guarded pointers, because
 * the page or the view may be gone when they resume.
 */
#include "commerce/payment_web_view_page.h"

#include <chrono>

#include <QResizeEvent>
#include <QVBoxLayout>

#include "base/coro.h"
#include "base/log.h"
#include "commerce/page_look.h"
#include "commerce/payment_web_view_opener.h"
#include "l10n/localized_messages.h"
#include "platform/url_opener.h"
#include "platform/web_view.h"
#include "widgets/bottom_sheet.h"
#include "widgets/button.h"
#include "widgets/dialogs.h"
#include "widgets/icons.h"
#include "widgets/page_scaffold.h"
#include "widgets/progress.h"
#include "widgets/text_label.h"

namespace corvanta::commerce {

using namespace std::chrono_literals;

namespace {

// The failed address is the page's own: Chromium reports "http://host" as
// "http://host/".
bool sameAddress(QUrl failed, QUrl own)
{
    for (QUrl* u : {&failed, &own})
        if (u->path().isEmpty())
            u->setPath(QStringLiteral("/"));
    return failed == own;
}

}  // namespace

// The body: the web view (or the error column) filling it, the spinner
// centred over both.
class PaymentWebViewPage::Stack : public QWidget {
public:
    using QWidget::QWidget;

    void place()
    {
        // No layout manages these children, so this runs on a resize and must be called by hand
        // when a child is added or swapped. A ring of 40 by 40 in a stack of 400 by 600 lands at
        // 180, 280.
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (auto* ring = qobject_cast<widgets::CircularProgress*>(child)) {
                const QSize s = ring->sizeHint();
                ring->setGeometry((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height());
                ring->raise();
            } else {
                child->setGeometry(rect());
            }
        }
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
};

PaymentWebViewPage::PaymentWebViewPage(QString url, QWidget* parent) : QWidget(parent), url_(std::move(url))
{
    const l10n::LocalizedMessages m;
    stack_ = new Stack;

    errorColumn_ = new QWidget(stack_);
    auto* column = new QVBoxLayout(errorColumn_);
    column->setContentsMargins(widgets::spacing::xl, widgets::spacing::xl, widgets::spacing::xl,
                               widgets::spacing::xl);
    column->setSpacing(0);
    column->addStretch();
    errorIcon_ = new widgets::MaterialIcon(errorIcon, 48, errorColumn_);
    column->addWidget(errorIcon_, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    errorLabel_ = new widgets::TextLabel({}, &widgets::TextTheme::bodyMedium, &widgets::ColorScheme::error, errorColumn_);
    errorLabel_->setAlignment(Qt::AlignHCenter);
    column->addWidget(errorLabel_);
    column->addSpacing(16);
    retryButton_ = new widgets::Button(m.retry(), widgets::ButtonStyle::filled(), errorColumn_);
    column->addWidget(retryButton_, 0, Qt::AlignHCenter);
    column->addStretch();
    errorColumn_->hide();
    connect(retryButton_, &QAbstractButton::clicked, this, &PaymentWebViewPage::retry);

    spinner_ = new widgets::CircularProgress(widgets::CircularProgressStyle::standard(), stack_);

    widgets::PageScaffoldOptions options;
    options.title = m.orderPayment();
    options.body = stack_;
    scaffold_ = new widgets::PageScaffold(std::move(options), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold_);

    // Comes last: it places the stack's children and starts a load whose signals use the spinner
    // and the error widgets built above.
    createWebView();
}

QWidget* PaymentWebViewPage::stack() const
{
    return stack_;
}

QString PaymentWebViewPage::paymentAppFailureText()
{
    return QStringLiteral("无法打开支付应用");
}

QString PaymentWebViewPage::paymentAppTitle()
{
    return l10n::LocalizedMessages().openPaymentApp();
}

QString PaymentWebViewPage::paymentAppQuestion(const QString& scheme, const QString& host)
{
    return l10n::LocalizedMessages().openPaymentAppAsk(host, scheme);
}

QString PaymentWebViewPage::fitPaymentPageScript()
{
    // The zoom goes back to 1 before measuring, or an earlier fit would distort the width. A page
    // 1200 wide in a window 600 wide then gets a zoom of 0.5, while one that already fits stays at
    // 1.
    return QStringLiteral(R"JS((function () {
  var meta = document.querySelector('meta[name="viewport"]');
  if (!meta) {
    meta = document.createElement('meta');
    meta.name = 'viewport';
    (document.head || document.documentElement).appendChild(meta);
  }
  meta.content = 'width=device-width, initial-scale=1.0';
  function fit() {
    if (!document.body) return;
    document.body.style.zoom = '1';
    var pageWidth = document.documentElement.scrollWidth || document.body.scrollWidth;
    var viewportWidth = window.innerWidth;
    if (pageWidth > viewportWidth && viewportWidth > 0)
      document.body.style.zoom = String(viewportWidth / pageWidth);
  }
  setTimeout(fit, 200);
  window.addEventListener('resize', function () { setTimeout(fit, 100); });
  return true;
})();)JS");
}

void PaymentWebViewPage::createWebView()
{
    platform::WebViewOptions options;
    options.navigationFilter = [this](const QUrl& url, bool isMainFrame) {
        return openExternalPaymentLink(url, isMainFrame);
    };
    options.outsideRequests = platform::OutsideRequestPolicy::keepInView;
    webView_ = new platform::WebView(std::move(options), stack_);
    connect(webView_, &platform::WebView::loadFinished, this,
            [this] { base::detach(fitPaymentPage(), "payment page fit"); });
    connect(webView_, &platform::WebView::loadFailed, this, &PaymentWebViewPage::onLoadFailed);
    // Adding a view does not resize the stack, so the new view gets its geometry here. The same
    // call raises the spinner, which an added sibling would otherwise cover after a retry.
    stack_->place();
    webView_->show();
    webView_->load(QUrl(url_));
}

// True lets the view load the address. The two about pages pass in a sub-frame alone: about:blank
// in the main frame is refused and takes the hand-off path like other schemes.
bool PaymentWebViewPage::openExternalPaymentLink(const QUrl& url, bool isMainFrame)
{
    if (url.isEmpty())
        return true;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return true;
    if (!isMainFrame && scheme == QLatin1String("about")
        && (url.path() == QLatin1String("blank") || url.path() == QLatin1String("srcdoc")))
        return true;
    // Never loaded here; asked about once this filter has returned.
    QPointer<PaymentWebViewPage> self(this);
    // The address is captured by value because the reference belongs to the filter's caller. With
    // the page as context object, Qt drops the queued call if the page is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [self, url] {
            if (self)
                base::detach(self->handOffToPaymentApp(url), "payment app hand-off");
        },
        Qt::QueuedConnection);
    return false;
}

QCoro::Task<> PaymentWebViewPage::handOffToPaymentApp(QUrl url)
{
    QPointer<PaymentWebViewPage> self(this);
    const QString scheme = url.scheme().toLower();
    if (!platform::UrlOpener::isAppUrl(url)) {
        paymentAppFailed(url, QStringLiteral("not an application address"));
        co_return;
    }
    auto checking = platform::urlOpener().hasAppFor(scheme);
    const bool registered = co_await checking;
    // Members may be touched after an await only once this guard has been tested.
    if (!self)
        co_return;
    if (!registered) {
        paymentAppFailed(url, QStringLiteral("no application for the scheme"));
        co_return;
    }
    // Tested after the await, since two links can be waiting for the application check together.
    // Nothing suspends between this test and setting the flag, so the first to resume asks and the
    // other is dropped silently.
    if (askingForApp_)
        co_return;
    askingForApp_ = true;
    // Names the page that is showing now, which may have moved on from the address the page was
    // opened with; that address serves when the view has been dropped.
    const QString host = (webView_ ? webView_->url() : QUrl(url_)).host();
    auto asking = widgets::showConfirmDialog(this, paymentAppTitle(), paymentAppQuestion(scheme, host));
    const std::optional<bool> agreed = co_await asking;
    if (!self)
        co_return;
    // Cleared before the answer is looked at, so a refusal leaves the next link free to ask.
    askingForApp_ = false;
    // An empty answer compares unequal to true and counts as a refusal.
    if (agreed != true)
        co_return;
    base::appLog(QStringLiteral("打开支付应用: ") + maskedPaymentAddress(url), base::LogLevel::debug);
    if (!platform::urlOpener().openAppUrl(QUrl(url.toString())))
        paymentAppFailed(url, QStringLiteral("the system could not open it"));
}

void PaymentWebViewPage::paymentAppFailed(const QUrl& url, const QString& error)
{
    base::appLog(QStringLiteral("无法打开 URL: ") + maskedPaymentAddress(url) + QStringLiteral(", 错误: ") + error,
                 base::LogLevel::debug);
    // The user gets the same text for each cause; the cause itself goes to the log.
    widgets::showSnackBar(this, paymentAppFailureText(), 4000ms);
}

QCoro::Task<> PaymentWebViewPage::fitPaymentPage()
{
    QPointer<PaymentWebViewPage> self(this);
    // Remembers which view the script runs in, because webView_ may be null or name a newer view
    // when the await ends.
    QPointer<platform::WebView> view = webView_;
    if (!view)
        co_return;
    try {
        auto task = view->runJavaScript(fitPaymentPageScript());
        co_await task;
    } catch (const platform::WebScriptError&) {
        // A page that breaks the fit is shown unfitted.
    }
    // A view dropped meanwhile (an error, then a retry) says nothing about
    // the load of its successor.
    if (self && view && self->webView_ == view)
        self->setLoading(false);
}

// Compares with the address the page was opened with, so a failure further along the payment flow
// keeps the view, and with it the user's place.
void PaymentWebViewPage::onLoadFailed(const platform::WebLoadError& error)
{
    if (!sameAddress(error.url, QUrl(url_))) {
        // Another page's failure shows on the engine's own error page; it
        // is no longer loading either.
        setLoading(false);
        return;
    }
    setLoading(false);
    showError(error.domain + QStringLiteral(": ") + error.description);
}

void PaymentWebViewPage::retry()
{
    isLoading_ = true;
    showError(std::nullopt);
}

void PaymentWebViewPage::setLoading(bool loading)
{
    isLoading_ = loading;
    spinner_->setVisible(loading);
}

// Switches the stack's content: a message drops the view and shows the column, no message hides
// the column and creates a view if there is none.
void PaymentWebViewPage::showError(std::optional<QString> message)
{
    errorMessage_ = std::move(message);
    if (errorMessage_) {
        if (webView_) {
            // Inside the view's own signal: it goes once that returns, and
            // says nothing more.
            webView_->disconnect(this);
            webView_->hide();
            webView_->deleteLater();
            // Cleared by hand: the object lives on until the event loop deletes it, so the guarded
            // pointer would not be null yet and a quick retry would create no view.
            webView_ = nullptr;
        }
        errorLabel_->setText(*errorMessage_);
        // The field is a plain QWidget pointer; the cast relies on the constructor having put a
        // MaterialIcon there.
        static_cast<widgets::MaterialIcon*>(errorIcon_)->setColor(widgets::Theme::of(this).colors.error);
        errorColumn_->show();
    } else {
        errorColumn_->hide();
        if (!webView_)
            createWebView();
    }
    spinner_->setVisible(isLoading_);
    stack_->place();
}

}  // namespace corvanta::commerce
