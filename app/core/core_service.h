#pragma once
// The bridge to the proxy core: the Unix-domain server socket, the one
// accepted connection of the core, the core child process, and the table of
// pending requests. Requests are one JSON object a line each way; a reply
// carries the request's id, a line with the empty id is a pushed event.
//
//   CoreService service;                         // starts binding the socket
//   co_await service.startCoreService();         // process started and connected
//   bool init = co_await service.getIsInit();    // false when no answer came
//   co_await service.killCoreProcess(true);
//
// No request ever fails towards its caller: a missing, late or ill-typed
// reply becomes the wrapper's default. The commands whose empty answer
// means success return std::nullopt for "no answer", so callers can tell it
// from success.

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include "base/coro.h"
#include "base/json.h"
#include "core/core_messages.h"
#include "core/core_params.h"
#include "core/enums.h"
#include "core/reported_records.h"
#include "core/result.h"

class QLocalServer;
class QLocalSocket;
class QProcess;

namespace corvanta::core {

class CoreEventDispatcher;
struct CoreLine;

using namespace std::chrono_literals;

struct CoreServiceOptions {
    QString corePath;    // empty: resolveCorePath()
    QString socketPath;  // empty: coreSocketPath()
    base::Millis connectionWait = 10s;
    base::Millis defaultTimeout = 180s;
    base::Millis delayTestTimeout = 6s;
    base::Millis dropDelay = 300ms;  // a pending entry leaves the table this long after its time-out
    base::Millis killGrace = 2s;     // SIGKILL follows SIGTERM when the core is still alive
    int bindAttempts = 3;
    base::Millis bindRetryDelay = 200ms;
    CoreEventDispatcher* dispatcher = nullptr;  // empty: coreEventDispatcher()
};

// What completes a pending request: the reply's data, or the Result made of
// a getConfig or getConfigBytes reply. Both are shared, as a large map must
// not be copied on the event loop; the request's one waiter takes the Result
// out.
using SharedJson = std::shared_ptr<const base::Json>;
using SharedResult = std::shared_ptr<Result<base::Json>>;
using ReplyData = std::variant<SharedJson, SharedResult>;

// What a request carries: its data, or bytes that travel as their base64 text.
using RequestData = std::variant<base::Json, QByteArray>;

// Lines of this many UTF-16 code units or more are decoded on a worker.
inline constexpr qsizetype largeLineLength = 51'200;
// Requests with this many bytes or more (base64 of largeLineLength units)
// are encoded on a worker.
inline constexpr qsizetype largeRequestBytes = largeLineLength / 4 * 3;
// Lists of a configuration map (getConfigBytes) with this many bytes of
// text or more stay text until they are needed (core_json.h).
inline constexpr std::size_t heldListBytes = 64 * 1024;

// The request id: the method's wire name, "#", the time in microseconds and
// 8 lowercase letters.
QString generateRequestId(ActionMethod method);

class CoreService : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CoreService)

public:
    explicit CoreService(CoreServiceOptions options = {}, QObject* parent = nullptr);
    ~CoreService() override;

    // Starts the core and waits for it to connect; returns the empty text.
    // Throws when the process cannot start, exits before connecting, or the
    // socket could not be bound.
    QCoro::Task<QString> startCoreService();
    // False when there was neither a connection nor a process.
    QCoro::Task<bool> killCoreProcess(bool waitForClose);
    // At exit: stops the core, closes the server, deletes the socket file
    // and returns once no core process of this service is left.
    QCoro::Task<bool> shutdownCore();

    // Returns once no core process of this service is left (SIGKILL
    // follows killGrace after a stop).
    QCoro::Task<> awaitCoreExit();

    // True while the started core's one connection is open.
    bool isConnected() const;
    QString socketPath() const { return socketPath_; }

    // The one way a request leaves: std::nullopt for no usable reply.
    template <typename T>
    QCoro::Task<std::optional<T>> invoke(ActionMethod method, base::Json data = {},
                                         std::optional<base::Millis> timeout = {});

    QCoro::Task<bool> initClash(InitParams params);
    QCoro::Task<bool> getIsInit();
    QCoro::Task<std::optional<QString>> validateConfigBytes(QByteArray bytes);
    // secret: the external controller's, sent beside the record's keys.
    QCoro::Task<std::optional<QString>> updateConfig(UpdateParams params,
                                                     std::optional<QString> secret = std::nullopt);
    // With keepLargeLists, large lists of the map may be held as text
    // (core_json.h); otherwise the map is whole.
    QCoro::Task<std::optional<Result<base::Json>>> getConfigBytes(QByteArray bytes, bool keepLargeLists = false);
    // Throws RecordError when the answer lacks "proxies" or "all".
    QCoro::Task<ProxiesData> getProxies();
    QCoro::Task<std::optional<QString>> changeProxy(ChangeProxyParams params);
    QCoro::Task<QString> getTraffic(bool onlyProxy);
    QCoro::Task<QString> getTotalTraffic(bool onlyProxy);
    void resetTraffic();
    // Without an answer: the JSON text of a Delay with value -1.
    QCoro::Task<QString> asyncTestDelay(QString testUrl, QString proxyName);
    QCoro::Task<bool> closeConnections();
    QCoro::Task<bool> resetConnections();
    QCoro::Task<QString> getExternalProviders();
    QCoro::Task<QString> getExternalProvider(QString name);
    QCoro::Task<std::optional<QString>> updateGeoData(UpdateGeoDataParams params);
    void startLog();
    void stopLog();
    QCoro::Task<bool> startListener();
    QCoro::Task<bool> stopListener();
    QCoro::Task<bool> crash();
    QCoro::Task<std::optional<QString>> setupConfig(SetupParams params);
    // A path that does not lead inside the home directory is refused with
    // an error text and never sent.
    QCoro::Task<std::optional<QString>> deleteFile(QString path);

    // For tests and diagnostics.
    std::size_t pendingRequestCount() const { return pending_->size(); }
    std::size_t workerDecodeCount() const { return workerDecodes_; }
    std::size_t workerEncodeCount() const { return workerEncodes_; }
    std::size_t liveProcessCount() const { return processes_.size(); }
    std::optional<qint64> coreProcessId() const;
    // Every core process of this service not yet ended, current or stopping.
    std::vector<qint64> liveProcessIds() const;

    // Told the process id of each core as it starts.
    void setCoreStartedHandler(std::function<void(qint64 pid)> handler) { coreStarted_ = std::move(handler); }

private:
    struct Connection;
    struct CoreProcess;
    struct OutgoingLine;
    using ConnectionPtr = std::shared_ptr<Connection>;
    using Pending = std::map<QString, base::Completion<std::optional<ReplyData>>>;

    QCoro::Task<std::optional<ReplyData>> invokeRaw(ActionMethod method, RequestData data,
                                                    std::optional<base::Millis> timeout);
    QCoro::Task<std::optional<ReplyData>> sendAction(ActionMethod method, RequestData data,
                                                     std::optional<base::Millis> timeout);
    void queueCoreLine(ActionMethod method, const QString& id, RequestData data);
    QCoro::Task<> buildLargeLine(std::shared_ptr<OutgoingLine> entry, ActionMethod method, QString id,
                                 std::shared_ptr<QByteArray> bytes);
    void flushCoreLines();
    QCoro::Task<> writeCoreLine(base::Completion<ConnectionPtr> current, QByteArray line);
    void handleCoreLine(const ConnectionPtr& connection, CoreLine line);
    void handleActionResult(ActionResult result);

    QCoro::Task<> startCoreServer();
    QCoro::Task<bool> bindCoreServer(std::weak_ptr<bool> alive);
    void acceptPendingConnections();
    void acceptCoreConnection(QLocalSocket* socket);
    void resetConnectionCompleter();
    void handleCoreSocketDone(const ConnectionPtr& connection);
    std::vector<base::Completion<std::optional<ReplyData>>> openRequests() const;
    static void completeWithoutAnswer(std::vector<base::Completion<std::optional<ReplyData>>> requests);
    QCoro::Task<> startCoreProcess();
    void coreStderrLogger(QProcess* process);
    void terminate(const std::shared_ptr<CoreProcess>& process);
    QCoro::Task<std::optional<QString>> commandText(ActionMethod method, RequestData data);

    template <typename T>
    static std::optional<T> takeAs(std::optional<ReplyData> reply);

    CoreServiceOptions options_;
    QString corePath_;
    QString socketPath_;
    CoreEventDispatcher* dispatcher_;
    QLocalServer* server_ = nullptr;
    base::Completion<bool> serverReady_;  // true once bound; an error when binding failed
    base::Completion<ConnectionPtr> connection_;
    ConnectionPtr current_;  // the value of connection_ once it is set
    base::Completion<bool> closed_;
    std::shared_ptr<Pending> pending_ = std::make_shared<Pending>();
    // Lines waiting behind one still being built, in the order of the calls.
    std::deque<std::shared_ptr<OutgoingLine>> outgoing_;
    std::shared_ptr<CoreProcess> process_;
    std::map<QProcess*, std::shared_ptr<CoreProcess>> processes_;  // alive, current or stopping
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::function<void(qint64 pid)> coreStarted_;
    std::size_t workerDecodes_ = 0;
    std::size_t workerEncodes_ = 0;
};

template <typename T>
std::optional<T> CoreService::takeAs(std::optional<ReplyData> reply)
{
    if (!reply)
        return std::nullopt;
    if constexpr (std::is_same_v<T, Result<base::Json>>) {
        const auto* result = std::get_if<SharedResult>(&*reply);
        if (!result || !*result)
            return std::nullopt;
        return std::move(**result);
    } else {
        const auto* shared = std::get_if<SharedJson>(&*reply);
        if (!shared || !*shared)
            return std::nullopt;
        const base::Json& data = **shared;
        if constexpr (std::is_same_v<T, SharedJson>)
            return *shared;
        else if constexpr (std::is_same_v<T, base::Json>)
            return data;
        else if constexpr (std::is_same_v<T, bool>)
            return data.is_boolean() ? std::optional<bool>(data.get<bool>()) : std::nullopt;
        else if constexpr (std::is_same_v<T, QString>)
            return data.is_string() ? std::optional<QString>(QString::fromStdString(data.get<std::string>()))
                                    : std::nullopt;
        else
            static_assert(std::is_same_v<T, void>, "no conversion to this result type");
    }
}

template <typename T>
QCoro::Task<std::optional<T>> CoreService::invoke(ActionMethod method, base::Json data,
                                                  std::optional<base::Millis> timeout)
{
    auto request = invokeRaw(method, RequestData(std::move(data)), timeout);
    auto reply = co_await std::move(request);
    co_return takeAs<T>(std::move(reply));
}

}  // namespace corvanta::core
