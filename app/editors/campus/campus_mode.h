#pragma once
// The campus-network mode: the panel's campus hosts pinned to the addresses
// DNS-over-HTTPS gives for them, kept in the patch's hosts under
// "_encrypted", with the patch's DNS put in charge (overrideDns) so the
// pinned hosts take effect. Disabling removes the list and gives the user
// back the DNS switch they had before.
//
//   CampusMode campus(campusServices());
//   CampusOutcome done = co_await campus.enableCampusMode();
//   showCommonMessage(this, campusOutcomeText(done));

#include <functional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "base/rx.h"
#include "core/clash_config.h"

namespace corvanta::storage {
class Preferences;
}

namespace corvanta::editors {

// Where the user's own overrideDns waits while campus mode is on.
inline const QString campusOverrideDnsBeforeKey = QStringLiteral("campus_override_dns_before");
// Bounds on what the client configuration may ask for.
inline constexpr int maxCampusHosts = 64;

enum class CampusOutcome { enabled, configNotFound, enableFailed, disabled, disableFailed };
QString campusOutcomeText(CampusOutcome outcome);

// Whether the patch holds a non-empty campus list.
bool isCampusModeOn(const core::ClashConfig& patch);

// The "_encrypted" value of a host map, as the assembly reads it back.
QString encodeCampusHosts(const base::OrderedMap<QString, QString>& hosts, std::int64_t timeMs);

struct CampusServices {
    base::rx::Container* container = nullptr;
    std::function<storage::Preferences&()> preferences;
    // "campusHosts" of the client configuration; throws when it cannot be had.
    std::function<QCoro::Task<std::vector<QString>>()> campusHosts;
    // The IPv4 addresses of one host; empty when none was found.
    std::function<QCoro::Task<std::vector<QString>>(QString host)> lookup;
    // The profile applied again, forced (the hosts are no setup input).
    std::function<QCoro::Task<>()> applyProfile;
};
// The running application's: its container, preferences, resolver and controller.
CampusServices campusServices();

class CampusMode {
public:
    explicit CampusMode(CampusServices services) : services_(std::move(services)) {}

    // Nothing is written unless every step succeeded.
    QCoro::Task<CampusOutcome> enableCampusMode();
    QCoro::Task<CampusOutcome> disableCampusMode();

private:
    QCoro::Task<std::vector<QString>> validHosts();

    CampusServices services_;
};

}  // namespace corvanta::editors
