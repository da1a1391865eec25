/*
 * Embeds one WebEngine page in a widget and answers the engine's requests by the options given at
 * creation. The constructor chooses a profile, hooks the download handler onto it, makes the page
 * and connects its signals, and only then puts the page in the view. A script is wrapped so that a
 * throw comes back as a marker object; the engine's callback is queued to the event loop, where
 * the waiting coroutine resumes and returns the value or throws. The destructor also completes the
 * scripts still pending, so their callers are not left waiting.
 */
#include "platform/web_view.h"

#include <algorithm>
#include <map>

#include <QCoreApplication>
#include <QMetaEnum>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEngineClientCertificateSelection>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "platform/url_opener.h"
#include "platform/web_bridge.h"

namespace corvanta::platform {

// The page is a child of its WebView and is deleted in that view's destructor, so owner_ stays
// valid for the page's life. handleDownload also relies on this parent to find the view.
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
    // Never the engine's own dialog either (it would be modal): a page's
    // file input gets no file.
    QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList& acceptedMimeTypes) override
    {
        // The engine waits for this return value, so the chooser must have its answer ready when
        // it returns; an empty list gives the page no file.
        const auto& chooser = owner_->options_.fileChooser;
        return chooser ? chooser(acceptedMimeTypes) : QStringList();
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& sourceId) override
    {
        const WebConsoleLevel l = level == InfoMessageLevel      ? WebConsoleLevel::info
                                  : level == WarningMessageLevel ? WebConsoleLevel::warning
                                                                 : WebConsoleLevel::error;
        emit owner_->consoleMessage(l, message, line, sourceId);
    }

private:
    WebView* owner_;
};

namespace {

void handleDownload(QWebEngineDownloadRequest* download)
{
    // Nothing is ever written to disk: a download is refused or, where the
    // page says so, its web address goes to the system browser.
    const QUrl url = download->url();
    // Cancelled before the view is looked up, so a download that belongs to no page or no WebView
    // ends here as well.
    download->cancel();
    const QWebEnginePage* page = download->page();
    auto* view = page ? qobject_cast<WebView*>(page->parent()) : nullptr;
    // The constructor publishes the policy as this dynamic property, because options_ is private
    // to the view. The name must be spelled the same in both places.
    if (view && view->property("corvantaHandsOver").toBool() && UrlOpener::isAllowed(url))
        urlOpener().openUrl(url);
}

void guardProfile(QWebEngineProfile* profile)
{
    // Several views can share a profile, and each constructor passes it here. Without the mark,
    // three views on one profile would connect the handler three times, and one download could
    // open the browser three times.
    static const char* const guarded = "corvantaGuarded";
    if (profile->property(guarded).toBool())
        return;
    profile->setProperty(guarded, true);
    QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile, &handleDownload);
}

// The completion value of a try statement is that of its block, so the
// script keeps its value; a throw becomes this marker object.
constexpr QLatin1String scriptErrorKey("__corvantaScriptError");

QString guardedScript(const QString& script)
{
    // The line breaks keep a trailing line comment in the script from swallowing the closing
    // brace. arg() applies to the last literal alone, so a %1 inside the script is left as it is.
    // For example, 1 + 1 still yields 2, while throw 'no' yields an object whose single value is
    // "no", as a string has no message.
    return QStringLiteral("try {\n") + script
           + QStringLiteral("\n} catch (e) { ({ %1: String(e && e.message !== undefined ? e.message : e) }) }")
                 .arg(scriptErrorKey);
}

QString domainName(QWebEngineLoadingInfo::ErrorDomain domain)
{
    // valueToKey gives null for a value the enum does not name; the number is then used as text.
    const char* key = QMetaEnum::fromType<QWebEngineLoadingInfo::ErrorDomain>().valueToKey(domain);
    return key ? QString::fromLatin1(key) : QString::number(domain);
}

}  // namespace

QString webConsoleLevelName(WebConsoleLevel level)
{
    switch (level) {
    case WebConsoleLevel::info:
        return QStringLiteral("info");
    case WebConsoleLevel::warning:
        return QStringLiteral("warning");
    case WebConsoleLevel::error:
        break;
    }
    return QStringLiteral("error");
}

QWebEngineProfile* WebView::offTheRecordProfile(const QString& userAgent)
{
    if (userAgent.isEmpty())
        return offTheRecordProfile();
    static std::map<QString, QPointer<QWebEngineProfile>> profiles;
    // A reference into the map, so the assignment below fills the slot of this user agent. Views
    // with the same agent share one session. The QPointer turns null when the application object
    // deletes the profile, and the next call makes a new one.
    QPointer<QWebEngineProfile>& profile = profiles[userAgent];
    if (!profile) {
        profile = new QWebEngineProfile(QCoreApplication::instance());
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        profile->setSpellCheckEnabled(false);
        profile->setHttpUserAgent(userAgent);
    }
    return profile;
}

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
    // The parameter has been moved from, so the body reads options_. A given profile wins, and
    // userAgent is then ignored.
    QWebEngineProfile* profile = options_.profile ? options_.profile : offTheRecordProfile(options_.userAgent);
    guardProfile(profile);
    setProperty("corvantaHandsOver", options_.outsideRequests == OutsideRequestPolicy::handToUrlOpener);
    page_ = new Page(profile, this);

    // These are the page's own settings, so other views on the same profile keep theirs.
    QWebEngineSettings* settings = page_->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    if (!options_.errorPages)
        settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);

    Page* page = page_;
    // This and the next five connections refuse the request on the spot. The page is the context
    // object, so the captured pointer is not used after the page is gone.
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
    connect(page, &QWebEnginePage::fullScreenRequested, page,
            [](QWebEngineFullScreenRequest request) { request.reject(); });
    connect(page, &QWebEnginePage::certificateError, page,
            [](QWebEngineCertificateError error) { error.rejectCertificate(); });
    // The request is never handed a page to open in, so no second window appears; its address
    // alone is used.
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
        // A stopped load emits nothing, so loadStarted may be followed by neither loadFinished nor
        // loadFailed.
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            break;
        }
    });

    if (!options_.bridgeOrigin.isEmpty())
        bridge_ = new WebBridge(this, options_.bridgeOrigin);

    // setPage does not take over a page that has a parent, so page_ stays a child of this widget
    // and the destructor deletes it separately.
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
    delete bridge_;
    // Cleared so that code reached while the view and page are being deleted gets null from
    // bridge().
    bridge_ = nullptr;
    delete view_;
    delete page_;
    // Each queued call holds its own reference to the completion, which therefore outlives this
    // view and its list.
    for (const auto& pending : pendingScripts_)
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [pending] { pending->set(QVariant()); }, Qt::QueuedConnection);
}

void WebView::addDocumentStartScript(const QString& name, const QString& source)
{
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    // Adds to the collection without removing an earlier script of the same name. The document
    // already on show is not affected.
    page_->scripts().insert(script);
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

QUrl WebView::committedUrl() const
{
    // For a new navigation the history's current entry stays the committed
    // one until the new document replaces it.
    QWebEngineHistory* history = page_->history();
    const int index = history->currentItemIndex();
    // Before the first navigation there may be no current entry, so the index is checked before
    // itemAt. While B loads over a shown A, the result is still A.
    if (index < 0 || index >= history->count())
        return {};
    return history->itemAt(index).url();
}

QWebEnginePage* WebView::page() const
{
    return page_;
}

QCoro::Task<QVariant> WebView::runJavaScript(const QString& script)
{
    // The task starts at once, so script, a reference, is read before the first suspension. After
    // co_await the view may be gone: use only locals there, no members and not script.
    auto done = std::make_shared<base::Completion<QVariant>>();
    pendingScripts_.push_back(done);
    QPointer<WebView> self(this);
    page_->runJavaScript(guardedScript(script), [self, done](const QVariant& value) {
        // WebEngine also calls back while a page is destroyed: resume later.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, done, value] {
                // Checked when the queued call runs, not when the engine calls back, since the
                // view can be destroyed in between and its list with it.
                if (self)
                    std::erase(self->pendingScripts_, done);
                done->set(value);
            },
            Qt::QueuedConnection);
    });
    auto waiter = done->wait();
    QVariant value = co_await waiter;
    if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        // Only an object with the marker as its sole key counts as a throw; an object with further
        // keys is returned as an ordinary value.
        if (map.size() == 1 && map.contains(scriptErrorKey))
            throw WebScriptError(map.value(scriptErrorKey).toString().toStdString());
    }
    co_return value;
}

void WebView::openNewWindow(const QUrl& url)
{
    // On this road the navigation filter is not asked, and an address the opener does not allow is
    // dropped, not loaded here.
    if (options_.outsideRequests == OutsideRequestPolicy::handToUrlOpener) {
        if (UrlOpener::isAllowed(url))
            urlOpener().openUrl(url);
        return;
    }
    // Asked as a main-frame navigation, since the address would replace this view's document.
    // load() then asks the filter again through acceptNavigationRequest, so a filter must bear two
    // calls for one new window.
    if (!options_.navigationFilter || options_.navigationFilter(url, true))
        page_->load(url);
}

}  // namespace corvanta::platform
