#include "platform/web_view.h"

#include <algorithm>

#include <QCoreApplication>
#include <QMetaEnum>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEngineClientCertificateSelection>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "platform/url_opener.h"

namespace corvanta::platform {

class WebView::Page final : public QWebEnginePage {
public:
    Page(QWebEngineProfile* profile, WebView* owner) : QWebEnginePage(profile, owner), owner_(owner) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        const auto& filter = owner_->options_.navigationFilter;
        return !filter || filter(url, isMainFrame);
    }
    // New windows arrive as newWindowRequested and load in place or leave.
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    // Web content never sees a local file.
    QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override { return {}; }

private:
    WebView* owner_;
};

namespace {

void handleDownload(QWebEngineDownloadRequest* download)
{
    // Nothing is ever written to disk: a download is refused or, where the
    // page says so, its web address goes to the system browser.
    const QUrl url = download->url();
    download->cancel();
    const QWebEnginePage* page = download->page();
    auto* view = page ? qobject_cast<WebView*>(page->parent()) : nullptr;
    if (view && view->property("corvantaHandsOver").toBool() && UrlOpener::isAllowed(url))
        urlOpener().openUrl(url);
}

void guardProfile(QWebEngineProfile* profile)
{
    static const char* const guarded = "corvantaGuarded";
    if (profile->property(guarded).toBool())
        return;
    profile->setProperty(guarded, true);
    QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile, &handleDownload);
}

QString domainName(QWebEngineLoadingInfo::ErrorDomain domain)
{
    const char* key = QMetaEnum::fromType<QWebEngineLoadingInfo::ErrorDomain>().valueToKey(domain);
    return key ? QString::fromLatin1(key) : QString::number(domain);
}

}  // namespace

QWebEngineProfile* WebView::offTheRecordProfile()
{
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        // No storage name: cookies, cache and site data live in memory only.
        profile = new QWebEngineProfile(QCoreApplication::instance());
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        profile->setSpellCheckEnabled(false);
    }
    return profile;
}

WebView::WebView(WebViewOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), view_(new QWebEngineView(this))
{
    QWebEngineProfile* profile = options_.profile ? options_.profile : offTheRecordProfile();
    guardProfile(profile);
    setProperty("corvantaHandsOver", options_.outsideRequests == OutsideRequestPolicy::handToUrlOpener);
    page_ = new Page(profile, this);

    QWebEngineSettings* settings = page_->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);

    Page* page = page_;
    connect(page, &QWebEnginePage::featurePermissionRequested, page,
            [page](const QUrl& origin, QWebEnginePage::Feature feature) {
                page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
            });
    connect(page, &QWebEnginePage::fileSystemAccessRequested, page,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    connect(page, &QWebEnginePage::registerProtocolHandlerRequested, page,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    connect(page, &QWebEnginePage::selectClientCertificate, page,
            [](QWebEngineClientCertificateSelection selection) { selection.selectNone(); });
    connect(page, &QWebEnginePage::certificateError, page,
            [](QWebEngineCertificateError error) { error.rejectCertificate(); });
    connect(page, &QWebEnginePage::newWindowRequested, this,
            [this](QWebEngineNewWindowRequest& request) { openNewWindow(request.requestedUrl()); });
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            emit loadStarted(info.url());
            break;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            emit loadFinished(info.url());
            break;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            emit loadFailed(
                WebLoadError{info.url(), domainName(info.errorDomain()), info.errorCode(), info.errorString()});
            break;
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            break;
        }
    });

    view_->setPage(page_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    setFocusProxy(view_);
}

WebView::~WebView()
{
    // The view first, then its page; scripts still running resume (with no
    // value) from the event loop, never from inside this destructor.
    delete view_;
    delete page_;
    for (const auto& pending : pendingScripts_)
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [pending] { pending->set(QVariant()); }, Qt::QueuedConnection);
}

void WebView::load(const QUrl& url)
{
    page_->load(url);
}

void WebView::reload()
{
    page_->triggerAction(QWebEnginePage::Reload);
}

QUrl WebView::url() const
{
    return page_->url();
}

QWebEnginePage* WebView::page() const
{
    return page_;
}

QCoro::Task<QVariant> WebView::runJavaScript(const QString& script)
{
    auto done = std::make_shared<base::Completion<QVariant>>();
    pendingScripts_.push_back(done);
    QPointer<WebView> self(this);
    page_->runJavaScript(script, [self, done](const QVariant& value) {
        // WebEngine also calls back while a page is destroyed: resume later.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, done, value] {
                if (self)
                    std::erase(self->pendingScripts_, done);
                done->set(value);
            },
            Qt::QueuedConnection);
    });
    auto waiter = done->wait();
    QVariant value = co_await waiter;
    co_return value;
}

void WebView::openNewWindow(const QUrl& url)
{
    if (options_.outsideRequests == OutsideRequestPolicy::handToUrlOpener) {
        if (UrlOpener::isAllowed(url))
            urlOpener().openUrl(url);
        return;
    }
    if (!options_.navigationFilter || options_.navigationFilter(url, true))
        page_->load(url);
}

}  // namespace corvanta::platform
