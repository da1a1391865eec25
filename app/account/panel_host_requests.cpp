/*
 * Sends one request and reports a too-large answer as a configuration failure, either through a
 * caller's client or through a temporary one with its own limits that outlives the call by one
 * turn of the event loop.
 */
#include "account/panel_host_requests.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QScopeGuard>

#include "account/panel_host_resolver.h"

namespace corvanta::account::detail {

using shell::HttpClient;
using shell::HttpRequest;
using shell::HttpResponse;

bool acceptEveryStatus(int)
{
    return true;
}

QCoro::Task<HttpResponse> sendWith(HttpClient* client, HttpRequest request)
{
    std::exception_ptr failure;
    try {
        auto sending = client->send(std::move(request));
        HttpResponse response = co_await sending;
        co_return response;
    } catch (...) {
        failure = rejectOversizedConfig(std::current_exception());
    }
    std::rethrow_exception(failure);
}

QCoro::Task<HttpResponse> sendShortLived(HttpRequest request)
{
    using namespace std::chrono_literals;
    shell::HttpClientOptions options;
    options.connectTimeout = 8s;
    options.receiveTimeout = 10s;
    options.sendTimeout = 8s;
    options.maxResponseBytes = maxConfigBytes;
    auto client = std::make_shared<HttpClient>(options);
    // Declared after client, so it runs first at scope exit; once the frame's own copy goes too,
    // the queued functor holds the last reference.
    const auto close = qScopeGuard([client]() mutable {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [held = std::move(client)] {}, Qt::QueuedConnection);
    });
    auto sending = sendWith(client.get(), std::move(request));
    co_return co_await std::move(sending);
}

}  // namespace corvanta::account::detail
