/*
 * Runs a small HTTP server on the loopback address whose answers are chosen path by path. A new
 * socket gets a Connection that its signal handlers share: read gathers the head, then the body,
 * records the request and hands it to dispatch. There a script for the path wins over the route
 * that answer would call. Longer answers go on after dispatch returns, streamed ones on
 * bytesWritten and timed ones on a scheduler timer, so the event loop has to keep running. An
 * answer ends by closing the connection.
 */
#include "panel_server.h"

#include <sys/socket.h>

#include <QHostAddress>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

namespace corvanta::standins {

namespace {

// Both the size of one write and the fill level of the socket's send queue below which the next
// one is made, so less than two chunks of a body wait there at a time.
constexpr qsizetype streamChunk = 64 * 1024;
// A refused body is read and dropped up to this size, then the connection closes.
constexpr qsizetype maxDiscard = 16 << 20;

// Splits the target at its first "?": "/sub?a=1?b" gives the path "/sub" and the query "a=1?b".
// Routes and scripts are looked up by that path.
PanelServer::Request requestFrom(HttpRequest taken, int connection)
{
    const auto question = taken.target.indexOf('?');
    return PanelServer::Request{
        .method = std::move(taken.method),
        .path = question < 0 ? taken.target : taken.target.left(question),
        .query = question < 0 ? QByteArray() : taken.target.mid(question + 1),
        .headers = std::move(taken.headers),
        .body = std::move(taken.body),
        .connection = connection,
    };
}

void refuse(QTcpSocket* socket, int status)
{
    socket->write(httpAnswer({status, httpReason(status)}));
    // disconnectFromHost lets the written answer go out before it closes; the answers below rely
    // on the same.
    socket->disconnectFromHost();
}

// An RST instead of an orderly close: a zero linger time makes close() drop
// the connection at once.
void reset(QTcpSocket* socket)
{
    const linger hard{1, 0};
    ::setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    // abort() closes without sending what is still queued. The option must be set before it, as it
    // takes effect at the close.
    socket->abort();
}

}  // namespace

PanelScript PanelScript::answer(HttpReply reply)
{
    PanelScript s;
    s.reply = std::move(reply);
    return s;
}

PanelScript PanelScript::json(int status, const QByteArray& jsonBody)
{
    return answer({status, jsonBody, {{"Content-Type", "application/json"}}});
}

PanelScript PanelScript::neverAnswer()
{
    PanelScript s;
    s.action = Action::neverAnswer;
    return s;
}

PanelScript PanelScript::closeBeforeAnswer()
{
    PanelScript s;
    s.action = Action::closeBeforeAnswer;
    return s;
}

PanelScript PanelScript::resetAfterBody()
{
    PanelScript s;
    s.action = Action::resetAfterBody;
    return s;
}

PanelScript PanelScript::delay(base::Millis wait)
{
    PanelScript s;
    s.action = Action::delay;
    s.wait = wait;
    return s;
}

PanelScript PanelScript::body(qsizetype bytes, BodyEnd end)
{
    PanelScript s;
    s.action = Action::body;
    s.bytes = bytes;
    s.end = end;
    return s;
}

PanelScript PanelScript::body(std::shared_ptr<const QByteArray> content)
{
    // The size is read before content is moved away. content must not be null.
    PanelScript s = body(content->size());
    s.content = std::move(content);
    return s;
}

PanelScript PanelScript::trickle(qsizetype bytes, base::Millis every)
{
    PanelScript s;
    s.action = Action::trickle;
    s.bytes = bytes;
    s.wait = every;
    return s;
}

PanelScript PanelScript::redirect(int status, const QString& location)
{
    PanelScript s;
    s.action = Action::redirect;
    s.reply = {status, {}, {{"Location", location.toUtf8()}}};
    return s;
}

PanelScript PanelScript::failFirst(int k)
{
    // With failFirst(2) two requests get 503 and the third reaches the route, since dispatch drops
    // a used-up script.
    return answer({503, R"({"message": "Service Unavailable"})", {{"Content-Type", "application/json"}}}).times(k);
}

// Callable on a temporary, as in resetAfterBody().times(2), so the script can be moved out instead
// of copied.
PanelScript PanelScript::times(int k) &&
{
    remaining = k;
    return std::move(*this);
}

// One accepted connection: it carries one request and is closed after the answer.
struct PanelServer::Connection {
    // Becomes null once the socket is deleted, so code that runs later, such as a timer, checks it
    // first.
    QPointer<QTcpSocket> socket;
    int number = 0;
    // Bytes not yet used: first the head, then, once that is cut off, the body so far.
    QByteArray buffer;
    std::optional<HttpRequest> head;
    qsizetype bodyLength = 0;
    // Set as soon as the request is complete or refused; whatever arrives later is dropped.
    bool done = false;
    // Body bytes still to drop after a refusal, so the client reads the
    // answer instead of a reset.
    qsizetype discard = 0;
    // Streaming state of a body script.
    qsizetype toSend = 0;
    std::shared_ptr<const QByteArray> content;  // of a body script; none: "x" bytes
    qsizetype streamed = 0;
    // Of a trickle script, sent by its own timer.
    qsizetype toTrickle = 0;
    base::TimerHandle delayed;
};

PanelServer::PanelServer(quint16 port) : PanelServer(Options{.port = port})
{
}

PanelServer::PanelServer(Options options) : options_(std::move(options))
{
    if (options_.tls) {
        auto server = std::make_unique<QSslServer>();
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(options_.tls->certificate);
        config.setPrivateKey(options_.tls->key);
        // The panel asks clients for no certificate of their own.
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        // The TLS settings go in while the pointer still has the QSslServer type, since server_
        // knows only QTcpServer.
        server->setSslConfiguration(config);
        server_ = std::move(server);
    } else {
        server_ = std::make_unique<QTcpServer>();
    }
    QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, server_.get(), [this] {
        // One signal may find several connections waiting, so the queue is emptied; null ends the
        // loop.
        while (QTcpSocket* socket = server_->nextPendingConnection())
            accept(socket);
    });
    // A failed listen throws nothing: it shows in isListening() and errorString(). Port 0 lets the
    // system choose, and port() then tells the number.
    server_->listen(QHostAddress::LocalHost, options_.port);
}

// Defined here because deleting server_ needs the full QTcpServer type, which the header only
// declares.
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
    return (isTls() ? QStringLiteral("https://127.0.0.1:") : QStringLiteral("http://127.0.0.1:"))
        + QString::number(port()) + pathAndQuery;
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

void PanelServer::script(const QByteArray& path, Script script)
{
    scripts_.insert_or_assign(path, std::move(script));
}

void PanelServer::unscript(const QByteArray& path)
{
    scripts_.erase(path);
}

void PanelServer::setBodyLimit(const QByteArray& path, qsizetype bytes)
{
    bodyLimits_[path] = bytes;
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
    try {
        return it->second(request);
    } catch (const std::exception& e) {
        // A route that trips over odd input answers as a broken server would.
        return Reply{500, QByteArray("route failed: ") + e.what()};
    }
}

void PanelServer::accept(QTcpSocket* socket)
{
    socket->setParent(server_.get());
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    auto c = std::make_shared<Connection>();
    c->socket = socket;
    c->number = ++connections_;
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, c] { read(c); });
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, c] {
        // The empty script, whose action is answer, makes stream continue without a new head.
        // toSend is 0 for answers that are not streamed, so their writes do nothing here.
        if (c->toSend > 0 && c->socket && c->socket->bytesToWrite() < streamChunk)
            stream(c, {});
    });
    QObject::connect(socket, &QObject::destroyed, [c] { c->delayed.cancel(); });
}

void PanelServer::read(const std::shared_ptr<Connection>& c)
{
    QTcpSocket* socket = c->socket;
    if (!socket)
        return;
    if (c->done) {
        // One request per connection; the rest is dropped.
        const qsizetype dropped = socket->readAll().size();
        if (c->discard > 0) {
            c->discard -= dropped;
            if (c->discard <= 0)
                socket->disconnectFromHost();
        }
        return;
    }
    c->buffer += socket->readAll();
    if (!c->head) {
        const auto end = c->buffer.indexOf("\r\n\r\n");
        // Two cases: the head is still open but already too long, or its end has arrived but lies
        // past the limit.
        if ((end < 0 && c->buffer.size() > options_.maxHeadSize) || end > options_.maxHeadSize) {
            c->done = true;
            refuse(socket, 431);
            return;
        }
        if (end < 0)
            return;
        c->head = parseHttpHead(c->buffer.left(end));
        c->buffer.remove(0, end + 4);
        c->bodyLength = contentLength(*c->head);
        const QByteArray target = c->head->target;
        const QByteArray path = target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
        const auto limit = bodyLimits_.find(path);
        const qsizetype cap = limit == bodyLimits_.end() ? options_.maxBodySize : limit->second;
        if (c->bodyLength < 0) {
            c->done = true;
            refuse(socket, 400);
            return;
        }
        if (c->bodyLength > cap) {
            c->done = true;
            socket->write(httpAnswer({413, httpReason(413)}));
            // What already arrived counts towards the total: of a 2 MiB body with 10 KiB in the
            // buffer, 2 MiB less 10 KiB are still to drop.
            c->discard = std::min(c->bodyLength, maxDiscard) - c->buffer.size();
            if (c->discard <= 0)
                socket->disconnectFromHost();
            return;
        }
    }
    if (c->buffer.size() < c->bodyLength)
        return;
    c->done = true;
    HttpRequest taken = std::move(*c->head);
    taken.body = c->buffer.left(c->bodyLength);
    c->buffer.clear();
    const Request request = requestFrom(std::move(taken), c->number);
    // Recorded before dispatch, so a request that gets no answer is listed too; refused ones are
    // not.
    requests_.push_back(request);
    dispatch(c, request);
}

void PanelServer::dispatch(const std::shared_ptr<Connection>& c, const Request& request)
{
    QTcpSocket* socket = c->socket;
    std::optional<Script> script;
    if (const auto it = scripts_.find(request.path); it != scripts_.end()) {
        // A copy, since the next lines may erase the entry. times(2) counts 2 to 1 at the first
        // request and 1 to 0 at the second, which erases it.
        script = it->second;
        if (it->second.remaining && --*it->second.remaining <= 0)
            scripts_.erase(it);
    }
    const auto send = [socket](const Reply& reply) {
        socket->write(httpAnswer(reply));
        socket->disconnectFromHost();
    };
    if (!script) {
        send(answer(request));
        return;
    }
    using Action = Script::Action;
    switch (script->action) {
    case Action::answer:
    case Action::redirect:
        send(script->reply);
        break;
    case Action::neverAnswer:
        break;
    case Action::closeBeforeAnswer:
        socket->disconnectFromHost();
        break;
    case Action::resetAfterBody:
        reset(socket);
        break;
    case Action::delay: {
        // The route is asked when the timer fires, so a route changed meanwhile counts. The client
        // may be gone by then.
        c->delayed = base::scheduler().singleShot(script->wait, [this, c, request] {
            if (c->socket) {
                c->socket->write(httpAnswer(answer(request)));
                c->socket->disconnectFromHost();
            }
        });
        break;
    }
    case Action::body:
        stream(c, *script);
        break;
    case Action::trickle:
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
            + QByteArray::number(script->bytes) + "\r\n\r\n");
        // Kept apart from toSend, or the bytesWritten handler would stream the rest at once.
        c->toTrickle = script->bytes;
        trickle(c, script->wait);
        break;
    }
}

// Writes a streamed body a chunk at a time as the socket drains; a first call
// with a body script writes the head.
void PanelServer::stream(const std::shared_ptr<Connection>& c, const Script& script)
{
    QTcpSocket* socket = c->socket;
    if (script.action == Script::Action::body) {
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n";
        if (script.end != Script::BodyEnd::withoutLength)
            head += "Content-Length: " + QByteArray::number(script.bytes) + "\r\n";
        socket->write(head + "\r\n");
        // An early end promises the full size in Content-Length but sends half: 10 bytes
        // announced, 5 sent.
        c->toSend = script.end == Script::BodyEnd::early ? script.bytes / 2 : script.bytes;
        c->content = script.content;
        c->streamed = 0;
    }
    // 150,000 bytes go out as 65,536, 65,536 and 18,928; the calls after the first come from the
    // bytesWritten handler.
    const qsizetype now = std::min(c->toSend, streamChunk);
    if (now > 0)
        socket->write(c->content ? c->content->mid(c->streamed, now) : QByteArray(now, 'x'));
    c->toSend -= now;
    c->streamed += now;
    if (c->toSend == 0)
        socket->disconnectFromHost();
}

void PanelServer::trickle(const std::shared_ptr<Connection>& c, base::Millis every)
{
    // A timer sends one byte and sets the next timer, so 3 bytes at 100 ms take about 300 ms, the
    // wait before the first included.
    c->delayed = base::scheduler().singleShot(every, [this, c, every] {
        if (!c->socket || c->toTrickle <= 0)
            return;
        c->socket->write(" ");
        if (--c->toTrickle == 0)
            c->socket->disconnectFromHost();
        else
            trickle(c, every);
    });
}

}  // namespace corvanta::standins
