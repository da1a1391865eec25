#include "commerce/web_pages.h"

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
}

}  // namespace corvanta::commerce
