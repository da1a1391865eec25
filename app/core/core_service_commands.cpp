// The command wrappers: one per command of the core, each a request whose
// missing or ill-typed answer becomes the wrapper's default.

#include "core/core_service.h"

#include "base/log.h"
#include "base/record_json.h"
#include "base/worker.h"
#include "core/core_json.h"
#include "core/file_ops.h"
#include "platform/app_paths.h"

namespace corvanta::core {

using base::Json;
using base::LogLevel;

namespace {

// A parameter record travels as a JSON string holding its JSON text.
template <typename R>
Json recordText(const R& record)
{
    // Encoded twice: a record {"a":1} becomes the string "{\"a\":1}" on the wire, not a nested
    // object.
    return Json(base::dumpJson(base::toJson(record)));
}

}  // namespace

// Takes RequestData, so it serves both JSON and raw bytes, which invoke() cannot carry. takeAs
// gives std::nullopt for a non-string reply as well as for none, while an empty string passes
// through unchanged as success. Callers must keep the two apart.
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
    // A false therefore means either that the core said so or that no boolean came back; the
    // caller cannot tell which.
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
    // Not a coroutine itself: it hands on commandText's task, which already owns the bytes.
    return commandText(ActionMethod::validateConfigBytes, RequestData(std::move(bytes)));
}

QCoro::Task<std::optional<QString>> CoreService::updateConfig(UpdateParams params, std::optional<QString> secret)
{
    // Not a record field: the record has a text form, the secret must not.
    Json record = base::toJson(params);
    // Only std::nullopt leaves the key out; a secret that is set but empty is still sent as "".
    if (secret)
        record["secret"] = secret->toStdString();
    // recordText() does not fit here, because the key has to be added between toJson and dumpJson.
    // The result has the same double encoding.
    return commandText(ActionMethod::updateConfig, Json(base::dumpJson(record)));
}

// An error Result from the core reaches the caller as it is; std::nullopt is kept for no reply, or
// for a success whose data is not an object.
QCoro::Task<std::optional<Result<Json>>> CoreService::getConfigBytes(QByteArray bytes, bool keepLargeLists)
{
    auto request = invokeRaw(ActionMethod::getConfigBytes, RequestData(std::move(bytes)), std::nullopt);
    auto raw = co_await std::move(request);
    auto reply = takeAs<Result<Json>>(std::move(raw));
    // A success must carry the configuration map.
    if (reply && reply->isSuccess() && !(reply->data && reply->data->is_object()))
        co_return std::nullopt;
    // An error without data leaves here, as does a map with nothing held. With keepLargeLists set
    // the map is not even searched, so the caller must be ready to meet lists held as text.
    if (keepLargeLists || !reply || !reply->data || !hasHeldLists(*reply->data))
        co_return reply;
    // Held lists are large: their trees are built, and their texts freed, on a worker.
    auto holder = std::make_shared<Json>(std::move(*reply->data));
    // Captures the pointer, so copying the function never copies the tree. The exchange leaves a
    // null Json behind, and copies of the function that outlive the work then hold nothing large.
    auto expand = [holder] {
        Json data = std::exchange(*holder, Json());
        expandHeldLists(data);
        return data;
    };
    holder.reset();
    auto expanding = base::runOnWorker(std::move(expand));
    Json whole = co_await std::move(expanding);
    // The data was moved out above, so it must be refilled before the Result is returned; its
    // success state is untouched.
    reply->data = std::move(whole);
    co_return reply;
}

QCoro::Task<ProxiesData> CoreService::getProxies()
{
    // Asking for SharedJson makes takeAs hand over the pointer; asking for Json would copy the
    // whole map on the event loop.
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
        // Being local to the function, this owner is dropped on the worker once the record has
        // been read.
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

// The core's text is returned unparsed, and a missing answer gives an empty text, so a caller that
// parses it must expect that.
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
    // Nobody awaits this request, so the caller learns nothing of a failure. Json is asked for
    // because takeAs then accepts a reply of whatever JSON type.
    base::detach(invoke<Json>(ActionMethod::resetTraffic), "resetTraffic");
}

QCoro::Task<QString> CoreService::asyncTestDelay(QString testUrl, QString proxyName)
{
    Json data = Json::object();
    data["proxy-name"] = proxyName.toStdString();
    // This limit is for the core. The wait on this side is options_.delayTestTimeout, 6 s by
    // default, and changing one does not change the other.
    data["timeout"] = 5000;
    data["test-url"] = testUrl.toStdString();
    // The only wrapper here that sets its own time-out; the others leave it to invokeRaw.
    auto request = invoke<QString>(ActionMethod::asyncTestDelay, Json(base::dumpJson(data)), options_.delayTestTimeout);
    const std::optional<QString> reply = co_await std::move(request);
    if (reply)
        co_return *reply;
    // A missing answer reads as a failed test.
    const Delay failed{proxyName, testUrl, -1};
    // The names were copied into the request, not moved, so they are still whole here and the
    // failure names the proxy and URL that were asked for.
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
    // The name travels as a bare JSON string, not inside an object as in asyncTestDelay.
    auto request = invoke<QString>(ActionMethod::getExternalProvider, Json(name.toStdString()));
    const std::optional<QString> reply = co_await std::move(request);
    co_return reply.value_or(QString());
}

QCoro::Task<std::optional<QString>> CoreService::updateGeoData(UpdateGeoDataParams params)
{
    // Goes through commandText so that "no answer" stays distinct from the empty text of success.
    return commandText(ActionMethod::updateGeoData, recordText(params));
}

void CoreService::startLog()
{
    // Returns without waiting for the core's answer, so logging may not have started yet when the
    // caller goes on.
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

// If the connection ends before a reply, handleCoreSocketDone completes the request with no answer
// and this returns false. A false does not prove that the command had no effect.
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
    // Stays empty both when the path is refused and when the home directory lookup throws, so
    // either case ends in the refusal below.
    std::optional<QString> inside;
    try {
        inside = pathInsideHome(platform::appHomeDirectory(), path);
    } catch (const std::exception& e) {
        base::appLog(QStringLiteral("home directory: ") + QString::fromUtf8(e.what()), LogLevel::error);
    }
    if (!inside) {
        base::appLog(QStringLiteral("deleteFile refused a path outside the home directory"), LogLevel::warning);
        // A non-empty text, so callers read it as an error, not as success or as a missing answer.
        co_return QStringLiteral("refusing a path outside the home directory: ") + path;
    }
    auto request = commandText(ActionMethod::deleteFile, Json(inside->toStdString()));
    co_return co_await std::move(request);
}

}  // namespace corvanta::core
