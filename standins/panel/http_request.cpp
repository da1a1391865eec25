/*
 * Turns received bytes into requests and replies into bytes to send, keeping nothing between calls
 * but what the caller's buffer holds. takeHttpRequest finds the blank line that ends a head, has
 * parseHttpHead read what precedes it, and cuts the request off the buffer only when its body is
 * complete, so a caller can append bytes and call again. httpAnswer goes the other way, with
 * httpReason for the status line.
 */
#include "http_request.h"

#include <algorithm>

namespace corvanta::standins {

QByteArray httpReason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 413: return "Content Too Large";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

QByteArray headerValue(const HttpHeaders& headers, const QByteArray& name)
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QByteArray HttpRequest::header(const QByteArray& name) const
{
    return headerValue(headers, name);
}

HttpRequest parseHttpHead(const QByteArray& head)
{
    const QList<QByteArray> lines = head.split('\n');
    HttpRequest request;
    // value() gives an empty text for a missing part, so an empty or one-word first line leaves
    // the target empty. The trimming also removes the \r that splitting at \n leaves behind.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const auto colon = lines[i].indexOf(':');
        if (colon < 0)
            continue;
        // Only the first colon divides: "Host: panel:80" gives the value "panel:80".
        request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    return request;
}

qsizetype contentLength(const HttpRequest& request)
{
    const QByteArray text = request.header("content-length");
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const qsizetype length = text.toLongLong(&ok);
    return ok && length >= 0 ? length : -1;
}

std::optional<HttpRequest> takeHttpRequest(QByteArray& buffer)
{
    const auto end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return std::nullopt;
    HttpRequest request = parseHttpHead(buffer.left(end));
    const qsizetype length = std::max<qsizetype>(contentLength(request), 0);
    if (buffer.size() < end + 4 + length)
        return std::nullopt;
    request.body = buffer.mid(end + 4, length);
    // The 4 is the length of \r\n\r\n: a head of 30 bytes and a body of 5 remove 39. What follows
    // stays as the start of the next request.
    buffer.remove(0, end + 4 + length);
    return request;
}

QByteArray httpAnswer(const HttpReply& reply)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + httpReason(reply.status)
        + "\r\nContent-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n";
    for (const auto& [name, value] : reply.headers)
        out += name + ": " + value + "\r\n";
    out += "\r\n" + reply.body;
    return out;
}

}  // namespace corvanta::standins
