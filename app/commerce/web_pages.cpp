/*
 * Connects the payment and chat openers to page makers that arrive only once the web library has
 * loaded. Registration stores a loader and the openers; the first opening runs the loader, whose
 * entry point fills the makers, and then calls the matching one.
 */
#include "commerce/web_pages.h"

#include <stdexcept>

#include "account/customer_service.h"
#include "base/log.h"
#include "commerce/payment_web_view_opener.h"
#include "platform/web_view_availability.h"
#include "widgets/page_route.h"

namespace corvanta::commerce {

namespace {

// One set of makers, created on first use and empty until the library installs its own.
WebPageMakers& installedMakers()
{
    static WebPageMakers makers;
    return makers;
}

// Loads the web library on first use; false when it is not there.
bool webPagesReady()
{
    // The availability test must come first, since loading is what fills the makers. A library
    // that loads but installs only one maker still counts as not ready.
    return platform::isWebViewAvailable() && installedMakers().paymentPage && installedMakers().chatPage;
}

QWidget* makeChatPage(const account::CustomerServiceTarget& target, std::optional<account::UserInfo> userInfo,
                      std::optional<account::SubscribeInfo> subscribeInfo)
{
    if (!webPagesReady()) {
        base::appLog(QStringLiteral("[Web] the chat page cannot open: no web library"), base::LogLevel::warning);
        return nullptr;
    }
    return installedMakers().chatPage(target, std::move(userInfo), std::move(subscribeInfo));
}

}  // namespace

void installWebPageMakers(WebPageMakers makers)
{
    installedMakers() = std::move(makers);
}

void registerWebPages(const QString& libraryFile)
{
    platform::setWebViewLoader([libraryFile] {
        platform::makeWebViewShareContext();
        return platform::loadLibraryEntry(libraryFile, webLibraryEntry);
    });
    setPaymentWebViewOpener([](QWidget* context, QString url) -> QCoro::Task<> {
        // A missing library surfaces here as an exception to whoever awaits the opener, whereas a
        // chat page reports it with null.
        if (!webPagesReady())
            throw std::runtime_error("no web library");
        auto build = [url] { return installedMakers().paymentPage(url); };
        auto task = widgets::openPage(context, build);
        co_await task;
    });
    // The chat pages, for the account centre with its records and for the
    // sign-in page without.
    account::setCustomerServiceOpener([](const account::CustomerServiceTarget& target) -> QWidget* {
        return makeChatPage(target, std::nullopt, std::nullopt);
    });
    setChatPageFactory(&makeChatPage);
}

}  // namespace corvanta::commerce
