#include "panel_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace corvanta::standins {

namespace {

// Requests larger than this are refused; the panel's are small.
constexpr qsizetype maxRequestSize = 1 << 20;

QByteArray reasonFor(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// The complete request at the front of buffer, removed from it.
std::optional<PanelServer::Request> takeRequest(QByteArray& buffer)
{
    const auto end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return std::nullopt;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    PanelServer::Request request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    const QByteArray target = first.value(1);
    const auto question = target.indexOf('?');
    request.path = question < 0 ? target : target.left(question);
    request.query = question < 0 ? QByteArray() : target.mid(question + 1);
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

QByteArray PanelServer::Request::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

PanelServer::PanelServer(quint16 port) : server_(std::make_unique<QTcpServer>())
{
    QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, server_.get(), [this] {
        while (QTcpSocket* socket = server_->nextPendingConnection())
            accept(socket);
    });
    server_->listen(QHostAddress::LocalHost, port);
}

PanelServer::~PanelServer() = default;

bool PanelServer::isListening() const
{
    return server_->isListening();
}

QString PanelServer::errorString() const
{
    return server_->errorString();
}

quint16 PanelServer::port() const
{
    return server_->serverPort();
}

QString PanelServer::url(const QString& pathAndQuery) const
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(port()) + pathAndQuery;
}

void PanelServer::serve(const QByteArray& path, Reply reply)
{
    routes_[path] = [reply = std::move(reply)](const Request&) { return reply; };
}

void PanelServer::route(const QByteArray& path, Handler handler)
{
    routes_[path] = std::move(handler);
}

void PanelServer::remove(const QByteArray& path)
{
    routes_.erase(path);
}

std::vector<PanelServer::Request> PanelServer::requestsFor(const QByteArray& path) const
{
    std::vector<Request> out;
    for (const Request& r : requests_) {
        if (r.path == path)
            out.push_back(r);
    }
    return out;
}

PanelServer::Reply PanelServer::answer(const Request& request)
{
    const auto it = routes_.find(request.path);
    if (it == routes_.end())
        return Reply{404, "not found"};
    return it->second(request);
}

void PanelServer::accept(QTcpSocket* socket)
{
    socket->setParent(server_.get());
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        *buffer += socket->readAll();
        if (buffer->size() > maxRequestSize) {
            socket->abort();
            return;
        }
        while (auto request = takeRequest(*buffer)) {
            requests_.push_back(*request);
            const Reply reply = answer(*request);
            QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonFor(reply.status)
                + "\r\nContent-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n";
            for (const auto& [name, value] : reply.headers)
                out += name + ": " + value + "\r\n";
            out += "\r\n" + reply.body;
            socket->write(out);
            socket->disconnectFromHost();
        }
    });
}

}  // namespace corvanta::standins
