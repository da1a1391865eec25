#pragma once
// The process-wide request object: the default client (product User-Agent)
// for the update check and the like, and the download client, whose
// User-Agent is chosen afresh for each request (the core patch's global
// User-Agent when set, else the subscription User-Agent).
//
//   HttpResponse r = co_await requestService().getFileResponseForUrl(profile.url);

#include <QString>
#include <qcoro/qcorotask.h>

#include "platform/package_info.h"
#include "shell/http_client.h"
#include "shell/text_error.h"

namespace corvanta::shell {

// "Mozilla/5.0 (QtNetwork) Vantorel": the product and the HTTP library in use.
QString productUserAgent();

// "Sorvaquint/v<version> clash-verge Platform/macos".
QString buildSubscriptionUserAgent(const platform::PackageInfo& info);

// The trimmed global User-Agent of the core patch when not blank, else the
// subscription User-Agent; empty when both are blank.
QString resolveDownloadUserAgent();

// A profile larger than this is refused while it arrives: the core and the
// steps that validate and store it each hold a copy or more.
inline constexpr qint64 maxProfileBytes = 64 * 1024 * 1024;

// A download refused past maxProfileBytes: the text of responseDataTooLarge.
class ProfileTooLargeError : public TextError {
public:
    using TextError::TextError;
};

// The download client's limits: 30 s to connect, 30 s to send, and 120 s
// for the whole answer (a profile near the size cap at 5 Mbit/s), so a
// server that trickles its answer cannot hold a download (and the
// profile's updating flag) for ever.
HttpClientOptions downloadClientOptions();

class RequestService {
public:
    // The options are for tests; the process-wide service uses the defaults.
    explicit RequestService(HttpClientOptions defaultOptions = {},
                            HttpClientOptions downloadOptions = downloadClientOptions());

    HttpClient& defaultClient() { return defaultClient_; }
    HttpClient& downloadClient() { return downloadClient_; }

    // GETs url with the download client, body as raw bytes. Logs
    // "getFileResponseForUrl error <text>" on failure, then throws: a
    // refused status as TextError(networkException), an answer of more than
    // maxProfileBytes as ProfileTooLargeError, the catch-all HTTP
    // error and any non-HTTP failure as TextError(unknownNetworkError);
    // time-outs, cancellation, connection and TLS errors as the HttpError.
    QCoro::Task<HttpResponse> getFileResponseForUrl(const QString& url);

private:
    HttpClient defaultClient_;
    HttpClient downloadClient_;
};

// Created on first use (application thread), never destroyed.
RequestService& requestService();

}  // namespace corvanta::shell
