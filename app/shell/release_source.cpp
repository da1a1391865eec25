/*
 * Serves the update check by pairing an HTTP fetch of its own with three callbacks supplied from
 * outside. A callback that is not set yields nullopt instead of an error, so the source can be
 * used before setReleaseAnswers has run.
 */
#include "shell/release_source.h"

#include "shell/http_client.h"
#include "shell/request_service.h"

namespace corvanta::shell {

QCoro::Task<std::optional<QString>> AppReleaseSource::configuredUpdateUrl()
{
    if (!answers_.configuredUpdateUrl)
        co_return std::nullopt;
    auto asking = answers_.configuredUpdateUrl();
    std::optional<QString> url = co_await asking;
    co_return url;
}

QCoro::Task<std::optional<QString>> AppReleaseSource::fetchText(const QString& url)
{
    HttpRequest request;
    request.url = url;
    request.headers.emplace_back(QByteArrayLiteral("accept"), QByteArrayLiteral("application/json"));
    request.responseType = ResponseType::bytes;
    auto sending = client_.send(std::move(request));
    const HttpResponse response = co_await sending;
    // An empty body counts as no text, so the caller sees nullopt and not an empty string to
    // decode.
    if (response.body.isEmpty())
        co_return std::nullopt;
    co_return QString::fromUtf8(response.body);
}

QCoro::Task<std::optional<base::Json>> AppReleaseSource::lookupTxtRelease(const QString& domain)
{
    if (!answers_.lookupTxtRelease)
        co_return std::nullopt;
    auto looking = answers_.lookupTxtRelease(client_, domain);
    std::optional<base::Json> manifest = co_await looking;
    co_return manifest;
}

std::optional<base::Json> AppReleaseSource::decodeReleaseText(const QString& text)
{
    if (!answers_.decodeReleaseText)
        return std::nullopt;
    return answers_.decodeReleaseText(text);
}

AppReleaseSource& appReleaseSource()
{
    // The source keeps a reference to the default client. That is sound because requestService's
    // object is never destroyed.
    static AppReleaseSource source(requestService().defaultClient(), {});
    return source;
}

void setReleaseAnswers(ReleaseAnswers answers)
{
    // Replaces the whole set: a callback left empty here is absent afterwards, even if it was set
    // before.
    appReleaseSource().setAnswers(std::move(answers));
}

}  // namespace corvanta::shell
