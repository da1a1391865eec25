/*
 * Builds one request from a PanelEndpoint and turns the answer into either a JSON body or an
 * exception carrying a text for the user. endpointBody works in a fixed order: token check,
 * sending, the server's own message, the success rule. runEndpoint then reads the result from that
 * body, and whatever was thrown on the way, also by unreadableAnswer, ends in endpointFailed,
 * which throws in both of its branches.
 */
#include "account/panel_endpoint.h"

#include "base/log.h"
#include "shell/api_error.h"
#include "shell/text_error.h"

namespace corvanta::account {

namespace {

bool present(const base::Json* value)
{
    return value && !value->is_null();
}

shell::HttpRequest requestFor(const PanelEndpoint& endpoint)
{
    shell::HttpRequest request;
    request.method = endpoint.method;
    request.url = endpoint.path;
    request.query = endpoint.query;
    *request.extra = endpoint.extra;
    const auto everyStatus = [](int) { return true; };
    if (endpoint.form) {
        request.headers = { { "Content-Type", "application/x-www-form-urlencoded" } };
        request.body = shell::formUrlEncoded(*endpoint.form);
        request.validateStatus = everyStatus;
    } else if (endpoint.json) {
        request.body = QByteArray::fromStdString(base::dumpJson(*endpoint.json));
    }
    for (const auto& header : endpoint.headers) {
        // Names are compared in lower case because HTTP header names ignore case. Erasing before
        // adding keeps one entry per name, so a "content-type" of the endpoint replaces the form's
        // "Content-Type" instead of being sent beside it.
        std::erase_if(request.headers, [&](const auto& h) { return h.first.toLower() == header.first.toLower(); });
        request.headers.push_back(header);
    }
    if (endpoint.acceptEveryStatus)
        request.validateStatus = everyStatus;
    return request;
}

bool defaultSuccess(const shell::HttpResponse& response)
{
    // An empty list or object as "data" passes; {"data": null} fails even with status 200.
    return response.statusCode == 200 && response.data && present(bodyMember(*response.data, "data"));
}

}  // namespace

// The pointer leads into body, so it must not outlive it.
const base::Json* bodyMember(const base::Json& body, const char* key)
{
    if (!body.is_object())
        return nullptr;
    const auto it = body.find(key);
    return it == body.end() || it->is_null() ? nullptr : &*it;
}

const base::Json& bodyData(const base::Json& body)
{
    // Static because a reference to it is returned and must stay valid after the call.
    static const base::Json none;
    const base::Json* data = bodyMember(body, "data");
    return data ? *data : none;
}

namespace detail {

QCoro::Task<base::Json> endpointBody(PanelApiService& panel, PanelEndpoint endpoint)
{
    auto reading = panel.readAuthToken();
    const std::optional<QString> token = co_await reading;
    if (endpoint.notSignedIn && !token)
        throw shell::TextError(*endpoint.notSignedIn);

    auto sending = panel.send(requestFor(endpoint));
    const shell::HttpResponse response = co_await sending;
    const base::Json body = response.data.value_or(base::Json());
    // Checked before the success rule, so {"message": "x"} raises "x" whatever accepted status
    // came with it. With {"message": "x", "data": []} the success rule decides.
    if (const base::Json* message = bodyMember(body, "message");
        endpoint.serverMessageRule && message && !bodyMember(body, "data"))
        throw shell::TextError(shell::jsonTextForm(*message));
    const bool success = endpoint.success ? endpoint.success(response) : defaultSuccess(response);
    if (!success)
        throw shell::TextError(endpoint.serverError);
    co_return body;
}

void unreadableAnswer(const PanelEndpoint& endpoint, const std::exception& error)
{
    // The record reader names the place and the kind found, never a value.
    base::appLog(QStringLiteral("panel answer of %1 unreadable: %2")
                     .arg(endpoint.path.section(QLatin1Char('?'), 0, 0), QString::fromUtf8(error.what())),
        base::LogLevel::warning);
    throw shell::TextError(endpoint.serverError);
}

void endpointFailed(const PanelEndpoint& endpoint, std::exception_ptr failure)
{
    if (!endpoint.fallback)
        std::rethrow_exception(failure);
    std::rethrow_exception(shell::formatApiError(std::move(failure), *endpoint.fallback));
}

}  // namespace detail

}  // namespace corvanta::account
