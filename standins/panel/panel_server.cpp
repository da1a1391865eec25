#include "panel_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace corvanta::standins {

namespace {

// Requests larger than this are refused; the panel's are small.
constexpr qsizetype maxRequestSize = 1 << 20;

// The complete request at the front of buffer, removed from it.
std::optional<PanelServer::Request> takeRequest(QByteArray& buffer)
{
    std::optional<HttpRequest> taken = takeHttpRequest(buffer);
    if (!taken)
        return std::nullopt;
    const auto question = taken->target.indexOf('?');
    return PanelServer::Request{
        .method = std::move(taken->method),
        .path = question < 0 ? taken->target : taken->target.left(question),
        .query = question < 0 ? QByteArray() : taken->target.mid(question + 1),
        .headers = std::move(taken->headers),
        .body = std::move(taken->body),
    };
}

}  // namespace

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
            socket->write(httpAnswer(answer(*request)));
            socket->disconnectFromHost();
        }
    });
}

}  // namespace corvanta::standins
