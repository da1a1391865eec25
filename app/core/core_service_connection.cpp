// The server socket and the core's one connection: binding (retried),
// accepting only the latest core started, reading its lines in bounded
// steps, and what an ended connection leaves open.

#include "core/core_service.h"

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#ifdef __APPLE__
#include <sys/un.h>
#endif

#include <QLocalServer>
#include <QLocalSocket>

#include "base/log.h"
#include "core/core_event_dispatcher.h"
#include "core/core_line_reader.h"
#include "core/core_service_records.h"
#include "core/file_ops.h"
#include "core/retry_with_delay.h"

namespace corvanta::core {

using base::Json;
using base::LogLevel;

namespace {

constexpr qint64 readStepBytes = 64 * 1024;

std::optional<qint64> peerProcessId(qintptr fd)
{
#if defined(SO_PEERCRED)
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0)
        return credentials.pid;
#elif defined(LOCAL_PEERPID)
    pid_t pid = 0;
    socklen_t length = sizeof pid;
    if (::getsockopt(static_cast<int>(fd), SOL_LOCAL, LOCAL_PEERPID, &pid, &length) == 0)
        return pid;
#endif
    return std::nullopt;
}

}  // namespace

QCoro::Task<> CoreService::startCoreServer()
{
    const std::weak_ptr<bool> alive = alive_;
    try {
        auto bind = [this, alive]() { return bindCoreServer(alive); };
        auto retryIf = [](bool ok) { return !ok; };
        auto binding = retryWithDelay(bind, retryIf, options_.bindAttempts, options_.bindRetryDelay);
        const bool bound = co_await std::move(binding);
        if (alive.expired())
            co_return;
        serverReady_.set(bound);
    } catch (const std::exception& e) {
        if (alive.expired())
            co_return;
        base::appLog(QStringLiteral("core socket bind failed: ") + QString::fromUtf8(e.what()), LogLevel::error);
        serverReady_.setException(std::current_exception());
    }
}

QCoro::Task<bool> CoreService::bindCoreServer(std::weak_ptr<bool> alive)
{
    if (alive.expired())
        co_return true;
    // A file left by an earlier run is removed first.
    auto removing = deleteIfExists(socketPath_);
    co_await std::move(removing);
    if (alive.expired())
        co_return true;
    auto* server = new QLocalServer(this);
    // Bound in a private directory, made owner-only and moved into place.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketPath_)) {
        base::appLog(QStringLiteral("core socket bind: ") + server->errorString(), LogLevel::warning);
        delete server;
        co_return false;
    }
    connect(server, &QLocalServer::newConnection, this, &CoreService::acceptPendingConnections);
    server_ = server;
    co_return true;
}

void CoreService::acceptPendingConnections()
{
    while (QLocalSocket* socket = server_->nextPendingConnection())
        acceptCoreConnection(socket);
}

// Only the latest core started may connect, and only once.
void CoreService::acceptCoreConnection(QLocalSocket* socket)
{
    const std::optional<qint64> peer = peerProcessId(socket->socketDescriptor());
    if (!process_ || process_->accepted || !peer || *peer != process_->pid) {
        base::appLog(QStringLiteral("refused a core connection from process %1").arg(peer.value_or(-1)),
                     LogLevel::warning);
        socket->abort();
        socket->deleteLater();
        return;
    }
    const auto record = process_;  // waiters resumed below may replace process_
    record->accepted = true;
    resetConnectionCompleter();
    auto connection = std::make_shared<Connection>();
    connection->socket = socket;
    // Read in bounded steps: a reply of megabytes then never holds the loop
    // in one read from the socket.
    socket->setReadBufferSize(readStepBytes);
    connect(socket, &QLocalSocket::readyRead, this, [this, connection] {
        const QByteArray bytes = connection->socket->readAll();
        for (CoreLine& line : connection->reader.feedLines(bytes))
            handleCoreLine(connection, std::move(line));
    });
    connect(socket, &QLocalSocket::disconnected, this, [this, connection] { handleCoreSocketDone(connection); });
    current_ = connection;
    connection_.set(connection);
    record->connected.set(std::nullopt);
    if (socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(socket, &QLocalSocket::readyRead, Qt::QueuedConnection);
}

// The old stream's output is closed; its input runs on until the core has
// gone, which ends it through handleCoreSocketDone.
void CoreService::resetConnectionCompleter()
{
    if (!connection_.isSet())
        return;
    const ConnectionPtr old = std::exchange(current_, nullptr);
    connection_ = base::Completion<ConnectionPtr>{};
    if (!old || old->done)
        return;
    if (old->socket->state() == QLocalSocket::ConnectedState) {
        old->socket->flush();
        ::shutdown(static_cast<int>(old->socket->socketDescriptor()), SHUT_WR);
    }
}

// Nothing can answer once the live connection has ended: its requests
// complete with no answer instead of each waiting for its time-out.
void CoreService::handleCoreSocketDone(const ConnectionPtr& connection)
{
    if (connection->done)
        return;
    connection->done = true;
    connection->socket->deleteLater();
    if (connection == current_) {
        resetConnectionCompleter();
        connection->orphaned = openRequests();
        if (connection->decoding == 0)
            completeWithoutAnswer(std::exchange(connection->orphaned, {}));
    }
    dispatcher_->emitCoreEvent(CoreEvent{CoreEventType::crash, Json("socket done")});
    if (!closed_.isSet())
        closed_.set(true);
}

std::vector<base::Completion<std::optional<ReplyData>>> CoreService::openRequests() const
{
    std::vector<base::Completion<std::optional<ReplyData>>> open;
    for (const auto& [id, completion] : *pending_) {
        if (!completion.isSet())
            open.push_back(completion);
    }
    return open;
}

// Collected first: a waiter resumed by set() may change the table.
void CoreService::completeWithoutAnswer(std::vector<base::Completion<std::optional<ReplyData>>> requests)
{
    for (auto& completion : requests)
        completion.set(std::nullopt);
}

}  // namespace corvanta::core
