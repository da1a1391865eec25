/*
 * Sends requests through CoreService and turns its text answers into records, moving long JSON
 * parsing and the group computation to a worker. It also owns the process-wide service and
 * controller, which are made together on first use, and the queue of setups waiting for them.
 */
#include "core/core_controller.h"

#include <utility>

#include "base/record_json.h"
#include "base/worker.h"
#include "core/compute_groups.h"
#include "core/core_json.h"
#include "platform/app_paths.h"

namespace corvanta::core {

using base::Json;

namespace {
// Takes the running request by value, so this coroutine's frame owns it until the answer arrives.
// Both traffic getters share this reading.
QCoro::Task<Traffic> readTraffic(QCoro::Task<QString> request)
{
    const QString text = co_await std::move(request);
    if (text.isEmpty())
        co_return Traffic{};
    co_return base::fromJson<Traffic>(base::parseJson(text));
}
}  // namespace

QCoro::Task<Json> decodeJsonText(QString text)
{
    // The length counts UTF-16 units, not bytes. Shorter text is parsed on the calling thread,
    // without a trip to the worker.
    if (text.size() < largeLineLength)
        co_return parseCoreJson(text.toStdString());
    // Named: g++ 12 frees a capturing temporary in a co_await expression twice.
    auto parse = [text] { return parseCoreJson(text.toStdString()); };
    auto parsing = base::runOnWorker(std::move(parse));
    co_return co_await std::move(parsing);
}

CoreController::CoreController(CoreService& service) : service_(service) {}

QCoro::Task<bool> CoreController::initClash(int version)
{
    // Runs on every call, not just the first, and is awaited before the request is made: if it
    // throws, no request goes out.
    if (prepareGeoData_)
        co_await prepareGeoData_();
    // Named: g++ 12 destroys an aggregate temporary inside co_await twice.
    InitParams params{platform::appHomeDirectory(), version};
    auto request = service_.initClash(std::move(params));
    const bool done = co_await std::move(request);
    co_return done;
}

QCoro::Task<std::optional<QString>> CoreController::setupConfig(SetupParams params, std::function<void()> onSetupSent)
{
    // Tasks start at once: the request is under way before the action runs.
    auto request = service_.setupConfig(std::move(params));
    if (onSetupSent)
        onSetupSent();
    const std::optional<QString> reply = co_await std::move(request);
    co_return reply;
}

QCoro::Task<Traffic> CoreController::getTraffic(bool onlyProxy)
{
    return readTraffic(service_.getTraffic(onlyProxy));
}

QCoro::Task<Traffic> CoreController::getTotalTraffic(bool onlyProxy)
{
    return readTraffic(service_.getTotalTraffic(onlyProxy));
}

QCoro::Task<Delay> CoreController::testDelay(QString testUrl, QString proxyName)
{
    // Unlike readTraffic, this has no branch for empty text: whatever arrives goes to the parser.
    auto request = service_.asyncTestDelay(testUrl, proxyName);
    const QString text = co_await std::move(request);
    co_return base::fromJson<Delay>(base::parseJson(text));
}

QCoro::Task<std::vector<ExternalProvider>> CoreController::loadExternalProviders()
{
    auto request = service_.getExternalProviders();
    const QString text = co_await std::move(request);
    if (text.isEmpty())
        co_return std::vector<ExternalProvider>{};
    auto decoding = decodeJsonText(text);
    const Json list = co_await std::move(decoding);
    co_return base::fromJson<std::vector<ExternalProvider>>(list);
}

QCoro::Task<std::vector<Group>> CoreController::getProxyGroups(QString testUrl, DelayMap delayMap,
                                                               SelectedMap selectedMap, ProxiesSortType sortType)
{
    auto request = service_.getProxies();
    ProxiesData data = co_await std::move(request);
    // Shared: runOnWorker copies its function on the event loop; emptied by
    // the worker, the holder lets the proxy map be freed there, not here.
    auto holder = std::make_shared<ComputeGroupsState>(
        ComputeGroupsState{std::move(data), sortType, std::move(delayMap), std::move(selectedMap), std::move(testUrl)});
    auto compute = [holder] {
        // Works once only: copies of this lambda share the holder, so a second run would compute
        // on an empty state.
        const ComputeGroupsState state = std::exchange(*holder, ComputeGroupsState{});
        return computeGroups(state);
    };
    // Drops the coroutine's own reference; from here only the lambda and its copies keep the
    // holder alive.
    holder.reset();
    auto computing = base::runOnWorker(std::move(compute));
    co_return co_await std::move(computing);
}

namespace {
// Both pointers stay null until coreController() first runs, and are never reset afterwards.
CoreService* sharedService = nullptr;
CoreController* sharedController = nullptr;
std::vector<std::function<void(CoreService&, CoreController&)>> bridgeSetups;
}  // namespace

// Goes through the controller so that asking for either object first makes the pair.
CoreService& coreService()
{
    return coreController().coreService();
}

CoreController& coreController()
{
    // Both pointers are set before the queued setups run, so a setup that calls
    // whenCoreBridgeMade() has its function run at once. A setup must use the references it is
    // given: calling coreController() or coreService() from it would re-enter this unfinished
    // static initialisation.
    static auto* controller = [] {
        sharedService = new CoreService;
        sharedController = new CoreController(*sharedService);
        for (const auto& setup : std::exchange(bridgeSetups, {}))
            setup(*sharedService, *sharedController);
        return sharedController;
    }();
    return *controller;
}

void whenCoreBridgeMade(std::function<void(CoreService&, CoreController&)> setup)
{
    // No lock guards the pointers or the queue, so registration and first use belong on one
    // thread.
    if (sharedController)
        setup(*sharedService, *sharedController);
    else
        bridgeSetups.push_back(std::move(setup));
}

CoreService* existingCoreService()
{
    return sharedService;
}

QCoro::Task<> shutdownCoreBridge()
{
    // Never makes a service (and a socket) only to shut it down.
    if (!sharedService)
        co_return;
    auto stopping = sharedService->shutdownCore();
    co_await std::move(stopping);
}

}  // namespace corvanta::core
