/*
 * Accepts TCP clients on the loopback address, adds the size of what they send to a running total
 * and throws the bytes away. Sockets delete themselves after disconnecting, so the client list
 * holds guarded pointers that turn null, and each use must check them.
 */
#include "mixed_listener.h"

#include <QHostAddress>

namespace corvanta::standins {

MixedListener::MixedListener(QObject* parent) : QObject(parent)
{
    connect(&server_, &QTcpServer::newConnection, this, &MixedListener::accept);
}

bool MixedListener::listen(int port)
{
    if (port < 0 || port > 65535)
        return false;
    if (server_.isListening() && (port == 0 || server_.serverPort() == port))
        return true;
    // close() ends listening only: clients already accepted stay connected when the port moves.
    // The old port is given up first, so a failed bind leaves no listener.
    server_.close();
    return server_.listen(QHostAddress(QHostAddress::LocalHost), static_cast<quint16>(port));
}

void MixedListener::stop()
{
    server_.close();
    closeConnections();
}

void MixedListener::accept()
{
    while (QTcpSocket* client = server_.nextPendingConnection()) {
        connect(client, &QTcpSocket::readyRead, this, [this, client] { total_.up += client->readAll().size(); });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        clients_.emplace_back(client);
    }
    // Entries of deleted sockets are dropped here, so the list does not grow with every past
    // connection.
    std::erase_if(clients_, [](const QPointer<QTcpSocket>& c) { return c.isNull(); });
}

void MixedListener::closeConnections()
{
    for (const QPointer<QTcpSocket>& client : clients_) {
        if (client)
            client->disconnectFromHost();
    }
}

void MixedListener::resetConnections()
{
    for (const QPointer<QTcpSocket>& client : clients_) {
        if (client) {
            client->abort();
            client->deleteLater();
        }
    }
}

TrafficSample MixedListener::takeTraffic()
{
    // With 500 bytes in total and 300 already taken, this returns 200, and a second call straight
    // after returns 0.
    const TrafficSample delta{total_.up - taken_.up, total_.down - taken_.down};
    taken_ = total_;
    return delta;
}

void MixedListener::resetTraffic()
{
    // Both must be cleared together; a zero total with an old taken_ would make the next delta
    // negative.
    total_ = {};
    taken_ = {};
}

}  // namespace corvanta::standins
