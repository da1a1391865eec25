// The sources, where the host candidates come from: the built-in ones or
// those of the override variables, the forms an entry may take, one URL
// source read, and the decoding of what a source answers.

#include "account/panel_host_resolver.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include "account/panel_host_requests.h"
#include "base/log.h"
#include "l10n/localized_messages.h"
#include "shell/text_error.h"

namespace corvanta::account {

using base::Json;
using detail::acceptEveryStatus;
using shell::HttpError;
using shell::HttpErrorKind;
using shell::HttpRequest;
using shell::HttpResponse;

namespace {

// Placeholders of the product's own domain, all naming the same document.
const std::vector<QString> builtInSources = {
    QStringLiteral("https://config.corvanta.example/client.json"),
    QStringLiteral("https://config-backup.corvanta.example/client.json"),
    QStringLiteral("https://static.corvanta.example/config/client.json"),
};
const DohResolvers builtInResolvers { QStringLiteral("https://dns.alidns.com"),
    QStringLiteral("https://cloudflare-dns.com") };

// A JSON string gives its bare characters; a dump would wrap them in quotes, which strict base64
// decoding refuses. Other values are written out, so the number 12 becomes "12".
QString jsonText(const Json& value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : base::dumpJsonText(value);
}

// Labels of letters, digits and inner hyphens, separated by dots, with one final dot allowed.
// "localhost" and "a-b.example." match; "-a.example", "a_b.example" and anything with a port or
// path do not.
bool looksLikeDomain(const QString& text)
{
    static const QRegularExpression domain(
        QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*\\.?$"));
    return domain.match(text).hasMatch();
}

HttpError tooLargeFailure()
{
    HttpError error(HttpErrorKind::unknown, QString());
    error.withInner(std::make_exception_ptr(shell::TextError(l10n::LocalizedMessages().configDataTooLarge())));
    // The new error replaces the one that was caught, so the too-large mark has to be set again.
    error.asTooLarge();
    return error;
}

// Reads an override variable once; its entries replace the built-in ones.
std::vector<QString> overridden(const char* variable, const std::vector<QString>& builtIn, bool domainsAllowed)
{
    // A variable that is set but empty passes this test; it then yields no entry, so the warning
    // is logged and the built-in list stays.
    if (!qEnvironmentVariableIsSet(variable))
        return builtIn;
    const QString name = QString::fromLatin1(variable);
    const SourceOverride parsed = parseSourceOverride(qEnvironmentVariable(variable), domainsAllowed);
    // One accepted entry is enough to replace the whole built-in list: with one good and one
    // refused entry, the log reports 1 in use and 1 refused.
    if (parsed.accepted.empty()) {
        base::appLog(name
                + QStringLiteral(" holds no usable entry (https, or http to a loopback address); the "
                                 "built-in ones stay"),
            base::LogLevel::warning);
        return builtIn;
    }
    QString line = name + QStringLiteral(" replaces the built-in entries: %1 in use").arg(parsed.accepted.size());
    if (!parsed.refused.empty())
        line += QStringLiteral(", %1 refused (https, or http to a loopback address only)").arg(parsed.refused.size());
    base::appLog(line, base::LogLevel::warning);
    return parsed.accepted;
}

}  // namespace

// ---- sources and forms ----

std::vector<QString> readConfigSources()
{
    return overridden("CORVANTA_CONFIG_SOURCES", builtInSources, true);
}

DohResolvers readDohResolvers()
{
    const std::vector<QString> entries
        = overridden("CORVANTA_DOH_RESOLVERS", { builtInResolvers.aliDns, builtInResolvers.cloudflare }, false);
    // dohEndpoint appends a path that begins with "/", so a base ending in "/" would produce
    // "//resolve".
    const auto trimmed = [](QString base) {
        if (base.endsWith(QLatin1Char('/')))
            base.chop(1);
        return base;
    };
    // front() needs a non-empty list, which overridden guarantees: it returns either accepted
    // entries or the two built-in ones. Entries after the second are ignored.
    return DohResolvers { trimmed(entries.front()), trimmed(entries.size() > 1 ? entries[1] : entries.front()) };
}

const std::vector<QString>& configSources()
{
    static const std::vector<QString> sources = readConfigSources();
    return sources;
}

const DohResolvers& dohResolvers()
{
    static const DohResolvers resolvers = readDohResolvers();
    return resolvers;
}

SourceOverride parseSourceOverride(const QString& text, bool domainsAllowed)
{
    SourceOverride out;
    for (const QString& part : text.split(QLatin1Char(','))) {
        const QString entry = withLowerCaseScheme(part.trimmed());
        if (entry.isEmpty())
            continue;
        // Any "://" makes the entry an address, so an unsupported scheme is refused and not tried
        // as a domain name.
        const bool address = entry.contains(QStringLiteral("://"));
        const bool ok
            = address ? isUrlSource(entry) && isAllowedAddress(entry) : domainsAllowed && looksLikeDomain(entry);
        (ok ? out.accepted : out.refused).push_back(entry);
    }
    return out;
}

bool isAllowedAddress(const QString& url)
{
    // Strict mode rejects a malformed address where the tolerant mode would try to repair it.
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    const QString scheme = parsed.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = parsed.host();
    QHostAddress address;
    if (address.setAddress(host))
        return address.isLoopback();
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

QString withLowerCaseScheme(const QString& text)
{
    for (const QLatin1String scheme : { QLatin1String("https://"), QLatin1String("http://") }) {
        if (text.startsWith(scheme, Qt::CaseInsensitive))
            return scheme + text.mid(scheme.size());
    }
    return text;
}

bool isUrlSource(const QString& source)
{
    return source.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || source.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

bool isDomainSource(const QString& source)
{
    // Simply the opposite of isUrlSource, with no check of the form; text with another scheme
    // counts as a domain here too.
    return !isUrlSource(source);
}

// ---- decoding ----

std::optional<Json> decodeBase64Utf8Json(const QString& text)
{
    // Without the abort flag Qt skips characters outside the alphabet, and plain JSON would decode
    // to garbage instead of being reported as no base64. Trimming comes first because a trailing
    // newline would also count as an error.
    const auto decoded = QByteArray::fromBase64Encoding(
        text.trimmed().toUtf8(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The conversion runs on this assignment, so hasError() has a meaning only afterwards.
    const QString json = utf8(*decoded);
    if (utf8.hasError())
        return std::nullopt;
    return base::parseJson(json);
}

std::optional<Json> decodeConfigText(const Json& body)
{
    if (body.is_object())
        return body;
    try {
        const QString text = jsonText(body);
        const std::optional<Json> decoded = decodeBase64Utf8Json(text);
        // Base64 is tried first. Text starting with "{" is no base64 and is parsed directly. The
        // text 1234 is valid base64, but its bytes D7 6D F8 are not UTF-8, so it is parsed as a
        // number and then dropped for not being an object. Base64 whose content is no JSON throws,
        // and ends as none without a second attempt.
        Json value = decoded ? *decoded : base::parseJson(text);
        if (value.is_object())
            return value;
    } catch (...) { }
    return std::nullopt;
}

std::optional<Json> decodeLinksText(const Json& body)
{
    return decodeConfigText(body);
}

std::optional<Json> decodeReleaseText(const QString& text)
{
    // Wrapped as a JSON string so that decodeConfigText takes its text branch.
    return decodeConfigText(Json(text.toStdString()));
}

std::exception_ptr rejectOversizedConfig(std::exception_ptr failure)
{
    try {
        // Rethrowing is how the type behind an exception_ptr can be inspected; the handlers below
        // keep it from leaving the function.
        std::rethrow_exception(failure);
    } catch (const HttpError& error) {
        if (error.isTooLarge())
            return std::make_exception_ptr(tooLargeFailure());
    } catch (...) { }
    return failure;
}

// ---- one source ----

QCoro::Task<std::optional<ClientConfig>> PanelHostResolver::fetchConfigSource(QString source)
{
    // Lets a caller pass either kind of source; runSource has already separated them.
    if (isDomainSource(source)) {
        auto looking = lookupTxtConfig(std::move(source));
        std::optional<ClientConfig> found = co_await looking;
        co_return found;
    }
    HttpRequest request;
    request.url = withLowerCaseScheme(source);
    // The body is taken as text because a source may answer with base64; decodeConfigText does the
    // parsing.
    request.responseType = shell::ResponseType::plain;
    request.validateStatus = acceptEveryStatus;
    std::optional<ClientConfig> config;
    try {
        auto sending = send(std::move(request));
        const HttpResponse response = co_await sending;
        if (response.statusCode == 200) {
            // A missing body is read as empty text, which holds no object, so config stays none.
            if (const auto object = decodeConfigText(response.data.value_or(Json(std::string()))))
                config = clientConfigFromJson(*object);
        }
    } catch (...) {
        // Network, size and conversion failures end alike, so discovery counts this source as
        // answered without a configuration.
        config.reset();
    }
    co_return config;
}

}  // namespace corvanta::account
