#pragma once
// The stand-in provider panel: an HTTP/1.1 server on 127.0.0.1 only, for
// tests and for trying the app by hand. Each test scripts what a path
// answers; every request is recorded. Headers are sent exactly as given,
// duplicates included, so clients can be tested against malformed answers.
//
//   PanelServer panel;
//   panel.serve("/sub", {.body = yaml, .headers = {{"subscription-userinfo", "upload=1; total=9"}}});
//   QString url = panel.url("/sub?token=t");

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QString>

#include "http_request.h"

class QTcpServer;
class QTcpSocket;

namespace corvanta::standins {

class PanelServer {
public:
    struct Request {
        QByteArray method;
        QByteArray path;   // without the query
        QByteArray query;  // without "?"
        HttpHeaders headers;
        QByteArray body;
        // The first header of that name in any letter case; empty when absent.
        QByteArray header(const QByteArray& name) const { return headerValue(headers, name); }
    };
    using Reply = HttpReply;
    using Handler = std::function<Reply(const Request&)>;

    // Listens on 127.0.0.1 at port (0: any free port).
    explicit PanelServer(quint16 port = 0);
    ~PanelServer();
    PanelServer(const PanelServer&) = delete;
    PanelServer& operator=(const PanelServer&) = delete;

    bool isListening() const;
    QString errorString() const;
    quint16 port() const;
    // "http://127.0.0.1:<port>" followed by pathAndQuery.
    QString url(const QString& pathAndQuery) const;

    // What path answers from now on; a path without a route answers 404.
    void serve(const QByteArray& path, Reply reply);
    void route(const QByteArray& path, Handler handler);
    void remove(const QByteArray& path);

    const std::vector<Request>& requests() const { return requests_; }
    // The requests made for path.
    std::vector<Request> requestsFor(const QByteArray& path) const;

private:
    void accept(QTcpSocket* socket);
    Reply answer(const Request& request);

    std::unique_ptr<QTcpServer> server_;
    std::map<QByteArray, Handler> routes_;
    std::vector<Request> requests_;
};

}  // namespace corvanta::standins
