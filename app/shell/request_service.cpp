/*
 * Holds two HTTP clients that differ in how they get their User-Agent. The default client carries
 * a fixed header from construction, while the download client runs a prepare hook that looks the
 * agent up in the proxy state source. getFileResponseForUrl sends through the download client,
 * logs a failure and then throws it on, in some cases as an error with localized text.
 */
#include "shell/request_service.h"

#include "base/log.h"
#include "l10n/localized_messages.h"
#include "shell/proxy_override.h"
#include "shell/text_error.h"

namespace corvanta::shell {

namespace {

HttpClientOptions withDefaultHeader(HttpClientOptions options)
{
    options.headers.emplace_back("User-Agent", productUserAgent().toUtf8());
    return options;
}

HttpClientOptions withDownloadAgent(HttpClientOptions options)
{
    // A prepare hook already in the options is kept and runs first; the agent header is appended
    // after it.
    auto earlier = std::move(options.prepare);
    options.prepare = [earlier](HttpRequest& request) {
        if (earlier)
            earlier(request);
        request.headers.emplace_back("User-Agent", resolveDownloadUserAgent().toUtf8());
    };
    return options;
}

}  // namespace

QString productUserAgent()
{
    return QStringLiteral("Mozilla/5.0 (QtNetwork) Vantorel");
}

QString buildSubscriptionUserAgent(const platform::PackageInfo& info)
{
    return QStringLiteral("Sorvaquint/v") + info.version + QStringLiteral(" clash-verge Platform/macos");
}

QString resolveDownloadUserAgent()
{
    const auto source = proxyStateSource();
    const std::optional<QString> global = source ? source->globalUa() : std::nullopt;
    // A global agent made up of blanks counts as unset. For example, "  my-agent " gives
    // "my-agent", while "   " falls through to the subscription agent.
    if (global && !global->trimmed().isEmpty())
        return global->trimmed();
    return buildSubscriptionUserAgent(platform::readPackageInfo()).trimmed();
}

HttpClientOptions downloadClientOptions()
{
    using namespace std::chrono_literals;
    HttpClientOptions options;
    options.connectTimeout = 30s;
    options.sendTimeout = 30s;
    options.receiveTimeout = 120s;
    options.receiveTimeoutIsTotal = true;
    return options;
}

// Passing downloadOptions replaces the limits of downloadClientOptions altogether; the two
// User-Agent helpers still apply to whatever is passed.
RequestService::RequestService(HttpClientOptions defaultOptions, HttpClientOptions downloadOptions)
    : defaultClient_(withDefaultHeader(std::move(defaultOptions))),
      downloadClient_(withDownloadAgent(std::move(downloadOptions)))
{
}

QCoro::Task<HttpResponse> RequestService::getFileResponseForUrl(const QString& url)
{
    const l10n::LocalizedMessages messages;
    HttpRequest request;
    request.url = url;
    request.responseType = ResponseType::bytes;
    request.maxResponseBytes = maxProfileBytes;
    try {
        auto task = downloadClient_.send(std::move(request));
        // Awaited inside the try block so that a failure while the answer arrives reaches the
        // handlers below.
        HttpResponse response = co_await std::move(task);
        co_return response;
    } catch (const HttpError& error) {
        base::appLog(QStringLiteral("getFileResponseForUrl error ") + error.message());
        // Tested before the kind, so an oversized answer gets its own error type whatever kind it
        // carries.
        if (error.isTooLarge())
            throw ProfileTooLargeError(messages.responseDataTooLarge());
        if (error.kind() == HttpErrorKind::badResponse)
            throw TextError(messages.networkException());
        if (error.kind() == HttpErrorKind::unknown)
            throw TextError(messages.unknownNetworkError());
        // The remaining kinds keep their HttpError type, so callers can still tell them apart.
        throw;
    } catch (const std::exception& error) {
        base::appLog(QStringLiteral("getFileResponseForUrl error ") + QString::fromUtf8(error.what()));
        throw TextError(messages.unknownNetworkError());
    } catch (...) {
        base::appLog(QStringLiteral("getFileResponseForUrl error unknown failure"));
        throw TextError(messages.unknownNetworkError());
    }
}

RequestService& requestService()
{
    // Allocated and never deleted, so references to its clients, such as the one in
    // appReleaseSource, stay valid during static destruction.
    static auto* instance = new RequestService;
    return *instance;
}

}  // namespace corvanta::shell
