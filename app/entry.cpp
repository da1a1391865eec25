// The one symbol the application library exports, and the composition root
// that hands the shell what lives above it.

#include <QMainWindow>

#include "account/home_shell.h"
#include "account/login_page.h"
#include "account/panel_api_service.h"
#include "account/panel_host_resolver.h"
#include "account/startup_error_page.h"
#include "account/subscription_sync.h"
#include "base/coro.h"
#include "base/host_bridge.h"
#include "commerce/account_centre/account_center_view.h"
#include "commerce/account_centre/account_centre_slots.h"
#include "commerce/account_links/account_links.h"
#include "commerce/gift_card/gift_card_section.h"
#include "commerce/notices/notice_center_page.h"
#include "commerce/orders/orders_page.h"
#include "commerce/plans/plans_page.h"
#include "commerce/plans/plans_view.h"
#include "commerce/tickets/ticket_list_page.h"
#include "commerce/traffic/traffic_detail_page.h"
#include "commerce/web_pages.h"
#include "editors/campus/campus_card.h"
#include "editors/landing/landing_proxy_card.h"
#include "editors/rules/rules_card.h"
#include "editors/scripts/scripts_card.h"
#include "platform/file_picker.h"
#include "platform/window_manager.h"
#include "shell/host_method_channel.h"
#include "shell/release_source.h"
#include "shell/start_app.h"
#include "shell/window_frame.h"
#include "storage/global_state.h"
#include "views/home/dashboard_slots.h"
#include "views/home/notice_center_opener.h"
#include "views/home/subscription_plan_opener.h"
#include "views/tools/tools_view.h"
#include "views/view_pages.h"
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
    corvanta::views::registerViewPages();
    // The editors' Feature-sheet cards; the editors cannot see the views.
    corvanta::views::registerFeatureCard(corvanta::core::DashboardWidget::landingProxyButton,
                                         &corvanta::editors::createLandingProxyFeatureCard);
    corvanta::views::registerFeatureCard(corvanta::core::DashboardWidget::campusNetwork,
                                         &corvanta::editors::createCampusNetworkFeatureCard);
    corvanta::views::registerFeatureCard(corvanta::core::DashboardWidget::scriptsButton,
                                         [](QWidget* parent) { return corvanta::editors::createScriptsFeatureCard(parent); });
    corvanta::views::registerFeatureCard(
        corvanta::core::DashboardWidget::addedRulesButton,
        [](QWidget* parent) { return corvanta::editors::createAddedRulesFeatureCard(parent); });
    corvanta::account::installLatencyTester(corvanta::views::makeLatencyTester());
    corvanta::account::registerAccountPages();
    corvanta::account::registerHomePage();
    corvanta::commerce::registerWebPages();
    corvanta::views::setNoticeCenterPage(&corvanta::commerce::newNoticeCenterPage);
    // The account centre; its tools row shows the views' tools page.
    corvanta::commerce::registerAccountCenterPage();
    corvanta::commerce::setAccountTileAction(corvanta::commerce::AccountTile::orders, [](QWidget* from) {
        corvanta::base::detach(corvanta::commerce::openOrdersPage(from), "orders page");
    });
    corvanta::commerce::setToolsPageFactory([](QWidget* parent) -> QWidget* {
        return new corvanta::views::ToolsView(*corvanta::storage::globalState().container, parent);
    });
    using corvanta::commerce::AccountTile;
    corvanta::commerce::setAccountTileAction(AccountTile::trafficDetail, [](QWidget* from) {
        corvanta::base::detach(corvanta::commerce::openTrafficDetailPage(from), "traffic detail");
    });
    corvanta::commerce::setAccountTileAction(AccountTile::tickets, [](QWidget* from) {
        corvanta::base::detach(corvanta::commerce::openTicketListPage(from), "tickets");
    });
    corvanta::commerce::setGiftCardFactory([](QWidget* parent, bool enabled, std::function<void()> onRedeemed) -> QWidget* {
        return new corvanta::commerce::GiftCardSection(enabled, std::move(onRedeemed), nullptr, parent);
    });
    // Account links: the customer-service, website and group tiles.
    corvanta::commerce::setAccountTileAction(AccountTile::customerService, &corvanta::commerce::openAccountCustomerService);
    corvanta::commerce::setAccountTileAction(AccountTile::website, [](QWidget* from) {
        corvanta::commerce::openCommunityLink(from, QStringLiteral("website"));
    });
    corvanta::commerce::setAccountTileAction(AccountTile::group, [](QWidget* from) {
        corvanta::commerce::openCommunityLink(from, QStringLiteral("group"));
    });
    // The plans page and the plan detail page, for the navigation, the account centre and the subscription card.
    corvanta::window::registerNavigationPage(corvanta::core::PageLabel::plans, [](QWidget* parent) -> QWidget* {
        return new corvanta::commerce::PlansView(parent);
    });
    corvanta::commerce::setPlanDetailOpener([](QWidget* from, const corvanta::account::PurchasePlan& plan) {
        corvanta::base::detach(corvanta::commerce::openPlanDetailPage(from, plan), "plan detail");
    });
    corvanta::views::setPlanPageOpener([](const corvanta::views::PlanPageRequest& request) {
        corvanta::base::detach(corvanta::commerce::openPlanDetailPage(request.context, request.plan, request.resetPackage),
                               "plan detail");
    });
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
