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
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        *buffer += socket->readAll();
        while (auto request = standins::takeHttpRequest(*buffer)) {
            requests_.push_back(*request);
            const std::optional<Reply> reply = handler_(*request);
            if (!reply)
                continue;
            socket->write(standins::httpAnswer(*reply));
            socket->disconnectFromHost();
        }
    });
}

std::optional<LocalHttpServer::Tls> makeSelfSignedCertificate()
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) {
        ADD_FAILURE() << "the openssl tool is needed to make a test certificate (scripts/bootstrap)";
        return std::nullopt;
    }
    QTemporaryDir dir;
    const QString keyPath = dir.filePath(QStringLiteral("key.pem"));
    const QString certPath = dir.filePath(QStringLiteral("cert.pem"));
    QProcess process;
    process.start(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                            QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), keyPath,
                            QStringLiteral("-out"), certPath, QStringLiteral("-days"), QStringLiteral("2"),
                            QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                            QStringLiteral("subjectAltName=IP:127.0.0.1")});
    // A real child process: waiting for it is the point, bounded generously.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "openssl failed: " << process.readAllStandardError().toStdString();
        return std::nullopt;
    }
    QFile keyFile(keyPath);
    QFile certFile(certPath);
    if (!keyFile.open(QIODevice::ReadOnly) || !certFile.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "openssl wrote no certificate";
        return std::nullopt;
    }
    LocalHttpServer::Tls tls{QSslCertificate(certFile.readAll(), QSsl::Pem), QSslKey(keyFile.readAll(), QSsl::Rsa, QSsl::Pem)};
    if (tls.certificate.isNull() || tls.key.isNull()) {
        ADD_FAILURE() << "openssl wrote an unreadable certificate";
        return std::nullopt;
    }
    return tls;
}

}  // namespace corvanta::test
