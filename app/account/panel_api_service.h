#pragma once
// The one HTTP transport between the app and the provider's panel: the
// product headers, fixed time-outs, the session token on every request,
// the size limit, re-sends after network failures, a concurrency limiter
// and the shared subscription request.
//
//   PanelApiService& panel = initPanelApiService();
//   HttpResponse r = co_await panel.send(request);            // token, limit, re-sends
//   auto plans = co_await panel.runPanelRequest<Json>([&] { return fetchPlans(); });
//
// The base address is read from currentApiBaseUrl() as each request goes
// out, so host discovery never replaces a client under running requests.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include <QString>
#include <qcoro/qcorotask.h>

#include "account/records/account_records.h"
#include "base/coro.h"
#include "base/json.h"
#include "shell/http_client.h"

namespace corvanta::storage {
class Preferences;
}

namespace corvanta::account {

// Answers of more bytes are refused while they arrive (0xA00000).
inline constexpr qint64 maxPanelResponseBytes = 10'485'760;
// Calls running inside runPanelRequest at once.
inline constexpr int maxPanelRequests = 10;
// Re-sends after a network failure, 1 s, 2 s and 3 s after it.
inline constexpr int maxPanelRetries = 3;

// Base URL (empty: read live, see prepare), the product headers.
shell::HttpClientOptions buildPanelBaseOptions();
// 30 s to connect, 30 s to send, 35 s of silence while receiving, at most 3
// redirects. Connections are kept open between requests (Qt's default).
void applyPanelTimeouts(shell::HttpClientOptions& options);

// Network failures worth a re-send: time-outs, connection errors, and
// failures wrapping another client error.
bool isRetryableError(const shell::HttpError& error);

class PanelApiService {
public:
    // Construction: base options, time-outs, interceptors, the shared
    // cancellation token. Prefer initPanelApiService() outside tests.
    PanelApiService();
    PanelApiService(const PanelApiService&) = delete;
    PanelApiService& operator=(const PanelApiService&) = delete;

    shell::HttpClient& client() { return client_; }

    // Sends request through the interceptors: the token attached, an
    // oversized answer refused, network failures re-sent (a request that
    // is not a GET or HEAD only while it cannot have reached the server).
    QCoro::Task<shell::HttpResponse> send(shell::HttpRequest request);

    // Where the token and the remembered login are kept across runs; none
    // (a service made directly, as in tests) keeps the token in memory only.
    void setPreferences(storage::Preferences* preferences) { preferences_ = preferences; }
    storage::Preferences* preferences() const { return preferences_; }

    // The in-memory token, absent when signed out.
    QCoro::Task<std::optional<QString>> readAuthToken();
    // None of the four below reports a failure: each is logged by key only.
    //
    // The stored "auth_token" into memory when it is a non-empty text; an
    // empty or unreadable one leaves the token in memory as it is.
    QCoro::Task<> readStoredAuthToken();
    // Keeps token in memory first (the next request carries it even when
    // storing fails), then stores it.
    QCoro::Task<> saveAuthToken(QString token);
    // Forgets the token in memory and in the store.
    QCoro::Task<> clearAuthToken();
    // Forgets the token and the remembered login ("auth_token", "autoLogin",
    // "rememberAccount", "email", "password"). Every write is attempted;
    // "hasLoggedInBefore" is left alone.
    QCoro::Task<> clearRememberedLogin();

    // Runs call with at most maxPanelRequests at once; the others wait in
    // arrival order. A failing call frees its slot too.
    template <typename T, typename Call> QCoro::Task<T> runPanelRequest(Call call);

    // The subscription request, shared by concurrent callers; the next call
    // after it ended starts a new one.
    QCoro::Task<SubscribeResponse> getSubscribeInfo();
    // The request getSubscribeInfo shares: the subscription endpoint unless
    // replaced (tests).
    std::function<QCoro::Task<SubscribeResponse>()> fetchSubscribe;

    // The shared cancellation token (a new one when there is none), noted
    // as active.
    std::shared_ptr<shell::HttpCancelToken> ensureCancelToken();
    void forgetCancelToken(const std::shared_ptr<shell::HttpCancelToken>& token);
    int inFlightCount() const { return inFlight_; }

private:
    shell::HttpClientOptions panelOptions();
    void installPanelInterceptors(shell::HttpClientOptions& options);
    void attachAuthorization(shell::HttpRequest& request) const;
    QCoro::Task<> acquireRequestSlot();
    void releaseRequestSlot();

    std::optional<QString> authToken_;
    storage::Preferences* preferences_ = nullptr;
    std::shared_ptr<shell::HttpCancelToken> sharedCancelToken_;
    std::set<std::shared_ptr<shell::HttpCancelToken>> activeCancelTokens_;
    int inFlight_ = 0;
    std::deque<base::Completion<void>> waiters_;
    base::SingleFlight<SubscribeResponse> subscribeInFlight_;
    shell::HttpClient client_;
};

// The process-wide service; the first call creates it.
PanelApiService& initPanelApiService();
std::unique_ptr<PanelApiService> createPanelApiService();

// An oversized answer as the panel reports it: kind unknown, no message,
// inner error the text of responseDataTooLarge. Other failures unchanged.
std::exception_ptr rejectOversizedResponse(std::exception_ptr failure);

template <typename T, typename Call> QCoro::Task<T> PanelApiService::runPanelRequest(Call call)
{
    auto acquiring = acquireRequestSlot();
    co_await acquiring;
    const auto token = ensureCancelToken();
    std::optional<T> result;
    std::exception_ptr failure;
    try {
        auto task = call();
        result.emplace(co_await task);
    } catch (...) {
        failure = std::current_exception();
    }
    releaseRequestSlot();
    forgetCancelToken(token);
    if (failure)
        std::rethrow_exception(failure);
    co_return std::move(*result);
}

}  // namespace corvanta::account
