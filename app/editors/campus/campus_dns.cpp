/*
 * Asks two resolvers for the same host and hands back the first list with an address in it.
 * lookupARecords starts both queries before it waits; each sends its request and filters the reply
 * through addressesOfAnswer. A failed query becomes an empty list, so the count of open queries
 * still reaches zero and the wait ends. The host name check stands apart: lookupARecords does not
 * call it.
 */
#include "editors/campus/campus_dns.h"

#include <memory>

#include <QHostAddress>
#include <QRegularExpression>

#include "base/coro.h"

namespace corvanta::editors {

namespace {

using account::DnsProvider;
using base::Json;

// Leaves the judgement of the status to queryA, which reads the body only for 200.
bool acceptEveryStatus(int)
{
    return true;
}

// The client is held by pointer and must outlive both queries, the slower of which may still run
// after lookupARecords has returned. The other arguments are copies kept in the coroutine frame.
QCoro::Task<std::vector<QString>> queryA(shell::HttpClient* client, account::DohResolvers resolvers, QString host,
                                         DnsProvider provider)
{
    shell::HttpRequest request;
    request.url = provider == DnsProvider::aliDns ? resolvers.aliDns + QStringLiteral("/resolve")
                                                  : resolvers.cloudflare + QStringLiteral("/dns-query");
    request.query = {{QStringLiteral("name"), host}, {QStringLiteral("type"), QStringLiteral("A")}};
    if (provider == DnsProvider::cloudflare)
        request.headers = {{"accept", "application/dns-json"}};
    request.validateStatus = acceptEveryStatus;
    std::vector<QString> found;
    try {
        auto sending = client->send(std::move(request));
        const shell::HttpResponse response = co_await sending;
        if (response.statusCode == 200 && response.data) {
            Json answer = *response.data;
            // The body may arrive as a JSON string holding the document's text, which then needs a
            // second parse; text that fails to parse ends in the catch below.
            if (answer.is_string())
                answer = base::parseJson(answer.get<std::string>());
            found = addressesOfAnswer(answer);
        }
    } catch (...) {
        found.clear();
    }
    co_return found;
}

}  // namespace

std::vector<QString> addressesOfAnswer(const Json& answer)
{
    std::vector<QString> out;
    if (!answer.is_object())
        return out;
    const auto status = answer.find("Status");
    // The kind is tested before the value is read, so a status given as the text "0" is refused
    // too.
    if (status == answer.end() || !status->is_number_integer() || status->get<std::int64_t>() != 0)
        return out;
    const auto entries = answer.find("Answer");
    if (entries == answer.end() || !entries->is_array())
        return out;
    for (const Json& entry : *entries) {
        if (!entry.is_object())
            continue;
        const auto type = entry.find("type");
        const auto data = entry.find("data");
        // Other record types can stand among the answers, such as a CNAME (type 5) ahead of the
        // addresses it leads to; they are skipped, not treated as an error.
        if (type == entry.end() || *type != Json(1) || data == entry.end() || !data->is_string())
            continue;
        const QString text = QString::fromStdString(data->get<std::string>()).trimmed();
        QHostAddress address;
        if (!address.setAddress(text) || address.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        const QString canonical = address.toString();
        if (std::find(out.begin(), out.end(), canonical) == out.end())
            out.push_back(canonical);
    }
    return out;
}

bool isValidCampusHost(const QString& host)
{
    // The lookahead limits the whole name; a label is one character, or first and last around up
    // to 61 inner ones, which makes 63.
    static const QRegularExpression name(QStringLiteral(
        "^(?=.{1,253}$)[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    return name.match(host).hasMatch();
}

QCoro::Task<std::vector<QString>> lookupARecords(shell::HttpClient& client, account::DohResolvers resolvers,
                                                 QString host)
{
    base::Completion<std::vector<QString>> first;
    auto left = std::make_shared<int>(2);
    for (DnsProvider provider : {DnsProvider::aliDns, DnsProvider::cloudflare}) {
        // The lambda captures nothing: its closure is gone once the statement ends, while the
        // coroutine may still be suspended, so what it needs is passed by value.
        [](QCoro::Task<std::vector<QString>> query, base::Completion<std::vector<QString>> out,
           std::shared_ptr<int> pending) -> QCoro::Task<> {
            std::vector<QString> found = co_await std::move(query);
            // Counted down before the test: a first empty result takes 2 to 1 and reports nothing,
            // a second takes 1 to 0 and ends the wait with an empty list.
            --*pending;
            if (!found.empty())
                out.set(std::move(found));
            else if (*pending == 0)
                out.set(std::vector<QString>{});
        }(queryA(&client, resolvers, host, provider), first, left);
    }
    auto waiting = first.wait();
    std::vector<QString> found = co_await waiting;
    co_return found;
}

}  // namespace corvanta::editors
