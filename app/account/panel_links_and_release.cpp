// The same fetch-and-decode for the configuration's "More" links document
// and for the update check's release manifest and update address.

#include "account/panel_host_resolver.h"

#include "account/panel_host_requests.h"
#include "base/log.h"
#include "l10n/localized_messages.h"
#include "shell/text_error.h"

namespace corvanta::account {

using base::Json;
using detail::acceptEveryStatus;
using detail::sendShortLived;
using shell::HttpRequest;
using shell::HttpResponse;

namespace {

// Leads the one log line that fetchMoreLinks writes for a failed HTTP fetch; the failure text
// follows it.
const QString linksFailedPrefix = QStringLiteral("获取更多链接配置失败: ");

}  // namespace

// Takes its arguments by value because the coroutine can suspend after the caller's own strings
// are gone. An empty source gives no links and sends no request.
QCoro::Task<std::optional<MoreLinks>> fetchMoreLinks(QString source, DohResolvers resolvers)
{
    if (source.isEmpty())
        co_return std::nullopt;
    // A domain source is answered by the TXT lookup alone, and whatever that throws passes to the
    // caller; the handlers below cover just the HTTP route.
    if (isDomainSource(source)) {
        auto looking = lookupTxtLinks(std::move(source), std::move(resolvers));
        std::optional<MoreLinks> links = co_await looking;
        co_return links;
    }
    const l10n::LocalizedMessages messages;
    HttpRequest request;
    request.url = withLowerCaseScheme(source);
    request.responseType = shell::ResponseType::plain;
    // Lets an error status come back as a response, so the check below can put its number in the
    // message.
    request.validateStatus = acceptEveryStatus;
    QString failure;
    try {
        auto sending = sendShortLived(std::move(request));
        const HttpResponse response = co_await sending;
        // Exactly 200 counts as success: a 404 ends the log text with ": 404", and a 204 is
        // refused too.
        if (response.statusCode != 200)
            throw shell::TextError(
                messages.serverReturnedError() + QStringLiteral(": ") + QString::number(response.statusCode));
        const auto object = decodeLinksText(response.data.value_or(Json(std::string())));
        if (!object)
            throw shell::TextError(messages.configParseFailed());
        MoreLinks links = moreLinksFromJson(*object);
        co_return links;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown failure");
    }
    // Both handlers end here, so a bad status, an undecodable body and a wrong record kind all
    // become one warning and no links.
    base::appLog(linksFailedPrefix + failure, base::LogLevel::warning);
    co_return std::nullopt;
}

QString releasePlatformKey()
{
    return QStringLiteral("macos");
}

// No update address in the configuration gives nullopt, while an exception from getClientConfig
// passes through to the caller.
QCoro::Task<std::optional<QString>> configuredUpdateUrl(PanelHostResolver& resolver)
{
    auto reading = resolver.getClientConfig();
    const ClientConfig config = co_await reading;
    if (!config.updateUrl)
        co_return std::nullopt;
    co_return withLowerCaseScheme(*config.updateUrl);
}

}  // namespace corvanta::account
