#pragma once
// The facade through which the application talks to the core: forwards the
// requests of CoreService and reads the text answers that carry JSON into
// records.
//
//   Traffic t = co_await coreController().getTraffic(onlyProxy);   // 0/0 on no answer
//   auto groups = co_await coreController().getProxyGroups(url, delays, selected, ProxiesSortType::delay);

#include <functional>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include "core/core_params.h"
#include "core/core_service.h"
#include "core/reported_records.h"
#include "core/result.h"
#include "core/view_states.h"

namespace corvanta::core {

class CoreController {
public:
    // Puts the geo-data files into the home directory before the first
    // initialisation; the shell installs the real one.
    using GeoDataPreparation = std::function<QCoro::Task<>()>;

    explicit CoreController(CoreService& service);
    CoreController(const CoreController&) = delete;
    CoreController& operator=(const CoreController&) = delete;

    CoreService& coreService() { return service_; }
    void setGeoDataPreparation(GeoDataPreparation prepare) { prepareGeoData_ = std::move(prepare); }

    QCoro::Task<QString> startCoreService() { return service_.startCoreService(); }
    QCoro::Task<bool> isCoreInitialized() { return service_.getIsInit(); }
    QCoro::Task<bool> stopCoreProcess(bool waitForClose) { return service_.killCoreProcess(waitForClose); }
    QCoro::Task<bool> shutdownCore() { return service_.shutdownCore(); }
    QCoro::Task<> awaitCoreExit() { return service_.awaitCoreExit(); }

    // Prepares the home directory, then initialises the core with it.
    QCoro::Task<bool> initClash(int version);
    // onSetupSent runs once the request is on its way, before the answer.
    QCoro::Task<std::optional<QString>> setupConfig(SetupParams params, std::function<void()> onSetupSent = {});

    QCoro::Task<std::optional<QString>> changeProxy(ChangeProxyParams params) { return service_.changeProxy(params); }
    QCoro::Task<std::optional<QString>> validateConfigBytes(QByteArray bytes) { return service_.validateConfigBytes(bytes); }
    QCoro::Task<std::optional<QString>> updateConfig(UpdateParams params, std::optional<QString> secret = std::nullopt)
    {
        return service_.updateConfig(std::move(params), std::move(secret));
    }
    QCoro::Task<std::optional<Result<base::Json>>> getConfigBytes(QByteArray bytes, bool keepLargeLists = false)
    {
        return service_.getConfigBytes(std::move(bytes), keepLargeLists);
    }
    QCoro::Task<bool> closeConnections() { return service_.closeConnections(); }
    QCoro::Task<bool> resetConnections() { return service_.resetConnections(); }
    QCoro::Task<bool> startListener() { return service_.startListener(); }
    QCoro::Task<bool> stopListener() { return service_.stopListener(); }
    void startLog() { service_.startLog(); }
    void stopLog() { service_.stopLog(); }
    void resetTraffic() { service_.resetTraffic(); }
    QCoro::Task<std::optional<QString>> updateGeoData(UpdateGeoDataParams params) { return service_.updateGeoData(params); }
    QCoro::Task<std::optional<QString>> deleteFile(QString path) { return service_.deleteFile(path); }
    QCoro::Task<QString> getExternalProvider(QString name) { return service_.getExternalProvider(name); }

    // An empty answer gives up 0, down 0; text that is not a Traffic throws.
    QCoro::Task<Traffic> getTraffic(bool onlyProxy);
    QCoro::Task<Traffic> getTotalTraffic(bool onlyProxy);
    // value -1 when the core did not answer.
    QCoro::Task<Delay> testDelay(QString testUrl, QString proxyName);
    QCoro::Task<std::vector<ExternalProvider>> loadExternalProviders();
    QCoro::Task<std::vector<Group>> getProxyGroups(QString testUrl, DelayMap delayMap, SelectedMap selectedMap,
                                                   ProxiesSortType sortType);

private:
    CoreService& service_;
    GeoDataPreparation prepareGeoData_;
};

// Decodes JSON text, on a worker when it is long.
QCoro::Task<base::Json> decodeJsonText(QString text);

// The process-wide bridge objects, created on first use and never
// destroyed: the exit sequence awaits shutdownCoreBridge().
CoreService& coreService();
CoreController& coreController();

// Runs setup on the process-wide bridge objects as soon as they exist (at
// once when they already do), without making them.
void whenCoreBridgeMade(std::function<void(CoreService&, CoreController&)> setup);

// The process-wide service when something has made it, else null.
CoreService* existingCoreService();

// At exit: shuts the process-wide service down, if one was made, and
// returns once its core processes have ended.
QCoro::Task<> shutdownCoreBridge();

}  // namespace corvanta::core
