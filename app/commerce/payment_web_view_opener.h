#pragma once
// How the order payment page reaches the payment web view page, which lives
// in the web library: that library sets the opener at start-up; without it
// (tests, a build without WebEngine) there is none and the system browser
// takes the payment address.
//
//   if (const auto& open = paymentWebViewOpener()) { auto task = open(this, url); co_await task; }

#include <functional>

#include <QString>
#include <qcoro/qcorotask.h>

class QUrl;
class QWidget;

namespace corvanta::commerce {

// Pushes the page for url over context's navigator; completes when it closes.
using PaymentWebViewOpener = std::function<QCoro::Task<>(QWidget* context, QString url)>;

void setPaymentWebViewOpener(PaymentWebViewOpener opener);
const PaymentWebViewOpener& paymentWebViewOpener();

// A payment address as the log shows it, its scheme only ("scheme:****"):
// the rest may carry the order's secrets, and logs get exported.
QString maskedPaymentAddress(const QUrl& url);

}  // namespace corvanta::commerce
