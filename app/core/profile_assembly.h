#pragma once
// Turns one profile's configuration into the configuration the core loads:
// the patch's ports, TUN, DNS, hosts and geo-data settings imposed, provider
// files placed under the profile's folder, the user's added rules in front.
// Keys the profile lacks follow its own in a fixed order; "rules" is always
// last, since the YAML is written in key order.
//
//   MakeRealProfileState state{profilesPath, id, raw, patch, overrideDns, appendSystemDns, rules, ua};
//   base::Json config = co_await makeRealProfile(state);   // on a worker

#include <cstdint>
#include <stdexcept>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "base/json.h"
#include "base/record.h"
#include "core/clash_config.h"
#include "core/rule.h"

namespace corvanta::core {

struct MakeRealProfileState {
    QString profilesPath;  // the home directory joined with "profiles"
    std::int64_t profileId = 0;
    base::Json rawConfig = base::Json::object();
    ClashConfig realPatchConfig;  // TUN already adjusted for this run
    bool overrideDns = false;
    bool appendSystemDns = false;
    std::vector<Rule> addedRules;  // empty when the profile uses a script
    QString defaultUA;

    static constexpr std::string_view typeName = "MakeRealProfileState";
    static constexpr auto fields = std::tuple {
        base::field("profilesPath", &MakeRealProfileState::profilesPath),
        base::field("profileId", &MakeRealProfileState::profileId),
        base::field("rawConfig", &MakeRealProfileState::rawConfig),
        base::field("realPatchConfig", &MakeRealProfileState::realPatchConfig),
        base::field("overrideDns", &MakeRealProfileState::overrideDns),
        base::field("appendSystemDns", &MakeRealProfileState::appendSystemDns),
        base::field("addedRules", &MakeRealProfileState::addedRules),
        base::field("defaultUA", &MakeRealProfileState::defaultUA),
    };
    bool operator==(const MakeRealProfileState&) const = default;
};

// A profile value of a shape the core configuration cannot have ("tun" that
// is no map, rules that are no texts, a provider path outside the home
// directory). The message names the key, never a value.
class ProfileShapeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The assembly itself, on the calling thread (the benchmark and tests use
// it). Throws ProfileShapeError, or std::out_of_range for an added rule line
// that cannot be parsed.
base::Json buildRealProfile(MakeRealProfileState state);

// buildRealProfile on a worker; the state is copied in, the map copied out.
QCoro::Task<base::Json> makeRealProfile(MakeRealProfileState state);

// config with "secret" right after "external-controller" (at the end when
// that key is missing); the top level is rebuilt, its values moved.
void placeControllerSecret(base::Json& config, const QString& secret);

// MD5 of the URL's UTF-8 bytes, 32 lowercase hex digits.
QString providerFileName(const QString& url);

}  // namespace corvanta::core
