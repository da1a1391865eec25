#include "platform/url_opener.h"

#include <QDesktopServices>

#include "base/log.h"

namespace corvanta::platform {

namespace {
UrlOpener* installedOpener = nullptr;
}

bool UrlOpener::isAllowed(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool UrlOpener::openUrl(const QUrl& url)
{
    if (!isAllowed(url)) {
        // The link itself may carry a token: only its scheme is logged.
        const QString scheme = url.scheme().isEmpty() ? QStringLiteral("none") : url.scheme().left(16);
        base::appLog(QStringLiteral("refused to open a link with the scheme ") + scheme, base::LogLevel::warning);
        return false;
    }
    return handOver(url);
}

bool QtUrlOpener::handOver(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

UrlOpener& urlOpener()
{
    static QtUrlOpener system;
    return installedOpener ? *installedOpener : system;
}

UrlOpener* setUrlOpener(UrlOpener* opener)
{
    UrlOpener* previous = installedOpener;
    installedOpener = opener;
    return previous;
}

}  // namespace corvanta::platform
