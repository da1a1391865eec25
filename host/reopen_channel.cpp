/*
 * Lets a second launch wake the running instance over a local socket whose path both sides get
 * from reopenSocketPath. The sender writes a fixed text and takes the closing of the connection as
 * the receipt; the listener collects the text, runs its callback and then closes. The listener
 * probes the path before it binds, so a live instance keeps its socket. The sender's outcomes all
 * meet in Request::finish, where the first one wins.
 */
#include "host/reopen_channel.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include "base/log.h"
#include "base/scheduler.h"

namespace corvanta::host {

namespace {

const QByteArray reopenText = QByteArrayLiteral("reopen");
constexpr std::chrono::milliseconds reopenWait{1000};

// Whether a server accepts on path. A Unix stream connect completes or fails
// at once, so this never waits.
bool someoneListens(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path that fills sun_path would leave no room for the ending zero, which the zeroed struct
    // otherwise supplies.
    if (native.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    const int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    // EAGAIN on a Unix socket means the server's backlog is full, so a server is there. A stale
    // socket file gives ECONNREFUSED instead. errno is read before close can change it.
    const bool accepted = result == 0 || errno == EAGAIN || errno == EINPROGRESS;
    ::close(fd);
    return accepted;
}

// Asks the kernel for the peer's user id, which the peer cannot choose. A failed query counts as
// another user.
bool peerIsThisUser(QLocalSocket* socket)
{
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    const int fd = int(socket->socketDescriptor());
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0
           && credentials.uid == ::getuid();
}

}  // namespace

QString reopenSocketPath()
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!QDir::isAbsolutePath(folder))
        folder = QDir::homePath();
    QString name = QStringLiteral("corvanta-%1").arg(::getuid());
    const QString home = qEnvironmentVariable("CORVANTA_HOME");
    if (!home.isEmpty()) {
        // Made absolute and cleaned first, so "/x/home" and "/x/home/" give the same socket name.
        // Twelve hex digits of the hash keep the path short, as socket paths are tightly limited.
        const QByteArray absolute = QFile::encodeName(QDir::cleanPath(QDir(home).absolutePath()));
        name += QLatin1Char('-') +
                QString::fromLatin1(QCryptographicHash::hash(absolute, QCryptographicHash::Sha256).toHex().left(12));
    }
    return QDir::cleanPath(folder) + QLatin1Char('/') + name + QStringLiteral(".reopen");
}

void sendReopenRequest(const QString& path, std::function<void(bool delivered)> done)
{
    // Shared by the socket's slots and the timer, which keep it alive until finish drops them.
    struct Request {
        std::function<void(bool)> done;
        QLocalSocket* socket = new QLocalSocket;
        base::TimerHandle timeout;
        bool written = false;

        void finish(bool delivered)
        {
            if (!done)
                return;
            timeout.cancel();
            // Comes before abort, which could otherwise emit disconnected and enter finish again
            // while done is still set.
            socket->disconnect();
            socket->abort();
            socket->deleteLater();
            // Never from inside connectToServer: the caller may not be ready.
            base::scheduler().singleShot(std::chrono::milliseconds(0),
                                         [done = std::exchange(done, {}), delivered] { done(delivered); });
        }
    };
    auto request = std::make_shared<Request>();
    request->done = std::move(done);
    QLocalSocket* socket = request->socket;
    QObject::connect(socket, &QLocalSocket::connected, socket, [request] { request->socket->write(reopenText); });
    // Counts as written once Qt's buffer is empty; a connection closed before that reports false.
    QObject::connect(socket, &QLocalSocket::bytesWritten, socket, [request] {
        request->written = request->socket->bytesToWrite() == 0;
    });
    // The running instance closes the connection once it took the text.
    QObject::connect(socket, &QLocalSocket::disconnected, socket, [request] { request->finish(request->written); });
    // A close by the peer may arrive as an error too, and after a full write it means success.
    // Other errors, such as no server at the path, report false.
    QObject::connect(socket, &QLocalSocket::errorOccurred, socket, [request](QLocalSocket::LocalSocketError error) {
        request->finish(error == QLocalSocket::PeerClosedError && request->written);
    });
    // Armed before connecting, so a failure raised inside connectToServer finds a timer to cancel.
    request->timeout = base::scheduler().singleShot(reopenWait, [request] { request->finish(false); });
    socket->connectToServer(path);
}

ReopenListener::ReopenListener(QString path, std::function<void()> onReopen, QObject* parent)
    : QObject(parent), path_(std::move(path)), onReopen_(std::move(onReopen)), server_(new QLocalServer(this))
{
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &ReopenListener::accept);
}

ReopenListener::~ReopenListener() = default;

bool ReopenListener::listen()
{
    // Qt moves a fresh socket over whatever is at the path, so ask first.
    if (someoneListens(path_))
        return false;
    // Reached when the probe found nobody accepting, so this clears the file of an instance that
    // ended without cleaning up.
    QLocalServer::removeServer(path_);
    if (!server_->listen(path_)) {
        base::appLog(QStringLiteral("reopen socket: %1").arg(server_->errorString()), base::LogLevel::warning);
        return false;
    }
    return true;
}

void ReopenListener::accept()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The text may come in pieces, so each socket carries what it has received so far.
        socket->setProperty("received", QByteArray());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        // Bytes that came before the connect above would raise no new readyRead, so they are read
        // here.
        read(socket);
    }
}

void ReopenListener::read(QLocalSocket* socket)
{
    // A readyRead that comes after the connection began closing must not run the callback a second
    // time.
    if (socket->state() != QLocalSocket::ConnectedState)
        return;
    QByteArray received = socket->property("received").toByteArray();
    // Asks for the missing bytes alone: after "reo", at most three more. "rex" is dropped at once
    // as no prefix of the text, and "reopen!" because a byte is left over.
    received += socket->read(reopenText.size() - received.size());
    socket->setProperty("received", received);
    if (!reopenText.startsWith(received) || (received == reopenText && socket->bytesAvailable() > 0)) {
        socket->disconnectFromServer();
        return;
    }
    if (received != reopenText)
        return;
    // Runs before the close, since the sender reads the close as proof that the request was taken.
    onReopen_();
    socket->disconnectFromServer();
}

}  // namespace corvanta::host
