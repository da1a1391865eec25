/*
 * Registers factories for navigation pages and dashboard cards, and supplies the latency tester
 * for the subscription sync. Registration builds no widget: the factories that use the global
 * container dereference it when called, so it must be set by then, though not yet at registration.
 * The tester looks the container up on every call and finishes without testing when there is none.
 */
#include "views/view_pages.h"

#include "account/subscription_sync.h"
#include "storage/global_state.h"
#include "views/home/dashboard_slots.h"
#include "views/home/dashboard_view.h"
#include "views/home/node_card.h"
#include "views/home/subscription_card.h"
#include "views/logs/logs_view.h"
#include "views/proxies/latency_test.h"
#include "views/resources/resources_view.h"
#include "window/page_registry.h"

namespace corvanta::views {

void registerViewPages()
{
    // The pages are built after start-up filled the global container.
    window::registerNavigationPage(core::PageLabel::dashboard, [](QWidget* parent) -> QWidget* {
        return new DashboardView(*storage::globalState().container, DashboardServices::standard(), parent);
    });
    window::registerNavigationPage(core::PageLabel::resources, [](QWidget* parent) -> QWidget* {
        return new ResourcesView(*storage::globalState().container, parent);
    });
    window::registerNavigationPage(core::PageLabel::logs, [](QWidget* parent) -> QWidget* {
        return new LogsView(*storage::globalState().container, parent);
    });
    setTopAreaCard(TopAreaCard::node, [](QWidget* parent) -> QWidget* {
        return new NodeCard(*storage::globalState().container, parent);
    });
    setTopAreaCard(TopAreaCard::subscription, [](QWidget* parent) -> QWidget* {
        return new SubscriptionCard(SubscriptionCardEnvironment::standard(), parent);
    });
}

namespace {

// The subscription sync's latency step over the global container.
class ProxiesLatencyTester final : public account::LatencyTester {
public:
    QCoro::Task<> testProxiesDelay(std::vector<core::Proxy> proxies, std::optional<QString> testUrl) override
    {
        // This copy lives in the coroutine frame and keeps the container alive until the test
        // ends, even if the global state lets go of it.
        std::shared_ptr<base::rx::Container> container = storage::globalState().container;
        if (!container)
            co_return;
        // The namespace is needed: unqualified, the name would find this method instead of the
        // free function.
        auto task = views::testProxiesDelay(*container, std::move(proxies), std::move(testUrl));
        co_await task;
    }
};

}  // namespace

std::shared_ptr<account::LatencyTester> makeLatencyTester() { return std::make_shared<ProxiesLatencyTester>(); }

}  // namespace corvanta::views
