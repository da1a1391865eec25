/*
 * Joins the application's modules at one place by handing the factories and openers of some to the
 * registration hooks of others. Apart from the latency tester, which is made on the spot, the
 * functions and lambdas given here are stored for later, so pages and cards are built only when
 * asked for. Tile actions return nothing while most page openers return a task, so those tasks are
 * detached under a short label.
 */
#include "composition/pages.h"

#include "account/home_shell.h"
#include "account/login_page.h"
#include "base/coro.h"
#include "commerce/account_centre/account_center_view.h"
#include "commerce/account_centre/account_centre_slots.h"
#include "commerce/account_links/account_links.h"
#include "commerce/gift_card/gift_card_section.h"
#include "commerce/notices/notice_center_page.h"
#include "commerce/orders/orders_page.h"
#include "commerce/plans/plans_page.h"
#include "commerce/plans/plans_view.h"
#include "commerce/rich_text/rich_text_view.h"
#include "commerce/tickets/ticket_list_page.h"
#include "commerce/traffic/traffic_detail_page.h"
#include "editors/campus/campus_card.h"
#include "editors/landing/landing_proxy_card.h"
#include "editors/rules/rules_card.h"
#include "editors/scripts/scripts_card.h"
#include "storage/global_state.h"
#include "views/home/dashboard_slots.h"
#include "views/home/notice_center_opener.h"
#include "views/home/subscription_plan_opener.h"
#include "views/tools/tools_view.h"
#include "views/view_pages.h"
#include "widgets/notice_popup_dialog.h"
#include "window/page_registry.h"

namespace corvanta {

// Must run before the user can reach a tile, card or navigation entry, because their targets are
// supplied here.
void registerApplicationPages()
{
    views::registerViewPages();
    // The editors' Feature-sheet cards; the editors cannot see the views.
    views::registerFeatureCard(core::DashboardWidget::landingProxyButton, &editors::createLandingProxyFeatureCard);
    views::registerFeatureCard(core::DashboardWidget::campusNetwork, &editors::createCampusNetworkFeatureCard);
    views::registerFeatureCard(core::DashboardWidget::scriptsButton,
        [](QWidget* parent) { return editors::createScriptsFeatureCard(parent); });
    views::registerFeatureCard(core::DashboardWidget::addedRulesButton,
        [](QWidget* parent) { return editors::createAddedRulesFeatureCard(parent); });
    // The tester is created during registration and passed as a value, unlike the factories around
    // it.
    account::installLatencyTester(views::makeLatencyTester());
    account::registerAccountPages();
    account::registerHomePage();
    views::setNoticeCenterPage(&commerce::newNoticeCenterPage);
    // The pop-up notice shows its content as the notice centre does.
    widgets::setNoticeContentMaker([](const QString& content) -> QWidget* {
        // The lambda gives the result the plain QWidget* type that the hook's signature names.
        return commerce::buildNoticeRichText(content);
    });
    // The account centre; its tools row shows the views' tools page.
    commerce::registerAccountCenterPage();
    commerce::setAccountTileAction(commerce::AccountTile::orders,
        [](QWidget* from) { base::detach(commerce::openOrdersPage(from), "orders page"); });
    // The container is looked up when the tools page is built, not now, so the global state needs
    // it only by then. It is dereferenced without a check.
    commerce::setToolsPageFactory(
        [](QWidget* parent) -> QWidget* { return new views::ToolsView(*storage::globalState().container, parent); });
    using commerce::AccountTile;
    commerce::setAccountTileAction(AccountTile::trafficDetail,
        [](QWidget* from) { base::detach(commerce::openTrafficDetailPage(from), "traffic detail"); });
    commerce::setAccountTileAction(
        AccountTile::tickets, [](QWidget* from) { base::detach(commerce::openTicketListPage(from), "tickets"); });
    // enabled and onRedeemed come from whoever places the section; the callback is moved on, so
    // the section becomes its holder.
    commerce::setGiftCardFactory([](QWidget* parent, bool enabled, std::function<void()> onRedeemed) -> QWidget* {
        return new commerce::GiftCardSection(enabled, std::move(onRedeemed), nullptr, parent);
    });
    // Account links: the customer-service, website and group tiles.
    commerce::setAccountTileAction(AccountTile::customerService, &commerce::openAccountCustomerService);
    // Website and group share one opener and differ only in the key they pass.
    commerce::setAccountTileAction(
        AccountTile::website, [](QWidget* from) { commerce::openCommunityLink(from, QStringLiteral("website")); });
    commerce::setAccountTileAction(
        AccountTile::group, [](QWidget* from) { commerce::openCommunityLink(from, QStringLiteral("group")); });
    // The plans page and the plan detail page, for the navigation, the account centre and the subscription card.
    window::registerNavigationPage(
        core::PageLabel::plans, [](QWidget* parent) -> QWidget* { return new commerce::PlansView(parent); });
    // Opens the detail for a plan alone and leaves the reset package at its default; the views'
    // opener below takes a request that carries one. Both end in the same page, so a change to
    // openPlanDetailPage affects both routes.
    commerce::setPlanDetailOpener([](QWidget* from, const account::PurchasePlan& plan) {
        base::detach(commerce::openPlanDetailPage(from, plan), "plan detail");
    });
    // The context, plan and reset package are unpacked here, so the views need only their own
    // request type and not the commerce page.
    views::setPlanPageOpener([](const views::PlanPageRequest& request) {
        base::detach(commerce::openPlanDetailPage(request.context, request.plan, request.resetPackage), "plan detail");
    });
}

}  // namespace corvanta
