#include "commerce/web_pages.h"

#include "account/customer_service.h"
#include "commerce/chat/chat_page_shell.h"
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
    // From the sign-in page: no user, no subscription.
    account::setCustomerServiceOpener([](const account::CustomerServiceTarget& target) -> QWidget* {
        if (std::holds_alternative<account::CrispTarget>(target))
            return new ChatPageShell(new CrispChatPage(std::nullopt, std::nullopt));
        if (const auto* salesmartly = std::get_if<account::SalesmartlyTarget>(&target))
            return new ChatPageShell(new SalesmartlyChatPage(salesmartly->widgetId));
        return nullptr;
    });
}

}  // namespace corvanta::commerce
