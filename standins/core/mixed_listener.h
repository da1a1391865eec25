#pragma once
// The core's mixed port: a TCP listener on 127.0.0.1 only. It proxies
// nothing (the stand-in never reaches the network); it accepts, counts what
// clients send as upload traffic and discards it.

#include <cstdint>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace corvanta::standins {

struct TrafficSample {
    std::int64_t up = 0;
    std::int64_t down = 0;
};

class MixedListener : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MixedListener)

public:
    explicit MixedListener(QObject* parent = nullptr);

    // Listens on port, moving there when already listening elsewhere; port
    // 0 takes any free one (or keeps the one bound). Returns false (with
    // errorText set) when the port cannot be bound.
    bool listen(int port);
    void stop();
    bool isListening() const { return server_.isListening(); }
    quint16 port() const { return server_.serverPort(); }
    QString errorText() const { return server_.errorString(); }

    void closeConnections();  // orderly close
    void resetConnections();  // abort

    // Traffic since the previous call, and since the last reset.
    TrafficSample takeTraffic();
    TrafficSample totalTraffic() const { return total_; }
    void resetTraffic();

private:
    void accept();

    QTcpServer server_;
    std::vector<QPointer<QTcpSocket>> clients_;
    TrafficSample total_;
    TrafficSample taken_;
};

}  // namespace corvanta::standins
