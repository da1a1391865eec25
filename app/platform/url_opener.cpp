#include "platform/url_opener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>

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

bool UrlOpener::isAppUrl(const QUrl& url)
{
    static const QRegularExpression schemeForm(QStringLiteral("^[a-z][a-z0-9+.-]{0,31}$"));
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || !schemeForm.match(scheme).hasMatch())
        return false;
    for (const char* refused : {"http", "https", "file", "javascript", "data", "blob", "about", "chrome"})
        if (scheme == QLatin1String(refused))
            return false;
    return true;
}

bool UrlOpener::openAppUrl(const QUrl& url)
{
    if (!isAppUrl(url) || !hasAppFor(url.scheme().toLower())) {
        const QString scheme = url.scheme().isEmpty() ? QStringLiteral("none") : url.scheme().left(16);
        base::appLog(QStringLiteral("no application opens the scheme ") + scheme, base::LogLevel::warning);
        return false;
    }
    return handOver(url);
}

bool QtUrlOpener::hasAppFor(const QString& scheme) const
{
    // scheme is of the checked form (isAppUrl): safe as one argument.
#if defined(Q_OS_WIN)
    const QSettings key(QStringLiteral("HKEY_CLASSES_ROOT\\") + scheme, QSettings::NativeFormat);
    return key.contains(QStringLiteral("URL Protocol"));
#elif defined(Q_OS_MACOS)
    // Launch Services answers when the address is opened: openUrl fails then.
    Q_UNUSED(scheme);
    return true;
#else
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                             QStringLiteral("x-scheme-handler/") + scheme});
    if (!query.waitForFinished(3000) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return false;
    return !query.readAllStandardOutput().trimmed().isEmpty();
#endif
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
