#pragma once
// Chains the user's active landing proxy behind every proxy of the profile:
// each proxy P gets a twin "P → label" that dials the landing server through
// P, groups point at the twins, and GLOBAL offers all twins and DIRECT.
//
//   co_await applyLandingProxy(config, landingPreference);   // never throws

#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "base/json.h"

namespace corvanta::core {

// Where the stored landing proxies come from (the preferences layer).
class LandingProxyPreference {
public:
    virtual ~LandingProxyPreference() = default;
    // The "landing_proxy" JSON text, passwords included; none when absent.
    virtual QCoro::Task<std::optional<QString>> landingProxyJson() = 0;
};

// Changes config in place from the stored JSON text; does nothing without an
// active entry with an address. Any error ends the step silently, keeping
// what was already changed.
void applyLandingProxy(base::Json& config, const std::optional<QString>& landingJson);

// Reads the preference, then as above. config must outlive the await.
QCoro::Task<> applyLandingProxy(base::Json& config, LandingProxyPreference& preference);

}  // namespace corvanta::core
