#pragma once
// Reopen on a second launch, where no Dock tells the running instance: the
// running host listens on an owner-only local socket, a second instance
// connects and sends the fixed text "reopen". Only a peer of the same user is
// heard, and nothing from the socket is parsed beyond that text.

#include <functional>

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace corvanta::host {

// $XDG_RUNTIME_DIR/corvanta-<uid>.reopen, the home folder when the variable
// is unset or not absolute. An instance with its own CORVANTA_HOME listens on
// a socket of that home (corvanta-<uid>-<hash of the home>.reopen): it is
// another instance, not a second launch of the first.
QString reopenSocketPath();

// Connects to path, sends "reopen" and waits at most a second for the running
// instance to take it; done(true) when it did. done is called once, on a
// later turn of the event loop.
void sendReopenRequest(const QString& path, std::function<void(bool delivered)> done);

class ReopenListener final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReopenListener)
public:
    ReopenListener(QString path, std::function<void()> onReopen, QObject* parent = nullptr);
    ~ReopenListener() override;

    // Listens unless another instance already does (a stale socket file is
    // replaced); false when not listening.
    bool listen();

private:
    void accept();
    void read(QLocalSocket* socket);

    QString path_;
    std::function<void()> onReopen_;
    QLocalServer* server_;
};

}  // namespace corvanta::host
