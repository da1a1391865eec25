/*
 * Keeps one process-wide opener, replaced by the setter and read by reference, and cuts payment
 * addresses down for logging.
 */
#include "commerce/payment_web_view_opener.h"

#include <QUrl>

namespace corvanta::commerce {

namespace {
PaymentWebViewOpener& installed()
{
    // Built on first use and empty until one is set.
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

QString maskedPaymentAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme.isEmpty() ? QStringLiteral("****") : scheme.left(16) + QStringLiteral(":****");
}

}  // namespace corvanta::commerce
