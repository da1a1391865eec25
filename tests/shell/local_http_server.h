#pragma once
// A minimal HTTP/1.1 server on 127.0.0.1 for client tests: records every
// request and answers it from a handler, or never (to provoke time-outs).
// With tls set it speaks only TLS, with the certificate and key given.
//
//   LocalHttpServer server;
//   server.respond([](const auto&) { return LocalHttpServer::Reply{404, "missing"}; });
//   QString url = server.url("/file");

#include <functional>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>

#include "http_request.h"
#include "support/test_certificate.h"  // makeSelfSignedCertificate, once declared here

namespace corvanta::test {

class LocalHttpServer {
public:
    using Request = standins::HttpRequest;
    using Reply = standins::HttpReply;
    // nullopt: keep the connection open and never answer.
    using Handler = std::function<std::optional<Reply>(const Request&)>;

    using Tls = TlsIdentity;

    explicit LocalHttpServer(std::optional<Tls> tls = std::nullopt);
    ~LocalHttpServer();

    void respond(Handler handler) { handler_ = std::move(handler); }
    quint16 port() const;
    QString url(const QString& path) const;
    const std::vector<Request>& requests() const { return requests_; }
    // Connections accepted (also those whose request never completed).
    int connections() const { return connections_; }

private:
    void serve(QTcpSocket* socket);

    std::unique_ptr<QTcpServer> server_;
    bool tls_ = false;
    Handler handler_;
    std::vector<Request> requests_;
    int connections_ = 0;
};

}  // namespace corvanta::test
