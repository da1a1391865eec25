/*
 * Turns window events and host quit requests into actions on rendering, stored settings and the
 * exit. The widget lays out its child and builds one state object, which registers itself with the
 * window manager and the window extension and follows the auto-launch setting. Events then go to
 * the render pauser, the close handler or the service functions given at construction. The close
 * handler is shared by the whole process, so it can be installed before or after the widget
 * exists. The container and the window manager are held by reference and must outlive the state
 * object.
 */
#include "shell/window_manager_widget.h"

#include <QCoreApplication>
#include <QVBoxLayout>

#include "base/coro.h"
#include "base/log.h"
#include "shell/auto_launch.h"
#include "shell/exit_sequence.h"
#include "shell/function_tags.h"
#include "shell/host_method_channel.h"
#include "shell/render_pauser.h"
#include "shell/window_service.h"
#include "storage/config_providers.h"
#include "storage/preferences.h"

namespace corvanta::shell {

namespace {
WindowCloseHandler closeHandler;

QCoro::Task<> quitOnClose()
{
    QCoreApplication::exit(0);
    co_return;
}
}  // namespace

void setWindowCloseHandler(WindowCloseHandler handler)
{
    closeHandler = std::move(handler);
}

WindowCloseHandler windowCloseHandler()
{
    // An empty handler, whether unset or installed empty, becomes quitOnClose, so callers can
    // invoke the result without a check.
    return closeHandler ? closeHandler : WindowCloseHandler(quitOnClose);
}

WindowManagerState::Services WindowManagerState::defaultServices(base::rx::Container& container)
{
    Services s;
    // The container is captured by reference and read when the save runs, so a debounced save
    // writes the configuration of that later moment.
    s.saveConfig = [&container] {
        auto save = storage::preferences().saveConfig(container.read(storage::configProvider));
        base::detach(std::move(save), "save preferences");
    };
    s.autoLaunchChanged = [](bool wanted) {
        // With no auto-launch object the change is dropped here.
        if (AutoLaunch* launch = autoLaunch())
            onAutoLaunchChanged(*launch, wanted);
    };
    s.shouldTerminate = [] { base::detach(exitSequence().handleShouldTerminate(), "should terminate"); };
    return s;
}

WindowManagerState::WindowManagerState(base::rx::Container& container, platform::WindowManager& manager,
                                       Services services)
    : container_(container), manager_(manager), services_(std::move(services))
{
    // Only a change counts: the value present now is the login item's already.
    autoLaunch_ = container_.listen(storage::appSettingProvider,
                                    [this](const std::optional<core::AppSettingProps>& prev,
                                           const core::AppSettingProps& next) {
                                        // Changes to other app settings arrive here too and are
                                        // filtered out: false to true calls the service with true,
                                        // false to false does nothing.
                                        if (prev && prev->autoLaunch != next.autoLaunch && services_.autoLaunchChanged)
                                            services_.autoLaunchChanged(next.autoLaunch);
                                    });
    manager_.addListener(this);
    // Last: a quit request that came during start-up is handled right here.
    plugins::windowExt().addListener(this);
}

WindowManagerState::~WindowManagerState()
{
    plugins::windowExt().removeListener(this);
    manager_.removeListener(this);
    autoLaunch_.close();
}

void WindowManagerState::onWindowEvent(const QString& eventName)
{
    if (eventName == QLatin1String("close")) {
        // The handler is looked up at the time of the event, so one installed after this object
        // was built takes effect. The task is detached because an event callback cannot await.
        base::detach(windowCloseHandler()(), "window close");
    } else if (eventName == QLatin1String("focus") || eventName == QLatin1String("restore")) {
        base::appLog(eventName);
        renderPauser().resume();
    } else if (eventName == QLatin1String("minimize")) {
        debouncer().call(FunctionTag::savePreferences, services_.saveConfig);
        base::appLog(eventName);
        renderPauser().pauseLater();
    } else if (eventName == QLatin1String("resized")) {
        // A size below the minimum is not kept (the next start would fall back anyway).
        if (!isTooSmall(manager_.getSize()))
            saveWindowSize(container_, manager_);
    }
}

void WindowManagerState::onShouldTerminate()
{
    if (services_.shouldTerminate)
        services_.shouldTerminate();
}

void saveWindowSize(base::rx::Container& container, platform::WindowManager& manager)
{
    const QSizeF size = manager.getSize();
    container.notifier(storage::windowSettingProvider).updateWindowSettingState([size](core::WindowProps props) {
        props.width = size.width();
        props.height = size.height();
        return props;
    });
}

WindowManagerWidget::WindowManagerWidget(base::rx::Container& container, platform::WindowManager& manager,
                                         QWidget* child, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
    // Built after the layout, since its constructor may already handle a waiting quit request. As
    // a member it is destroyed before the QWidget base deletes the child.
    state_ = std::make_unique<WindowManagerState>(container, manager, WindowManagerState::defaultServices(container));
}

WindowManagerWidget::~WindowManagerWidget() = default;

}  // namespace corvanta::shell
