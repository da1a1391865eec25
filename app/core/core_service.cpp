#include "core/core_service.h"

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#ifdef __APPLE__
#include <sys/un.h>
#endif

#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringDecoder>

#include "base/log.h"
#include "base/record_json.h"
#include "base/worker.h"
#include "core/core_event_dispatcher.h"
#include "core/core_json.h"
#include "core/core_line_reader.h"
#include "core/core_messages.h"
#include "core/core_paths.h"
#include "core/file_ops.h"
#include "core/retry_with_delay.h"
#include "platform/app_paths.h"

namespace corvanta::core {

using base::Json;
using base::LogLevel;

struct CoreService::Connection {
    QLocalSocket* socket = nullptr;
    CoreLineReader reader;
    bool done = false;  // its input has ended
    int decoding = 0;   // its lines still being decoded on a worker
    // Requests left open when it ended; they complete with no answer once
    // the lines it delivered are decoded.
    std::vector<base::Completion<std::optional<ReplyData>>> orphaned;
};

struct CoreService::CoreProcess {
    QProcess* process = nullptr;  // null once it has exited
    qint64 pid = 0;
    bool accepted = false;  // its one connection has been taken
    base::Completion<std::optional<QString>> connected;  // nullopt once connected, else why not
    base::Completion<bool> exited;
    base::TimerHandle killTimer;
};

struct CoreService::OutgoingLine {
    base::Completion<ConnectionPtr> connection;  // as it was when the request was made
    std::optional<QByteArray> line;              // none when building it failed
    bool ready = false;
};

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

QString methodName(ActionMethod method)
{
    return QString::fromUtf8(base::enumToJson(method).get<std::string>());
}

// A parameter record travels as a JSON string holding its JSON text.
template <typename R>
Json recordText(const R& record)
{
    return Json(base::dumpJson(base::toJson(record)));
}

// The request line with its terminator.
QByteArray actionLine(ActionMethod method, const QString& id, RequestData data)
{
    Json json = std::holds_alternative<QByteArray>(data) ? Json(std::get<QByteArray>(data).toBase64().toStdString())
                                                         : std::move(std::get<Json>(data));
    const Action action{method, std::move(json), id};
    QByteArray line = QByteArray::fromStdString(base::dumpJson(base::toJson(action)));
    line += '\n';
    return line;
}

// Parses one line into its reply without copying "data", which may be the
// whole proxy map. Throws for anything that is not a valid reply object.
ActionResult parseCoreLine(const QByteArray& line)
{
    Json json = parseCoreJson(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
    if (!json.is_object())
        throw base::JsonError("core line: expected an object, got " + base::jsonTypeName(json));
    Json data;
    if (const auto it = json.find("data"); it != json.end()) {
        data = std::move(*it);
        *it = nullptr;
    }
    ActionResult result = base::fromJson<ActionResult>(json);
    result.data = std::move(data);
    return result;
}

// getConfig and getConfigBytes answer with a Result; every other reply's
// data is passed on as it came.
ReplyData convertActionResultData(ActionResult& result)
{
    if (result.method != ActionMethod::getConfig && result.method != ActionMethod::getConfigBytes)
        return std::make_shared<const Json>(std::move(result.data));
    if (result.code == ResultType::success)
        return std::make_shared<Result<Json>>(Result<Json>::success(std::move(result.data)));
    const QString message = result.data.is_string() ? QString::fromStdString(result.data.get<std::string>())
                                                    : base::dumpJsonText(result.data);
    return std::make_shared<Result<Json>>(Result<Json>::error(message));
}

// The entry leaves the table, completing with nothing if nobody answered.
void dropPending(std::map<QString, base::Completion<std::optional<ReplyData>>>& pending, const QString& id)
{
    const auto it = pending.find(id);
    if (it == pending.end())
        return;
    auto completion = it->second;
    pending.erase(it);
    completion.set(std::nullopt);
}

}  // namespace

QString generateRequestId(ActionMethod method)
{
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            base::scheduler().now().time_since_epoch())
                            .count();
    QString id = methodName(method) + u'#' + QString::number(micros);
    for (int i = 0; i < 8; ++i)
        id += QChar(u'a' + static_cast<char16_t>(QRandomGenerator::global()->bounded(26)));
    return id;
}

CoreService::CoreService(CoreServiceOptions options, QObject* parent)
    : QObject(parent)
    , options_(std::move(options))
    , corePath_(options_.corePath.isEmpty() ? resolveCorePath() : options_.corePath)
    , socketPath_(options_.socketPath.isEmpty() ? coreSocketPath() : options_.socketPath)
    , dispatcher_(options_.dispatcher ? options_.dispatcher : &coreEventDispatcher())
{
    base::detach(startCoreServer(), "core server");
}

CoreService::~CoreService()
{
    // Teardown only: a core left running is killed here; destroying its
    // QProcess (with the map) reaps it.
    for (auto& [process, record] : processes_) {
        record->killTimer.cancel();
        process->disconnect(this);
        process->kill();
    }
}

bool CoreService::isConnected() const
{
    return connection_.isSet();
}

std::optional<qint64> CoreService::coreProcessId() const
{
    if (!process_)
        return std::nullopt;
    return process_->pid;
}

std::vector<qint64> CoreService::liveProcessIds() const
{
    std::vector<qint64> ids;
    for (const auto& [process, record] : processes_) {
        if (record->pid > 0)
            ids.push_back(record->pid);
    }
    return ids;
}

// ---- server and connection ----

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

// ---- process ----

QCoro::Task<QString> CoreService::startCoreService()
{
    auto ready = serverReady_.wait();
    co_await ready;  // rethrows the bind failure
    co_await startCoreProcess();
    co_return QString();
}

QCoro::Task<> CoreService::startCoreProcess()
{
    if (process_)
        co_await killCoreProcess(false);
    auto ready = serverReady_.wait();
    co_await ready;

    auto record = std::make_shared<CoreProcess>();
    auto* process = new QProcess(this);
    record->process = process;
    process->setProgram(corePath_);
    process->setArguments({server_->fullServerName()});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    connect(process, &QProcess::readyReadStandardError, this, [this, process] { coreStderrLogger(process); });
    connect(process, &QProcess::errorOccurred, this, [record](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        record->connected.set(QStringLiteral("cannot start the core: ") + record->process->errorString());
        record->exited.set(true);
    });
    connect(process, &QProcess::finished, this, [this, record](int code, QProcess::ExitStatus status) {
        const QString how = status == QProcess::CrashExit ? QStringLiteral("was killed")
                                                          : QStringLiteral("exited with code %1").arg(code);
        // Out of the table before anyone hears of it: its pid is free for reuse now.
        record->killTimer.cancel();
        processes_.erase(record->process);
        std::exchange(record->process, nullptr)->deleteLater();
        record->connected.set(QStringLiteral("the core ") + how + QStringLiteral(" before connecting"));
        record->exited.set(true);
    });
    processes_[process] = record;
    process_ = record;
    process->start();
    record->pid = process->processId();
    if (record->pid > 0 && coreStarted_)
        coreStarted_(record->pid);

    const std::weak_ptr<bool> alive = alive_;
    auto connected = record->connected.wait();
    const std::optional<QString> failure = co_await connected;
    if (!failure || alive.expired())
        co_return;
    if (process_ == record)
        process_.reset();
    if (processes_.count(process) != 0 && process->state() == QProcess::NotRunning) {
        processes_.erase(process);
        process->deleteLater();
    }
    base::appLog(*failure, LogLevel::error);
    throw std::runtime_error(failure->toStdString());
}

void CoreService::coreStderrLogger(QProcess* process)
{
    const QByteArray chunk = process->readAllStandardError();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(chunk);
    // One entry per chunk as it came; a chunk that is not UTF-8 is skipped.
    if (decoder.hasError() || text.isEmpty())
        return;
    base::appLog(text, LogLevel::warning);
}

void CoreService::terminate(const std::shared_ptr<CoreProcess>& record)
{
    record->connected.set(QStringLiteral("the core was stopped before connecting"));
    if (!record->process || record->process->state() == QProcess::NotRunning)
        return;
    record->process->terminate();
    const std::weak_ptr<CoreProcess> weak = record;
    record->killTimer = base::scheduler().singleShot(options_.killGrace, [weak] {
        const auto r = weak.lock();
        if (r && r->process && !r->exited.isSet())
            r->process->kill();
    });
}

QCoro::Task<bool> CoreService::killCoreProcess(bool waitForClose)
{
    if (!connection_.isSet() && !process_)
        co_return false;
    closed_ = base::Completion<bool>{};
    auto closed = closed_;
    const bool hadConnection = connection_.isSet();
    if (hadConnection && current_ && current_->done)
        closed.set(true);
    resetConnectionCompleter();
    // Nobody waits on a dead core; the entries stay until their own drop time.
    completeWithoutAnswer(openRequests());
    const auto record = std::exchange(process_, nullptr);
    if (record)
        terminate(record);
    if (!waitForClose)
        co_return true;
    if (hadConnection) {
        auto ended = closed.wait();
        co_return co_await ended;
    }
    if (record) {
        auto exited = record->exited.wait();
        co_await exited;
    }
    co_return true;
}

QCoro::Task<> CoreService::awaitCoreExit()
{
    std::vector<base::Completion<bool>> exits;
    for (const auto& [process, record] : processes_)
        exits.push_back(record->exited);
    for (const auto& exited : exits) {
        auto ended = exited.wait();
        co_await ended;
    }
}

QCoro::Task<bool> CoreService::shutdownCore()
{
    try {
        auto ready = serverReady_.wait();
        co_await ready;
    } catch (const std::exception&) {
        // Never bound: there is no server to close.
    }
    co_await killCoreProcess(false);
    if (server_)
        server_->close();
    auto removing = deleteIfExists(socketPath_);
    co_await std::move(removing);
    // Every core started, also one still stopping from a restart, has ended
    // (SIGKILL follows after killGrace): none survives the app.
    std::vector<base::Completion<bool>> exits;
    for (const auto& [process, record] : processes_)
        exits.push_back(record->exited);
    for (const auto& exited : exits) {
        auto ended = exited.wait();
        co_await ended;
    }
    co_return true;
}

// ---- requests ----

QCoro::Task<std::optional<ReplyData>> CoreService::invokeRaw(ActionMethod method, RequestData data,
                                                             std::optional<base::Millis> timeout)
{
    const std::weak_ptr<bool> alive = alive_;
    auto waitForConnection = [](base::Completion<ConnectionPtr> current) -> QCoro::Task<ConnectionPtr> {
        auto awaiter = current.wait();
        co_return co_await awaiter;
    };
    std::optional<ConnectionPtr> connection;
    if (connection_.isSet()) {
        connection = current_;  // connected: no wait, no timer
    } else {
        auto limited = base::withTimeout(waitForConnection(connection_), options_.connectionWait);
        connection = co_await std::move(limited);
    }
    if (alive.expired())
        co_return std::nullopt;
    if (!connection) {
        const QString error = QStringLiteral("TimeoutError: no core connection within %1 ms")
                                  .arg(options_.connectionWait.count());
        base::appLog(QStringLiteral("Invoke pre ") + methodName(method) + QStringLiteral(" timeout ") + error,
                     LogLevel::error);
        co_return std::nullopt;
    }
    auto sending = sendAction(method, std::move(data), timeout);
    co_return co_await std::move(sending);
}

QCoro::Task<std::optional<ReplyData>> CoreService::sendAction(ActionMethod method, RequestData data,
                                                              std::optional<base::Millis> timeout)
{
    const QString id = generateRequestId(method);
    base::Completion<std::optional<ReplyData>> completion;
    (*pending_)[id] = completion;
    queueCoreLine(method, id, std::move(data));

    // base::withTimeout: the caller stops waiting at d; dropPending removes
    // the entry at d + dropDelay (300 ms).
    const base::Millis d = timeout.value_or(options_.defaultTimeout);
    const std::weak_ptr<Pending> pending = pending_;
    base::scheduler().singleShot(d + options_.dropDelay, [pending, id] {
        if (const auto table = pending.lock())
            dropPending(*table, id);
    });
    auto waitForReply = [](base::Completion<std::optional<ReplyData>> c) -> QCoro::Task<std::optional<ReplyData>> {
        auto awaiter = c.wait();
        co_return co_await awaiter;
    };
    auto limited = base::withTimeout(waitForReply(completion), d);
    std::optional<std::optional<ReplyData>> reply = co_await std::move(limited);
    if (!reply)
        co_return std::nullopt;
    co_return std::move(*reply);
}

// Lines leave in the order of the calls: while a large one is built on a
// worker, the lines after it wait in outgoing_.
void CoreService::queueCoreLine(ActionMethod method, const QString& id, RequestData data)
{
    const auto* bytes = std::get_if<QByteArray>(&data);
    const bool large = bytes && bytes->size() >= largeRequestBytes;
    if (!large && outgoing_.empty()) {
        base::detach(writeCoreLine(connection_, actionLine(method, id, std::move(data))), "writeCoreLine");
        return;
    }
    auto entry = std::make_shared<OutgoingLine>();
    entry->connection = connection_;
    outgoing_.push_back(entry);
    if (!large) {
        entry->line = actionLine(method, id, std::move(data));
        entry->ready = true;
        return;
    }
    ++workerEncodes_;
    auto shared = std::make_shared<QByteArray>(std::get<QByteArray>(std::move(data)));
    base::detach(buildLargeLine(std::move(entry), method, id, std::move(shared)), "writeCoreLine");
}

QCoro::Task<> CoreService::buildLargeLine(std::shared_ptr<OutgoingLine> entry, ActionMethod method, QString id,
                                          std::shared_ptr<QByteArray> bytes)
{
    const std::weak_ptr<bool> alive = alive_;
    // The worker empties the holder, so the bytes and every text made of
    // them are freed there.
    auto build = [method, id, bytes] { return actionLine(method, id, std::exchange(*bytes, QByteArray())); };
    bytes.reset();
    std::optional<QByteArray> line;
    try {
        auto building = base::runOnWorker(std::move(build));
        line = co_await std::move(building);
    } catch (const std::exception& e) {
        base::appLog(QStringLiteral("core request not sent: ") + QString::fromUtf8(e.what()), LogLevel::error);
    }
    if (alive.expired())
        co_return;
    entry->line = std::move(line);
    entry->ready = true;
    flushCoreLines();
}

void CoreService::flushCoreLines()
{
    while (!outgoing_.empty() && outgoing_.front()->ready) {
        const auto entry = outgoing_.front();
        outgoing_.pop_front();
        if (entry->line)
            base::detach(writeCoreLine(entry->connection, std::move(*entry->line)), "writeCoreLine");
    }
}

QCoro::Task<> CoreService::writeCoreLine(base::Completion<ConnectionPtr> current, QByteArray line)
{
    auto awaiter = current.wait();
    const ConnectionPtr connection = co_await awaiter;
    if (!connection || connection->done || connection->socket->state() != QLocalSocket::ConnectedState)
        co_return;
    connection->socket->write(line);
}

void CoreService::handleCoreLine(const ConnectionPtr& connection, CoreLine line)
{
    // A line long even without its blanks is joined, trimmed and decoded on
    // the worker, so megabytes are never copied on the loop. Fewer bytes than
    // the limit means fewer code units; three bytes or more per unit never
    // happens, so only the range between needs counting.
    const qsizetype limit = 3 * largeLineLength;
    if (line.size < limit || line.trimmedSize() < limit) {
        const QByteArray text = line.joined().trimmed();
        if (text.isEmpty())
            return;
        if (text.size() < largeLineLength || utf16Length(text) < largeLineLength) {
            try {
                handleActionResult(parseCoreLine(text));
            } catch (const std::exception& e) {
                base::appLog(QStringLiteral("core line dropped: ") + QString::fromUtf8(e.what()), LogLevel::debug);
            }
            return;
        }
        line = CoreLine{{text}, text.size()};
    }
    ++workerDecodes_;
    ++connection->decoding;
    const std::weak_ptr<bool> alive = alive_;
    // Shared: runOnWorker copies its function on the event loop, and the
    // last owner of the text must be the worker.
    auto shared = std::make_shared<CoreLine>(std::move(line));
    auto decode = [](CoreService* self, std::weak_ptr<bool> alive, ConnectionPtr connection,
                     std::shared_ptr<CoreLine> shared) -> QCoro::Task<> {
        try {
            auto parse = [shared] {
                const QByteArray text = std::exchange(*shared, CoreLine{}).joined().trimmed();
                return parseCoreLine(text);
            };
            shared.reset();
            auto parsing = base::runOnWorker(std::move(parse));
            ActionResult result = co_await std::move(parsing);
            if (!alive.expired())
                self->handleActionResult(std::move(result));
        } catch (const std::exception& e) {
            base::appLog(QStringLiteral("core line dropped: ") + QString::fromUtf8(e.what()), LogLevel::debug);
        }
        // A reply that arrived before the end still reaches its waiter.
        if (--connection->decoding == 0 && !alive.expired())
            completeWithoutAnswer(std::exchange(connection->orphaned, {}));
    };
    base::detach(decode(this, alive, connection, std::move(shared)), "core line");
}

void CoreService::handleActionResult(ActionResult result)
{
    std::optional<base::Completion<std::optional<ReplyData>>> entry;
    if (result.id) {
        if (const auto it = pending_->find(*result.id); it != pending_->end())
            entry = it->second;
    }
    const bool isEvent = result.id && result.id->isEmpty();
    std::optional<CoreEvent> event;
    if (isEvent) {
        try {
            event = base::fromJson<CoreEvent>(result.data);
        } catch (const std::exception& e) {
            base::appLog(QStringLiteral("core event dropped: ") + QString::fromUtf8(e.what()), LogLevel::debug);
        }
    }
    ReplyData converted = convertActionResultData(result);
    if (event)
        dispatcher_->emitCoreEvent(std::move(*event));
    // The reply's method is not compared with the request's.
    if (!entry || entry->isSet())
        return;
    entry->set(std::move(converted));
    // The waiter has its copy: the entry stays, completed, until its drop
    // time, but without holding a possibly large reply that long.
    if (const auto it = pending_->find(*result.id); it != pending_->end()) {
        base::Completion<std::optional<ReplyData>> answered;
        answered.set(std::nullopt);
        it->second = answered;
    }
}

// ---- wrappers ----

QCoro::Task<std::optional<QString>> CoreService::commandText(ActionMethod method, RequestData data)
{
    auto request = invokeRaw(method, std::move(data), std::nullopt);
    auto reply = co_await std::move(request);
    co_return takeAs<QString>(std::move(reply));
}

QCoro::Task<bool> CoreService::initClash(InitParams params)
{
    auto request = invoke<bool>(ActionMethod::initClash, recordText(params));
    const std::optional<bool> reply = co_await std::move(request);
    co_return reply.value_or(false);
}

QCoro::Task<bool> CoreService::getIsInit()
{
    auto request = invoke<bool>(ActionMethod::getIsInit);
    const std::optional<bool> reply = co_await std::move(request);
    co_return reply.value_or(false);
}

QCoro::Task<std::optional<QString>> CoreService::validateConfigBytes(QByteArray bytes)
{
    return commandText(ActionMethod::validateConfigBytes, RequestData(std::move(bytes)));
}

QCoro::Task<std::optional<QString>> CoreService::updateConfig(UpdateParams params, std::optional<QString> secret)
{
    // Not a record field: the record has a text form, the secret must not.
    Json record = base::toJson(params);
    if (secret)
        record["secret"] = secret->toStdString();
    return commandText(ActionMethod::updateConfig, Json(base::dumpJson(record)));
}

QCoro::Task<std::optional<Result<Json>>> CoreService::getConfigBytes(QByteArray bytes)
{
    auto request = invokeRaw(ActionMethod::getConfigBytes, RequestData(std::move(bytes)), std::nullopt);
    auto raw = co_await std::move(request);
    auto reply = takeAs<Result<Json>>(std::move(raw));
    // A success must carry the configuration map.
    if (reply && reply->isSuccess() && !(reply->data && reply->data->is_object()))
        co_return std::nullopt;
    co_return reply;
}

QCoro::Task<ProxiesData> CoreService::getProxies()
{
    auto request = invoke<SharedJson>(ActionMethod::getProxies);
    std::optional<SharedJson> reply = co_await std::move(request);
    if (!reply || !(*reply)->is_object())
        co_return ProxiesData{};
    // The map may be megabytes: read it, and let it go, off the event loop.
    // Shared: runOnWorker copies its function on the event loop, so only a
    // holder emptied by the worker makes the worker the last owner.
    auto holder = std::make_shared<SharedJson>(std::move(*reply));
    reply.reset();
    auto read = [holder] {
        const SharedJson data = std::exchange(*holder, nullptr);
        return base::fromJson<ProxiesData>(*data);
    };
    holder.reset();
    auto reading = base::runOnWorker(std::move(read));
    co_return co_await std::move(reading);
}

QCoro::Task<std::optional<QString>> CoreService::changeProxy(ChangeProxyParams params)
{
    return commandText(ActionMethod::changeProxy, recordText(params));
}

QCoro::Task<QString> CoreService::getTraffic(bool onlyProxy)
{
    auto request = invoke<QString>(ActionMethod::getTraffic, Json(onlyProxy));
    const std::optional<QString> reply = co_await std::move(request);
    co_return reply.value_or(QString());
}

QCoro::Task<QString> CoreService::getTotalTraffic(bool onlyProxy)
{
    auto request = invoke<QString>(ActionMethod::getTotalTraffic, Json(onlyProxy));
    const std::optional<QString> reply = co_await std::move(request);
    co_return reply.value_or(QString());
}

void CoreService::resetTraffic()
{
    base::detach(invoke<Json>(ActionMethod::resetTraffic), "resetTraffic");
}

QCoro::Task<QString> CoreService::asyncTestDelay(QString testUrl, QString proxyName)
{
    Json data = Json::object();
    data["proxy-name"] = proxyName.toStdString();
    data["timeout"] = 5000;
    data["test-url"] = testUrl.toStdString();
    auto request = invoke<QString>(ActionMethod::asyncTestDelay, Json(base::dumpJson(data)), options_.delayTestTimeout);
    const std::optional<QString> reply = co_await std::move(request);
    if (reply)
        co_return *reply;
    // A missing answer reads as a failed test.
    const Delay failed{proxyName, testUrl, -1};
    co_return base::dumpJsonText(base::toJson(failed));
}

QCoro::Task<bool> CoreService::closeConnections()
{
    auto request = invoke<bool>(ActionMethod::closeConnections);
    const std::optional<bool> reply = co_await std::move(request);
    co_return reply.value_or(false);
}

QCoro::Task<bool> CoreService::resetConnections()
{
    auto request = invoke<bool>(ActionMethod::resetConnections);
    const std::optional<bool> reply = co_await std::move(request);
    co_return reply.value_or(false);
}

QCoro::Task<QString> CoreService::getExternalProviders()
{
    auto request = invoke<QString>(ActionMethod::getExternalProviders);
    const std::optional<QString> reply = co_await std::move(request);
    co_return reply.value_or(QString());
}

QCoro::Task<QString> CoreService::getExternalProvider(QString name)
{
    auto request = invoke<QString>(ActionMethod::getExternalProvider, Json(name.toStdString()));
    const std::optional<QString> reply = co_await std::move(request);
    co_return reply.value_or(QString());
}

QCoro::Task<std::optional<QString>> CoreService::updateGeoData(UpdateGeoDataParams params)
{
    return commandText(ActionMethod::updateGeoData, recordText(params));
}

void CoreService::startLog()
{
    base::detach(invoke<Json>(ActionMethod::startLog), "startLog");
}

void CoreService::stopLog()
{
    base::detach(invoke<Json>(ActionMethod::stopLog), "stopLog");
}

QCoro::Task<bool> CoreService::startListener()
{
    auto request = invoke<bool>(ActionMethod::startListener);
    const std::optional<bool> reply = co_await std::move(request);
    co_return reply.value_or(false);
}

QCoro::Task<bool> CoreService::stopListener()
{
    auto request = invoke<bool>(ActionMethod::stopListener);
    const std::optional<bool> reply = co_await std::move(request);
    co_return reply.value_or(false);
}

QCoro::Task<bool> CoreService::crash()
{
    auto request = invoke<bool>(ActionMethod::crash);
    const std::optional<bool> reply = co_await std::move(request);
    co_return reply.value_or(false);
}

QCoro::Task<std::optional<QString>> CoreService::setupConfig(SetupParams params)
{
    return commandText(ActionMethod::setupConfig, recordText(params));
}

// Only a path inside the home directory reaches the core, and in its
// resolved form: the core then acts on exactly what was checked.
QCoro::Task<std::optional<QString>> CoreService::deleteFile(QString path)
{
    std::optional<QString> inside;
    try {
        inside = pathInsideHome(platform::appHomeDirectory(), path);
    } catch (const std::exception& e) {
        base::appLog(QStringLiteral("home directory: ") + QString::fromUtf8(e.what()), LogLevel::error);
    }
    if (!inside) {
        base::appLog(QStringLiteral("deleteFile refused a path outside the home directory"), LogLevel::warning);
        co_return QStringLiteral("refusing a path outside the home directory: ") + path;
    }
    auto request = commandText(ActionMethod::deleteFile, Json(inside->toStdString()));
    co_return co_await std::move(request);
}

}  // namespace corvanta::core
