/*
 * Runs a loopback HTTP or HTTPS server inside the test process. The constructor chooses the plain
 * or TLS server, installs a default handler and starts listening. Accepted connections go to
 * serve(), which gathers bytes until whole requests can be taken out, records them and writes what
 * the handler returns. The work hangs on Qt signals, so the owning thread must run its event loop
 * for a request to be answered.
 */
#include "local_http_server.h"

#include <QProcess>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace corvanta::test {

LocalHttpServer::LocalHttpServer(std::optional<Tls> tls)
{
    if (tls) {
        auto server = std::make_unique<QSslServer>();
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(tls->certificate);
        config.setPrivateKey(tls->key);
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        server->setSslConfiguration(config);
        server_ = std::move(server);
        tls_ = true;
    } else {
        server_ = std::make_unique<QTcpServer>();
    }
    handler_ = [](const Request&) { return Reply{}; };
    QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, server_.get(), [this] {
        // One signal may stand for several queued connections, so the queue is drained each time.
        while (QTcpSocket* socket = server_->nextPendingConnection())
            serve(socket);
    });
    if (!server_->listen(QHostAddress::LocalHost))
        ADD_FAILURE() << "local server cannot listen: " << server_->errorString().toStdString();
}

LocalHttpServer::~LocalHttpServer() = default;

quint16 LocalHttpServer::port() const
{
    return server_->serverPort();
}

QString LocalHttpServer::url(const QString& path) const
{
    return (tls_ ? QStringLiteral("https://127.0.0.1:") : QStringLiteral("http://127.0.0.1:"))
        + QString::number(port()) + path;
}

void LocalHttpServer::serve(QTcpSocket* socket)
{
    ++connections_;
    socket->setParent(server_.get());
    // A request may arrive in pieces; the shared buffer keeps the unfinished part between
    // readyRead signals.
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        *buffer += socket->readAll();
        while (auto request = standins::takeHttpRequest(*buffer)) {
            requests_.push_back(*request);
            const std::optional<Reply> reply = handler_(*request);
            // The request is already recorded here, and the socket stays open.
            if (!reply)
                continue;
            socket->write(standins::httpAnswer(*reply));
            // Closing waits until the written reply has been sent.
            socket->disconnectFromHost();
        }
    });
}

}  // namespace corvanta::test
