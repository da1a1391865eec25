#pragma once
// The common shape of every panel endpoint: the sign-in check, the request,
// the server's own message, the success rule, and one user text for every
// failure through formatApiError.
//
//   PanelEndpoint e{.path = "/user/info", .notSignedIn = m.notLoggedInCannotGetUserInfo(),
//                   .serverError = m.getUserInfoFailedServerError(), .fallback = m.getUserInfoFailed()};
//   UserInfo info = co_await runEndpoint<UserInfo>(panel, e, [](const Json& body) {
//       return base::fromJson<UserInfo>(body["data"]);
//   });

#include <exception>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include "account/panel_api_service.h"
#include "base/json.h"
#include "base/record.h"

namespace corvanta::account {

using FormFields = std::vector<std::pair<QString, QString>>;

struct PanelEndpoint {
    QByteArray method = "GET";
    QString path{};
    std::vector<std::pair<QString, QString>> query{};
    // Replace the client's headers of the same name.
    shell::HttpHeaders headers{};
    // A form body: sent URL-encoded, and every status is accepted.
    std::optional<FormFields> form{};
    // A JSON body, sent as it is.
    std::optional<base::Json> json{};
    // A GET or JSON request that accepts every status too.
    bool acceptEveryStatus = false;
    // Set when the endpoint needs sign-in: the text raised without a token.
    std::optional<QString> notSignedIn{};
    // Raised when the success rule fails (or the answer cannot be read).
    QString serverError{};
    // The catch-all's text; none: failures reach the caller unchanged.
    std::optional<QString> fallback{};
    // Local values travelling with the request, never sent ("refresh").
    shell::HttpExtra extra{};
    // The template's message rule: a "message" without "data" is raised.
    // Off where the success rule reads the answer in its own order.
    bool serverMessageRule = true;
    // Replaces the default rule (status 200, an object with "data"); may
    // throw the text it decides on.
    std::function<bool(const shell::HttpResponse&)> success{};
};

// A member of an object body; null stands for absent, and a body that is no
// object has no members.
const base::Json* bodyMember(const base::Json& body, const char* key);
// The body's "data" member, null when there is none.
const base::Json& bodyData(const base::Json& body);

namespace detail {
// The answer body once the success rule held (null when there is none);
// throws the texts of the template otherwise.
QCoro::Task<base::Json> endpointBody(PanelApiService& panel, PanelEndpoint endpoint);
// An answer the result cannot be read from: the place logged, never a value.
[[noreturn]] void unreadableAnswer(const PanelEndpoint& endpoint, const std::exception& error);
// The catch-all: the failure as formatApiError makes it, or unchanged.
[[noreturn]] void endpointFailed(const PanelEndpoint& endpoint, std::exception_ptr failure);
}  // namespace detail

// The endpoint's result read from its answer body by read, or one failure.
template <typename T, typename Read>
QCoro::Task<T> runEndpoint(PanelApiService& panel, PanelEndpoint endpoint, Read read)
{
    std::exception_ptr failure;
    try {
        auto request = detail::endpointBody(panel, endpoint);
        const base::Json body = co_await request;
        std::optional<T> result;
        try {
            result.emplace(read(body));
        } catch (const base::RecordError& e) {
            detail::unreadableAnswer(endpoint, e);
        } catch (const base::Json::exception& e) {
            detail::unreadableAnswer(endpoint, e);
        }
        co_return std::move(*result);
    } catch (...) {
        failure = std::current_exception();
    }
    detail::endpointFailed(endpoint, std::move(failure));
}

}  // namespace corvanta::account
