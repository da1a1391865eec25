#pragma once
// The home page over a seeded state: one profile, a month of traffic (and,
// when asked, a thousand log lines), at 1200x800, with services that answer
// at once and fetch nothing.
//
//   base::rx::Container c(corvanta::bench::dashboardSeeds());
//   auto* page = new views::DashboardView(c, corvanta::bench::quietDashboardServices(&newVersion));

#include <vector>

#include "storage/config_providers.h"
#include "storage/database_notifiers.h"
#include "storage/state_notifiers.h"
#include "views/home/dashboard_view.h"

namespace corvanta::bench {

inline std::vector<base::rx::Override> dashboardSeeds(bool withLogs = false)
{
    std::vector<base::rx::Override> s = storage::buildConfigOverrides(core::Config{});
    s.push_back(base::rx::seed(storage::initProvider, true));
    core::Profile p;
    p.id = 1;
    s.push_back(base::rx::seed(storage::profilesProvider, storage::Profiles{p}));
    s.push_back(base::rx::seed(storage::trafficsProvider, base::FixedList<core::Traffic>(30)));
    if (withLogs)
        s.push_back(base::rx::seed(storage::logsProvider, base::FixedList<core::Log>(1000)));
    s.push_back(base::rx::seed(storage::viewSizeProvider, QSizeF(1200, 800)));
    return s;
}

inline views::DashboardServices quietDashboardServices(widgets::ValueNotifier<bool>* newVersion)
{
    views::DashboardServices s;
    s.getClientConfig = []() -> QCoro::Task<account::ClientConfig> { co_return account::ClientConfig{}; };
    s.fetchNotices = []() -> QCoro::Task<std::vector<base::Json>> { co_return {}; };
    s.updateStatus = [](bool) -> QCoro::Task<> { co_return; };
    s.changeMode = [](core::Mode) {};
    s.restartCore = []() -> QCoro::Task<> { co_return; };
    s.showUpdateDialog = []() -> QCoro::Task<> { co_return; };
    s.hasNewVersion = newVersion;
    return s;
}

}  // namespace corvanta::bench
