#pragma once
// The process-wide global state and the start-up that prepares everything
// the first frame needs: the initial AppState, the stored configuration
// (migrated when old), the one state container with its 31 seeds, the
// profile list, the message catalogue and, on the desktop, the window.
//
//   std::shared_ptr<rx::Container> c = co_await globalState().initGlobalState(osMajorVersion);

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QColor>
#include <QDateTime>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include "base/rx.h"
#include "base/scheduler.h"
#include "core/config.h"
#include "core/enums.h"
#include "core/reported_records.h"
#include "platform/package_info.h"
#include "storage/color_scheme.h"
#include "storage/setup_state.h"

namespace corvanta::core {
class CoreController;
}

namespace corvanta::storage {

namespace rx = base::rx;

class AppDatabase;
class Migration;
class Preferences;

// The desktop window service (the shell's); absent elsewhere.
class StartupWindow {
public:
    virtual ~StartupWindow() = default;
    // Takes the single-instance lock first; ends the process when another
    // instance holds it.
    virtual QCoro::Task<> initWindow(int osMajorVersion, core::WindowProps props) = 0;
};

// What the start-up reads and writes; defaultStartupServices() gives the real ones.
struct StartupServices {
    std::function<core::Brightness()> platformBrightness;
    std::function<platform::PackageInfo()> readPackageInfo;
    Preferences* preferences = nullptr;
    Migration* migration = nullptr;
    AppDatabase* database = nullptr;
    // Loads the catalogue for the stored locale text, the platform's when
    // that gives none.
    std::function<void(const std::optional<QString>& storedLocale)> loadMessages;
    StartupWindow* window = nullptr;
};

StartupServices defaultStartupServices();
// The window defaultStartupServices() hands out (the shell's, set by the
// start-up before initApp); none by default.
void setDefaultStartupWindow(StartupWindow* window);

class GlobalState {
public:
    using UpdateTask = std::function<QCoro::Task<>()>;

    // The root navigator (given by the root view); dialogs take their context from it.
    QPointer<QObject> navigatorKey;
    std::optional<base::TimerHandle> timer;  // the task loop's pending pass
    std::any textMeasurer;                   // the views' text heights (the root's text-scale wrapper)
    std::any viewMeasure;                    // the views' own cache
    std::any viewTheme;
    QColor accentColor = QColor::fromRgba(0xFF1976D2);  // set by initApp; this when the system gives none
    std::optional<CorePalette> corePalette;
    std::optional<QDateTime> startTime;
    std::vector<UpdateTask> tasks;
    std::optional<SetupState> lastSetupState;  // what the core was last set up with
    std::shared_ptr<rx::Container> container;  // set by initGlobalState

    bool isPreRelease = true;  // pre-release build; initApp makes it false
    // The start-up's status step may still run; the first run start with
    // the init flag clears it.
    bool pendingInitStatus = true;

    // A run start time is set and lies before now.
    bool hasStarted() const;

    // The run ticker: runs the tasks one after another, then again one
    // second after the pass ended. A list replaces the tasks; while a pass
    // runs or its next one is armed nothing more starts. A failing task is
    // logged and the pass goes on.
    void startUpdateTasks(std::optional<std::vector<UpdateTask>> next = std::nullopt);
    // Cancels the armed pass; a pass in progress ends after its current task.
    void stopUpdateTasks();
    // A pass is in progress or armed.
    bool updateTasksRunning() const;

    // The core's listener, then the run time and the ticker. False (and no
    // run) when the core did not open its listener.
    QCoro::Task<bool> startProxyRun(std::vector<UpdateTask> runTasks, core::CoreController& core);
    QCoro::Task<bool> startProxyRun(std::vector<UpdateTask> runTasks);
    // No run time, no ticker, then the core's listener closed.
    QCoro::Task<> stopProxyRun(core::CoreController& core);
    QCoro::Task<> stopProxyRun();

    // Set once by initApp; empty until then.
    const std::optional<QString>& buildText() const { return buildText_; }

    // The build text and the pre-release flag, the dynamic colours, then
    // initGlobalState. A second call throws std::logic_error before changing
    // anything.
    QCoro::Task<std::shared_ptr<rx::Container>> initApp(int osMajorVersion);
    QCoro::Task<std::shared_ptr<rx::Container>> initApp(int osMajorVersion, StartupServices services);
    // The system's palette and accent colour; keeps what it had on any error.
    QCoro::Task<> initDynamicColor();

    // Throws std::logic_error before start-up set it.
    const platform::PackageInfo& packageInfo() const;
    // Assigned once; a second assignment throws std::logic_error.
    void setPackageInfo(platform::PackageInfo info);

    QCoro::Task<std::shared_ptr<rx::Container>> initGlobalState(int osMajorVersion);
    QCoro::Task<std::shared_ptr<rx::Container>> initGlobalState(int osMajorVersion, StartupServices services);

private:
    QCoro::Task<> runUpdatePass(std::uint64_t generation);

    std::optional<platform::PackageInfo> packageInfo_;
    std::uint64_t tickerGeneration_ = 0;          // a stop starts a new one
    std::optional<std::uint64_t> passGeneration_;  // of the pass in progress
    std::optional<QString> buildText_;
};

// Created on first use, never replaced.
GlobalState& globalState();

// "V" and the app's version, or "V" alone before start-up set it.
QString versionText();

// The logger's sink: appends to the log list of the global container in
// place (nobody is told); nothing before start-up created the container.
void appendLog(core::Log log);

}  // namespace corvanta::storage
