#pragma once
// The process-wide global state and the start-up that prepares everything
// the first frame needs: the initial AppState, the stored configuration
// (migrated when old), the one state container with its 31 seeds, the
// profile list, the message catalogue and, on the desktop, the window.
//
//   std::shared_ptr<rx::Container> c = co_await globalState().initGlobalState(osMajorVersion);

#include <any>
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
    std::optional<platform::PackageInfo> packageInfo_;
    std::optional<QString> buildText_;
};

// Created on first use, never replaced.
GlobalState& globalState();

// The logger's sink: appends to the log list of the global container in
// place (nobody is told); nothing before start-up created the container.
void appendLog(core::Log log);

}  // namespace corvanta::storage
