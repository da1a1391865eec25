#include "local_http_server.h"

#include <QProcess>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace corvanta::test {

namespace {

QByteArray reasonFor(int status)
{
    switch (status) {
    case 200: return "OK";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// The request at the front of buffer when it is complete.
std::optional<LocalHttpServer::Request> takeRequest(QByteArray& buffer)
{
    const auto end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return std::nullopt;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    LocalHttpServer::Request request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const auto colon = lines[i].indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = lines[i].left(colon).trimmed();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("content-length", Qt::CaseInsensitive) == 0)
            length = value.toLongLong();
    }
    if (buffer.size() < end + 4 + length)
        return std::nullopt;
    request.body = buffer.mid(end + 4, length);
    buffer.remove(0, end + 4 + length);
    return request;
}

}  // namespace

QByteArray LocalHttpServer::Request::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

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
        while (auto request = takeRequest(*buffer)) {
            requests_.push_back(*request);
            const std::optional<Reply> reply = handler_(*request);
            if (!reply)
                continue;
            QByteArray out = "HTTP/1.1 " + QByteArray::number(reply->status) + ' ' + reasonFor(reply->status)
                + "\r\nContent-Length: " + QByteArray::number(reply->body.size()) + "\r\nConnection: close\r\n";
            for (const auto& [name, value] : reply->headers)
                out += name + ": " + value + "\r\n";
            out += "\r\n" + reply->body;
            socket->write(out);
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
