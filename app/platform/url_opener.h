#pragma once
// Hands a link to the system's browser. Only http and https links leave the
// app; anything else is refused with a warning that names the scheme only.
// Tests install a recording fake with setUrlOpener().
//
//   if (!urlOpener().openUrl(QUrl(link))) showError(...);

#include <QUrl>

namespace corvanta::platform {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False when refused or when the system could not open it.
    bool openUrl(const QUrl& url);

    static bool isAllowed(const QUrl& url);

protected:
    virtual bool handOver(const QUrl& url) = 0;
};

class QtUrlOpener final : public UrlOpener {
protected:
    bool handOver(const QUrl& url) override;
};

// The opener of this process: the installed one, else the system's.
UrlOpener& urlOpener();
UrlOpener* setUrlOpener(UrlOpener* opener);

}  // namespace corvanta::platform
