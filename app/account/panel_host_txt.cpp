// The DNS TXT path: a domain source is looked up through both DNS-over-HTTPS
// resolvers at once, its TXT records joined and decoded; the first resolver
// whose answer decodes wins. The configuration, the "More" links document
// and the release manifest are read this way.

#include "account/panel_host_resolver.h"

#include <algorithm>
#include <functional>

#include <QRegularExpression>

#include "account/panel_host_requests.h"

namespace corvanta::account {

using base::Json;
using detail::acceptEveryStatus;
using detail::sendShortLived;
using detail::sendWith;
using shell::HttpClient;
using shell::HttpRequest;
using shell::HttpResponse;

namespace {

using Send = std::function<QCoro::Task<HttpResponse>(HttpRequest)>;

QString withoutScheme(QString domain)
{
    static const QRegularExpression scheme(
        QStringLiteral("^(http(s)?:\\/\\/)"), QRegularExpression::CaseInsensitiveOption);
    return domain.remove(scheme);
}

QString dohEndpoint(const DohResolvers& resolvers, DnsProvider provider)
{
    return provider == DnsProvider::aliDns ? resolvers.aliDns + QStringLiteral("/resolve")
                                           : resolvers.cloudflare + QStringLiteral("/dns-query");
}

// The first query to find something wins; none when all found nothing.
template <typename T> QCoro::Task<std::optional<T>> firstFound(std::vector<QCoro::Task<std::optional<T>>> queries)
{
    base::Completion<std::optional<T>> found;
    // Shared because a slower query can still be running, and counting down, after this coroutine
    // has returned the winner's value.
    auto left = std::make_shared<std::size_t>(queries.size());
    // Without queries nobody would ever settle found, and the wait below would not end.
    if (queries.empty())
        found.set(std::nullopt);
    for (auto& query : queries) {
        // The task, the completion and the counter are parameters so that they live in the
        // coroutine frame; captures would go with the temporary closure.
        [](QCoro::Task<std::optional<T>> q, base::Completion<std::optional<T>> out,
            std::shared_ptr<std::size_t> pending) -> QCoro::Task<> {
            std::optional<T> value;
            try {
                value = co_await std::move(q);
            } catch (...) {
                // A query that throws counts as one that found nothing, so the other one can still
                // win.
                value.reset();
            }
            // Counted down before the test, so the last query sees 0. With two queries, a first
            // one ending empty leaves 1 and settles nothing; the second then settles the result,
            // with its value or with none.
            --*pending;
            if (value)
                out.set(std::move(value));
            else if (*pending == 0)
                out.set(std::nullopt);
        }(std::move(query), found, left);
    }
    auto waiting = found.wait();
    std::optional<T> result = co_await waiting;
    co_return result;
}

// One resolver's TXT text for domain; none on any failure.
QCoro::Task<std::optional<QString>> queryTxtText(
    Send send, QString domain, DnsProvider provider, DohResolvers resolvers, bool dnsJsonAlways)
{
    HttpRequest request;
    request.url = dohEndpoint(resolvers, provider);
    request.query = { { QStringLiteral("name"), domain }, { QStringLiteral("type"), QStringLiteral("TXT") } };
    // Cloudflare's endpoint answers in JSON when this type is asked for. The other resolver gets
    // the header only if the caller wants it, as lookupTxtRelease does.
    if (provider == DnsProvider::cloudflare || dnsJsonAlways)
        request.headers = { { "accept", "application/dns-json" } };
    request.validateStatus = acceptEveryStatus;
    std::optional<QString> text;
    try {
        auto sending = send(std::move(request));
        const HttpResponse response = co_await sending;
        if (response.statusCode != 200 || !response.data)
            co_return std::nullopt;
        Json answer = *response.data;
        // The body can arrive as unparsed text, depending on how the client treated the answer, so
        // it is parsed here; a parse error ends in the catch below.
        if (answer.is_string())
            answer = base::parseJson(answer.get<std::string>());
        if (!answer.is_object())
            co_return std::nullopt;
        const auto status = answer.find("Status");
        // Status is the DNS response code: 0 is success, 3 means that the name does not exist. The
        // type is tested before the read, so a "0" written as text is refused too.
        if (status == answer.end() || !status->is_number_integer() || status->get<std::int64_t>() != 0)
            co_return std::nullopt;
        text = joinTxtAnswer(answer);
    } catch (...) {
        text.reset();
    }
    co_return text;
}

// A plain function pointer: the coroutines copy it and need not keep any decoder state alive.
template <typename T> using Decode = std::optional<T> (*)(const QString& joined);

// queryTxtText read by decode; a decoding failure is nothing.
template <typename T>
QCoro::Task<std::optional<T>> queryTxtAs(
    Send send, QString domain, DnsProvider provider, DohResolvers resolvers, bool dnsJsonAlways, Decode<T> decode)
{
    auto querying = queryTxtText(std::move(send), std::move(domain), provider, std::move(resolvers), dnsJsonAlways);
    const std::optional<QString> joined = co_await querying;
    std::optional<T> out;
    if (joined) {
        try {
            out = decode(*joined);
        } catch (...) {
            out.reset();
        }
    }
    co_return out;
}

// Both resolvers at once; the first that yields a value answers.
template <typename T>
QCoro::Task<std::optional<T>> lookupTxt(
    Send aliSend, Send cloudSend, QString domain, DohResolvers resolvers, bool dnsJsonAlways, Decode<T> decode)
{
    const QString name = withoutScheme(std::move(domain));
    // QCoro tasks start running when they are created, so both queries are under way before
    // firstFound waits for either. Awaiting the first before creating the second would add its
    // whole delay to the lookup.
    std::vector<QCoro::Task<std::optional<T>>> queries;
    queries.push_back(queryTxtAs<T>(aliSend, name, DnsProvider::aliDns, resolvers, dnsJsonAlways, decode));
    queries.push_back(queryTxtAs<T>(cloudSend, name, DnsProvider::cloudflare, resolvers, dnsJsonAlways, decode));
    auto racing = firstFound<T>(std::move(queries));
    std::optional<T> out = co_await racing;
    co_return out;
}

// The joined text goes in as a JSON string, so base64 is tried before plain JSON. If
// clientConfigFromJson throws, queryTxtAs turns that into none, while parseTxtAnswer passes it on
// to its caller.
std::optional<ClientConfig> configOfText(const QString& joined)
{
    const auto object = decodeConfigText(Json(joined.toStdString()));
    if (!object)
        return std::nullopt;
    return clientConfigFromJson(*object);
}

std::optional<MoreLinks> linksOfText(const QString& joined)
{
    const auto object = decodeLinksText(Json(joined.toStdString()));
    if (!object)
        return std::nullopt;
    return moreLinksFromJson(*object);
}

std::optional<Json> releaseOfText(const QString& joined)
{
    return decodeReleaseText(joined);
}

}  // namespace

// Joins the parts in the order of the answer, so a value split over several strings or records
// becomes whole again: the data "eyJh" "Ijox" in one record and "fQ==" in the next give
// eyJhIjoxfQ==, the base64 of {"a":1}.
std::optional<QString> joinTxtAnswer(const Json& answer)
{
    if (!answer.is_object())
        return std::nullopt;
    const auto records = answer.find("Answer");
    if (records == answer.end() || !records->is_array() || records->empty())
        return std::nullopt;
    QString joined;
    for (const Json& record : *records) {
        if (!record.is_object())
            continue;
        const auto type = record.find("type");
        // 16 is the DNS type number of TXT. An answer may also list other records, such as the
        // CNAME that led to the name, and those are passed over.
        if (type == record.end() || !type->is_number_integer() || type->get<std::int64_t>() != 16)
            continue;
        const auto data = record.find("data");
        if (data == record.end() || data->is_null())
            continue;
        // A record without data is skipped, but data of another type voids the whole answer, since
        // joining the rest would give a text with a gap.
        if (!data->is_string())
            return std::nullopt;
        QString part = QString::fromStdString(data->get<std::string>());
        // DNS JSON puts each string of a record in quotes. Removing them all means that the text
        // has to be base64 to survive: plain {"a":1} would become {a:1}, which is no JSON.
        part.remove(QLatin1Char('"'));
        part.erase(std::remove_if(part.begin(), part.end(), [](QChar c) { return c.isSpace(); }), part.end());
        joined += part;
    }
    // Reached with nothing when no record was TXT or when the data held only quotes and blanks.
    if (joined.isEmpty())
        return std::nullopt;
    return joined;
}

std::optional<ClientConfig> parseTxtAnswer(const Json& answer)
{
    // Looks at the records alone; the check of the answer's Status belongs to queryTxtText.
    const std::optional<QString> joined = joinTxtAnswer(answer);
    if (!joined)
        return std::nullopt;
    return configOfText(*joined);
}

QCoro::Task<std::optional<ClientConfig>> PanelHostResolver::lookupTxtConfig(QString domain)
{
    // Both queries go through the resolver's own client and so carry its cancel token, which ends
    // them when the resolver is destroyed. The lambda holds a bare this, so the resolver must
    // exist whenever a query is sent.
    const Send viaResolver = [this](HttpRequest r) { return send(std::move(r)); };
    auto looking
        = lookupTxt<ClientConfig>(viaResolver, viaResolver, std::move(domain), resolvers_, false, configOfText);
    std::optional<ClientConfig> config = co_await looking;
    co_return config;
}

QCoro::Task<std::optional<ClientConfig>> PanelHostResolver::queryDohTxt(QString domain, DnsProvider provider)
{
    // Asks the given provider alone, with no race and without removing a scheme from domain as
    // lookupTxt does.
    const Send viaResolver = [this](HttpRequest r) { return send(std::move(r)); };
    auto querying = queryTxtAs<ClientConfig>(viaResolver, std::move(domain), provider, resolvers_, false, configOfText);
    std::optional<ClientConfig> config = co_await querying;
    co_return config;
}

QCoro::Task<std::optional<MoreLinks>> lookupTxtLinks(QString domain, DohResolvers resolvers)
{
    // Each query gets a temporary client of its own, so this lookup needs no resolver object, and
    // the slower query can finish after the links have been returned.
    const Send shortLived = [](HttpRequest r) { return sendShortLived(std::move(r)); };
    auto looking = lookupTxt<MoreLinks>(shortLived, shortLived, std::move(domain), resolvers, false, linksOfText);
    std::optional<MoreLinks> links = co_await looking;
    co_return links;
}

QCoro::Task<std::optional<Json>> lookupTxtRelease(HttpClient& client, QString domain, DohResolvers resolvers)
{
    // Holds the client by address. The caller must keep it alive until both queries have ended,
    // and the slower one can outlast the returned manifest.
    const Send viaClient = [target = &client](HttpRequest r) { return sendWith(target, std::move(r)); };
    auto looking = lookupTxt<Json>(viaClient, viaClient, std::move(domain), resolvers, true, releaseOfText);
    std::optional<Json> manifest = co_await looking;
    co_return manifest;
}

}  // namespace corvanta::account
