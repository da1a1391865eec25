#pragma once
// Reading HTTP/1.1 requests off a byte stream and writing plain answers, for
// the servers that stand in for remote ends (the panel, the test servers).

#include <optional>
#include <utility>

#include <QByteArray>
#include <QList>

namespace corvanta::standins {

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

struct HttpRequest {
    QByteArray method;
    QByteArray target;  // as sent: a path with its query, or an absolute URL for a proxy
    HttpHeaders headers;
    QByteArray body;
    // The first header of that name in any letter case; empty when absent.
    QByteArray header(const QByteArray& name) const;
};

struct HttpReply {
    int status = 200;
    QByteArray body{};
    HttpHeaders headers{};
};

// The first header of that name in any letter case; empty when absent.
QByteArray headerValue(const HttpHeaders& headers, const QByteArray& name);

// The method, target and headers of a request head (the text before the
// blank line); the body stays empty.
HttpRequest parseHttpHead(const QByteArray& head);

// The request's Content-Length: 0 when absent, -1 when it is no number.
qsizetype contentLength(const HttpRequest& request);

// The complete request at the front of buffer, removed from it; nullopt
// while it is incomplete.
std::optional<HttpRequest> takeHttpRequest(QByteArray& buffer);

// "OK", "Not Found", ... for status.
QByteArray httpReason(int status);

// The answer on the wire; it closes the connection, and headers are sent
// exactly as given, duplicates included.
QByteArray httpAnswer(const HttpReply& reply);

}  // namespace corvanta::standins
