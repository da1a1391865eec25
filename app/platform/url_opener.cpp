/*
 * Decides which addresses may leave the application and passes them to the desktop. openUrl and
 * openAppUrl have checks that no address can pass both of, and each ends in the virtual handOver,
 * which a replacement opener can override. urlOpener() gives out the installed replacement, or
 * else one built-in object.
 */
#include "platform/url_opener.h"

#include <chrono>

#include <QDesktopServices>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include "base/log.h"
#include "platform/command_runner.h"

namespace corvanta::platform {

namespace {
// Not owned: an installed opener must stay alive until another one, or null, takes its place.
UrlOpener* installedOpener = nullptr;
}

bool UrlOpener::isAllowed(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    // The host is required too, so a web scheme with only a path is refused.
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool UrlOpener::isAppUrl(const QUrl& url)
{
    // One to 32 characters, beginning with a letter. No host is asked for, since an application's
    // address may have none.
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
    if (!isAppUrl(url)) {
        const QString scheme = url.scheme().isEmpty() ? QStringLiteral("none") : url.scheme().left(16);
        base::appLog(QStringLiteral("refused to open an application address with the scheme ") + scheme,
                     base::LogLevel::warning);
        return false;
    }
    return handOver(url);
}

QCoro::Task<bool> QtUrlOpener::hasAppFor(QString scheme) const
{
    using namespace std::chrono_literals;
    // The dummy path makes a full address for the check: "pay" becomes "pay:x".
    if (!isAppUrl(QUrl(scheme + QStringLiteral(":x"))))
        co_return false;
    // scheme is of isAppUrl's form: safe as one argument.
#if defined(Q_OS_WIN)
    const QSettings key(QStringLiteral("HKEY_CLASSES_ROOT\\") + scheme, QSettings::NativeFormat);
    // Windows marks a class key as a URL scheme by the presence of this value; its content does
    // not matter.
    co_return key.contains(QStringLiteral("URL Protocol"));
#elif defined(Q_OS_MACOS)
    // Launch Services answers when the address is opened: openAppUrl fails then.
    co_return true;
#else
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (tool.isEmpty())
        co_return false;
    auto asking = processCommandRunner().run(
        tool, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/") + scheme}, 3s);
    const CommandResult result = co_await asking;
    // A run that succeeds but prints nothing means that no application is registered.
    co_return result.succeeded() && !result.standardOutput.trimmed().isEmpty();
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
    // The old pointer is returned so that the caller can put it back; null brings back the
    // system's opener.
    UrlOpener* previous = installedOpener;
    installedOpener = opener;
    return previous;
}

}  // namespace corvanta::platform
