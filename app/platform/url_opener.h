#pragma once
// Hands a link to the system's browser. Only http and https links leave the
// app; anything else is refused with a warning that names the scheme only.
// The one other case: an application's own address (a payment app), which
// the caller hands over with openAppUrl once the user agreed.
// Tests install a recording fake with setUrlOpener().
//
//   if (!urlOpener().openUrl(QUrl(link))) showError(...);
//   if (UrlOpener::isAppUrl(url) && co_await urlOpener().hasAppFor(url.scheme()) && userAgreed) urlOpener().openAppUrl(url);

#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

namespace corvanta::platform {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False when refused or when the system could not open it.
    bool openUrl(const QUrl& url);

    static bool isAllowed(const QUrl& url);

    // An address for an outside application: a scheme of its own, never a
    // web one, nor file, javascript, data, blob, about or chrome.
    static bool isAppUrl(const QUrl& url);
    // Whether the system has an application registered for scheme (one of
    // isAppUrl's).
    virtual QCoro::Task<bool> hasAppFor(QString scheme) const = 0;
    // Hands an application's address to the system as it is; false when it
    // is not one (isAppUrl) or the system could not open it.
    bool openAppUrl(const QUrl& url);

protected:
    virtual bool handOver(const QUrl& url) = 0;
};

class QtUrlOpener final : public UrlOpener {
public:
    QCoro::Task<bool> hasAppFor(QString scheme) const override;

protected:
    bool handOver(const QUrl& url) override;
};

// The opener of this process: the installed one, else the system's.
UrlOpener& urlOpener();
UrlOpener* setUrlOpener(UrlOpener* opener);

}  // namespace corvanta::platform
