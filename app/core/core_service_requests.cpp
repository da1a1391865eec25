// The requests: each one an entry in the table of pending requests and one
// line to the core, in the order of the calls (large ones built on a
// worker); each reply line parsed, large ones on a worker, and handed to
// its waiter or, as an event, to the dispatcher.

#include "core/core_service.h"

#include <algorithm>

#include <QLocalSocket>
#include <QRandomGenerator>

#include "base/log.h"
#include "base/record_json.h"
#include "base/worker.h"
#include "core/core_event_dispatcher.h"
#include "core/core_json.h"
#include "core/core_line_reader.h"
#include "core/core_service_records.h"

namespace corvanta::core {

using base::Json;
using base::LogLevel;

namespace {

QString methodName(ActionMethod method)
{
    return QString::fromUtf8(base::enumToJson(method).get<std::string>());
}

// The request line with its terminator.
// Bytes go as base64 text in "data". They are encoded straight into the
// line, a slice at a time: a profile is megabytes, and a JSON value and its
// text in between would each hold another copy.
QByteArray byteActionLine(ActionMethod method, const QString& id, const QByteArray& bytes)
{
    const Action empty{method, Json(std::string()), id};
    const QByteArray frame = QByteArray::fromStdString(base::dumpJson(base::toJson(empty)));
    const QByteArray slot = "\"data\":\"\"";
    const qsizetype at = frame.indexOf(slot) + slot.size() - 1;
    QByteArray line;
    line.reserve(frame.size() + (bytes.size() + 2) / 3 * 4 + 1);
    line.append(frame.constData(), at);
    constexpr qsizetype slice = 3 * 64 * 1024;  // whole groups of three: the pieces join
    for (qsizetype from = 0; from < bytes.size(); from += slice)
        line += QByteArray::fromRawData(bytes.constData() + from, std::min(slice, bytes.size() - from)).toBase64();
    line.append(frame.constData() + at, frame.size() - at);
    line += '\n';
    return line;
}

QByteArray actionLine(ActionMethod method, const QString& id, RequestData data)
{
    if (const auto* bytes = std::get_if<QByteArray>(&data))
        return byteActionLine(method, id, *bytes);
    const Action action{method, std::move(std::get<Json>(data)), id};
    QByteArray line = QByteArray::fromStdString(base::dumpJson(base::toJson(action)));
    line += '\n';
    return line;
}

// The reply to getConfigBytes, with the large lists of its configuration
// held as text (core_json.h); none for any other line, which is parsed as
// a whole. Accepts and refuses exactly the lines parseCoreJson does.
std::optional<ActionResult> parseConfigReply(std::string_view text)
{
    std::vector<std::pair<std::string, std::string_view>> members;
    try {
        if (text.empty() || text.front() != '{')
            return std::nullopt;
        forEachJsonMember(text, [&members](std::string key, std::string_view value) {
            members.emplace_back(std::move(key), value);
        });
    } catch (const base::JsonError&) {
        return std::nullopt;  // the whole parse names the fault
    }
    const auto method = std::find_if(members.rbegin(), members.rend(), [](const auto& m) { return m.first == "method"; });
    if (method == members.rend() || method->second != "\"getConfigBytes\"")
        return std::nullopt;
    checkCoreJson(text);
    Json json = Json::object();
    std::optional<std::string_view> dataText;
    for (const auto& [key, value] : members) {
        if (key == "data") {
            dataText = value;
            json[key] = nullptr;
        } else {
            json[key] = parseCoreJson(value);
        }
    }
    Json data;
    if (dataText)
        data = dataText->front() == '{' ? parseCoreJsonKeepingLists(*dataText, heldListBytes) : parseCoreJson(*dataText);
    ActionResult result = base::fromJson<ActionResult>(json);
    result.data = std::move(data);
    return result;
}

// Parses one line into its reply without copying "data", which may be the
// whole proxy map. Throws for anything that is not a valid reply object.
ActionResult parseCoreLine(const QByteArray& line, bool large = false)
{
    const std::string_view text(line.constData(), static_cast<std::size_t>(line.size()));
    if (large) {
        if (std::optional<ActionResult> reply = parseConfigReply(text))
            return std::move(*reply);
    }
    Json json = parseCoreJson(text);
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
                // The pieces go as they are joined: a reply of megabytes is not held twice.
                CoreLine taken = std::exchange(*shared, CoreLine{});
                const QByteArray text = taken.takeJoined().trimmed();
                return parseCoreLine(text, true);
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

}  // namespace corvanta::core
