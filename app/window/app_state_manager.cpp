/*
 * Turns application-wide events and state changes into calls on the controller, the system DNS and
 * the render pause. The wrapper filters the events of the whole application, resuming rendering on
 * pointer movement and handing palette changes to its subclass. The manager adds subscriptions on
 * the container and follows the application state. Reactions that need a drawn frame are queued
 * for after the next one and check that the manager still exists.
 */
#include "window/app_state_manager.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>

#include "base/coro.h"
#include "base/log.h"
#include "platform/system_appearance.h"
#include "shell/function_tags.h"
#include "shell/render_pauser.h"
#include "shell/system_dns.h"
#include "storage/config_providers.h"
#include "storage/core_state.h"
#include "storage/preferences.h"
#include "storage/proxy_state.h"
#include "storage/state_notifiers.h"
#include "widgets/navigator.h"
#include "window/app_controller.h"

namespace corvanta::window {

AppStateWrapper::AppStateWrapper(QWidget* child, std::function<void()> onHover, QWidget* parent)
    : QWidget(parent), onHover_(onHover ? std::move(onHover) : [] { shell::renderPauser().resume(); })
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
    // The pointer over any widget below: seen here, delivered as before.
    qApp->installEventFilter(this);
}

AppStateWrapper::~AppStateWrapper()
{
    qApp->removeEventFilter(this);
}

bool AppStateWrapper::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::MouseMove: {
        auto* widget = qobject_cast<QWidget*>(watched);
        // isAncestorOf is true only within one window, so movement over a separate dialog window
        // does not count.
        if (widget && (widget == this || isAncestorOf(widget)))
            onHover_();
        break;
    }
    case QEvent::ApplicationPaletteChange:
        if (watched == qApp)
            applicationEvent(event);
        break;
    default:
        break;
    }
    // Returning false lets the event go on to its receiver; true would swallow it for the whole
    // application.
    return false;
}

AppStateManager::Services AppStateManager::defaultServices()
{
    Services s;
    s.controller = &appController();
    s.systemDns = &shell::systemDns();
    s.resume = [] { shell::renderPauser().resume(); };
    s.prefersDark = platform::systemPrefersDark;
    return s;
}

AppStateManager::AppStateManager(base::rx::Container& container, QWidget* child, Services services, QWidget* parent)
    : AppStateWrapper(child, services.resume, parent), container_(container), services_(std::move(services))
{
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &AppStateManager::onLifecycleChanged);
    // The callbacks capture this pointer instead of the manager. It must not be null and must
    // outlive the subscriptions.
    AppController* controller = services_.controller;
    autoSave_ = std::make_unique<storage::ConfigAutoSave>(
        container_, [](std::function<void()> fn) { shell::debouncer().call(shell::FunctionTag::savePreferences, std::move(fn)); },
        [controller](core::Config config) { return controller->preferences().saveConfig(std::move(config)); });
    groups_ = container_.listen(storage::needUpdateGroupsProvider, [controller](const auto& prev, const auto& next) {
        // An empty prev means there is no earlier value to compare with, so nothing is refreshed.
        if (prev && *prev != next)
            controller->debouncedUpdateGroups();
    });
    if (shell::SystemDns* dns = services_.systemDns) {
        dns_ = container_.listen(storage::autoSetSystemDnsStateProvider, [dns](const auto& prev, const auto& next) {
            if (prev && *prev != next)
                dns->stateChanged({prev->a, prev->b}, {next.a, next.b});
        });
    }
}

// Defined here because the header only forward-declares ConfigAutoSave, and unique_ptr needs the
// complete type to delete it.
AppStateManager::~AppStateManager() = default;

QString AppStateManager::lifecycleText(Qt::ApplicationState state)
{
    // A state outside the four cases leaves the name empty, and the prefix is logged alone.
    // Qt::ApplicationSuspended gives "AppLifecycleState.paused".
    QString name;
    switch (state) {
    case Qt::ApplicationActive:
        name = QStringLiteral("resumed");
        break;
    case Qt::ApplicationInactive:
        name = QStringLiteral("inactive");
        break;
    case Qt::ApplicationHidden:
        name = QStringLiteral("hidden");
        break;
    case Qt::ApplicationSuspended:
        name = QStringLiteral("paused");
        break;
    }
    return QStringLiteral("AppLifecycleState.") + name;
}

void AppStateManager::onLifecycleChanged(Qt::ApplicationState state)
{
    base::appLog(lifecycleText(state));
    if (state != Qt::ApplicationActive)
        return;
    if (services_.resume)
        services_.resume();
    // The manager may be deleted before the next frame; the QPointer is null then and the callback
    // does nothing.
    QPointer<AppStateManager> self(this);
    widgets::afterNextFrame([self] {
        if (self)
            self->services_.controller->checkIpIfIdle();
    });
}

void AppStateManager::onBrightnessChanged()
{
    QPointer<AppStateManager> self(this);
    widgets::afterNextFrame([self] {
        if (!self)
            return;
        // Read after the frame, not when the event arrives, so several quick changes end with the
        // current value. Without prefersDark the brightness is light.
        const bool dark = self->services_.prefersDark ? self->services_.prefersDark() : false;
        self->container_.set(storage::systemBrightnessProvider, dark ? core::Brightness::dark : core::Brightness::light);
    });
}

void AppStateManager::applicationEvent(QEvent* event)
{
    if (event->type() == QEvent::ApplicationPaletteChange)
        onBrightnessChanged();
}

}  // namespace corvanta::window
