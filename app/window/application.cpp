/*
 * Builds the root widget and runs the start-up that follows the first frame. The constructor
 * publishes the navigator, wraps it in the shell's widgets, binds themes and locale to the
 * container and pushes the initial route. After the next frame the controller is attached; once
 * that succeeds, the repeating profile update and the API configuration start. Asynchronous steps
 * hold a weak reference to alive_ and check it before touching the object again. The destructor
 * stops the core itself if the exit sequence has not.
 */
#include "window/application.h"

#include <signal.h>

#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QVBoxLayout>

#include "base/coro.h"
#include "base/log.h"
#include "base/stack_trace.h"
#include "core/core_controller.h"
#include "core/core_service.h"
#include "l10n/message_loader.h"
#include "platform/device_info.h"
#include "shell/exit_sequence.h"
#include "shell/pre_release_banner.h"
#include "shell/tray_manager_widget.h"
#include "shell/window_frame.h"
#include "shell/window_manager_widget.h"
#include "storage/color_scheme.h"
#include "storage/config_providers.h"
#include "storage/global_state.h"
#include "storage/navigation_state.h"
#include "widgets/icons.h"
#include "widgets/locale_texts.h"
#include "widgets/navigator.h"
#include "widgets/theme_scope.h"
#include "window/app_controller.h"
#include "window/message_host.h"
#include "window/navigation_shell.h"
#include "window/page_registry.h"
#include "window/routes.h"
#include "window/shell_startup.h"
#include "window/text_scale_wrapper.h"

namespace corvanta::window {

namespace {

QString caughtText(const std::exception_ptr& error)
{
    return base::describeCaught(error).message;
}

// Fills the empty entries and leaves supplied ones alone. Most defaults look up their target when
// called, so building the services does not create the controller or the exit sequence.
ApplicationServices withDefaults(ApplicationServices s)
{
    if (!s.attachController)
        s.attachController = attachAppController;
    if (!s.autoUpdateProfiles)
        s.autoUpdateProfiles = [] { return appController().autoUpdateProfiles(); };
    if (!s.ensureApiConfigured)
        s.ensureApiConfigured = [] { return window::ensureApiConfigured(); };
    if (!s.endProcess)
        s.endProcess = [](int code) { QCoreApplication::exit(code); };
    if (!s.systemLocales)
        s.systemLocales = l10n::systemPreferredLocales;
    if (!s.core)
        s.core = core::existingCoreService;
    if (!s.exitStoppedCore)
        s.exitStoppedCore = [] { return shell::exitSequence().isExiting(); };
    return s;
}

}  // namespace

l10n::Locale applicationLocale(const std::optional<QString>& stored, const QList<l10n::Locale>& systemPreferred)
{
    // The stored choice wins if it can be parsed, then the system's first preference, then the
    // first supported locale. With nothing stored and a system list of zh, en, the result is zh.
    if (std::optional<l10n::Locale> parsed = l10n::parseLocale(stored))
        return *parsed;
    if (!systemPreferred.isEmpty())
        return systemPreferred.first();
    return l10n::supportedLocales().first();
}

std::pair<widgets::Theme, widgets::Theme> applicationThemes(base::rx::Container& container, double textScale)
{
    using core::Brightness;
    const core::ThemeProps props = container.read(storage::themeSettingProvider);
    const auto light = container.read(storage::genColorSchemeProvider({Brightness::light, std::nullopt, false}));
    const auto dark = container.read(storage::genColorSchemeProvider({Brightness::dark, std::nullopt, false}));
    // Pure black touches the dark theme alone.
    return {widgets::buildTheme(light, Brightness::light, false, textScale),
            widgets::buildTheme(dark, Brightness::dark, props.pureBlack, textScale)};
}

QCoro::Task<> initApiServices(std::function<QCoro::Task<bool>()> ensureApiConfigured)
{
    // Gives the event loop a turn first, so the configuration does not start within the caller's
    // own call.
    auto yielding = base::sleepFor(base::Millis(0));
    co_await yielding;
    try {
        auto configuring = ensureApiConfigured();
        const bool ok = co_await configuring;
        if (!ok)
            base::appLog(QStringLiteral("警告: 无法获取有效的API配置"));
    } catch (...) {
        base::appLog(QStringLiteral("应用初始化失败: ") + caughtText(std::current_exception()));
    }
}

void terminateCoreNow(core::CoreService& service)
{
    // SIGTERM asks the processes to end and nothing waits for them, which lets the destructor call
    // this without an event loop.
    for (const qint64 pid : service.liveProcessIds())
        ::kill(pid_t(pid), SIGTERM);
    const QString socket = service.socketPath();
    if (!socket.isEmpty())
        QFile::remove(socket);
}

Application::Application(std::shared_ptr<base::rx::Container> container, platform::WindowManager& manager,
                         ApplicationServices services, QWidget* parent)
    : QWidget(parent), container_(std::move(container)), services_(withDefaults(std::move(services))),
      scope_(new widgets::ThemeScope(this)), navigator_(new widgets::Navigator)
{
    base::rx::Container& c = *container_;
    // Set before buildRoutes is called with the same container.
    c.set(storage::navigationSourceProvider, shellNavigation());
    scope_->followSystemBrightness(c);

    navigator_->setRouteTable(buildRoutes(c));
    // runPostFrameStartup and the font warm-up find the navigator through this global key.
    storage::globalState().navigatorKey = navigator_;

    // The wrapper chain, built from the inside out.
    QWidget* content = new shell::WindowFrame(c, manager, navigator_);
    content = wrapConnectivity(c, content);
    content = wrapCoreManager(c, content);
    content = new shell::PreReleaseBanner(content);  // the application-level wrapper
    content = wrapProxyManager(c, content);
    content = new shell::TrayManagerWidget(c, content);
    content = new shell::WindowManagerWidget(c, manager, content);
    textScale_ = new TextScaleWrapper(c, content);
    messageHost_ = new MessageHost(textScale_);
    messageHost_->followTopOffset(c);
    content = wrapAppStateManager(c, messageHost_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);

    // Themes: rebuilt for a new scheme, pure black, mode or text scale.
    applyThemes();
    connect(textScale_, &TextScaleWrapper::textScaleChanged, this, [this] { applyThemes(); });
    connect(scope_, &widgets::ThemeScope::themeChanged, textScale_, &TextScaleWrapper::rebuild);
    // The first applyThemes ran before themeChanged was connected, so the wrapper has to be
    // rebuilt by hand once.
    textScale_->rebuild();
    using core::Brightness;
    c.bind(this, storage::genColorSchemeProvider({Brightness::light, std::nullopt, false}),
           [this](const storage::ColorScheme&) { applyThemes(); }, false);
    c.bind(this, storage::genColorSchemeProvider({Brightness::dark, std::nullopt, false}),
           [this](const storage::ColorScheme&) { applyThemes(); }, false);
    c.bind(this, storage::themeSettingProvider, [this](const core::ThemeProps&) { applyThemes(); }, false);

    // The locale: loaded now and at every change of the stored one; what
    // pages paint from the catalogue is painted again after each.
    widgets::repaintWindowsOnLocaleChange();
    c.bind(this, storage::appSettingProvider,
           [this](const std::optional<core::AppSettingProps>& prev, const core::AppSettingProps& next) {
               // appSettingProvider also changes for settings such as autoLaunch; comparing the
               // locale avoids loading the catalogue again for those.
               if (!prev || prev->locale != next.locale)
                   applyLocale(next.locale);
           });

    base::detach(navigator_->pushNamed(QString::fromLatin1(initialRoute)), "initial route");
    scheduleStartupTasks();
}

Application::~Application()
{
    *alive_ = false;
    // The timer's callback uses this object, so a pending round is cancelled with it.
    if (autoUpdateTimer_)
        autoUpdateTimer_->cancel();
    // Nothing can be awaited any more: the event loop has ended.
    if (!services_.exitStoppedCore()) {
        if (core::CoreService* core = services_.core())
            terminateCoreNow(*core);
    }
    // Cleared only if it still points to this navigator, so a key published by another instance is
    // kept.
    if (storage::globalState().navigatorKey == navigator_)
        storage::globalState().navigatorKey = nullptr;
}

void Application::applyThemes()
{
    // The scale is 1.0 as long as there is no text scale wrapper to ask.
    const double scale = textScale_ ? textScale_->textScale() : 1.0;
    const auto [light, dark] = applicationThemes(*container_, scale);
    scope_->setThemes(light, dark);
    scope_->setMode(container_->read(storage::themeSettingProvider).themeMode);
}

void Application::applyLocale(const std::optional<QString>& stored)
{
    // The system's list is read at each call, so clearing the stored locale picks up the current
    // system preference.
    l10n::loadLocalizedMessages(applicationLocale(stored, services_.systemLocales()));
}

void Application::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), widgets::Theme::of(this).colors.surface);
    // exchange returns the old value, so the line is logged for the first paint alone. An uptime
    // of 412.7 is logged as 413.
    if (!std::exchange(painted_, true))
        base::appLog(QStringLiteral("first frame %1 ms after process start")
                         .arg(platform::processUptimeMilliseconds(), 0, 'f', 0));
}

void Application::scheduleStartupTasks()
{
    std::weak_ptr<bool> alive = alive_;
    widgets::afterNextFrame([this, alive] {
        // this may be used only after this check: the window can be destroyed before the frame
        // arrives.
        if (alive.expired())
            return;
        widgets::warmIconFont();
        // A tick of its own, so neither warm-up adds to the other's stall.
        base::scheduler().singleShot(base::Millis(0), [alive] {
            if (alive.expired())
                return;
            const auto* context = qobject_cast<QWidget*>(storage::globalState().navigatorKey.data());
            widgets::warmTextFonts(context ? widgets::Theme::of(context).text : widgets::TextTheme{});
        });
        base::detach(runPostFrameStartup(), "post-frame start-up");
    });
}

QCoro::Task<> Application::runPostFrameStartup()
{
    QWidget* context = qobject_cast<QWidget*>(storage::globalState().navigatorKey.data());
    if (!context) {
        // Nothing has started the core yet: leaving is safe, but not a success.
        base::appLog(QStringLiteral("start-up: no navigator after the first frame"), base::LogLevel::error);
        services_.endProcess(1);
        co_return;
    }
    // Taken before the wait, because members cannot be read afterwards if the window has been
    // destroyed meanwhile.
    std::weak_ptr<bool> alive = alive_;
    auto attaching = services_.attachController(context, container_);
    co_await attaching;
    if (alive.expired())
        co_return;
    // If attaching throws, neither the timer nor the background service starts and
    // startupFinished_ is not set.
    startProfileAutoUpdateTimer();
    startBackgroundServiceInit();
    startupFinished_ = true;
}

void Application::startProfileAutoUpdateTimer()
{
    std::weak_ptr<bool> alive = alive_;
    // A single shot that runProfileAutoUpdate arms again when its round ends. The interval counts
    // from the end of a round, so a slow update cannot overlap the next one.
    autoUpdateTimer_ = base::scheduler().singleShot(profileAutoUpdateInterval, [this, alive] {
        if (!alive.expired())
            base::detach(runProfileAutoUpdate(), "profile auto-update");
    });
}

QCoro::Task<> Application::runProfileAutoUpdate()
{
    std::weak_ptr<bool> alive = alive_;
    try {
        auto updating = services_.autoUpdateProfiles();
        co_await updating;
    } catch (...) {
        // One failed round must not end the updates for the rest of the run.
        base::appLog(QStringLiteral("profile auto-update failed: ") + caughtText(std::current_exception()),
                     base::LogLevel::warning);
    }
    // Reached after success and failure alike, since the catch above does not rethrow.
    if (!alive.expired())
        startProfileAutoUpdateTimer();
}

void Application::startBackgroundServiceInit()
{
    // Copied so that the delayed call does not depend on this object still existing.
    auto ensure = services_.ensureApiConfigured;
    base::scheduler().singleShot(base::Millis(0), [ensure] {
        // The function is passed as a parameter, not captured: the lambda is a temporary that is
        // gone at the first suspension, while parameters live in the coroutine's frame.
        base::detach(
            [](std::function<QCoro::Task<bool>()> fn) -> QCoro::Task<> {
                try {
                    auto init = initApiServices(std::move(fn));
                    co_await init;
                } catch (...) {
                    base::appLog(QStringLiteral("异步初始化服务失败: ") + caughtText(std::current_exception()));
                }
            }(ensure),
            "background service init");
    });
}

}  // namespace corvanta::window
