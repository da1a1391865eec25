// The one symbol the application library exports, and the composition root
// that hands the shell what lives above it.

#include <QCoreApplication>
#include <QMainWindow>

#include "account/panel_api_service.h"
#include "account/panel_host_resolver.h"
#include "account/startup_error_page.h"
#include "account/subscription_sync.h"
#include "base/coro.h"
#include "base/host_bridge.h"
#include "commerce/web_pages.h"
#include "composition/pages.h"
#include "platform/file_picker.h"
#include "platform/window_manager.h"
#include "shell/host_method_channel.h"
#include "shell/release_source.h"
#include "shell/start_app.h"
#include "shell/window_frame.h"
#include "storage/global_state.h"
#include "widgets/animation_controller.h"
#include "widgets/theme.h"
#include "window/app_controller.h"
#include "window/application.h"
#include "window/page_registry.h"

namespace {

// The account service's configuration step, and what it finds published in
// the state for the navigation's More entry.
QWidget* mountApplication(std::shared_ptr<corvanta::base::rx::Container> container)
{
    using namespace corvanta;
    window::setApiConfigurer([] { return account::initPanelHostResolver().ensureApiConfigured(); });
    account::publishClientConfigTo(container);
    return new window::Application(std::move(container), *platform::windowManager());
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void corvantaAppMain(QMainWindow* window,
                                                                       corvanta::base::HostBridge* bridge)
{
    corvanta::shell::installHostBridge(bridge);
    // File dialogs open over the window.
    corvanta::platform::systemFilePicker().setParent(window);
    corvanta::registerApplicationPages();
    corvanta::commerce::registerWebPages(QCoreApplication::applicationDirPath() + QStringLiteral("/libcorvanta_web.so"));
    corvanta::shell::StartupHooks hooks;
    hooks.animations = {&corvanta::widgets::AnimationController::pauseAll,
                        &corvanta::widgets::AnimationController::resumeAll};
    hooks.mountApplication = mountApplication;
    hooks.startupErrorApplication = &corvanta::account::createStartupErrorApplication;
    corvanta::shell::WindowHeader::setSecondaryColorSource(
        [](const QWidget* w) { return corvanta::widgets::colorSchemeOf(w).secondary; });
    // The update check's manifest address, DNS look-up and decoding are the
    // account service's.
    corvanta::shell::setReleaseAnswers({
        .configuredUpdateUrl = [] { return corvanta::account::configuredUpdateUrl(); },
        .lookupTxtRelease = [](corvanta::shell::HttpClient& client,
                               QString domain) { return corvanta::account::lookupTxtRelease(client, domain); },
        .decodeReleaseText = [](const QString& text) { return corvanta::account::decodeReleaseText(text); },
    });
    // The stored panel token, read during the controller's start-up.
    corvanta::window::appController().setReadStoredAuthToken(
        [] { return corvanta::account::initPanelApiService().readStoredAuthToken(); });
    corvanta::shell::startApplication(window, std::move(hooks));
}
