// The web library's entry point, called once by the process that loads it.

#include "account/customer_service.h"
#include "commerce/chat/chat_page_shell.h"
#include "commerce/chat/chatwoot_chat_page.h"
#include "commerce/chat/crisp_chat_page.h"
#include "commerce/chat/salesmartly_chat_page.h"
#include "commerce/payment_web_view_page.h"
#include "commerce/web_pages.h"

namespace {

// Builds the page for the kind of target the check returns, inside the common shell. The records
// can be moved in more than one branch because each branch returns.
QWidget* makeWebChatPage(const corvanta::account::CustomerServiceTarget& target,
                         std::optional<corvanta::account::UserInfo> userInfo,
                         std::optional<corvanta::account::SubscribeInfo> subscribeInfo)
{
    using namespace corvanta;
    using namespace corvanta::commerce;
    // The choice below and the values handed to the pages come from the checked result, not from
    // the caller's target.
    const account::CustomerServiceTarget checked = account::checkCustomerServiceTarget(target);
    if (std::holds_alternative<account::CrispTarget>(checked))
        return new ChatPageShell(new CrispChatPage(std::move(userInfo), std::move(subscribeInfo)));
    if (const auto* salesmartly = std::get_if<account::SalesmartlyTarget>(&checked))
        return new ChatPageShell(new SalesmartlyChatPage(salesmartly->widgetId));
    if (const auto* chatwoot = std::get_if<account::ChatwootTarget>(&checked))
        return new ChatPageShell(new ChatwootChatPage(chatwoot->baseUrl, chatwoot->websiteToken, std::move(userInfo),
                                                      std::move(subscribeInfo)));
    // A result of another kind has no page here, so callers must handle null.
    return nullptr;
}

}  // namespace

// C linkage keeps the symbol name unmangled, so it can be found by the text in webLibraryEntry;
// the two must be renamed together. Default visibility keeps it exported.
extern "C" __attribute__((visibility("default"))) void corvantaInstallWebPages()
{
    corvanta::commerce::installWebPageMakers({
        .paymentPage = [](const QString& url) -> QWidget* { return new corvanta::commerce::PaymentWebViewPage(url); },
        .chatPage = &makeWebChatPage,
    });
}
