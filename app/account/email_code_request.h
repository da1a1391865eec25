#pragma once
// The e-mail code request the registration and reset pages share, for a page
// state with fields() {email, isSubmitting, errorMessage} and update():
//
//   auto sending = requestEmailCode(this, *panel_, [this] { startCountdown(); });
//   co_await sending;

#include <exception>
#include <functional>
#include <type_traits>

#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include "account/account_endpoints.h"
#include "account/register_page_state.h"

namespace corvanta::account {

// The page busy and its banner cleared while the code goes to its e-mail;
// then the failure's bannerText on the banner, or sent(); then not busy.
// Nothing after the wait once the page is gone.
template <class Page>
QCoro::Task<> requestEmailCode(Page* page, PanelApiService& panel, std::function<void()> sent)
{
    using Fields = std::remove_cvref_t<decltype(page->fields())>;
    QPointer<Page> self(page);
    page->update([](Fields& f) {
        f.isSubmitting = true;
        f.errorMessage.reset();
    });
    std::exception_ptr failure;
    try {
        auto sending = sendEmailVerify(panel, page->fields().email);
        co_await sending;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        const QString text = bannerText(failure);
        page->update([&](Fields& f) { f.errorMessage = text; });
    } else if (sent) {
        sent();
    }
    page->update([](Fields& f) { f.isSubmitting = false; });
}

}  // namespace corvanta::account
