/*
 * Loads the links document and the banner entries side by side, keeps both in one set of fields
 * and reduces those to the single view the page shows. Field changes in the loads go through
 * update(), which emits changed(), so a listener reads the state again instead of being handed a
 * value. Each load reports its own failure: links turn it into errorText, banners into an empty
 * list. After a wait, a load first checks that the object still exists and then that the page is
 * mounted, before it touches a member.
 */
#include "account/more_links_page_state.h"

#include <QPointer>
#include <QUrl>

#include "account/panel_host_resolver.h"
#include "base/coro.h"
#include "base/log.h"
#include "base/stack_trace.h"
#include "l10n/localized_messages.h"
#include "platform/url_opener.h"
#include "shell/http_client.h"

namespace corvanta::account {

namespace {

const char* kindName(shell::HttpErrorKind kind)
{
    using K = shell::HttpErrorKind;
    switch (kind) {
    case K::connectionTimeout: return "connectionTimeout";
    case K::sendTimeout: return "sendTimeout";
    case K::receiveTimeout: return "receiveTimeout";
    case K::badCertificate: return "badCertificate";
    case K::badResponse: return "badResponse";
    case K::cancel: return "cancel";
    case K::connectionError: return "connectionError";
    case K::unknown: break;
    }
    return "unknown";
}

// Kinds without a case of their own, such as sendTimeout or badResponse, share the general
// request-failed text.
QString httpErrorText(const shell::HttpError& error)
{
    const l10n::LocalizedMessages m;
    using K = shell::HttpErrorKind;
    switch (error.kind()) {
    case K::connectionTimeout: return m.networkConnectionTimeout();
    case K::receiveTimeout: return m.serverResponseTimeout();
    case K::connectionError: return m.networkConnectionFailed();
    default: return m.networkRequestFailed();
    }
}

}  // namespace

MoreLinksEnvironment MoreLinksEnvironment::standard()
{
    // The resolver is looked up when the function is called, not when the environment is built.
    // The account:: prefix is needed because the members of the same names would otherwise be
    // found first.
    return {
        .currentClientConfig = [] { return account::currentClientConfig(); },
        .getClientConfig = [] { return initPanelHostResolver().getClientConfig(); },
        .fetchMoreLinks = [](QString source) { return account::fetchMoreLinks(std::move(source)); },
    };
}

MoreLinksView moreLinksViewOf(const MoreLinksFields& f)
{
    // One unfinished load is enough: links that failed while the banners are still loading show as
    // loading, and the error appears once both flags are down. The error then also hides banners
    // that did load.
    if (f.isLoadingLinks || f.isLoadingCarousel)
        return MoreLinksView::loading;
    if (f.errorText)
        return MoreLinksView::error;
    // Groups, not visible items: a document of hidden items is content.
    if (f.carouselItems.empty() && (!f.links || f.links->groups.empty()))
        return MoreLinksView::empty;
    return MoreLinksView::content;
}

std::vector<MoreLinkItem> visibleMoreLinkItems(const MoreLinkGroup& group)
{
    std::vector<MoreLinkItem> shown;
    for (const MoreLinkItem& item : group.list)
        if (item.needConnected)
            shown.push_back(item);
    return shown;
}

// failure must hold an exception, since rethrowing a null pointer is undefined. Only HTTP errors
// get a specific text.
QString moreLinksErrorText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const shell::HttpError& e) {
        return httpErrorText(e);
    } catch (...) {
        return l10n::LocalizedMessages().cannotGetConfigError();
    }
}

MoreLinksPageState::MoreLinksPageState(MoreLinksEnvironment environment, MoreLinksPageHooks hooks, QObject* parent)
    : QObject(parent), environment_(std::move(environment)), hooks_(std::move(hooks))
{
}

bool MoreLinksPageState::mounted() const
{
    // Without an isMounted hook the page counts as mounted, so the state also works on its own.
    return !hooks_.isMounted || hooks_.isMounted();
}

void MoreLinksPageState::update(const std::function<void(MoreLinksFields&)>& change)
{
    // The change is complete before listeners run. Fields that belong together must go into one
    // call, or a listener could see loading ended with neither links nor errorText set.
    change(fields_);
    emit changed();
}

void MoreLinksPageState::showMessage(const QString& text, std::chrono::milliseconds duration, bool floating)
{
    if (hooks_.showMessage)
        hooks_.showMessage(text, duration, floating);
}

void MoreLinksPageState::start()
{
    // QCoro tasks run at once up to their first suspension, so changed() is already emitted during
    // this call; connect to it beforehand.
    base::detach(loadLinks(), "more links");
    base::detach(loadCarouselItems(), "carousel items");
}

QCoro::Task<> MoreLinksPageState::loadLinks()
{
    QPointer<MoreLinksPageState> self(this);
    update([](MoreLinksFields& f) {
        f.isLoadingLinks = true;
        f.errorText.reset();
    });
    std::exception_ptr failure;
    try {
        const std::shared_ptr<const ClientConfig> config = environment_.currentClientConfig();
        const QString source = config ? config->more : QString();
        // Nothing published: the configuration is not fetched for this.
        if (source.isEmpty()) {
            if (mounted())
                update([](MoreLinksFields& f) {
                    f.isLoadingLinks = false;
                    f.links.reset();
                });
            co_return;
        }
        // The wait may outlive the page, hence self is tested before mounted(), which reads a
        // member.
        auto fetching = environment_.fetchMoreLinks(source);
        std::optional<MoreLinks> result = co_await fetching;
        if (!self || !mounted())
            co_return;
        // A missing document joins the path of thrown errors, so errorText and the log are handled
        // in one place below.
        if (!result)
            throw std::runtime_error(l10n::LocalizedMessages().cannotGetConfigError().toStdString());
        update([&result](MoreLinksFields& f) {
            f.links = std::move(result);
            f.isLoadingLinks = false;
        });
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !self || !mounted())
        co_return;
    const QString text = moreLinksErrorText(failure);
    // Links from an earlier load stay in the fields; the view shows the error because errorText is
    // tested before them.
    update([&text](MoreLinksFields& f) {
        f.errorText = text;
        f.isLoadingLinks = false;
    });
    // Rethrown only to choose the log line. Nothing escapes from here, so loadMoreLinks still goes
    // on to wait for the banners.
    try {
        std::rethrow_exception(failure);
    } catch (const shell::HttpError& e) {
        base::appLog(QStringLiteral("加载更多链接配置失败: %1 - %2").arg(QLatin1String(kindName(e.kind())), e.message()),
                     base::LogLevel::error);
    } catch (...) {
        base::appLog(QStringLiteral("加载更多链接配置异常: ") + base::whatOf(failure), base::LogLevel::error);
    }
}

QCoro::Task<> MoreLinksPageState::loadCarouselItems()
{
    QPointer<MoreLinksPageState> self(this);
    update([](MoreLinksFields& f) { f.isLoadingCarousel = true; });
    std::vector<CarouselItem> items;
    try {
        auto reading = environment_.getClientConfig();
        const ClientConfig config = co_await reading;
        for (const CarouselItem& item : config.carousel)
            if (item.carouselImages && !item.carouselImages->isEmpty())
                items.push_back(item);
    } catch (...) {
        // No banner; the links are not affected and nothing is shown.
        items.clear();
    }
    if (!self || !mounted())
        co_return;
    // After a failure this stores an empty list, which also replaces banners from an earlier load.
    update([&items](MoreLinksFields& f) {
        f.carouselItems = std::move(items);
        f.isLoadingCarousel = false;
    });
}

QCoro::Task<> MoreLinksPageState::loadMoreLinks()
{
    // Both start before either is awaited.
    auto links = loadLinks();
    auto carousel = loadCarouselItems();
    // Waiting in turn costs no extra time, as both are already running: loads of 2 s and 3 s
    // finish after about 3 s.
    co_await links;
    co_await carousel;
}

QCoro::Task<> MoreLinksPageState::refreshMoreLinks()
{
    const base::TimePoint now = base::scheduler().now();
    if (fields_.lastRefreshTime) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - *fields_.lastRefreshTime);
        // A refused press leaves lastRefreshTime alone. With a refresh at 0 ms, a press at 600 ms
        // is refused and one at 1000 ms goes through, because exactly the limit is no longer below
        // it.
        if (elapsed < moreLinksRefreshLimit) {
            if (mounted())
                showMessage(l10n::LocalizedMessages().refreshTooFrequent(), refreshTooFrequentNoticeTime, true);
            base::appLog(QStringLiteral("刷新操作被防抖限制，距离上次刷新仅 %1ms").arg(elapsed.count()));
            co_return;
        }
    }
    // Set before the load, so the limit counts from the start of a refresh and holds for a failed
    // one too. Loads begun by start() or by pulling do not set it.
    fields_.lastRefreshTime = now;
    auto loading = loadMoreLinks();
    co_await loading;
}

void MoreLinksPageState::openMoreLink(const MoreLinkItem& item)
{
    const l10n::LocalizedMessages m;
    try {
        // Strict mode rejects malformed text instead of repairing it, so blanks around the link
        // are trimmed first.
        const QUrl uri(item.link.trimmed(), QUrl::StrictMode);
        if (!uri.isValid())
            throw std::runtime_error(("malformed link: " + uri.errorString()).toStdString());
        // Only web addresses leave the app; any other scheme is a link the
        // system cannot open.
        if (platform::UrlOpener::isAllowed(uri) && platform::urlOpener().openUrl(uri))
            return;
        if (mounted())
            showMessage(m.unableToOpenLink(), unableToOpenLinkNoticeTime, false);
    } catch (const std::exception& e) {
        base::appLog(m.unableToOpenLink() + QStringLiteral(": ") + QString::fromUtf8(e.what()), base::LogLevel::error);
    }
}

}  // namespace corvanta::account
