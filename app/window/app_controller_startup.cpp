// The controller's start-up after the first frame, the update check it
// starts, and the reactions the shell's state listeners call.

#include <atomic>
#include <chrono>
#include <stdexcept>

#include <QSysInfo>
#include <QUrl>
#include <QtGlobal>

#include "base/coro.h"
#include "base/escaped_errors.h"
#include "base/log.h"
#include "base/stack_trace.h"
#include "core/core_controller.h"
#include "core/file_ops.h"
#include "core/setup_errors.h"
#include "l10n/localized_messages.h"
#include "platform/command_runner.h"
#include "platform/package_info.h"
#include "platform/preferences_store.h"
#include "platform/tool_paths.h"
#include "platform/url_opener.h"
#include "shell/app_log_sink.h"
#include "shell/auto_launch.h"
#include "shell/function_tags.h"
#include "shell/host_method_channel.h"
#include "shell/release_source.h"
#include "shell/shell_utils.h"
#include "shell/single_instance_lock.h"
#include "shell/tray_service.h"
#include "shell/update_check.h"
#include "shell/window_service.h"
#include "storage/account_state.h"
#include "storage/config_providers.h"
#include "storage/core_state.h"
#include "storage/global_state.h"
#include "storage/preferences.h"
#include "storage/state_notifiers.h"
#include "widgets/bottom_sheet.h"
#include "widgets/dialogs.h"
#include "window/app_controller.h"
#include "window/controller_hosts.h"
#include "window/navigation_shell.h"
#include "window/safe_run.h"

namespace corvanta::window {

using namespace std::chrono_literals;

namespace {
constexpr std::chrono::milliseconds snackBarShown{1500};
constexpr base::Millis localIpSettle{300};
constexpr int logCapacity = 500;

// Logging a report must not report again (appLog or a trace may warn).
thread_local bool reporting = false;

// Qt messages and errors escaping detached tasks both end here. The flag is per thread, so a
// report on one thread does not silence another.
void reportFrameworkError(const QString& error, const QString& stack)
{
    if (reporting)
        return;
    reporting = true;
    base::appLog(QStringLiteral("exception: ") + error + QStringLiteral(" stack: ") + stack, base::LogLevel::warning);
    reporting = false;
}

QtMessageHandler previousHandler = nullptr;

void frameworkMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Qt's warnings are advice ("This plugin does not support raise()"); only
    // its critical and fatal messages are errors worth a trace.
    if (type == QtCriticalMsg || type == QtFatalMsg)
        reportFrameworkError(message, base::formatStackTrace(base::captureStackTrace(1)));
    // Messages of all severities are passed on, so earlier output continues. The pointer can still
    // be null for a message that arrives before the installation's result is stored.
    if (previousHandler)
        previousHandler(type, context, message);
}

// Once per process: Qt's errors and the errors that escape detached tasks.
void installFrameworkErrorLogger()
{
    static std::atomic<bool> installed{false};
    // exchange returns the old value, so the first call alone gets past. A second installation
    // would store frameworkMessage as its own previous handler, and the next message would recurse
    // without end.
    if (installed.exchange(true))
        return;
    previousHandler = qInstallMessageHandler(frameworkMessage);
    base::setEscapedErrorReporter([](const std::string& label, const std::exception_ptr& error) {
        const base::CaughtError e = base::describeCaught(error);
        // The label "update tray" and the message "x" give "update tray: x"; without a label the
        // message stands alone.
        const QString what = label.empty() ? e.message : QString::fromStdString(label) + QStringLiteral(": ") + e.message;
        reportFrameworkError(what, e.stackTrace);
    });
}

// Guarded steps of the start-up: a failure is logged and the next step runs.
template <typename F>
void guarded(const char* what, F step)
{
    // This covers what the step throws while it runs synchronously. Work that has to be awaited
    // needs its own try block, as the token read in initAppController has.
    try {
        step();
    } catch (const std::exception& e) {
        base::appLog(QString::fromUtf8(what) + QStringLiteral(": ") + QString::fromUtf8(e.what()),
                     base::LogLevel::warning);
    } catch (...) {
        base::appLog(QString::fromUtf8(what) + QStringLiteral(": unknown error"), base::LogLevel::warning);
    }
}

std::optional<QString> textOf(const base::Json& offer, const char* key)
{
    // A missing key and a value that is not text, such as null or a number, both give nullopt. An
    // empty string counts as a value, so a caller's value_or does not replace it.
    const auto it = offer.find(key);
    if (it == offer.end() || !it->is_string())
        return std::nullopt;
    return it->get<QString>();
}
}  // namespace

// ---- start-up ----

QCoro::Task<> AppController::attachAppController(QWidget* rootNavigator, std::shared_ptr<rx::Container> stateContainer)
{
    // Must come first: initAppController takes its state from the container set here.
    setContext(rootNavigator, std::move(stateContainer));
    auto starting = initAppController();
    co_await starting;
    // Reached only if the start-up did not throw. When checkPreferencesHealth ends the process,
    // the controller stays unattached and no log sink is added.
    attached = true;
    std::shared_ptr<rx::Container> c = container;
    // The sink holds the container weakly, so it does not prolong the state's life; logs arriving
    // after the container is gone are dropped here.
    shell::attachAppLogSink([weak = std::weak_ptr<rx::Container>(c)](const core::Log& log) {
        if (std::shared_ptr<rx::Container> held = weak.lock())
            storage::appendLog(*held, log);
    });
}

QCoro::Task<> AppController::initAppController()
{
    // The local copy keeps the container alive across the suspensions below.
    std::shared_ptr<rx::Container> c = container;
    // Installed before the first task is detached, so that errors escaping those tasks are
    // reported.
    installFrameworkErrorLogger();
    guarded("clear account data", [&] {
        c->notifier(storage::userInfoProvider).clearHeldValue();
        c->notifier(storage::subscribeInfoProvider).clearHeldValue();
    });
    guarded("drop the global user agent", [&] {
        // Reading first avoids a state update when no user agent is set.
        if (!c->read(storage::patchClashConfigProvider).globalUa)
            return;
        c->notifier(storage::patchClashConfigProvider).updatePatchClashConfigState([](core::ClashConfig patch) {
            patch.globalUa.reset();
            return patch;
        });
    });
    if (readStoredAuthToken_) {
        // guarded cannot be used because its step cannot await. The effect is the same: a failed
        // read is logged and the start-up goes on.
        try {
            auto reading = readStoredAuthToken_();
            co_await reading;
        } catch (const std::exception& e) {
            base::appLog(QStringLiteral("read stored token: ") + QString::fromUtf8(e.what()), base::LogLevel::warning);
        } catch (...) {
            base::appLog(QStringLiteral("read stored token: unknown error"), base::LogLevel::warning);
        }
    }

    // The housekeeping runs beside the core's start.
    guarded("dedupe subscriptions", [&] { dedupeSubscriptionProfiles(); });
    base::detach(shell::updateTray(*c), "update tray");
    base::detach(autoUpdateProfiles(), "auto update profiles");
    base::detach(checkForUpdates(), "check for updates");
    if (shell::AutoLaunch* launch = shell::autoLaunch())
        base::detach(shell::applyAutoLaunch(*launch, c->read(storage::appSettingProvider).autoLaunch), "auto launch");

    if (shell::WindowService* window = shell::windowService()) {
        if (c->read(storage::appSettingProvider).silentLaunch)
            window->hideWindow();
        else
            window->showWindow();
    }

    // Runs before the core is connected: without a preferences store it throws, and nothing below
    // this line runs.
    auto checking = checkPreferencesHealth();
    co_await checking;

    // The order matters: connect, initialise, then set the status. initProvider turns true last,
    // and handleProfileChange ignores changes until then. A throw from one of these steps leaves
    // it unset.
    auto connecting = connectCore();
    co_await connecting;
    auto initialising = initCore();
    co_await initialising;
    auto status = initStatus();
    co_await status;
    c->set(storage::initProvider, true);
}

QCoro::Task<> AppController::checkPreferencesHealth()
{
    if (prefs().hasStore())
        co_return;
    const l10n::LocalizedMessages msgs;
    const QPointer<QWidget> where = context;
    // No answer, a refusal and a missing widget all keep the file. The process exits in each of
    // these cases, as it does after the file is deleted.
    std::optional<bool> answer;
    if (where) {
        auto asking = widgets::showConfirmDialog(where, msgs.tip(), msgs.cacheCorrupt());
        answer = co_await asking;
    }
    if (answer == true) {
        // The store's own file, which the failed open left in place.
        auto deleting = core::deleteIfExists(platform::defaultPreferencesPath());
        co_await deleting;
    }
    auto exiting = handleExit();
    co_await exiting;
    // Nothing more starts while the process ends.
    throw shell::ProcessEnding{0};
}

// ---- update check ----

QCoro::Task<std::optional<base::Json>> AppController::fetchUpdateOffer()
{
    // A supplied service replaces the whole check, including the version lookup.
    if (services_.fetchUpdateOffer) {
        auto fetching = services_.fetchUpdateOffer();
        std::optional<base::Json> offer = co_await fetching;
        co_return offer;
    }
    QString version;
    try {
        version = storage::globalState().packageInfo().version;
    } catch (const std::logic_error&) {
        // If the global state cannot give its package info, the version is read from the platform
        // directly.
        version = platform::readPackageInfo().version;
    }
    shell::UpdateCheck check(shell::appReleaseSource(), platform::processCommandRunner(), platform::toolPaths(), true, version);
    auto fetching = check.fetchUpdateOffer();
    std::optional<base::Json> offer = co_await fetching;
    co_return offer;
}

QCoro::Task<> AppController::checkForUpdates()
{
    std::shared_ptr<rx::Container> c = container;
    if (!c || !c->read(storage::appSettingProvider).autoCheckUpdate)
        co_return;
    auto fetching = fetchUpdateOffer();
    std::optional<base::Json> offer = co_await fetching;
    auto showing = showUpdateDialog(std::move(offer));
    co_await showing;
}

QCoro::Task<> AppController::showUpdateDialog(std::optional<base::Json> offer, bool handleError)
{
    const l10n::LocalizedMessages msgs;
    const QPointer<QWidget> where = context;
    // Returns before latestOffer_ and hasNewVersion are touched, so an earlier offer survives a
    // check that brought none.
    if (!offer || !offer->is_object()) {
        if (handleError && where) {
            auto telling = widgets::showConfirmDialog(where, msgs.checkUpdate(), msgs.checkUpdateError());
            co_await telling;
        }
        co_return;
    }
    // C++ does not allow co_await inside a catch handler, so the error is kept here and the dialog
    // about it is awaited after the try block.
    std::exception_ptr failure;
    try {
        // Recorded before the user is asked, so the new version stays known even if the dialog is
        // declined or dismissed.
        latestOffer_ = *offer;
        hasNewVersion.set(true);
        const QString version = textOf(*offer, "version").value_or(msgs.newVersion());
        const QString notes = textOf(*offer, "body").value_or(msgs.newVersionAvailable());
        // This is the architecture the running build was made for, not the machine's: an x86_64
        // build under Rosetta takes the Intel path.
        const QString arch = QSysInfo::buildCpuArchitecture();
        const bool appleSilicon = arch.contains(QLatin1String("arm64")) || arch.contains(QLatin1String("aarch64"));
        std::optional<QString> address = textOf(*offer, "download_url");
        // With both addresses in the offer, an x86_64 build takes download_url_amd and an arm64
        // build takes download_url. If download_url_amd is absent, the x86_64 build falls back to
        // download_url.
        if (!appleSilicon) {
            if (std::optional<QString> amd = textOf(*offer, "download_url_amd"))
                address = amd;
        }
        const QString platformLabel =
            appleSilicon ? QStringLiteral("macOS (Apple Silicon)") : QStringLiteral("macOS (Intel)");
        auto asking = confirmUpdateOffer(notes, platformLabel, version);
        const std::optional<bool> confirmed = co_await asking;
        // Both false and a dismissed dialog end here. The context is checked again because the
        // widget may have gone while the dialog was open.
        if (confirmed != true || !context)
            co_return;
        if (!address || address->isEmpty()) {
            widgets::showSnackBar(context, msgs.updateApiNoDownloadLink(platformLabel), snackBarShown);
            co_return;
        }
        const QUrl url(*address, QUrl::StrictMode);
        // Stays false for a malformed address, another scheme such as http, a refused open or a
        // throw, so all four lead to the same snack bar.
        bool opened = false;
        // Only an https address leaves the app for the browser.
        if (url.isValid() && url.scheme() == QLatin1String("https")) {
            try {
                opened = platform::urlOpener().openUrl(url);
            } catch (...) {
                opened = false;
            }
        }
        if (!opened)
            widgets::showSnackBar(context, msgs.unableToOpenLink(), snackBarShown);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !handleError || !context)
        co_return;
    const base::CaughtError e = base::describeCaught(failure);
    auto telling = widgets::showConfirmDialog(context, msgs.checkUpdate(), QStringLiteral("处理更新信息失败: ") + e.message);
    co_await telling;
}

// ---- reactions to the state ----

void AppController::handleProfileChange()
{
    rx::Container& c = state();
    // During start-up the profile is left to initAppController; reacting here as well would apply
    // it before the core is ready.
    if (!c.read(storage::initProvider))
        return;
    c.notifier(storage::delayDataSourceProvider).setState(core::DelayMap{});
    base::detach(applyProfile(false, true), "apply profile");
    c.notifier(storage::logsProvider).setState(base::FixedList<core::Log>(logCapacity));
    c.notifier(storage::requestsProvider).setState(base::FixedList<core::TrackerInfo>(logCapacity));
}

void AppController::debouncedUpdateConfig()
{
    shell::debouncer().call(shell::FunctionTag::updateConfig, [this] {
        // The controller is passed as a parameter because parameters are copied into the
        // coroutine's frame. A capture would live in the lambda object, which is gone once the
        // debounced call returns.
        auto run = [](AppController* self) -> QCoro::Task<> {
            auto applying = safeRun([self] { return self->applyCoreSettings(); });
            co_await applying;
        };
        base::detach(run(this), "update config");
    });
}

QCoro::Task<> AppController::applyCoreSettings()
{
    std::shared_ptr<rx::Container> c = container;
    core::UpdateParams params = c->read(storage::updateParamsProvider);
    auto authorizing = setupHost().requestCoreAuthorization(params.tun.enable);
    const core::Result<bool> result = co_await authorizing;
    // Without authorization nothing is sent, and the core keeps its present settings.
    if (!result.isSuccess())
        co_return;
    // Read after the authorization, so the core gets the effective TUN state rather than the one
    // asked for.
    params.tun.enable = c->read(storage::realTunEnableProvider);
    std::optional<QString> secret;
    if (params.externalController == core::ExternalControllerStatus::open) {
        auto reading = prefs().externalControllerSecret();
        secret = co_await reading;
    }
    auto sending = core().updateConfig(std::move(params), std::move(secret));
    const std::optional<QString> error = co_await sending;
    // Three outcomes: nullopt means the core did not answer and throws, an empty string means
    // success, and other text is the core's own error and is thrown as it is.
    if (!error)
        throw std::runtime_error(core::coreNoAnswerText().toStdString());
    if (!error->isEmpty())
        throw std::runtime_error(error->toStdString());
}

QCoro::Task<> AppController::handleConnectivityChange(platform::ConnectivityKinds results,
                                                      std::shared_ptr<bool> lastConnectivityHadVpn)
{
    auto updating = updateLocalIp();
    co_await updating;
    const bool hasVpn =
        std::find(results.begin(), results.end(), platform::ConnectivityKind::vpn) != results.end();
    // The IP check is repeated only if the VPN state is the same as in the previous report. With
    // true stored and a report without VPN, false is stored and no check starts; the next report
    // without VPN starts one.
    if (hasVpn == *lastConnectivityHadVpn && container)
        bumpIpCheck();
    *lastConnectivityHadVpn = hasVpn;
}

QCoro::Task<> AppController::updateLocalIp()
{
    // The first connectivity report comes with the root, before the
    // controller is attached: it goes to the process's state then.
    std::shared_ptr<rx::Container> c = container ? container : storage::globalState().container;
    if (!c)
        co_return;
    // Emptied first so that the old address is not shown during the 300 ms wait, which lets the
    // network settle before the address is read.
    c->set(storage::localIpProvider, std::optional<QString>{});
    auto settling = base::sleepFor(localIpSettle);
    co_await settling;
    const QString address = shell::getLocalIpAddress();
    c->set(storage::localIpProvider, std::optional<QString>(address));
}

void AppController::checkIpIfIdle()
{
    // A check already under way is left to finish instead of being started again.
    if (!container || container->read(storage::networkDetectionProvider).isLoading)
        return;
    bumpIpCheck();
}

QCoro::Task<> AppController::updateTray()
{
    std::shared_ptr<rx::Container> c = container;
    if (!c)
        co_return;
    auto task = shell::updateTray(*c);
    co_await task;
}

void AppController::switchToPage(core::PageLabel label)
{
    // The namespace is spelled out because the plain name would find this method itself. Requests
    // made before a container is set are ignored; updateViewSize works the same way.
    if (container)
        window::switchToPage(*container, label);
}

void AppController::updateViewSize(QSizeF size)
{
    if (container)
        window::updateViewSize(*container, size);
}

}  // namespace corvanta::window
