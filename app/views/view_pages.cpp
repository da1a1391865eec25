#include "views/view_pages.h"

#include "shell/ui/page_registry.h"
#include "storage/global_state.h"
#include "views/home/dashboard_slots.h"
#include "views/home/dashboard_view.h"
#include "views/home/subscription_card.h"
#include "views/logs/logs_view.h"
#include "views/resources/resources_view.h"
#include "views/tools/tools_view.h"

namespace corvanta::views {

void registerViewPages()
{
    // The pages are built after start-up filled the global container.
    shell::registerNavigationPage(core::PageLabel::dashboard, [](QWidget* parent) -> QWidget* {
        return new DashboardView(*storage::globalState().container, DashboardServices::standard(), parent);
    });
    shell::registerNavigationPage(core::PageLabel::resources, [](QWidget* parent) -> QWidget* {
        return new ResourcesView(*storage::globalState().container, parent);
    });
    shell::registerNavigationPage(core::PageLabel::logs, [](QWidget* parent) -> QWidget* {
        return new LogsView(*storage::globalState().container, parent);
    });
    // Until the account centre holds the tools row, its entry shows the tools.
    shell::registerNavigationPage(core::PageLabel::profile, [](QWidget* parent) -> QWidget* {
        return new ToolsView(*storage::globalState().container, parent);
    });
    setTopAreaCard(TopAreaCard::subscription, [](QWidget* parent) -> QWidget* {
        return new SubscriptionCard(SubscriptionCardEnvironment::standard(), parent);
    });
}

}  // namespace corvanta::views
