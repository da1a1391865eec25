// The controller's core side: connecting and initialising the core, the
// proxy run, restarts, the group and provider reloads and the core's events.

#include <chrono>
#include <stdexcept>

#include <QGuiApplication>
#include <QHostAddress>
#include <QTcpSocket>

#include "base/coro.h"
#include "base/json.h"
#include "base/log.h"
#include "base/record_json.h"
#include "core/core_controller.h"
#include "core/retry_with_delay.h"
#include "l10n/localized_messages.h"
#include "shell/exit_sequence.h"
#include "shell/function_tags.h"
#include "storage/config_providers.h"
#include "storage/core_state.h"
#include "storage/database_notifiers.h"
#include "storage/global_state.h"
#include "storage/preferences.h"
#include "storage/profile_operations.h"
#include "storage/proxy_state.h"
#include "storage/state_notifiers.h"
#include "window/app_controller.h"
#include "window/controller_hosts.h"
#include "window/message_host.h"
#include "window/safe_run.h"

namespace corvanta::window {

using namespace std::chrono_literals;
using core::CoreStatus;
using storage::globalState;

namespace {
// Keeps the core process, the proxy run and the state in the container in step. Starting goes from
// connectCore to initCore and then to updateStatus, which probes the port, applies the profile and
// starts the run; restartCore repeats that path after stopping the old process. The core's events
// come back through the crash, provider and delay handlers, whose debounced calls end in a reload
// of the groups. A window and container have to be attached before most of this can work, and
// coreStatusProvider decides whether a crash event counts.
constexpr base::Millis connectingShown{300};
// A probe with no answer within this half second counts the port as free.
constexpr base::Millis portProbeLimit{500};
constexpr int groupAttempts = 10;
constexpr base::Millis groupRetryDelay{800};
constexpr base::Millis coreEventQuiet{5000};
}  // namespace

// Holds the three objects through which the setup, profile update and TUN code reach the
// controller. Being defined here, its contents stay out of the class declaration.
class AppController::Hosts {
public:
    // Preferences arrive as a function, so the setup host can look them up when it needs them and
    // not while the controller is being built.
    Hosts(AppController& controller, std::function<storage::Preferences&()> preferences)
        : setup(controller, std::move(preferences)), update(controller), tun(controller)
    {
    }
    ControllerSetupHost setup;
    ControllerProfileUpdateHost update;
    ControllerTunHost tun;
};

AppController::AppController(ControllerServices services)
    : services_(std::move(services)), hosts_(std::make_unique<Hosts>(*this, [this]() -> storage::Preferences& {
          return prefs();
      }))
{
    // Read from services_, because the constructor's parameter has already been moved from.
    hosts_->setup.authorizeTun = services_.authorizeTun;
}

// Has to stand in this file, where Hosts is a complete type: the unique_ptr can't destroy it
// otherwise.
AppController::~AppController() = default;

void AppController::setContext(QWidget* rootNavigator, std::shared_ptr<rx::Container> stateContainer)
{
    // A second call throws before it touches the context or the container, so the first attachment
    // stays intact.
    if (contextSet_)
        throw std::logic_error("the application controller is attached once");
    contextSet_ = true;
    context = rootNavigator;
    container = std::move(stateContainer);
    // Gives code that knows only the container a way to change a proxy. The function holds this
    // controller's pointer, so it must not be called once the controller is gone.
    container->set(storage::debouncedChangeProxyProvider,
                   storage::ChangeProxy([this](const QString& group, const QString& proxy) {
                       debouncedChangeProxy(group, proxy);
                   }));
}

void AppController::attach(QWidget* rootNavigator, std::shared_ptr<rx::Container> stateContainer)
{
    setContext(rootNavigator, std::move(stateContainer));
    // Set last, so it stays as it was when setContext throws.
    attached = true;
}

// A core given in services_ wins over the shared one. prefs, isResumed, handleExit and
// handleWindowClose choose in the same way.
core::CoreController& AppController::core()
{
    return services_.core ? *services_.core : core::coreController();
}

shell::SetupHost& AppController::setupHost() { return hosts_->setup; }
shell::ProfileUpdateHost& AppController::profileUpdateHost() { return hosts_->update; }
shell::TunAuthorizationHost& AppController::tunAuthorizationHost() { return hosts_->tun; }

// For callers that need an attached container: they get a clear error instead of a null
// dereference. updateGroups, applyProfile and handleCoreCrash test the container themselves and
// return quietly.
rx::Container& AppController::state() const
{
    if (!container)
        throw std::logic_error("the application controller is used before start-up attached it");
    return *container;
}

storage::Preferences& AppController::prefs()
{
    return services_.preferences ? *services_.preferences : storage::preferences();
}

// With no window the text is dropped, not kept for later.
void AppController::showMessage(const QString& text)
{
    if (context)
        showCommonMessage(context, text);
}

bool AppController::isResumed() const
{
    if (services_.isResumed)
        return services_.isResumed();
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

QCoro::Task<> AppController::handleExit()
{
    auto task = services_.exit ? services_.exit() : shell::exitSequence().handleExit();
    co_await task;
}

QCoro::Task<> AppController::handleWindowClose()
{
    auto task = services_.windowClose ? services_.windowClose() : shell::exitSequence().handleWindowClose();
    co_await task;
}

// ---- connecting ----

QCoro::Task<> AppController::connectCore()
{
    std::shared_ptr<rx::Container> c = container;
    c->set(storage::coreStatusProvider, CoreStatus::connecting);
    // Both at once: the connecting state stays on screen at least a moment.
    auto starting = base::withTimeout(core().startCoreService(), connectLimit);
    // Started before the core's answer is awaited, so the two waits overlap: a core that answers
    // after 50 ms shows the connecting state for 300 ms, while one that takes 2 s is not held up
    // further.
    auto shown = base::sleepFor(connectingShown);
    std::optional<QString> answer;
    std::exception_ptr error;
    try {
        answer = co_await starting;
    } catch (...) {
        // C++ doesn't allow co_await inside a catch block, so the error is kept here and thrown
        // again after the wait.
        error = std::current_exception();
    }
    co_await shown;
    if (error)
        std::rethrow_exception(error);  // the status stays connecting
    // No value at all means the time limit passed. The 30 s is written into the log text and not
    // taken from connectLimit, so the two have to be changed together.
    if (!answer) {
        base::appLog(QStringLiteral("the core did not connect within 30 s"), base::LogLevel::warning);
        auto stopping = core().stopCoreProcess(false);
        co_await stopping;
        c->set(storage::coreStatusProvider, CoreStatus::disconnected);
        showMessage(l10n::LocalizedMessages().coreConnectTimeout());
        co_return;
    }
    // An empty text is the core's success; other text is its reason for failing and is shown to
    // the user as it came.
    if (answer->isEmpty()) {
        c->set(storage::coreStatusProvider, CoreStatus::connected);
        co_return;
    }
    c->set(storage::coreStatusProvider, CoreStatus::disconnected);
    showMessage(*answer);
}

QCoro::Task<> AppController::initCore()
{
    auto asking = core().isCoreInitialized();
    const bool isInit = co_await asking;
    const int version = state().read(storage::versionProvider);
    // A core not yet initialised gets only its initialisation here; in restartCore the groups
    // follow when the profile is applied. A core already initialised has its groups read again.
    if (!isInit) {
        auto init = core().initClash(version);
        co_await init;
        co_return;
    }
    auto loading = updateGroups();
    co_await loading;
}

QCoro::Task<> AppController::initStatus()
{
    // Starts as true so that a failed read lets the status step run.
    bool pending = true;
    try {
        pending = globalState().pendingInitStatus;
    } catch (...) {
        // Reading the flag must not keep the start-up from its status step.
    }
    // updateStatus clears the flag on its init path, so a start that came first isn't repeated
    // here.
    if (!pending) {
        base::appLog(QStringLiteral("init status cancel"));
        co_return;
    }
    base::appLog(QStringLiteral("init status"));
    if (globalState().hasStarted() || state().read(storage::appSettingProvider).autoRun) {
        // A flag carries the failure out of the handler, since the second attempt must be awaited
        // and co_await can't stand in a catch block.
        bool failed = false;
        try {
            auto starting = updateStatus(true, true);
            co_await starting;
        } catch (const std::exception& e) {
            base::appLog(QStringLiteral("init status start failed: ") + QString::fromUtf8(e.what()),
                         base::LogLevel::warning);
            failed = true;
        }
        if (failed) {
            // The second attempt takes the ordinary path, which restarts a disconnected core
            // first. An error from this one reaches the caller.
            auto again = updateStatus(true);
            co_await again;
        }
        co_return;
    }
    bool failed = false;
    try {
        // Nothing asks for a run here, so the profile is only applied. It gets one more attempt
        // too, and an error from that is passed on.
        auto applying = applyProfile(false, true);
        co_await applying;
    } catch (const std::exception& e) {
        base::appLog(QStringLiteral("init status apply failed: ") + QString::fromUtf8(e.what()),
                     base::LogLevel::warning);
        failed = true;
    }
    if (failed) {
        auto again = applyProfile();
        co_await again;
    }
}

// ---- the run ----

std::vector<std::function<QCoro::Task<>()>> AppController::runTasks()
{
    return {[this] { return refreshRunTime(); }, [this] { return refreshTraffic(); }};
}

QCoro::Task<bool> AppController::startRun()
{
    auto starting = globalState().startProxyRun(runTasks(), core());
    const bool started = co_await starting;
    if (!started)
        showMessage(QStringLiteral("启动失败"));
    co_return started;
}

// Starting has two paths after the port probe: with isInit the profile is applied and the run
// starts from within that setup, without it the run starts first and the profile follows later.
// Stopping ends the run and empties the figures that belonged to it.
QCoro::Task<> AppController::updateStatus(bool isStart, bool isInit)
{
    std::shared_ptr<rx::Container> c = container;
    if (isStart) {
        const int port = c->read(storage::patchClashConfigProvider).mixedPort;
        auto probing = isPortOccupied(port);
        const bool taken = co_await probing;
        // Nothing has been started at this point. resolvePortConflict takes over and calls back in
        // here once another port is chosen.
        if (taken) {
            auto resolving = resolvePortConflict(port);
            co_await resolving;
            co_return;
        }
        if (isInit) {
            globalState().pendingInitStatus = false;
            // startRun travels as a callback through applyProfile to setupCoreConfig, so it
            // needn't wait for the group and provider reloads that come after the setup.
            auto applying = applyProfile(false, true, [this] { base::detach(startRun(), "start the run"); });
            co_await applying;
            co_return;
        }
        auto restarting = restartCoreIfDisconnected();
        const bool restarted = co_await restarting;
        // A restart has already gone through updateStatus itself, so starting here as well would
        // do it twice. Before initProvider is true this path doesn't start a run either.
        if (restarted || !c->read(storage::initProvider))
            co_return;
        auto starting = startRun();
        co_await starting;
        debouncedApplyProfile(true, true);
        co_return;
    }
    // The run ends before the figures are cleared, or a late refresh could put a sample back into
    // the emptied list.
    auto stopping = globalState().stopProxyRun(core());
    co_await stopping;
    core().resetTraffic();
    // The new list takes over the old one's capacity, so the traffic history keeps its length.
    const int capacity = c->read(storage::trafficsProvider).maxLength();
    c->notifier(storage::trafficsProvider).setState(base::FixedList<core::Traffic>(capacity));
    c->set(storage::totalTrafficProvider, core::Traffic{});
    c->set(storage::runTimeProvider, std::optional<std::int64_t>{});
    bumpIpCheck();
}

QCoro::Task<> AppController::refreshRunTime()
{
    const std::optional<QDateTime>& start = globalState().startTime;
    // Stays empty without a start time, which clears an older value from the state. With a start
    // at 10000 ms and a clock at 12500 ms it becomes 2500.
    std::optional<std::int64_t> runTime;
    if (start)
        runTime = base::scheduler().nowMs() - start->toMSecsSinceEpoch();
    state().set(storage::runTimeProvider, runTime);
    co_return;
}

QCoro::Task<> AppController::refreshTraffic()
{
    std::shared_ptr<rx::Container> c = container;
    // Read once for both requests, so the sample and the total count the same kind of traffic even
    // if the setting changes between the awaits.
    const bool onlyProxy = c->read(storage::appSettingProvider).onlyStatisticsProxy;
    auto sampling = core().getTraffic(onlyProxy);
    const core::Traffic sample = co_await sampling;
    c->notifier(storage::trafficsProvider).add(sample);
    auto totalling = core().getTotalTraffic(onlyProxy);
    const core::Traffic total = co_await totalling;
    c->set(storage::totalTrafficProvider, total);
}

// Tries to connect to the port on the local host: a connection means that something is listening
// there. A socket error or the time limit means free.
QCoro::Task<bool> AppController::isPortOccupied(int port)
{
    // Out-of-range ports are reported free without a probe. The cast to 16 bits below would
    // otherwise turn 70000 into 4464 and test the wrong port.
    if (port <= 0 || port > 65535)
        co_return false;
    auto* socket = new QTcpSocket;
    // Three handlers hold a copy of this and answer the single wait below: connected, failed or
    // out of time.
    base::Completion<bool> answered;
    QObject::connect(socket, &QTcpSocket::connected, socket, [answered]() mutable { answered.set(true); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket,
                     [answered](QAbstractSocket::SocketError) mutable { answered.set(false); });
    base::TimerHandle limit = base::scheduler().singleShot(portProbeLimit, [answered]() mutable {
        answered.set(false);
    });
    socket->connectToHost(QHostAddress(QHostAddress::LocalHost), static_cast<quint16>(port));
    auto waiting = answered.wait();
    const bool open = co_await waiting;
    limit.cancel();
    // Resumed from the socket's own signal: it goes on the next turn.
    socket->disconnect();
    // Comes after the signals are disconnected, so nothing emitted by abort reaches the handlers.
    socket->abort();
    socket->deleteLater();
    co_return open;
}

// True tells the caller that the core was restarted, and with it that a start has already been
// attempted.
QCoro::Task<bool> AppController::restartCoreIfDisconnected()
{
    if (core().coreService().isConnected())
        co_return false;
    auto restarting = restartCore(true);
    co_await restarting;
    co_return true;
}

QCoro::Task<> AppController::restartCore(bool start)
{
    std::shared_ptr<rx::Container> c = container;
    // Before the kill: the crash event of the closing connection is ignored.
    c->set(storage::coreStatusProvider, CoreStatus::disconnected);
    auto stopping = core().stopCoreProcess(true);
    co_await stopping;
    // The old core must be gone, or its listener would count as taken.
    auto ending = core().awaitCoreExit();
    co_await ending;
    auto connecting = connectCore();
    co_await connecting;
    auto initialising = initCore();
    co_await initialising;
    // A run that is wanted or was marked as started goes through updateStatus, which applies the
    // profile on its way. Otherwise the profile is applied by itself, so the new process still
    // gets a configuration.
    if (start || c->read(storage::isStartProvider)) {
        auto starting = updateStatus(true, true);
        co_await starting;
        co_return;
    }
    auto applying = applyProfile(false, true);
    co_await applying;
}

void AppController::restartCoreAfterSetups()
{
    // The lambda captures nothing on purpose: the closure dies when this function returns, while
    // parameters are copied into the coroutine's frame and last as long as it does. The one in
    // debouncedChangeProxy follows the same rule.
    auto restart = [](AppController* self, std::shared_ptr<base::Completion<void>> queued) -> QCoro::Task<> {
        // Waits for the setup that was last in the queue when the restart was asked for; setups
        // queued later are not waited for.
        if (queued && !queued->isSet()) {
            auto waiting = queued->wait();
            co_await waiting;
        }
        auto restarting = safeRun([self] { return self->restartCore(); });
        co_await restarting;
    };
    base::detach(restart(this, lastSetup_), "restart core");
}

// ---- groups, providers, latency ----

QCoro::Task<> AppController::updateGroups()
{
    std::shared_ptr<rx::Container> c = container;
    if (!c)
        co_return;
    try {
        base::appLog(QStringLiteral("updateGroups"));
        // The inputs are read once and copied into fetch, so repeated attempts use the same
        // sorting, delays and selection.
        const core::ProxiesSortType sortType = c->read(storage::proxiesStyleSettingProvider).sortType;
        const core::DelayMap delays = c->read(storage::delayDataSourceProvider);
        const std::optional<core::Profile> profile = c->read(storage::currentProfileProvider);
        const core::SelectedMap selected = profile ? profile->selectedMap : core::SelectedMap{};
        const QString testUrl = c->read(storage::appSettingProvider).testUrl;
        core::CoreController& bridge = core();
        auto fetch = [&bridge, sortType, delays, selected, testUrl] {
            return bridge.getProxyGroups(testUrl, delays, selected, sortType);
        };
        auto isEmpty = [](const std::vector<core::Group>& groups) { return groups.empty(); };
        // An empty list counts as not ready yet and is asked for again, within the limits above.
        auto fetching = core::retryWithDelay(fetch, isEmpty, groupAttempts, groupRetryDelay);
        std::vector<core::Group> groups = co_await fetching;
        c->set(storage::groupsProvider, std::move(groups));
        // Follows the set, because the selection has to be checked against the groups just stored.
        storage::ensureGlobalProxySelection(*c);
    } catch (const std::exception& e) {
        base::appLog(QStringLiteral("updateGroups error: ") + QString::fromUtf8(e.what()));
        // A failed load empties the list instead of leaving groups that may belong to an earlier
        // configuration.
        c->set(storage::groupsProvider, std::vector<core::Group>{});
    }
}

QCoro::Task<> AppController::refreshProviders()
{
    std::shared_ptr<rx::Container> c = container;
    auto loading = core().loadExternalProviders();
    std::vector<core::ExternalProvider> providers = co_await loading;
    c->notifier(storage::providersProvider).setState(std::move(providers));
}

void AppController::setDelay(const core::Delay& delay)
{
    state().notifier(storage::delayDataSourceProvider).updateDelay(delay);
}

void AppController::bumpIpCheck()
{
    rx::Container& c = state();
    // The number itself means nothing; its change, say from 4 to 5, is what asks for a new check.
    c.set(storage::checkIpNumProvider, c.read(storage::checkIpNumProvider) + 1);
}

QCoro::Task<> AppController::handleCoreCrash(QString message)
{
    std::shared_ptr<rx::Container> c = container;
    // restartCore sets the status to disconnected before it stops the process, so the closing
    // connection isn't taken for a crash.
    if (!c || c->read(storage::coreStatusProvider) != CoreStatus::connected)
        co_return;
    // Changed before the await below, so a second event arriving meanwhile returns at the check
    // above.
    c->set(storage::coreStatusProvider, CoreStatus::disconnected);
    // The message is shown only while the app is active; the status changes either way.
    if (isResumed())
        showMessage(message);
    auto stopping = core().stopCoreProcess(false);
    co_await stopping;
}

QCoro::Task<> AppController::handleProviderLoaded(QString name)
{
    std::shared_ptr<rx::Container> c = container;
    auto asking = core().getExternalProvider(name);
    const QString text = co_await asking;
    // Stays empty when the core returns no text, and is passed on like that.
    std::optional<core::ExternalProvider> provider;
    if (!text.isEmpty()) {
        auto decoding = core::decodeJsonText(text);
        const base::Json json = co_await decoding;
        // Thrown before the stored providers are touched, so a malformed answer leaves them as
        // they were.
        if (!json.is_object())
            throw std::runtime_error("external provider is not an object");
        provider = base::fromJson<core::ExternalProvider>(json);
    }
    c->notifier(storage::providersProvider).setExternalProvider(provider);
    // Goes through two debounced steps. The first has a tag for this event and a 5 s delay, the
    // second is the updateGroups tag, which delay results share.
    shell::debouncer().call(shell::FunctionTag::loadedProvider, [this] { debouncedUpdateGroups(); }, coreEventQuiet);
}

void AppController::debouncedUpdateDelay(const core::Delay& delay)
{
    // Queued here, whereas setDelay writes its value at once.
    state().notifier(storage::delayDataSourceProvider).queueDelay(delay);
    shell::debouncer().call(shell::FunctionTag::updateDelay, [this] { debouncedUpdateGroups(); }, coreEventQuiet);
}

void AppController::debouncedUpdateGroups()
{
    shell::debouncer().call(shell::FunctionTag::updateGroups, [this] { base::detach(updateGroups(), "update groups"); });
}

void AppController::debouncedApplyProfile(bool quiet, bool force)
{
    shell::debouncer().call(shell::FunctionTag::applyProfile,
                     [this, quiet, force] { base::detach(applyProfile(quiet, force), "apply profile"); });
}

void AppController::debouncedChangeProxy(const QString& groupName, const QString& proxyName)
{
    shell::debouncer().call(shell::FunctionTag::changeProxy, [this, groupName, proxyName] {
        auto change = [](AppController* self, QString group, QString proxy) -> QCoro::Task<> {
            auto switching = self->switchProxy(group, proxy);
            co_await switching;
            // Asked for after the switch has been awaited, so the reload can read the core's new
            // selection.
            self->debouncedUpdateGroups();
        };
        base::detach(change(this, groupName, proxyName), "change proxy");
    });
}

AppController& appController()
{
    // Built on the first call and shared from then on; C++ makes that first construction happen
    // once even with several threads.
    static AppController controller;
    return controller;
}

}  // namespace corvanta::window
