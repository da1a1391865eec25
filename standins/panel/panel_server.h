#pragma once
// The stand-in provider panel: an HTTP/1.1 server on 127.0.0.1 only, for
// tests and for trying the app by hand. Each test scripts what a path
// answers; every request is recorded. Headers are sent exactly as given,
// duplicates included, so clients can be tested against malformed answers.
//
//   PanelServer panel;
//   panel.serve("/sub", {.body = yaml, .headers = {{"subscription-userinfo", "upload=1; total=9"}}});
//   panel.script("/sub", PanelScript::resetAfterBody().times(2));  // over the route, twice
//   QString url = panel.url("/sub?token=t");

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

#include "base/scheduler.h"
#include "http_request.h"

class QTcpServer;
class QTcpSocket;

namespace corvanta::standins {

// What one path does in place of its route: a fixed answer or a fault.
// Unless limited with times(), it holds until the path is unscripted.
class PanelScript {
public:
    enum class Action {
        answer,             // the fixed reply
        neverAnswer,        // keep the connection open, silent
        closeBeforeAnswer,  // close the connection once the request arrived
        resetAfterBody,     // reset the connection (RST) once the request body arrived
        delay,              // the route's own answer, after a real delay (hand runs)
        body,               // a 200 answer of `bytes` bytes, streamed
        redirect,           // status with a Location header
        trickle,            // a 200 answer of `bytes` bytes (with its length), one byte each `wait`
    };
    enum class BodyEnd {
        withLength,     // Content-Length given, every byte sent
        withoutLength,  // no Content-Length: the close ends the body
        early,          // Content-Length given, the connection closes half-way
    };

    static PanelScript answer(HttpReply reply);
    static PanelScript json(int status, const QByteArray& jsonBody);
    static PanelScript neverAnswer();
    static PanelScript closeBeforeAnswer();
    static PanelScript resetAfterBody();
    static PanelScript delay(base::Millis wait);
    static PanelScript body(qsizetype bytes, BodyEnd end = BodyEnd::withLength);
    // A 200 answer of content (with its length), streamed as the socket drains,
    // so the server holds no second copy of a large body.
    static PanelScript body(std::shared_ptr<const QByteArray> content);
    static PanelScript redirect(int status, const QString& location);
    static PanelScript trickle(qsizetype bytes, base::Millis every);
    // The first k requests answer 503; later ones reach the route.
    static PanelScript failFirst(int k);

    // Only the next k requests; then the path answers from its route again.
    PanelScript times(int k) &&;

    Action action = Action::answer;
    HttpReply reply{};
    base::Millis wait{0};
    qsizetype bytes = 0;
    std::shared_ptr<const QByteArray> content{};  // of body; none: "x" bytes
    BodyEnd end = BodyEnd::withLength;
    std::optional<int> remaining{};
};

class PanelServer {
public:
    struct Request {
        QByteArray method;
        QByteArray path;   // without the query
        QByteArray query;  // without "?"
        HttpHeaders headers;
        QByteArray body;
        int connection = 0;  // 1 for the first connection accepted, and so on
        // The first header of that name in any letter case; empty when absent.
        QByteArray header(const QByteArray& name) const { return headerValue(headers, name); }
    };
    using Reply = HttpReply;
    using Handler = std::function<Reply(const Request&)>;
    using Script = PanelScript;

    struct Tls {
        QSslCertificate certificate;
        QSslKey key;
    };
    struct Options {
        quint16 port = 0;  // 0: any free port
        std::optional<Tls> tls{};
        // Larger request heads are answered 431, larger bodies 413, so a
        // broken client under test cannot exhaust memory.
        qsizetype maxHeadSize = 64 * 1024;
        qsizetype maxBodySize = 1024 * 1024;
    };

    // Listens on 127.0.0.1 only.
    explicit PanelServer(quint16 port = 0);
    explicit PanelServer(Options options);
    ~PanelServer();
    PanelServer(const PanelServer&) = delete;
    PanelServer& operator=(const PanelServer&) = delete;

    bool isListening() const;
    QString errorString() const;
    quint16 port() const;
    bool isTls() const { return options_.tls.has_value(); }
    // "http://127.0.0.1:<port>" (https in TLS mode) followed by pathAndQuery.
    QString url(const QString& pathAndQuery) const;

    // What path answers from now on; a path without a route answers 404.
    void serve(const QByteArray& path, Reply reply);
    void route(const QByteArray& path, Handler handler);
    void remove(const QByteArray& path);

    // A script over the route of path (or over its 404).
    void script(const QByteArray& path, Script script);
    void unscript(const QByteArray& path);
    // The body size one path accepts, in place of maxBodySize.
    void setBodyLimit(const QByteArray& path, qsizetype bytes);

    const std::vector<Request>& requests() const { return requests_; }
    // The requests made for path.
    std::vector<Request> requestsFor(const QByteArray& path) const;
    int connections() const { return connections_; }

private:
    struct Connection;
    void accept(QTcpSocket* socket);
    void read(const std::shared_ptr<Connection>& c);
    void dispatch(const std::shared_ptr<Connection>& c, const Request& request);
    void stream(const std::shared_ptr<Connection>& c, const Script& script);
    void trickle(const std::shared_ptr<Connection>& c, base::Millis every);
    Reply answer(const Request& request);

    Options options_;
    std::unique_ptr<QTcpServer> server_;
    std::map<QByteArray, Handler> routes_;
    std::map<QByteArray, Script> scripts_;
    std::map<QByteArray, qsizetype> bodyLimits_;
    std::vector<Request> requests_;
    int connections_ = 0;
};

}  // namespace corvanta::standins
