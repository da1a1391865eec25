#pragma once
// A port on 127.0.0.1 that refuses connections for the whole test run: it is
// bound without listening and never shared, so no server started by a test
// running alongside can take it (a port merely probed and closed can be).

#include <QHostAddress>
#include <QTcpSocket>

namespace corvanta::test {

inline quint16 closedPort()
{
    static QTcpSocket* holder = [] {
        auto* socket = new QTcpSocket;
        socket->bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress);
        return socket;
    }();
    return holder->localPort();
}

}  // namespace corvanta::test
