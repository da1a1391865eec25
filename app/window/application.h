#pragma once
// The root widget in the host window: the themes, the locale, the routes
// and the chain of manager wrappers around the root navigator; after its
// first frame it attaches the controller, arms the profile auto-update and
// starts the account service's initialisation in the background.
//
//   window->setCentralWidget(new Application(container, *platform::windowManager()));

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "base/rx.h"
#include "base/scheduler.h"
#include "l10n/locale.h"

namespace corvanta::core {
class CoreService;
}
namespace corvanta::platform {
class WindowManager;
}
namespace corvanta::widgets {
class Navigator;
class ThemeScope;
struct Theme;
}  // namespace corvanta::widgets

namespace corvanta::window {

class MessageHost;
class TextScaleWrapper;

inline constexpr std::chrono::minutes profileAutoUpdateInterval{20};

// What the root reaches outside the widget tree; each left empty is the
// process-wide one.
struct ApplicationServices {
    std::function<QCoro::Task<>(QWidget* context, std::shared_ptr<base::rx::Container>)> attachController;
    // One automatic update of the profiles.
    std::function<QCoro::Task<>()> autoUpdateProfiles;
    std::function<QCoro::Task<bool>()> ensureApiConfigured;
    std::function<void(int code)> endProcess;
    // The platform's preferred locales, most preferred first.
    std::function<QList<l10n::Locale>()> systemLocales;
    // The core bridge's service when one was made.
    std::function<core::CoreService*()> core;
    // Whether the exit sequence has stopped (or is stopping) the core.
    std::function<bool()> exitStoppedCore;
};

// The locale the application shows: the stored one, else the system's first.
l10n::Locale applicationLocale(const std::optional<QString>& stored, const QList<l10n::Locale>& systemPreferred);

// The light and dark themes of the settings at textScale.
std::pair<widgets::Theme, widgets::Theme> applicationThemes(base::rx::Container& container, double textScale);

// Background initialisation of the account service; never throws: a false
// answer and an error are logged.
QCoro::Task<> initApiServices(std::function<QCoro::Task<bool>()> ensureApiConfigured);

// At teardown, when the exit has not stopped the core: ends every core
// process of service and deletes its socket file, without waiting.
void terminateCoreNow(core::CoreService& service);

class Application : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Application)

public:
    Application(std::shared_ptr<base::rx::Container> container, platform::WindowManager& manager,
                ApplicationServices services = {}, QWidget* parent = nullptr);
    ~Application() override;

    widgets::Navigator* navigator() const { return navigator_; }
    widgets::ThemeScope* themeScope() const { return scope_; }
    TextScaleWrapper* textScaleWrapper() const { return textScale_; }
    MessageHost* messageHost() const { return messageHost_; }
    // The pending profile auto-update, none before it was first armed.
    const std::optional<base::TimerHandle>& profileAutoUpdateTimer() const { return autoUpdateTimer_; }
    // Set once the post-frame start-up has finished all its steps.
    bool startupFinished() const { return startupFinished_; }

    // Arms the one-shot 20-minute update (an earlier timer is only forgotten).
    void startProfileAutoUpdateTimer();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void scheduleStartupTasks();
    QCoro::Task<> runPostFrameStartup();
    QCoro::Task<> runProfileAutoUpdate();
    void startBackgroundServiceInit();
    void applyThemes();
    void applyLocale(const std::optional<QString>& stored);

    std::shared_ptr<base::rx::Container> container_;
    ApplicationServices services_;
    widgets::ThemeScope* scope_;
    widgets::Navigator* navigator_;
    TextScaleWrapper* textScale_ = nullptr;
    MessageHost* messageHost_ = nullptr;
    std::optional<base::TimerHandle> autoUpdateTimer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool startupFinished_ = false;
    bool painted_ = false;
};

}  // namespace corvanta::window
