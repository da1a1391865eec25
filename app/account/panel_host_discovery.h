#pragma once
// One discovery of PanelHostResolver, as the run that reads the sources
// (panel_host_resolver.cpp) and the probes (panel_host_probes.cpp) share it:
// the queue of hosts, the counters and the outcome. Include
// panel_host_resolver.h for the resolver itself.

#include <cstddef>
#include <optional>
#include <set>
#include <vector>

#include <QString>

#include "account/panel_host_resolver.h"
#include "base/coro.h"

namespace corvanta::account {

struct PanelHostResolver::Discovery {
    base::Completion<ClientConfig> outcome;
    bool done = false;
    std::optional<ClientConfig> firstConfiguration;
    std::set<QString> seenHosts;
    std::vector<QString> hostQueue;
    base::Completion<std::optional<QString>> probeResult;
    bool probing = false;
    std::size_t probed = 0;
    std::size_t nextIndex = 0;
    std::size_t answered = 0;
    std::size_t totalSources = 0;
    bool gotConfiguration = false;
};

}  // namespace corvanta::account
