#include "commerce/web_pages.h"

#include "account/customer_service.h"
#include "commerce/account_links/account_links.h"
#include "commerce/chat/chat_page_shell.h"
#include "commerce/chat/chatwoot_chat_page.h"
#include "commerce/chat/crisp_chat_page.h"
#include "commerce/chat/salesmartly_chat_page.h"

#include "commerce/payment_web_view_opener.h"
#include "commerce/payment_web_view_page.h"
#include "platform/web_view_availability.h"
#include "widgets/page_route.h"

namespace corvanta::commerce {

void registerWebPages()
{
    platform::markWebViewLinked();
    setPaymentWebViewOpener([](QWidget* context, QString url) -> QCoro::Task<> {
        auto build = [url] { return new PaymentWebViewPage(url); };
        auto task = widgets::openPage(context, build);
        co_await task;
    });
    // The three chat pages in their frame, for the account centre with its
    // records and for the sign-in page without.
    ChatPageFactory chatPage = [](const account::CustomerServiceTarget& target,
                                  std::optional<account::UserInfo> userInfo,
                                  std::optional<account::SubscribeInfo> subscribeInfo) -> QWidget* {
        const account::CustomerServiceTarget checked = account::checkCustomerServiceTarget(target);
        if (std::holds_alternative<account::CrispTarget>(checked))
            return new ChatPageShell(new CrispChatPage(std::move(userInfo), std::move(subscribeInfo)));
        if (const auto* salesmartly = std::get_if<account::SalesmartlyTarget>(&checked))
            return new ChatPageShell(new SalesmartlyChatPage(salesmartly->widgetId));
        if (const auto* chatwoot = std::get_if<account::ChatwootTarget>(&checked))
            return new ChatPageShell(new ChatwootChatPage(chatwoot->baseUrl, chatwoot->websiteToken,
                                                          std::move(userInfo), std::move(subscribeInfo)));
        return nullptr;
    };
    account::setCustomerServiceOpener([chatPage](const account::CustomerServiceTarget& target) -> QWidget* {
        return chatPage(target, std::nullopt, std::nullopt);
    });
    setChatPageFactory(std::move(chatPage));
}

}  // namespace corvanta::commerce
