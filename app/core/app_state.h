#pragma once
// The in-memory state of one application run. Built once at start-up; each
// field seeds one state holder, and the holders change from then on, never
// the AppState itself.
//
//   AppState state = initialAppState(osMajorVersion, platformBrightness);

#include <cstdint>
#include <optional>
#include <vector>

#include <QSizeF>
#include <QString>

#include "base/fixed_list.h"
#include "base/record.h"
#include "core/enums.h"
#include "core/reported_records.h"
#include "core/view_states.h"

namespace corvanta::core {

// An installed application; never filled on this platform.
struct Package {
    QString packageName;
    QString label;

    static constexpr std::string_view typeName = "Package";
    static constexpr auto fields = std::tuple{
        base::field("packageName", &Package::packageName),
        base::field("label", &Package::label),
    };
    bool operator==(const Package&) const = default;
};

// The system bars' style; every part unset means the platform's own. Colours
// are ARGB.
struct SystemUiOverlayStyle {
    std::optional<std::uint32_t> statusBarColor;
    std::optional<Brightness> statusBarIconBrightness;
    std::optional<std::uint32_t> systemNavigationBarColor;
    std::optional<Brightness> systemNavigationBarIconBrightness;

    static constexpr std::string_view typeName = "SystemUiOverlayStyle";
    static constexpr auto fields = std::tuple{
        base::field("statusBarColor", &SystemUiOverlayStyle::statusBarColor),
        base::field("statusBarIconBrightness", &SystemUiOverlayStyle::statusBarIconBrightness),
        base::field("systemNavigationBarColor", &SystemUiOverlayStyle::systemNavigationBarColor),
        base::field("systemNavigationBarIconBrightness", &SystemUiOverlayStyle::systemNavigationBarIconBrightness),
    };
    bool operator==(const SystemUiOverlayStyle&) const = default;
};

inline constexpr int requestsCapacity = 1000;
inline constexpr int logsCapacity = 1000;
inline constexpr int trafficsCapacity = 30;

// The defaults are the start values, except the two that start-up hands in.
struct AppState {
    bool isInit = false;
    bool backBlock = false;
    PageLabel pageLabel = PageLabel::dashboard;
    std::vector<Package> packages;
    int sortNum = 0;
    QSizeF viewSize{0, 0};
    double sideWidth = 0.0;
    DelayMap delayMap;
    std::vector<Group> groups;
    Brightness brightness = Brightness::light;
    std::optional<std::int64_t> runTime;  // milliseconds; absent while the core is stopped
    std::vector<ExternalProvider> providers;
    std::optional<QString> localIp;
    base::FixedList<TrackerInfo> requests{requestsCapacity};
    int version = 0;  // the operating system's major version
    base::FixedList<Log> logs{logsCapacity};
    base::FixedList<Traffic> traffics{trafficsCapacity};
    Traffic totalTraffic;
    bool realTunEnable = false;
    bool loading = false;
    SystemUiOverlayStyle systemUiOverlayStyle;
    CoreStatus coreStatus = CoreStatus::connecting;

    static constexpr std::string_view typeName = "AppState";
    static constexpr auto fields = std::tuple{
        base::field("isInit", &AppState::isInit),
        base::field("backBlock", &AppState::backBlock),
        base::field("pageLabel", &AppState::pageLabel),
        base::field("packages", &AppState::packages),
        base::field("sortNum", &AppState::sortNum),
        base::field("viewSize", &AppState::viewSize),
        base::field("sideWidth", &AppState::sideWidth),
        base::field("delayMap", &AppState::delayMap),
        base::field("groups", &AppState::groups),
        base::field("brightness", &AppState::brightness),
        base::field("runTime", &AppState::runTime),
        base::field("providers", &AppState::providers),
        base::field("localIp", &AppState::localIp),
        base::field("requests", &AppState::requests),
        base::field("version", &AppState::version),
        base::field("logs", &AppState::logs),
        base::field("traffics", &AppState::traffics),
        base::field("totalTraffic", &AppState::totalTraffic),
        base::field("realTunEnable", &AppState::realTunEnable),
        base::field("loading", &AppState::loading),
        base::field("systemUiOverlayStyle", &AppState::systemUiOverlayStyle),
        base::field("coreStatus", &AppState::coreStatus),
    };
    // The capped lists compare by their entries here.
    bool operator==(const AppState& other) const { return base::recordEquals(*this, other); }
};

// The state of a fresh run: empty lists with their capacities, no run time,
// core connecting, on the dashboard.
AppState initialAppState(int osMajorVersion, Brightness brightness);

}  // namespace corvanta::core
