#include "commerce/payment_web_view_opener.h"

namespace corvanta::commerce {

namespace {
PaymentWebViewOpener& installed()
{
    static PaymentWebViewOpener opener;
    return opener;
}
}  // namespace

void setPaymentWebViewOpener(PaymentWebViewOpener opener)
{
    installed() = std::move(opener);
}

const PaymentWebViewOpener& paymentWebViewOpener()
{
    return installed();
}

}  // namespace corvanta::commerce
