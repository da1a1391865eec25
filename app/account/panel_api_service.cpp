#include "account/panel_api_service.h"

#include "account/account_endpoints.h"

#include <algorithm>
#include <stdexcept>
#include <variant>

#include "base/log.h"
#include "base/scheduler.h"
#include "l10n/localized_messages.h"
#include "shell/profile_download.h"
#include "shell/request_service.h"
#include "shell/text_error.h"
#include "storage/preferences.h"

namespace corvanta::account {

using shell::HttpError;
using shell::HttpErrorKind;
using shell::HttpRequest;
using shell::HttpResponse;

namespace {

constexpr const char* retryCountKey = "retryCount";

bool isAbsolute(const QString& url)
{
    return url.startsWith(QLatin1String("http:"), Qt::CaseInsensitive)
        || url.startsWith(QLatin1String("https:"), Qt::CaseInsensitive);
}

// The panel's address as it is now: discovery may change it between two
// requests, never under one. Before discovery the path stays relative and
// the request fails as an invalid address.
void joinCurrentBase(HttpRequest& request)
{
    if (isAbsolute(request.url))
        return;
    QString base = shell::currentApiBaseUrl().value_or(QString());
    if (base.isEmpty())
        return;
    if (base.endsWith(QLatin1Char('/')) && request.url.startsWith(QLatin1Char('/')))
        base.chop(1);
    else if (!base.endsWith(QLatin1Char('/')) && !request.url.isEmpty() && !request.url.startsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    request.url = base + request.url;
}

bool mayRepeat(const QByteArray& method)
{
    const QByteArray upper = method.toUpper();
    return upper == "GET" || upper == "HEAD";
}

int retryCountOf(const HttpRequest& request)
{
    const auto it = request.extra->find(QString::fromLatin1(retryCountKey));
    if (it == request.extra->end() || !it->second.is_number_integer())
        return 0;
    return it->second.get<int>();
}

HttpError failureWithInner(const QString& innerText)
{
    HttpError error(HttpErrorKind::unknown, QString());
    error.withInner(std::make_exception_ptr(shell::TextError(innerText)));
    return error;
}

// The error hook: whether to send again (after the returned delay) or what
// to pass on. The attempt counter lives in the request's extra values, so
// the schedule is 1 s, 2 s, 3 s and then requestFailedRetries.
std::variant<base::Millis, std::exception_ptr> retryOnNetworkError(
    std::exception_ptr failure, HttpRequest& request, bool resent)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HttpError& error) {
        if (error.kind() == HttpErrorKind::cancel || !isRetryableError(error))
            return failure;
        // What a request creates (an account, an order, a ticket) is never
        // created twice: it goes again only when it cannot have arrived.
        if (!mayRepeat(request.method) && error.mayHaveReachedServer())
            return failure;
        const int count = retryCountOf(request);
        if (count >= maxPanelRetries)
            return std::make_exception_ptr(failureWithInner(l10n::LocalizedMessages().requestFailedRetries()));
        const int attempt = count + 1;
        (*request.extra)[QString::fromLatin1(retryCountKey)] = attempt;
        return base::Millis(std::chrono::seconds(attempt));
    } catch (...) {
        if (!resent)
            return failure;
        HttpError wrapped(HttpErrorKind::unknown, QString());
        wrapped.withInner(failure);
        return std::make_exception_ptr(wrapped);
    }
}

}  // namespace

shell::HttpClientOptions buildPanelBaseOptions()
{
    shell::HttpClientOptions options;
    options.headers = {
        { "Content-Type", "application/json" },
        { "Accept", "application/json" },
        { "User-Agent", shell::productUserAgent().toUtf8() },
    };
    return options;
}

void applyPanelTimeouts(shell::HttpClientOptions& options)
{
    using namespace std::chrono_literals;
    options.connectTimeout = 30s;
    options.sendTimeout = 30s;
    options.receiveTimeout = 35s;
    // A panel that trickles its answer must not hold a page for ever.
    options.receiveTimeoutIsTotal = true;
    options.maxRedirects = 3;
}

bool isRetryableError(const HttpError& error)
{
    switch (error.kind()) {
    case HttpErrorKind::connectionTimeout:
    case HttpErrorKind::sendTimeout:
    case HttpErrorKind::receiveTimeout:
    case HttpErrorKind::connectionError:
        return true;
    default:
        break;
    }
    if (!error.inner())
        return false;
    try {
        std::rethrow_exception(error.inner());
    } catch (const HttpError&) {
        return true;
    } catch (...) {
        return false;
    }
}

std::exception_ptr rejectOversizedResponse(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HttpError& error) {
        if (!error.isTooLarge())
            return failure;
        HttpError refused = failureWithInner(l10n::LocalizedMessages().responseDataTooLarge());
        refused.asTooLarge();
        return std::make_exception_ptr(refused);
    } catch (...) {
        return failure;
    }
}

PanelApiService::PanelApiService()
    : sharedCancelToken_(std::make_shared<shell::HttpCancelToken>()), client_(panelOptions())
{
    fetchSubscribe = [this] { return detail::fetchSubscribe(*this); };
}

shell::HttpClientOptions PanelApiService::panelOptions()
{
    shell::HttpClientOptions options = buildPanelBaseOptions();
    applyPanelTimeouts(options);
    installPanelInterceptors(options);
    return options;
}

void PanelApiService::installPanelInterceptors(shell::HttpClientOptions& options)
{
    // The request hook runs once per send, re-sends included; the size limit
    // is checked while the answer arrives; the error hook is send()'s loop.
    options.maxResponseBytes = maxPanelResponseBytes;
    options.prepare = [this](HttpRequest& request) {
        joinCurrentBase(request);
        attachAuthorization(request);
    };
}

void PanelApiService::attachAuthorization(HttpRequest& request) const
{
    if (authToken_) {
        std::erase_if(request.headers, [](const auto& h) { return h.first.toLower() == "authorization"; });
        request.headers.emplace_back("Authorization", authToken_->toUtf8());
    }
    if (!request.cancelToken)
        request.cancelToken = sharedCancelToken_;
}

QCoro::Task<HttpResponse> PanelApiService::send(HttpRequest request)
{
    request.sendOnce = request.sendOnce || !mayRepeat(request.method);
    bool resent = false;
    for (;;) {
        std::exception_ptr failure;
        try {
            auto task = client_.send(request);
            HttpResponse response = co_await task;
            co_return response;
        } catch (...) {
            failure = std::current_exception();
        }
        failure = rejectOversizedResponse(failure);
        const auto next = retryOnNetworkError(failure, request, resent);
        if (const auto* passOn = std::get_if<std::exception_ptr>(&next))
            std::rethrow_exception(*passOn);
        auto waiting = base::sleepFor(std::get<base::Millis>(next));
        co_await waiting;
        resent = true;
    }
}

QCoro::Task<std::optional<QString>> PanelApiService::readAuthToken()
{
    std::optional<QString> token = authToken_;
    co_return token;
}

namespace {
// One session write; a failure is logged by its key, never its value.
QCoro::Task<bool> writeSessionValue(storage::Preferences& prefs, QString key, std::variant<QString, bool> value)
{
    try {
        if (const QString* text = std::get_if<QString>(&value)) {
            auto writing = prefs.setStringValue(key, *text);
            const bool written = co_await writing;
            co_return written;
        }
        auto writing = prefs.setBoolValue(key, std::get<bool>(value));
        const bool written = co_await writing;
        co_return written;
    } catch (const std::exception&) {
    }
    base::appLog(QStringLiteral("cannot store \"%1\"").arg(key), base::LogLevel::warning);
    co_return false;
}
}  // namespace

QCoro::Task<> PanelApiService::readStoredAuthToken()
{
    if (!preferences_)
        co_return;
    try {
        auto reading = preferences_->getStrictStringValue(storage::authTokenKey);
        const std::optional<QString> stored = co_await reading;
        // One that could not go into a header is no session.
        if (stored && !stored->isEmpty() && !shell::hasControlCharacter(stored->toUtf8()))
            authToken_ = *stored;
    } catch (const std::exception&) {
        base::appLog(QStringLiteral("cannot read \"auth_token\""), base::LogLevel::warning);
    }
}

QCoro::Task<> PanelApiService::saveAuthToken(QString token)
{
    authToken_ = token;
    if (!preferences_)
        co_return;
    auto writing = writeSessionValue(*preferences_, storage::authTokenKey, token);
    co_await writing;
}

QCoro::Task<> PanelApiService::clearAuthToken()
{
    authToken_.reset();
    if (!preferences_)
        co_return;
    auto writing = writeSessionValue(*preferences_, storage::authTokenKey, QString());
    co_await writing;
}

QCoro::Task<> PanelApiService::clearRememberedLogin()
{
    authToken_.reset();
    // The currency symbol is the constant "¥" (see currency_symbol.h), so
    // resetting it needs nothing here.
    if (!preferences_)
        co_return;
    const std::pair<QString, std::variant<QString, bool>> writes[] = {
        {storage::authTokenKey, QString()},
        {QStringLiteral("autoLogin"), false},
        {QStringLiteral("rememberAccount"), false},
        {QStringLiteral("email"), QString()},
        {storage::rememberedPasswordKey, QString()},
    };
    // Every write is attempted: stopping at a failure could leave the
    // password or the token behind.
    for (const auto& [key, value] : writes) {
        auto writing = writeSessionValue(*preferences_, key, value);
        co_await writing;
    }
}

std::shared_ptr<shell::HttpCancelToken> PanelApiService::ensureCancelToken()
{
    if (!sharedCancelToken_)
        sharedCancelToken_ = std::make_shared<shell::HttpCancelToken>();
    activeCancelTokens_.insert(sharedCancelToken_);
    return sharedCancelToken_;
}

void PanelApiService::forgetCancelToken(const std::shared_ptr<shell::HttpCancelToken>& token)
{
    activeCancelTokens_.erase(token);
}

QCoro::Task<> PanelApiService::acquireRequestSlot()
{
    // A woken waiter looks again: the count decides, not the wake-up.
    while (inFlight_ >= maxPanelRequests) {
        base::Completion<void> signal;
        waiters_.push_back(signal);
        // Only ever set, never failed: the wait itself cannot fail.
        auto waiting = signal.wait();
        co_await waiting;
    }
    ++inFlight_;
}

void PanelApiService::releaseRequestSlot()
{
    inFlight_ = std::max(0, inFlight_ - 1);
    if (waiters_.empty())
        return;
    base::Completion<void> oldest = waiters_.front();
    waiters_.pop_front();
    if (!oldest.isSet())
        oldest.set(std::monostate{});
}

QCoro::Task<SubscribeResponse> PanelApiService::getSubscribeInfo()
{
    if (!fetchSubscribe)
        throw std::logic_error("no subscription request installed");
    // The flight forgets its run when it ends, either way (clearSubscribeInFlight).
    auto task = subscribeInFlight_.run([this] { return fetchSubscribe(); });
    SubscribeResponse info = co_await task;
    co_return info;
}

std::unique_ptr<PanelApiService> createPanelApiService()
{
    return std::make_unique<PanelApiService>();
}

PanelApiService& initPanelApiService()
{
    // Lives for the process: requests may still run while it shuts down.
    static PanelApiService* const service = [] {
        PanelApiService* made = createPanelApiService().release();
        made->setPreferences(&storage::preferences());
        return made;
    }();
    return *service;
}

}  // namespace corvanta::account
