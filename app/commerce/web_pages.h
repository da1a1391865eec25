#pragma once
// The web pages (payment and chat) live in the web library, which loads
// when the first of them opens: WebEngine and the OpenGL stack it brings
// cost nothing before. The composition root registers, at start-up, the
// openers through which the other pages reach them; the web library, once
// loaded, hands over the makers of its pages.
//
//   registerWebPages(QCoreApplication::applicationDirPath() + "/libcorvanta_web.so");

#include <functional>

#include <QString>

#include "commerce/account_links/account_links.h"

class QWidget;

namespace corvanta::commerce {

struct WebPageMakers {
    std::function<QWidget*(const QString& url)> paymentPage;
    ChatPageFactory chatPage;
};

// The web library's file; nothing is loaded until a page asks.
void registerWebPages(const QString& libraryFile);

// Called by the web library as it loads.
void installWebPageMakers(WebPageMakers makers);

// The web library's entry point: installs its page makers.
inline constexpr char webLibraryEntry[] = "corvantaInstallWebPages";

}  // namespace corvanta::commerce
