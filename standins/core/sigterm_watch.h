#pragma once
// Turns SIGTERM into a Qt signal on the event loop. The handler only writes
// one byte to a pipe (async-signal-safe); the rest runs in received().

#include <QObject>

class QSocketNotifier;

namespace corvanta::standins {

class SigtermWatch : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SigtermWatch)

public:
    // One instance per process: it owns the SIGTERM disposition.
    explicit SigtermWatch(QObject* parent = nullptr);
    ~SigtermWatch() override;

signals:
    void received();

private:
    void drain();

    int readFd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace corvanta::standins
